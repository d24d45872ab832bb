// The Excel export as the grid starts it: the progress card over the window
// while the workbook is built on a worker, the window's event loop turning
// meanwhile, the progress reaching the card on the window's thread, and the
// card gone once the file is written or the export has failed.

#include "core/platform/known_folders.h"
#include "core/translations.h"
#include "documents/excel_workbook.h"
#include "documents/pdf_layout.h"
#include "tests/support/document_workers.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QtTest>

#include <mutex>

using namespace qd;
using qd::test::WorkerGate;

namespace {

const QDate kToday(2026, 1, 5);

ProjectConfig config()
{
    ProjectConfig c;
    c.clientName = QStringLiteral("Awa");
    c.city = QStringLiteral("Abidjan");
    return c;
}

// Enough rows for a build that takes a while.
QList<ComputationRow> rows(int count)
{
    QList<ComputationRow> list;
    for (int i = 0; i < count; ++i) {
        ComputationRow r;
        r.orderNumber = i + 1;
        r.description = QStringLiteral("Maçonnerie en parpaings creux ; joints au mortier bâtard (art. %1)").arg(i);
        r.sectionName = storedKey(kItemCategories[std::size_t(i % 40)]);
        r.unitPrice = 10 + i % 97;
        r.laborPercent = 35;
        r.materialPercent = 65;
        for (int l = 0; l < 3; ++l)
            r.measureLines.append(MeasureLine{.count = double(l + 1), .length = 2.5 + l, .height = 3,
                                              .label = QStringLiteral("Mur %1").arg(l + 1)});
        list.append(r);
    }
    return list;
}

QFrame* card(QWidget& window)
{
    return window.findChild<QFrame*>(QStringLiteral("pdfProgressCard"));
}

} // namespace

class TestExcelExportProgress : public QObject {
    Q_OBJECT

private slots:
    void cardShowsTheBuildUntilTheFileIsWritten();
    void cardGoesWhenTheExportFails();
    void buildReportsItsProgress();
};

void TestExcelExportProgress::cardShowsTheBuildUntilTheFileIsWritten()
{
    QTemporaryDir documents;
    const FixedKnownFolders folders(documents.path(), QString(), QString());
    QWidget window;
    window.resize(1280, 720);
    window.show();
    const Translations t(LanguageType::fr);
    const QString file = documents.filePath(QStringLiteral("BoQ_Awa_20260105.xlsx"));

    QList<std::pair<int, int>> reports;
    bool onWindowThread = true;
    bool barFollows = true;
    WorkerGate gate;
    QFuture<QString> written = exportExcelToFolderWithProgress(
        &window, config(), rows(4000), t, 10, 18, folders, kToday, [&](int done, int total) {
            onWindowThread = onWindowThread && QThread::currentThread() == window.thread();
            reports.append({done, total});
            // The card took the same figures just before.
            const auto* bar = window.findChild<QProgressBar*>(QStringLiteral("pdfProgressBar"));
            barFollows = barFollows && bar && bar->maximum() == total && bar->value() == done;
        });

    // The card is up at once, in the lower half of the window; nothing is
    // written while the worker has not run, and the window's loop turns.
    QFrame* shown = card(window);
    QVERIFY(shown);
    QVERIFY(shown->isVisible());
    QCOMPARE(shown->findChild<QLabel*>(QStringLiteral("pdfProgressText"))->text(),
             t.tr(QStringLiteral("generatingFiles")));
    QVERIFY(window.rect().contains(shown->geometry()));
    QVERIFY(shown->geometry().top() > window.height() / 2);
    int turns = 0;
    for (int i = 0; i < 3; ++i) {
        QTimer::singleShot(0, &window, [&] { ++turns; });
        QCoreApplication::processEvents();
    }
    QCOMPARE(turns, 3);
    QVERIFY(!written.isFinished());
    QVERIFY(!QFileInfo::exists(file));

    gate.release();
    QVERIFY(QTest::qWaitFor([&] { return written.isFinished(); }, 120000));
    QCOMPARE(written.result(), file);
    QFile xlsx(file);
    QVERIFY(xlsx.open(QIODevice::ReadOnly));
    QVERIFY(xlsx.read(2) == "PK");
    QTRY_VERIFY(!card(window));

    // Reports came to the window's thread while the build ran (so its loop
    // was free), never went back, and ended on the whole.
    QVERIFY(onWindowThread);
    QVERIFY(barFollows);
    QVERIFY(!reports.isEmpty());
    const int total = reports.first().second;
    QVERIFY(total > 0);
    int below = 0;
    for (qsizetype i = 0; i < reports.size(); ++i) {
        QCOMPARE(reports[i].second, total);
        if (i > 0)
            QVERIFY(reports[i].first >= reports[i - 1].first);
        if (reports[i].first > 0 && reports[i].first < total)
            ++below;
    }
    QVERIFY2(below >= 2, qPrintable(QString::number(below)));
    QCOMPARE(reports.last().first, total);
}

