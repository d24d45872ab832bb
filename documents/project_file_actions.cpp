#include "documents/project_file_actions.h"

#include "core/app_container.h"
#include "core/errors.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/known_folders.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/save_error.h"
#include "core/ui/snack.h"
#include "documents/pdf_layout.h"
#include "documents/pdf_progress_card.h"
#include "documents/project_file_repository.h"
#include "store/app_database.h"
#include "store/photos/signatures.h"
#include "store/project/user_scope.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>
#include <QSaveFile>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>

namespace qd {

namespace {

[[noreturn]] void cannotWrite(const QSaveFile& file)
{
    throw StorageException(QStringLiteral("Cannot write the project file"), file.errorString());
}

void writeWholeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        cannotWrite(file);
}

// The database part of an open or a save runs on the UI thread in slices
// of about this long, so that the window keeps answering.
constexpr int kSliceMs = 8;
// Work that ends sooner shows no card.
constexpr int kCardDelayMs = 300;

QCoro::Task<> nextTurn()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

// The progress card over the window, shown only once the work has taken
// longer than a moment; gone with this object. It is built hidden halfway
// there, so that building it and showing it are two short turns.
class LateProgressCard {
public:
    LateProgressCard(QPointer<QWidget> screen, QString text) : m_timer(new QTimer)
    {
        m_timer->setSingleShot(true);
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [this, screen, text] {
            if (!screen)
                return;
            if (!m_card) {
                m_card = new PdfProgressCard(screen->window(), text, PdfProgressCard::Shown::later);
                m_card->setProgress(m_done, 1000);
                m_timer->start(kCardDelayMs - kCardDelayMs / 2);
                return;
            }
            m_card->showOverWindow();
        });
        m_timer->start(kCardDelayMs / 2);
    }
    ~LateProgressCard()
    {
        delete m_timer;
        if (m_card)
            m_card->dismiss();
    }
    LateProgressCard(const LateProgressCard&) = delete;
    LateProgressCard& operator=(const LateProgressCard&) = delete;

    // Lives as long as the card: connections to it end with it.
    QObject* context() const { return m_timer; }

    // Thousandths of the whole work.
    void setProgress(int done)
    {
        m_done = done;
        if (m_card)
            m_card->setProgress(done, 1000);
    }

private:
    QTimer* m_timer;
    QPointer<PdfProgressCard> m_card;
    int m_done = 0;
};

