// One project, one figure: what the project lists show (home, dashboard),
// what the open project shows (the workspace's totals, the measurement
// book) and what its documents print come from the same rows, whatever
// came in from outside (a project file's stored totals) or was changed
// behind the open project (a restore from the recycle bin).

#include "app/composition.h"
#include "app/pages.h"
#include "core/app_container.h"
#include "core/clock.h"
#include "core/format.h"
#include "core/platform/known_folders.h"
#include "core/platform/secret_store.h"
#include "core/translations.h"
#include "documents/project_file_repository.h"
#include "documents/quote_pdf.h"
#include "documents/summary_pdf.h"
#include "followup/measurement_book_panel.h"
#include "pricing/margin_tax_bar.h"
#include "projects/home_screen.h"
#include "store/drafts/config_drafts_repository.h"
#include "store/project/project_config_notifier.h"
#include "store/project/user_scope.h"
#include "store/recycle_bin/recycle_bin_repository.h"
#include "store/records/project_config.h"
#include "store/rows/computation_rows_notifier.h"
#include "tests/app/composed_container.h"
#include "tests/core/auth_test_helpers.h"
#include "tests/support/pdf_tools.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace qd;

namespace {

const QDateTime kNow(QDate(2026, 1, 5), QTime(14, 30));

// Two rows whose stored figures are not what they give: 2 x 3 under area
// at 10,50 is 63,00 (stored 999); three lines of 1 at 1,005 are 3,015
// (stored 0). The project's total is 66,015, so 66,02.
const char* const kDisagreeingFile =
    "{\"format\": \"quorel-devis-project\", \"version\": 2,"
    " \"project\": {\"client_name\": \"Awa\", \"currency\": \"EUR\", \"last_step\": \"workspace\"},"
    " \"rows\": ["
    "{\"order_number\": 1, \"description\": \"Dalle\", \"length\": 2.0, \"width\": 3.0,"
    " \"calc_mode\": \"area\", \"unit_price\": 10.5, \"quantity\": 99.0, \"total\": 999.0},"
    "{\"order_number\": 2, \"description\": \"Enduit\","
    " \"measure_lines\": \"[{\\\"n\\\":1.0},{\\\"n\\\":1.0},{\\\"n\\\":1.0}]\","
    " \"unit_price\": 1.005, \"quantity\": 0.0, \"total\": 0.0}]}";

QString pdfText(const QByteArray& pdf, const QTemporaryDir& dir, const QString& name)
{
    return test::pdfPlainText(pdf, dir.filePath(name));
}

} // namespace

class TestFiguresEverywhere : public QObject {
    Q_OBJECT
    // A data folder for each test: each starts from an empty database.
    std::unique_ptr<QTemporaryDir> m_dir;

    std::unique_ptr<AppContainer> compose()
    {
        return test::composedContainer(m_dir->path(), std::make_unique<FakeClock>(kNow));
    }

