// The e-mail dialog and its outbox: the proposed subject and message, the
// recipient check, the attachment sizes, the files written into the outbox,
// the dialog driven offscreen (preparing, sending, errors), and the two
// entry points over a real database with a fake mail hand-off at the
// process and URL boundary.

#include "core/app/app_theme.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/process_runner.h"
#include "core/platform/url_launcher.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/overlay_dialog.h"
#include "core/ui/page_route.h"
#include "core/ui/snack.h"
#include "documents/email_dialog.h"
#include "documents/email_handoff.h"
#include "documents/project_documents_service.h"
#include "projects/project_dialogs.h"
#include "store/lists_wiring.h"
#include "store/photos/signatures.h"
#include "store/pricing/project_pricing_notifier.h"
#include "store/pricing/project_pricing_repository.h"
#include "store/project/project_config_notifier.h"
#include "store/rows/computation_rows_notifier.h"
#include "store/rows/computation_rows_repository.h"
#include "store/rows/rows_wiring.h"
#include "tests/core/auth_test_helpers.h"
#include "tests/documents/mail_fakes.h"
#include "tests/store/tst_wiring_support.h"
#include "tests/support/pdf_tools.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>
#include <stdexcept>

using namespace qd;
using namespace qd::test;

namespace {

// Every expected file name ends in 20260105 because of this date: quoteInput() passes it as the
// input's time and ServiceRig sets its clock to it. Change it and the names in all the attachment
// tests change too.
const QDateTime kNow(QDate(2026, 1, 5), QTime(9, 0), Qt::LocalTime);

// Runs pending events and deferred deletes without waiting for time to pass. processEvents() alone
// does not carry out deleteLater(), so a closed dialog would still be found by findChild().
// Handling one event can post others, hence several rounds. Work that takes real time, such as
// writing the attachments, needs a qWaitFor() instead.
void settleWidgets()
{
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Fills in every field that the message text prints, so a test can blank one and see only that
// part disappear. The date set here, 14 March 2025, is the one printed in the message and is
// unrelated to kNow, which dates the file names.
ProjectConfig messageConfig()
{
    ProjectConfig c;
    c.projectId = QStringLiteral("p1");
    c.clientName = QStringLiteral("Jean");
    c.clientSurname = QStringLiteral("Dupont");
    c.city = QStringLiteral("Lyon");
    c.municipality = QStringLiteral("3e arrondissement");
    c.country = QStringLiteral("France");
    c.projectDate = QDateTime(QDate(2025, 3, 14), QTime(10, 0));
    c.technicianName = QStringLiteral("Marie");
    c.technicianSurname = QStringLiteral("Curie");
    c.technicianTitle = QString::fromUtf8("Ingénieure");
    c.technicianRccm = QStringLiteral("RC-LYON-42");
    return c;
}

// The smallest input that gives both a PDF and a workbook: two rows in different sections. The
// texts are French unless the caller replaces the translations afterwards, as DialogRig::open()
// does.
QuotePdfInput quoteInput(const ProjectConfig& config = messageConfig())
{
    QuotePdfInput in;
    in.config = config;
    in.rows = {printedRow(1, QStringLiteral("Dépose cloison"), QStringLiteral("structure"), 2, 10),
               printedRow(2, QStringLiteral("Enduit"), QStringLiteral("masonry"), 4, 12.25)};
    in.translations = Translations(LanguageType::fr);
    in.marginPercent = 10;
    in.tax2Percent = 18;
    in.now = kNow;
    return in;
}

// Saves a picture of the widget in QD_SHOTS_DIR when that names a folder.
void shot(QWidget* widget, const QString& name)
{
    // The folder must already exist, since saving an image does not create it. A failed QVERIFY
    // here leaves only this helper: the test is marked as failed but goes on with its remaining
    // checks.
    const QString folder = qEnvironmentVariable("QD_SHOTS_DIR");
    if (!folder.isEmpty())
        QVERIFY(widget->grab().save(QStringLiteral("%1/%2.png").arg(folder, name)));
}

// A file that cannot be opened gives an empty array, so a check on its first bytes fails in the
// ordinary way.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What a hand-off was given, and what it answers.
struct HandOffLog {
    QList<QStringList> calls; // recipient, subject, body, then the paths
    // While set, each hand-off throws this text after being recorded. A test may set or clear it
    // with the dialog already open, because the dialog's hand-off shares the log.
    std::optional<QString> failure;
    MailHandoffMode mode = MailHandoffMode::mailApp;
};

// Stands in for the real mail hand-off. The parameters are taken by value so that the coroutine
// owns them for as long as it lives. The call is recorded before the failure is looked at, so a
// refused attempt counts as well: one failure followed by one success leaves two entries.
QCoro::Task<MailHandoffMode> recordHandOff(std::shared_ptr<HandOffLog> log, QString to, QString subject, QString body,
                                           QStringList paths)
{
    log->calls.append(QStringList{to, subject, body} + paths);
    // Thrown inside a coroutine, the exception reaches whoever awaits the task, not the code that
    // merely starts it.
    if (log->failure)
        throw std::runtime_error(log->failure->toStdString());
    co_return log->mode;
}

// The lambda is not itself a coroutine: it hands a copy of the shared log to recordHandOff(). A
// coroutine lambda would read its capture from the closure, which may be gone by the time it
// resumes.
EmailHandOff handOffTo(const std::shared_ptr<HandOffLog>& log)
{
    return [log](QString to, QString subject, QString body, QStringList paths) {
        return recordHandOff(log, std::move(to), std::move(subject), std::move(body), std::move(paths));
    };
}

// A window with the dialog shown over it, without a container.
struct DialogRig {
    // Declared before the window so that it is destroyed after it: the folder, with the files
    // listed in the dialog, is removed last.
    QTemporaryDir dir;
    QWidget window;
    std::shared_ptr<HandOffLog> log = std::make_shared<HandOffLog>();
    std::shared_ptr<bool> finished = std::make_shared<bool>(false);
    // Empty both before the dialog has closed and after it was closed without sending. Only
    // together with finished does an empty value mean a cancelled dialog.
    std::optional<MailHandoffMode> answer;

    // The window has to be visible, because isVisible() is false for any child of a hidden window
    // and shown() relies on it.
    DialogRig() { window.resize(1000, 800); window.show(); }

    QString outbox() const { return dir.filePath(QStringLiteral("Envois")); }

    // Starts the dialog and returns while its task is still pending, so the test can look at the
    // preparing state and then drive the widgets. The task's result arrives later in answer and
    // finished. Without a folder argument the outbox is created inside the temporary directory; a
    // test may pass a function that throws to make the preparation fail.
    EmailDialog* open(EmailAttachmentType kind, OutboxFolder folder = {}, LanguageType language = LanguageType::fr)
    {
        if (!folder) {
            const QString path = outbox();
            // The path is captured by value, so the function can be called later without reaching
            // back into the rig.
            folder = [path] {
                QDir().mkpath(path);
                return path;
            };
        }
        QuotePdfInput input = quoteInput();
        input.translations = Translations(language);
        auto task = showEmailDialog(&window, kind, input, folder, handOffTo(log));
        std::shared_ptr<bool> done = finished;
        auto* result = &answer;
        // The answer is stored before the flag is raised, so a test that has waited for finished
        // can read answer at once.
        std::move(task).then([done, result](std::optional<MailHandoffMode> mode) {
            *result = mode;
            *done = true;
        });
        // Not settled: the files are still being written when it answers.
        return window.findChild<EmailDialog*>();
    }
    // Answers true as soon as the preparing state ends, whether the files were written or the
    // preparation failed, and false after 60 seconds. Tests that need the files check the
    // attachments separately.
    bool waitPrepared(EmailDialog* dialog) { return QTest::qWaitFor([&] { return !dialog->isPreparing(); }, 60000); }

    // Searches all levels below the window by object name and answers null when nothing of that
    // type has the name. This is why a test can also use it to prove that a widget is gone.
    template <typename T = QWidget>
    T* find(const char* name) const { return window.findChild<T*>(QString::fromLatin1(name)); }
    // The marker for a missing label makes a comparison fail with a readable message where a null
    // pointer would crash the test.
    QString text(const char* name) const
    {
        auto* label = find<QLabel>(name);
        return label ? label->text() : QStringLiteral("<absent>");
    }
    bool shown(const char* name) const
    {
        auto* w = find(name);
        return w && w->isVisible();
    }
    // Keeps the order in which the rows are found under the window, which the tests compare with
    // the order of the files: PDF first, then Excel.
    QStringList attachmentNames() const
    {
        QStringList names;
        for (auto* row : window.findChildren<QWidget*>(QStringLiteral("emailAttachment")))
            names << row->findChild<QLabel*>(QStringLiteral("emailAttachmentName"))->text();
        return names;
    }
    // Types the address key by key and clicks the button, as a user would, so a disabled button
    // ignores the click. It settles the widgets but does not wait for the dialog to close; tests
    // that expect a hand-off wait for finished afterwards.
    void send(const QString& recipient)
    {
        auto* field = find<QLineEdit>("emailRecipient");
        field->clear();
        QTest::keyClicks(field, recipient);
        QTest::mouseClick(find<QPushButton>("emailSendButton"), Qt::LeftButton);
        settleWidgets();
    }
};

// The application's documents service over a real database, with the mail
// programs and the link launcher faked.
struct ServiceRig {
    StoreContainer store;
    FakeUrlLauncher launcher;
    // Owned by the container once the constructor has moved it there. The raw pointer is kept to
    // set the canned results and to read which programs were run.
    FakeMailRunner* runner = nullptr;
    QWidget window;
    // A child of the window, which deletes it. The tests pass it as the screen that asks for the
    // e-mail, while dialogs and snack bars are looked up under the window.
    QPointer<QWidget> screen;

    // Wires the container with the real stores and documents service, and replaces only what would
    // leave the process: running programs and opening links. The project itself is left to each
    // test, which either opens it or only stores its rows.
    ServiceRig()
    {
        ui::setAnimationSpeedFactor(0.0);
        AppContainer& c = store.container;
        c.registerFactory<LanguageNotifier>([](AppContainer&) { return std::make_unique<LanguageNotifier>(); });
        c.registerFactory<TranslationsProvider>(
            [](AppContainer& c) { return std::make_unique<TranslationsProvider>(c.get<LanguageNotifier>()); });
        registerRowsStore(c);
        registerListsAndBillingStore(c);
        // The pointer has to be taken before the move, since the unique_ptr is empty afterwards.
        auto fake = std::make_unique<FakeMailRunner>();
        runner = fake.get();
        c.set<platform::ProcessRunner>(std::move(fake));
        auto plugins = std::make_unique<PluginRegistry>();
        plugins->registerPlugin(UrlLauncher::kInterfaceId, &launcher);
        c.set<PluginRegistry>(std::move(plugins));
        registerProjectDocuments(c);
        // Same moment as in quoteInput(), so files made through the service also carry 20260105 in
        // their names.
        store.clock->set(kNow);
        window.resize(1000, 800);
        screen = new QWidget(&window);
        screen->resize(window.size());
        window.show();
    }

    // Outlook's programs as if on Windows, answered by the fake runner.
    void withOutlook()
    {
        // The results are looked up by program name, so these two keys must match the names given
        // to MailPrograms below.
        runner->results[QStringLiteral("reg.exe")] = {true, 0, {}, false};
        runner->results[QStringLiteral("powershell.exe")] = {true, 0, {}, false};
        AppContainer& c = store.container;
        const PluginRegistry* plugins = &c.get<PluginRegistry>();
        // Replaces the container's hand-off by one that is given Outlook's programs. Call it
        // before the service is asked to send. Links still go through the plugin registry to the
        // fake launcher, so a test can prove that none was opened.
        c.set<MailHandoff>(std::make_unique<MailHandoff>(
            *runner, MailPrograms{QStringLiteral("reg.exe"), QStringLiteral("powershell.exe"), QStringLiteral("explorer.exe")},
            [plugins](const QUrl& url) { return launchUrl(*plugins, url); }));
    }

    template <typename T>
    T& get() { return store.container.get<T>(); }
    // Reads the texts from the container's current language, so expectations written with it hold
    // in whichever language the rig starts.
    QString tr(const char* key) { return get<TranslationsProvider>().state().tr(QString::fromLatin1(key)); }
    QString outbox() const { return store.tmp.filePath(QStringLiteral("Documents/Quorel Devis/Envois")); }

    // Writes straight to the database for project p1, past the rows notifier. A notifier that is
    // already in use does not learn of it from this call, which is why openProject() loads the
    // rows afterwards.
    void storeRows(const QList<ComputationRow>& rows)
    {
        SqliteComputationRowsRepository(store.get<AppDatabase>(), *store.clock).syncRows(rows, QStringLiteral("p1"));
    }
    // Makes a project the current one, as the workspace needs. The order matters: loadRows() is
    // given no project id, so the config is saved and settled first, and the rows must already be
    // in the database. The config's id has to be p1, the id under which storeRows() files them.
    void openProject(const ProjectConfig& config, const QList<ComputationRow>& rows)
    {
        storeRows(rows);
        get<ProjectConfigNotifier>().save(config);
        settle();
        get<ComputationRowsNotifier>().loadRows();
        settle();
    }

    EmailDialog* dialog() const { return window.findChild<EmailDialog*>(); }
    // An empty text means that no snack bar is showing, which lets a test check for silence as
    // well as for a message.
    QString snack() const
    {
        ui::SnackBar* s = ui::currentSnackBar(&window);
        return s ? s->text() : QString();
    }
    int snackDuration() const
    {
        ui::SnackBar* s = ui::currentSnackBar(&window);
        return s ? s->durationMs() : -1;
    }
    // Waits for the attachments, sends to the recipient and answers the
    // files the dialog listed (it is gone once the message went out).
    QStringList sendFromDialog(const QString& recipient)
    {
        // A missing dialog or a preparation that takes over a minute gives a marker entry, so the
        // caller's comparison of file names fails with a visible reason.
        EmailDialog* d = dialog();
        if (!d || !QTest::qWaitFor([&] { return !d->isPreparing(); }, 60000))
            return {QStringLiteral("<no dialog>")};
        // Copied before the click, because the dialog and its list may be gone once the message is
        // handed over.
        const QStringList files = d->attachments();
        QTest::keyClicks(d->findChild<QLineEdit*>(QStringLiteral("emailRecipient")), recipient);
        // Only starts the sending. The caller then awaits the service's task to know that it has
        // finished.
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("emailSendButton")), Qt::LeftButton);
        return files;
    }
};