void TestExcelExportProgress::cardGoesWhenTheExportFails()
{
    QTemporaryDir documents;
    const FixedKnownFolders folders(documents.path(), QString(), QString());
    QWidget window;
    window.resize(800, 600);
    window.show();
    // A cell holds at most 32 767 characters: the writer refuses the row.
    QList<ComputationRow> list = rows(50);
    list[30].description = QString(40000, QLatin1Char('x'));
    QFuture<QString> written = exportExcelToFolderWithProgress(&window, config(), list, Translations(LanguageType::en),
                                                               0, 0, folders, kToday);
    QVERIFY(card(window));
    QVERIFY(QTest::qWaitFor([&] { return written.isFinished(); }, 60000));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, written.result());
    QTRY_VERIFY(!card(window));
    QVERIFY(QDir(documents.path()).isEmpty());

    // Without a screen there is no card, and the export still works.
    QFuture<QString> alone =
        exportExcelToFolderWithProgress(nullptr, config(), rows(10), Translations(LanguageType::en), 0, 0, folders, kToday);
    QVERIFY(QTest::qWaitFor([&] { return alone.isFinished(); }, 60000));
    QVERIFY(QFileInfo::exists(alone.result()));
}

// Straight from the build: from 0 to the whole, never back; while the
// writer closes the file the reports may come from another thread.
void TestExcelExportProgress::buildReportsItsProgress()
{
    std::mutex mutex;
    QList<std::pair<int, int>> reports;
    QSet<QThread*> threads;
    const QByteArray bytes = buildExcelWorkbook(config(), rows(3000), Translations(LanguageType::it), 0, 0, kToday,
                                                [&](int done, int total) {
                                                    std::lock_guard lock(mutex);
                                                    reports.append({done, total});
                                                    threads.insert(QThread::currentThread());
                                                });
    QVERIFY(bytes.startsWith("PK"));
    QVERIFY(reports.size() > 10);
    QCOMPARE(reports.first().first, 0);
    const int total = reports.first().second;
    QCOMPARE(reports.last(), std::pair(total, total));
    for (qsizetype i = 1; i < reports.size(); ++i) {
        QCOMPARE(reports[i].second, total);
        QVERIFY(reports[i].first >= reports[i - 1].first);
    }
    QVERIFY(threads.contains(QThread::currentThread()));

    // No rows: still from 0 to the whole.
    reports.clear();
    buildExcelWorkbook(config(), {}, Translations(LanguageType::it), 0, 0, kToday,
                       [&](int done, int total) { reports.append({done, total}); });
    QVERIFY(!reports.isEmpty());
    QCOMPARE(reports.first().first, 0);
    QCOMPARE(reports.last().first, reports.last().second);
}

QTEST_MAIN(TestExcelExportProgress)
#include "tst_excel_export_progress.moc"