// Runs work(promise) on the documents' workers; the promise's progress
// (0 to 1000) goes to the card, scaled into [from, to].
template <typename T, typename Work>
QFuture<T> onWorker(Work work, LateProgressCard& card, int from, int to)
{
    // The worker's own exception reaches the awaiting side as it is thrown
    // (QtConcurrent would wrap it in QUnhandledException).
    QFuture<T> future = QtConcurrent::run(&documentWorkers(), [work = std::move(work)](QPromise<T>& promise) {
        try {
            work(promise);
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
    auto* watcher = new QFutureWatcher<T>(QCoreApplication::instance());
    QObject::connect(watcher, &QFutureWatcher<T>::progressValueChanged, card.context(),
                     [&card, from, to](int value) { card.setProgress(from + (to - from) * value / 1000); });
    QObject::connect(watcher, &QFutureWatcher<T>::finished, watcher, &QObject::deleteLater);
    watcher->setFuture(future);
    return future;
}

} // namespace

namespace {

// What went wrong with an open, on the error red.
void showOpenError(const QPointer<QWidget>& screen, const QString& text)
{
    ui::SnackOptions options;
    options.background = QColor::fromRgba(ui::kErrorRed);
    ui::showSnackMessage(screen, text, options);
}

} // namespace

QCoro::Task<bool> openProjectFile(QWidget* screen, AppContainer& container, std::optional<QString> path)
{
    QPointer<QWidget> self = screen;
    // The container goes with the window, maybe while a worker runs: the
    // workers get copies (paths, the folder), and nothing here touches the
    // container after a wait once it has gone.
    QPointer<AppContainer> alive = &container;
    const Translations t = container.get<TranslationsProvider>().state();
    const QString extension = QString::fromLatin1(kProjectFileExtension);
    try {
        if (!path) {
            path = container.get<FileDialogs>().openFileIn(screen, t.tr(QStringLiteral("openProjectFile")), extension,
                                                           fileDialogStartFolder(container.get<KnownFolders>()));
            if (!path || path->isEmpty())
                co_return false;
        }
        const std::shared_ptr<ProjectFileRepository> files = userScoped<ProjectFileRepository>(container);
        auto* sqlite = dynamic_cast<SqliteProjectFileRepository*>(files.get());
        if (!sqlite) {
            files->importProjectFile(readProjectFileText(*path));
        } else if (const std::optional<QString> databasePath = container.get<AppDatabase>().sharedFilePath()) {
            // Read, checked and stored on a worker, on a connection of its
            // own and in one transaction; the window's thread only waits.
            const ProjectFileSchema schema = sqlite->projectFileSchema();
            const ProjectFileStamp stamp = sqlite->newImportStamp();
            LateProgressCard card(self, t.tr(QStringLiteral("openProjectFile")));
            QFuture<void> opening = onWorker<void>(
                [file = *path, database = *databasePath, signatures = sqlite->signaturesFolder(), schema,
                 stamp](QPromise<void>& promise) {
                    const ParsedProjectFile parsed = parseProjectFile(
                        readProjectFileBytes(file), schema, stamp,
                        [&promise](int done) { promise.setProgressValue(done / 2); });
                    SqliteProjectFileRepository::storeProjectFileTo(
                        database, signatures, schema, parsed,
                        [&promise](int done) { promise.setProgressValue(500 + done / 2); });
                },
                card, 0, 1000);
            co_await opening;
        } else {
            // A memory database has no file a worker could open: the file
            // is read and checked on a worker, the records stored here, a
            // slice per turn of the event loop.
            ProjectFileSchema schema = sqlite->projectFileSchema();
            const ProjectFileStamp stamp = sqlite->newImportStamp();
            LateProgressCard card(self, t.tr(QStringLiteral("openProjectFile")));
            using Parsed = std::shared_ptr<const ParsedProjectFile>;
            QFuture<Parsed> parsing = onWorker<Parsed>(
                [file = *path, schema, stamp](QPromise<Parsed>& promise) {
                    promise.addResult(std::make_shared<const ParsedProjectFile>(
                        parseProjectFile(readProjectFileBytes(file), schema, stamp,
                                         [&promise](int done) { promise.setProgressValue(done); })));
                },
                card, 0, 500);
            const Parsed parsed = co_await parsing;
            if (!alive)
                co_return false;
            const auto job = sqlite->startStore(std::move(schema), parsed);
            const double rows = double(std::max<std::size_t>(1, parsed->rows.size()));
            std::size_t slices = 0;
            while (!job->step(kSliceMs)) {
                card.setProgress(500 + int(500.0 * std::min(1.0, double(++slices) * 256 / rows)));
                co_await nextTurn();
                if (!alive)
                    co_return false;
            }
        }
    } catch (const SignaturesNotKeptError&) {
        // The project is stored, its signatures are not: the lists show it,
        // and the user is told just that, so that no retry opens a second
        // copy.
        qDebug().noquote() << QStringLiteral("[save] ") + errorText(std::current_exception());
        showOpenError(self, t.tr(QStringLiteral("projectFileSignaturesNotKept")));
        co_return true;
    } catch (const ProjectFileFormatError&) {
        showOpenError(self, t.tr(QStringLiteral("projectFileInvalid")));
        co_return false;
    } catch (...) {
        ui::reportSaveError(self, t, std::current_exception());
        co_return false;
    }
    ui::showSnackMessage(self, t.tr(QStringLiteral("projectFileImported")));
    co_return true;
}

void writeProjectFile(const QString& path, const ProjectFileSnapshot& snapshot)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        cannotWrite(file);
    writeProjectFileJson(snapshot, [&file](QByteArrayView piece) {
        if (file.write(piece.data(), piece.size()) != piece.size())
            cannotWrite(file);
    });
    if (!file.commit())
        cannotWrite(file);
}

QCoro::Task<> saveProjectFile(QWidget* screen, AppContainer& container, ConfigDraft project)
{
    QPointer<QWidget> self = screen;
    // The records are read on the container's connection between turns:
    // the reading stops when the container has gone.
    QPointer<AppContainer> alive = &container;
    const Translations t = container.get<TranslationsProvider>().state();
    const QString extension = QString::fromLatin1(kProjectFileExtension);
    try {
        const std::optional<QString> chosen =
            container.get<FileDialogs>().saveFileIn(screen, t.tr(QStringLiteral("saveProjectFile")),
                                                    fileDialogStartFolder(container.get<KnownFolders>()),
                                                    suggestedProjectFileName(project.clientDisplayName()), extension);
        if (!chosen || chosen->isEmpty())
            co_return;
        const QString path = withProjectFileExtension(*chosen);
        const std::shared_ptr<ProjectFileRepository> files = userScoped<ProjectFileRepository>(container);
        auto* sqlite = dynamic_cast<SqliteProjectFileRepository*>(files.get());
        if (!sqlite) {
            writeWholeFile(path, files->buildProjectFileJson(project.draftId).toUtf8());
        } else {
            // The records are read here, a slice per turn of the event loop;
            // the text is made and written on a worker.
            LateProgressCard card(self, t.tr(QStringLiteral("saveProjectFile")));
            const auto job = sqlite->startSnapshot(project.draftId);
            while (!job->step(kSliceMs)) {
                co_await nextTurn();
                if (!alive)
                    co_return;
            }
            card.setProgress(500);
            auto snapshot = std::make_shared<const ProjectFileSnapshot>(job->take());
            QFuture<void> writing = onWorker<void>(
                [snapshot, path](QPromise<void>&) { writeProjectFile(path, *snapshot); }, card, 500,
                1000);
            co_await writing;
        }
        ui::showSnackMessage(
            self, t.tr(QStringLiteral("projectFileSaved")).replace(QStringLiteral("{file}"), QFileInfo(path).fileName()));
    } catch (...) {
        ui::reportSaveError(self, t, std::current_exception());
    }
}

} // namespace qd