// Same as printedRow(), but tied to project p1, the id that storeRows() writes under.
ComputationRow storedRow(int order, const QString& description, const QString& section, double quantity,
                         double price)
{
    return printedRow(order, description, section, quantity, price, CategoryType::newConstruction,
                      QStringLiteral("p1"));
}

// Two estimate rows and one executed row, marked by isAccounting. The documents must leave the
// third out, so the tests expect two rows in the dialog's input although three are stored.
QList<ComputationRow> storedRows()
{
    ComputationRow executed = storedRow(3, QStringLiteral("Déjà fait"), QString(), 1, 999);
    executed.isAccounting = true;
    return {storedRow(1, QStringLiteral("Dépose"), QStringLiteral("structure"), 2, 10),
            storedRow(2, QStringLiteral("Enduit"), QStringLiteral("masonry"), 4, 12.25), executed};
}

} // namespace

// A slot ending in _data supplies the rows for the slot of the same name, which runs once for each
// row. The first tests call the text, check and file functions directly, the next ones drive the
// dialog through DialogRig, and the last ones go through the documents service with ServiceRig.
// Each run builds its own rig, so no dialog, folder or database carries over.
class TestEmailDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { applyAppTheme(false); }

    // Shows which separators go with an absent field. Without a municipality the comma goes too:
    // "Lyon, 3e arrondissement" becomes "Lyon". Without a date only the date and its own line
    // break go, so "France" is followed by two empty lines. Without a registration the whole RCCM
    // line goes and the text ends after the title.
    void messageText_data()
    {
        QTest::addColumn<QString>("municipality");
        QTest::addColumn<bool>("dated");
        QTest::addColumn<QString>("rccm");
        QTest::addColumn<QString>("expected");
        const QString head = QStringLiteral("DEVIS QUANTITATIF\n\nClient: Jean Dupont\n");
        const QString tech = QString::fromUtf8("Marie Curie\nIngénieure\n");
        QTest::newRow("everything") << "3e arrondissement" << true << "RC-LYON-42"
                                    << head + "Lyon, 3e arrondissement\nFrance\n\n14/03/2025\n\n" + tech +
                                           "RCCM: RC-LYON-42\n";
        QTest::newRow("no municipality: the city alone")
            << "" << true << "RC-LYON-42" << head + "Lyon\nFrance\n\n14/03/2025\n\n" + tech + "RCCM: RC-LYON-42\n";
        QTest::newRow("no date: two empty lines") << "3e arrondissement" << false << "RC-LYON-42"
                                                  << head + "Lyon, 3e arrondissement\nFrance\n\n\n" + tech +
                                                         "RCCM: RC-LYON-42\n";
        QTest::newRow("no registration: ends with the title")
            << "" << false << "" << head + "Lyon\nFrance\n\n\n" + tech;
    }
    void messageText()
    {
        QFETCH(QString, municipality);
        QFETCH(bool, dated);
        QFETCH(QString, rccm);
        QFETCH(QString, expected);
        ProjectConfig c = messageConfig();
        c.municipality = municipality;
        // An absent date is an unset optional, not an invalid QDateTime.
        if (!dated)
            c.projectDate.reset();
        c.technicianRccm = rccm;
        const Translations fr(LanguageType::fr);
        QCOMPARE(emailMessageText(c, fr), expected);
        // The subject uses none of the three varied fields, so it is the same in each row.
        QCOMPARE(emailSubjectText(c, fr), QString::fromUtf8("DEVIS QUANTITATIF — Jean Dupont"));
    }

    void recipientCheck_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("errorKey"); // empty: accepted
        QTest::newRow("plain address") << "a@b.c" << "";
        QTest::newRow("blanks around are trimmed") << "  jean.dupont+devis@exemple.fr \t" << "";
        QTest::newRow("blank inside") << "a b@c.d" << "emailInvalid";
        QTest::newRow("no-break space inside") << QString::fromUtf8("a\u00A0b@c.d") << "emailInvalid";
        QTest::newRow("no at sign") << "ab.c" << "emailInvalid";
        QTest::newRow("no dot after the at sign") << "a@bc" << "emailInvalid";
        QTest::newRow("two at signs") << "a@b@c.d" << "emailInvalid";
        QTest::newRow("nothing before the at sign") << "@b.c" << "emailInvalid";
        QTest::newRow("ends with the dot") << "a@b." << "emailInvalid";
        QTest::newRow("blank only") << "   " << "emailRequired";
        QTest::newRow("empty") << "" << "emailRequired";
    }
    void recipientCheck()
    {
        QFETCH(QString, text);
        QFETCH(QString, errorKey);
        const Translations en(LanguageType::en);
        const std::optional<QString> error = validateEmailAddress(text, en);
        // An accepted address gives no error, which value_or() turns into an empty text to compare
        // with the empty key's expectation.
        QCOMPARE(error.value_or(QString()), errorKey.isEmpty() ? QString() : en.tr(errorKey));
    }

    // One KB is 1024 bytes and one MB is 1048576. The KB form is used up to and including 1048576
    // bytes, so exactly one megabyte reads "1024.0 KB" and 1048577 bytes read "1.0 MB".
    void sizeTexts_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty file") << qint64(0) << "0.0 KB";
        QTest::newRow("150 KB") << qint64(153600) << "150.0 KB";
        // 256 / 1024 is 0.25, which binary floating point holds exactly, so this is a true tie.
        // Rounding half to even would give "0.2".
        QTest::newRow("a tie rounds away from zero") << qint64(256) << "0.3 KB";
        QTest::newRow("one megabyte is still in KB") << qint64(1048576) << "1024.0 KB";
        QTest::newRow("one byte more is in MB") << qint64(1048577) << "1.0 MB";
        QTest::newRow("two and a half MB") << qint64(2621440) << "2.5 MB";
    }
    void sizeTexts()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(attachmentSizeText(bytes), text);
    }

    // Only Documents exists beforehand, so the call has to create both levels below it.
    void outboxBelowTheExportFolder()
    {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath(QStringLiteral("Documents")));
        const FixedKnownFolders folders(dir.filePath(QStringLiteral("Documents")), QString(),
                                        dir.filePath(QStringLiteral("AppData")));
        const QString outbox = ensureOutboxFolder(folders);
        QCOMPARE(outbox, dir.filePath(QStringLiteral("Documents/Quorel Devis/Envois")));
        QVERIFY(QFileInfo(outbox).isDir());
        QCOMPARE(ensureOutboxFolder(folders), outbox); // an existing one is fine
    }

    // The enum travels as an int, which QtTest can store in a column without registering the type.
    // The names are listed in the order in which the function must return the paths.
    void attachmentsWritten_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("pdf") << int(EmailAttachmentType::pdf) << QStringList{"Devis_Jean_Dupont_20260105.pdf"};
        QTest::newRow("excel") << int(EmailAttachmentType::excel) << QStringList{"Devis_Jean_Dupont_20260105.xlsx"};
        QTest::newRow("both, PDF first") << int(EmailAttachmentType::both)
                                         << QStringList{"Devis_Jean_Dupont_20260105.pdf",
                                                        "Devis_Jean_Dupont_20260105.xlsx"};
    }
    void attachmentsWritten()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, names);
        QTemporaryDir dir;
        // A file of the same name from an earlier send is replaced.
        QFile old(dir.filePath(names.first()));
        QVERIFY(old.open(QIODevice::WriteOnly));
        // These bytes match neither file signature checked below, so a file left as it was would
        // be caught.
        old.write("stale");
        old.close();
        const auto out = await(prepareEmailAttachments(EmailAttachmentType(kind), quoteInput(), dir.path()));
        QVERIFY(out.ok());
        QStringList expected;
        for (const QString& name : names)
            expected << dir.path() + QLatin1Char('/') + name;
        QCOMPARE(*out.value, expected);
        for (const QString& path : expected) {
            // A PDF starts with "%PDF-". An xlsx workbook is a ZIP archive, whose first entry
            // starts with "PK" and the bytes 3 and 4. An unreadable file gives no bytes and fails
            // as well.
            const QByteArray bytes = fileBytes(path);
            QVERIFY2(bytes.startsWith(path.endsWith(QLatin1String(".pdf")) ? "%PDF-" : "PK\x03\x04"),
                     qPrintable(path));
        }
        // Nothing else may be left in the folder: no temporary file, and no document of a kind
        // that was not asked for.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), names.size());
    }

    // The function does not create its target folder; that is the job of ensureOutboxFolder(). The
    // missing folder must come back as an error of a finished task, so finished is checked first
    // to tell it from a task that never ended.
    void attachmentsFailWhenTheOutboxCannotTakeThem()
    {
        QTemporaryDir dir;
        const auto out = await(prepareEmailAttachments(EmailAttachmentType::excel, quoteInput(),
                                                       dir.filePath(QStringLiteral("missing/folder"))));
        QVERIFY(out.finished);
        QVERIFY(out.error);
    }

    // The dialog's own texts, the recipient's example address included, are
    // those of the interface language (an Italian user once saw a French
    // example address).
    void textsFollowTheLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("hint");
        QTest::newRow("fr") << int(LanguageType::fr) << QStringLiteral("nom@exemple.com");
        QTest::newRow("en") << int(LanguageType::en) << QStringLiteral("name@example.com");
        QTest::newRow("it") << int(LanguageType::it) << QStringLiteral("nome@esempio.it");
    }
    void textsFollowTheLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, hint);
        DialogRig rig;
        EmailDialog* dialog = rig.open(EmailAttachmentType::pdf, {}, LanguageType(language));
        QVERIFY(dialog);
        const Translations t{LanguageType(language)};
        QCOMPARE(rig.find<QLineEdit>("emailRecipient")->placeholderText(), hint);
        QCOMPARE(rig.text("emailToLabel"), t.tr(QStringLiteral("emailTo")));
        QCOMPARE(rig.text("emailSubjectLabel"), t.tr(QStringLiteral("emailSubject")));
        // Waits even though the texts are already checked, so that the rig and its temporary
        // folder do not go away while the PDF is still being written.
        QVERIFY(rig.waitPrepared(dialog));
    }

    // The first half has to run before any wait: it looks at the dialog as open() left it, with
    // the files still being made. A call that runs the event loop above the first checks could let
    // the preparation end early and make them fail.
    void dialogPreparesThenListsTheFiles()
    {
        DialogRig rig;
        EmailDialog* dialog = rig.open(EmailAttachmentType::both);
        QVERIFY(dialog);
        // While the files are written: the indicator, and no sending.
        QVERIFY(dialog->isPreparing());
        QVERIFY(rig.shown("emailGenerating"));
        QCOMPARE(rig.text("emailGeneratingText"), QStringLiteral("Génération des fichiers..."));
        QVERIFY(!rig.find<QPushButton>("emailSendButton")->isEnabled());
        QCOMPARE(rig.text("emailTitle"), QString::fromUtf8("Envoyer l’e-mail"));
        QCOMPARE(rig.find<QLineEdit>("emailSubject")->text(), QString::fromUtf8("DEVIS QUANTITATIF — Jean Dupont"));
        QCOMPARE(rig.find<QPlainTextEdit>("emailMessage")->toPlainText(),
                 emailMessageText(messageConfig(), Translations(LanguageType::fr)));
        QVERIFY(rig.find<QLineEdit>("emailRecipient")->text().isEmpty());
        shot(dialog, QStringLiteral("email_dialog_preparing"));

        QVERIFY(rig.waitPrepared(dialog));
        settleWidgets();
        // The indicator must be deleted, not just hidden, since find() would still return a hidden
        // widget. The settling above carries out that deletion.
        QVERIFY(!rig.find("emailGenerating"));
        QCOMPARE(rig.text("emailAttachmentsTitle"), QString::fromUtf8("Pièces jointes:"));
        QCOMPARE(rig.attachmentNames(),
                 (QStringList{"Devis_Jean_Dupont_20260105.pdf", "Devis_Jean_Dupont_20260105.xlsx"}));
        const auto rows = rig.window.findChildren<QWidget*>(QStringLiteral("emailAttachment"));
        for (int i = 0; i < rows.size(); ++i) {
            // Row i must describe attachment i. The size label is compared with the real file on
            // disk, so a size read before the file was complete would show up here.
            const qint64 size = QFileInfo(dialog->attachments().at(i)).size();
            QVERIFY(size > 0);
            QCOMPARE(rows.at(i)->findChild<QLabel*>(QStringLiteral("emailAttachmentSize"))->text(),
                     attachmentSizeText(size));
        }
        QVERIFY(rig.find<QPushButton>("emailSendButton")->isEnabled());
        QVERIFY(dialog->width() <= 550 && dialog->height() <= 650);
        shot(dialog, QStringLiteral("email_dialog"));
    }

    void sendChecksTheRecipientFirst_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shownError"); // empty: handed over
        QTest::newRow("valid, trimmed") << "  jean@exemple.fr " << "";
        QTest::newRow("blank inside") << "jean dupont@exemple.fr" << "Adresse e-mail invalide";
        QTest::newRow("no dot after the at sign") << "jean@exemple" << "Adresse e-mail invalide";
        QTest::newRow("blank") << "   " << "Email requis";
    }
    void sendChecksTheRecipientFirst()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shownError);
        DialogRig rig;
        EmailDialog* dialog = rig.open(EmailAttachmentType::pdf);
        QVERIFY(rig.waitPrepared(dialog));
        rig.send(typed);
        if (!shownError.isEmpty()) {
            QVERIFY(rig.shown("emailRecipientError"));
            QCOMPARE(rig.text("emailRecipientError"), shownError);
            // A rejected address must neither reach the hand-off nor end the dialog's task, so the
            // user can correct it in place.
            QVERIFY(rig.log->calls.isEmpty());
            QVERIFY(!*rig.finished);
            shot(dialog, QStringLiteral("email_dialog_recipient"));
            return;
        }
        QVERIFY(QTest::qWaitFor([&] { return *rig.finished; }, 5000));
        QCOMPARE(rig.answer, std::optional<MailHandoffMode>(MailHandoffMode::mailApp));
        QCOMPARE(rig.log->calls.size(), 1);
        const QStringList call = rig.log->calls.first();
        QCOMPARE(call.at(0), QStringLiteral("jean@exemple.fr"));
        QCOMPARE(call.at(1), QString::fromUtf8("DEVIS QUANTITATIF — Jean Dupont"));
        // The message loses its final line break when trimmed.
        QCOMPARE(call.at(2), emailMessageText(messageConfig(), Translations(LanguageType::fr)).trimmed());
        // The paths follow the recipient, the subject and the message in the recorded call, hence
        // from index 3 on.
        QCOMPARE(call.mid(3), QStringList{rig.outbox() + QStringLiteral("/Devis_Jean_Dupont_20260105.pdf")});
        settleWidgets();
        // The task's answer can come before the widget is deleted, so the events are settled
        // before the dialog is looked for.
        QVERIFY(!rig.window.findChild<EmailDialog*>());
    }

    // Trimming affects only the ends: the line break between "Bonjour," and "voici." stays. The
    // mode is set to outlook, not the log's default, to prove that the dialog passes on what the
    // hand-off answered.
    void editedTextsAreSentTrimmed()
    {
        DialogRig rig;
        rig.log->mode = MailHandoffMode::outlook;
        EmailDialog* dialog = rig.open(EmailAttachmentType::excel);
        QVERIFY(rig.waitPrepared(dialog));
        auto* subject = rig.find<QLineEdit>("emailSubject");
        subject->setText(QStringLiteral("  Devis n°7  "));
        rig.find<QPlainTextEdit>("emailMessage")->setPlainText(QStringLiteral("\n Bonjour,\nvoici.\n\n"));
        rig.send(QStringLiteral("a@b.c"));
        QVERIFY(QTest::qWaitFor([&] { return *rig.finished; }, 5000));
        QCOMPARE(rig.answer, std::optional<MailHandoffMode>(MailHandoffMode::outlook));
        QCOMPARE(rig.log->calls.first().mid(0, 3),
                 (QStringList{"a@b.c", QString::fromUtf8("Devis n°7"), "Bonjour,\nvoici."}));
    }

    void handOffErrorKeepsTheDialogOpen()
    {
        DialogRig rig;
        EmailDialog* dialog = rig.open(EmailAttachmentType::pdf);
        QVERIFY(rig.waitPrepared(dialog));
        // The sentence has 45 characters with its final blank, so twelve of them make 540, too
        // long for the space the dialog gives an error.
        const QString longError = QStringLiteral("Le programme de messagerie a refusé le lien. ").repeated(12);
        rig.log->failure = longError;
        rig.send(QStringLiteral("a@b.c"));
        QVERIFY(!*rig.finished);
        QCOMPARE(rig.window.findChild<EmailDialog*>(), dialog);
        QCOMPARE(rig.text("emailPrepareError"),
                 QString::fromUtf8("L'email n'a pas pu être préparé. Veuillez réessayer."));
        const QString shown = rig.text("emailErrorText");
        QVERIFY(shown.endsWith(QChar(0x2026)));
        // Three line breaks at most means four lines at most. The ellipsis marks the cut, and the
        // full text stays available in the tooltip.
        QVERIFY(shown.count(QLatin1Char('\n')) <= 3);
        QVERIFY(shown.size() < longError.size());
        QCOMPARE(rig.find("emailAttachments")->toolTip(), longError);
        shot(dialog, QStringLiteral("email_dialog_error"));

        // Sending stays possible; a second try that works closes it.
        QVERIFY(rig.find<QPushButton>("emailSendButton")->isEnabled());
        rig.log->failure.reset();
        // Clicks the button directly without going through send(), so the second try also proves
        // that the typed recipient survived the failure.
        QTest::mouseClick(rig.find<QPushButton>("emailSendButton"), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return *rig.finished; }, 5000));
        QCOMPARE(rig.log->calls.size(), 2);
        QCOMPARE(rig.answer, std::optional<MailHandoffMode>(MailHandoffMode::mailApp));
    }

    // Here the folder function itself throws. Its text must end up in the dialog, and unlike after
    // a failed hand-off the send button stays disabled, because there are no files to attach.
    void preparationFailureBlocksSending()
    {
        DialogRig rig;
        EmailDialog* dialog =
            rig.open(EmailAttachmentType::both, [] () -> QString { throw std::runtime_error("Dossier Documents introuvable"); });
        QVERIFY(rig.waitPrepared(dialog));
        settleWidgets();
        QCOMPARE(rig.text("emailErrorText"), QStringLiteral("Dossier Documents introuvable"));
        QVERIFY(rig.shown("emailPrepareError"));
        QVERIFY(rig.attachmentNames().isEmpty());
        auto* send = rig.find<QPushButton>("emailSendButton");
        QVERIFY(!send->isEnabled());
        // The address is valid, so an empty log can only come from the disabled button, not from
        // the recipient check.
        rig.send(QStringLiteral("a@b.c"));
        QVERIFY(rig.log->calls.isEmpty());
    }

    // Two of the values are object names of buttons; "escape" is a keyword that the test turns
    // into a key press.
    void closingWays_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close button") << "emailClose";
        QTest::newRow("cancel") << "emailCancel";
        QTest::newRow("escape") << "escape";
    }
    void closingWays()
    {
        QFETCH(QString, how);
        DialogRig rig;
        EmailDialog* dialog = rig.open(EmailAttachmentType::pdf);
        QVERIFY(rig.waitPrepared(dialog));
        // A click beside the dialog keeps it and what was typed.
        QTest::keyClicks(rig.find<QLineEdit>("emailRecipient"), QStringLiteral("a@b"));
        // The dialog's parent is the overlay behind it, which receives both the click beside the
        // dialog and the Escape key. The point (5, 5) lies in its top left corner.
        QWidget* overlay = dialog->parentWidget();
        QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(5, 5));
        settleWidgets();
        QVERIFY(!*rig.finished);
        QCOMPARE(rig.window.findChild<EmailDialog*>(), dialog);
        if (how == QLatin1String("escape"))
            QTest::keyClick(overlay, Qt::Key_Escape);
        else
            QTest::mouseClick(rig.find<QAbstractButton>(qPrintable(how)), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return *rig.finished; }, 5000));
        // Finished with no answer is how a caller learns that nothing was sent. The recipient
        // typed so far, "a@b", is not a valid address, and closing must not check it.
        QCOMPARE(rig.answer, std::nullopt);
        QVERIFY(rig.log->calls.isEmpty());
    }

    // Having nothing to send is not an error: the task ends well and the user gets a snack bar in
    // place of a dialog.
    void workspaceWithoutRowsHasNothingToSend()
    {
        ServiceRig rig;
        rig.openProject(test::project(QStringLiteral("p1")), {});
        QVERIFY(await(rig.get<ProjectDocuments>().emailCurrentProject(rig.screen, rig.store.container,
                                                                       EmailAttachmentType::both))
                    .ok());
        QCOMPARE(rig.snack(), rig.tr("noDataToExport"));
        QVERIFY(!rig.dialog());
    }

    void workspaceSendTellsWhereTheMessageWent_data()
    {
        QTest::addColumn<bool>("outlook");
        QTest::addColumn<QString>("messageKey");
        QTest::newRow("Outlook") << true << "emailOutlookReady";
        QTest::newRow("mail program") << false << "emailAttachFiles";
    }
    void workspaceSendTellsWhereTheMessageWent()
    {
        QFETCH(bool, outlook);
        QFETCH(QString, messageKey);
        ServiceRig rig;
        // Has to come before the service is used, so that sending goes to the replaced hand-off.
        if (outlook)
            rig.withOutlook();
        ProjectConfig config = test::project(QStringLiteral("p1"));
        // For a legal client the file name uses the company name. Its blanks become underscores
        // and the ampersand is dropped, so "Dupont & Fils" gives "Dupont__Fils" with two
        // underscores.
        config.clientType = ClientType::legal;
        config.companyName = QStringLiteral("Dupont & Fils");
        rig.openProject(config, storedRows());
        // Must not be awaited yet: the task ends only when the dialog closes, and the test has to
        // drive the dialog first.
        auto task = rig.get<ProjectDocuments>().emailCurrentProject(rig.screen, rig.store.container,
                                                                    EmailAttachmentType::both);
        settleWidgets();
        EmailDialog* dialog = rig.dialog();
        QVERIFY2(dialog, qPrintable(rig.snack()));
        QCOMPARE(dialog->input().rows.size(), 2); // the executed row is no estimate row
        const QStringList sent = rig.sendFromDialog(QStringLiteral("client@exemple.fr"));
        QVERIFY(await(std::move(task)).ok());
        QVERIFY(!rig.dialog());
        QCOMPARE(sent,
                 (QStringList{rig.outbox() + QStringLiteral("/Devis_Dupont__Fils_20260105.pdf"),
                              rig.outbox() + QStringLiteral("/Devis_Dupont__Fils_20260105.xlsx")}));
        QCOMPARE(rig.snack(), rig.tr(qPrintable(messageKey)));
        QCOMPARE(rig.snackDuration(), 8000);
        // The two ways exclude each other. With Outlook two programs run in this order and no link
        // is opened. Otherwise the launcher gets the message as a mailto link and then the outbox
        // folder, because the user has to attach the files by hand.
        if (outlook) {
            QVERIFY(rig.launcher.opened.isEmpty());
            QCOMPARE(rig.runner->programs(), (QStringList{"reg.exe", "powershell.exe"}));
        } else {
            QCOMPARE(rig.launcher.opened.size(), 2); // the link, then the outbox folder
            QVERIFY(rig.launcher.opened.first().startsWith("mailto:client@exemple.fr?subject=DEVIS%20QUANTITATIF"));
            // The folder's URL is decoded before the comparison, since "Quorel Devis" contains a
            // blank that is percent-encoded in the link.
            QCOMPARE(QUrl::fromEncoded(rig.launcher.opened.at(1)).toLocalFile(), rig.outbox());
        }
    }

    // No program takes the link: the dialog closes, and the message says
    // no mail program opened and names the outbox, on the error red.
    void workspaceSendReportsAMailProgramThatDidNotOpen()
    {
        ServiceRig rig;
        // The launcher now refuses each link, as when no program is registered for it.
        rig.launcher.answer = false;
        rig.openProject(test::project(QStringLiteral("p1")), storedRows());
        auto task = rig.get<ProjectDocuments>().emailCurrentProject(rig.screen, rig.store.container,
                                                                    EmailAttachmentType::pdf);
        settleWidgets();
        QVERIFY2(rig.dialog(), qPrintable(rig.snack()));
        rig.sendFromDialog(QStringLiteral("client@exemple.fr"));
        // A mail program that does not open is no failure of the task: the files are in the
        // outbox, and the snack bar tells where.
        QVERIFY(await(std::move(task)).ok());
        QCOMPARE(rig.snack(), rig.tr("emailMailAppFailed").replace(QStringLiteral("{folder}"),
                                                                   QDir::toNativeSeparators(rig.outbox())));
        QVERIFY(rig.snack() != rig.tr("emailAttachFiles"));
        QCOMPARE(ui::currentSnackBar(&rig.window)->background(), QColor::fromRgba(ui::kErrorRed));
    }

    // From the project lists: the attachment question first, then the
    // project as stored, with its signatures unless only Excel is sent.
    void listsSendTheStoredProject_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("signatures");
        QTest::newRow("Excel only, no signature") << "sendExcel" << QStringList{"Devis_Zoe_Martin_20260105.xlsx"}
                                                  << false;
        QTest::newRow("PDF with signatures") << "sendPdf" << QStringList{"Devis_Zoe_Martin_20260105.pdf"} << true;
        QTest::newRow("both") << "sendBoth"
                              << QStringList{"Devis_Zoe_Martin_20260105.pdf", "Devis_Zoe_Martin_20260105.xlsx"}
                              << true;
    }
    void listsSendTheStoredProject()
    {
        QFETCH(QString, option);
        QFETCH(QStringList, files);
        QFETCH(bool, signatures);
        ServiceRig rig;
        // The rows go into the database only and no project is opened, so what the dialog shows
        // must come from the draft and from what is stored for p1.
        rig.storeRows(storedRows());
        rig.get<SaveProjectPricing>().call(ProjectPricing{QStringLiteral("p1"), 12.5, 18});
        const QByteArray clientImage("client-signature-bytes");
        // These bytes are no real image, yet the rows with a PDF still expect their file, so an
        // unreadable signature must not stop the document.
        writeSignatureImage(rig.get<KnownFolders>(), QStringLiteral("p1"), SignatureRole::client, clientImage);
        ConfigDraft draft;
        // This id links the draft to the rows, the pricing and the signature stored above under
        // p1.
        draft.draftId = QStringLiteral("p1");
        draft.clientName = QStringLiteral("Zoe");
        draft.clientSurname = QStringLiteral("Martin");
        draft.city = QStringLiteral("Nice");

        // Left pending while the test answers the question and then drives the dialog; it is
        // awaited only after the sending.
        auto task = rig.get<ProjectDocuments>().sendProjectByEmail(rig.screen, rig.store.container, draft);
        settleWidgets();
        auto* choice = rig.window.findChild<QAbstractButton*>(option);
        QVERIFY(choice);
        QTest::mouseClick(choice, Qt::LeftButton);
        settleWidgets();
        EmailDialog* dialog = rig.dialog();
        QVERIFY2(dialog, qPrintable(rig.snack()));
        const QuotePdfInput& in = dialog->input();
        QCOMPARE(in.config.city, QStringLiteral("Nice"));
        QCOMPARE(in.rows.size(), 2);
        QCOMPARE(in.marginPercent, 12.5);
        QCOMPARE(in.tax2Percent, 18.0);
        // The same signature is stored in each row, so its absence for Excel comes from the chosen
        // option. The technician's stays empty throughout because none was written.
        QCOMPARE(in.clientSignature, signatures ? std::optional<QByteArray>(clientImage) : std::nullopt);
        QCOMPARE(in.technicianSignature, std::nullopt);
        const QStringList sent = rig.sendFromDialog(QStringLiteral("zoe@exemple.fr"));
        QVERIFY(await(std::move(task)).ok());
        QStringList expected;
        for (const QString& f : files)
            expected << rig.outbox() + QLatin1Char('/') + f;
        QCOMPARE(sent, expected);
        QCOMPARE(rig.snack(), rig.tr("emailAttachFiles"));
    }

    // The only stored row is an executed one, so there is no estimate row to print. The question
    // still comes first: Escape ends the call without a message, and only after an attachment is
    // chosen does the user learn that there is nothing to export.
    void listsStopWithoutEstimateRowsOrAnswer()
    {
        ServiceRig rig;
        ComputationRow executed = storedRow(1, QStringLiteral("Fait"), QString(), 1, 5);
        executed.isAccounting = true;
        rig.storeRows({executed});
        ConfigDraft draft;
        draft.draftId = QStringLiteral("p1");

        // Dismissed question: nothing at all.
        auto dismissed = rig.get<ProjectDocuments>().sendProjectByEmail(rig.screen, rig.store.container, draft);
        settleWidgets();
        QTest::keyClick(rig.window.findChild<ui::OverlayDialog*>(), Qt::Key_Escape);
        QVERIFY(await(std::move(dismissed)).ok());
        QVERIFY(rig.snack().isEmpty());

        auto task = rig.get<ProjectDocuments>().sendProjectByEmail(rig.screen, rig.store.container, draft);
        settleWidgets();
        QTest::mouseClick(rig.window.findChild<QAbstractButton*>(QStringLiteral("sendPdf")), Qt::LeftButton);
        QVERIFY(await(std::move(task)).ok());
        QCOMPARE(rig.snack(), rig.tr("noDataToExport"));
        QVERIFY(!rig.dialog());
    }
};

// The tests create widgets, so the generated main has to set up a QApplication. The moc output is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestEmailDialog)
#include "tst_email_dialog.moc"