    // Opens the project as the lists do: it becomes the open project.
    static ProjectConfig open(AppContainer& c, const QString& id)
    {
        ProjectConfig project = ProjectConfig::empty(c.get<Clock>());
        project.projectId = id;
        project.clientName = QStringLiteral("Awa");
        project.currency = CurrencyType::eur;
        c.get<ProjectConfigNotifier>().save(project);
        return project;
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    // A project file whose stored totals disagree with its rows: the lists,
    // the workspace and both documents show the rows' total.
    void openedFileShowsOneTotalEverywhere()
    {
        auto c = compose();
        const QString id = userScoped<ProjectFileRepository>(*c)->importProjectFile(QString::fromUtf8(kDisagreeingFile));
        const QString total = formatMoney(63.0 + 3 * 1.005, CurrencyType::eur);
        QCOMPARE(total, QStringLiteral("66,02\u00A0 EUR"));

        // Home: the project's card.
        {
            std::unique_ptr<QWidget> page(homePageBuilder(*c)());
            auto* home = qobject_cast<HomeScreen*>(page.get());
            QVERIFY(home);
            QTRY_VERIFY(!home->state().loading);
            auto* card = page->findChild<QLabel*>(QStringLiteral("recentTotal"));
            QVERIFY(card);
            QCOMPARE(card->accessibleName(), total);
        }
        // The dashboard: the project's line.
        {
            std::unique_ptr<QWidget> page(c->get<HomePages>().dashboard());
            page->resize(1280, 720);
            QLabel* line = nullptr;
            QTRY_VERIFY((line = page->findChild<QLabel*>(QStringLiteral("rowTotal"))));
            QCOMPARE(line->text(), total);
        }
        // The workspace: the totals bar of the open project.
        open(*c, id);
        auto& rows = c->get<ComputationRowsNotifier>();
        QTRY_COMPARE(rows.state().rows.size(), 2);
        {
            MarginTaxBar bar(*c);
            auto* grand = bar.findChild<ShrinkToFitLabel*>(QStringLiteral("grandTotalAmount"));
            QVERIFY(grand);
            QCOMPARE(grand->text(), total);
        }
        // Both documents, made from the open project's rows.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const Translations t(LanguageType::fr);
        QuotePdfInput quote;
        quote.config = c->get<ProjectConfigNotifier>().state().config;
        quote.rows = rows.state().rows;
        quote.translations = t;
        quote.now = kNow;
        const QString quoteText = pdfText(generateQuotePdf(quote), dir, QStringLiteral("quote.pdf"));
        QVERIFY2(quoteText.contains(QStringLiteral(" 66,02 EUR\n")), qPrintable(quoteText));
        SummaryPdfRequest summary;
        summary.config = quote.config;
        summary.rows = quote.rows;
        summary.translations = t;
        const QString summaryText = pdfText(generateSummaryPdf(summary, kNow), dir, QStringLiteral("summary.pdf"));
        QVERIFY2(summaryText.contains(QStringLiteral("66,02")), qPrintable(summaryText));
    }

    // A row deleted in the measurement book and restored from the bin is
    // back in the open project's rows and in the book, whether the restore
    // comes while the project is open or before it is taken up again (the
    // resume card and the recent list open it under the same id).
    void restoredRowReachesTheOpenProject_data()
    {
        QTest::addColumn<bool>("resumed");
        QTest::newRow("while open") << false;
        QTest::newRow("then resumed") << true;
    }
    void restoredRowReachesTheOpenProject()
    {
        QFETCH(bool, resumed);
        auto c = compose();
        ConfigDraft draft;
        draft.draftId = QStringLiteral("project-b");
        draft.userId = currentUserIdForStore(*c);
        draft.clientName = QStringLiteral("Awa");
        draft.createdAt = draft.updatedAt = kNow;
        QVERIFY(c->get<ConfigDraftsRepository>().saveDraft(draft));
        const ProjectConfig project = open(*c, draft.draftId);
        auto& rows = c->get<ComputationRowsNotifier>();
        QTRY_VERIFY(!rows.state().loading);
        rows.addRow({.basic = {.description = QStringLiteral("Mur"), .unitPrice = 20}});
        const std::optional<ComputationRow> executed =
            rows.addExecutedRow({.basic = {.description = QStringLiteral("Mur"), .unitPrice = 20}}, kNow, 2);
        QVERIFY(executed);
        MeasurementBookPanel book(*c);
        book.resize(1280, 720);
        book.show();
        QTRY_COMPARE(book.findChildren<QWidget*>(QStringLiteral("executedRow")).size(), 1);

        rows.deleteRow(executed->id);
        QTRY_COMPARE(book.findChildren<QWidget*>(QStringLiteral("executedRow")).size(), 0);

        // Restored from the bin's screen.
        std::unique_ptr<QWidget> bin(c->get<HomePages>().recycleBin());
        bin->resize(1280, 720);
        bin->show();
        QToolButton* restore = nullptr;
        QTRY_VERIFY((restore = bin->findChild<QToolButton*>(QStringLiteral("binTileRestore"))));
        restore->click();
        QTRY_VERIFY(userScoped<RecycleBinRepository>(*c)->listItems().isEmpty());
        bin.reset();
        if (resumed)
            c->get<ProjectConfigNotifier>().save(project);

        QTRY_VERIFY(std::any_of(rows.state().rows.cbegin(), rows.state().rows.cend(),
                                [&](const ComputationRow& r) { return r.id == executed->id; }));
        QCOMPARE(rows.state().rows.size(), 2);
        QTRY_COMPARE(book.findChildren<QWidget*>(QStringLiteral("executedRow")).size(), 1);
    }
};

QTEST_MAIN(TestFiguresEverywhere)
#include "tst_figures_everywhere.moc"
