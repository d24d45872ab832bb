// The personal price list browser, the article editor and the price analysis
// panel, driven offscreen over a real database: what the user reads, what
// clicks and typing store, and what survives reopening a project.

#include "boq/decimal_field.h"
#include "boq/grid_logic.h"
#include "core/app/app_theme.h"
#include "core/errors.h"
#include "core/guard.h"
#include "core/translations.h"
#include "core/ui/overlay_dialog.h"
#include "core/ui/page_route.h"
#include "core/ui/snack.h"
#include "pricing/article_editor.h"
#include "pricing/price_analysis_panel.h"
#include "pricing/price_list_browser.h"
#include "pricing/price_list_logic.h"
#include "store/catalog/catalog_notifiers.h"
#include "store/catalog/catalog_repositories.h"
#include "store/drafts/config_draft_service.h"
#include "store/drafts/config_drafts_repository.h"
#include "store/drafts/drafts_wiring.h"
#include "store/lists_wiring.h"
#include "store/project/price_analysis_repository.h"
#include "store/project/project_config_notifier.h"
#include "store/project/project_config_repository.h"
#include "store/records/config_draft.h"
#include "store/rows/computation_rows_notifier.h"
#include "store/rows/rows_wiring.h"
#include "tests/store/tst_wiring_support.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace qd;
using qd::test::project;
using qd::test::StoreContainer;

namespace {

// Delivers queued events and then the deferred deletions, which processEvents() leaves pending
// when no event loop is running. Without the second call a widget released with deleteLater()
// could still be found by findChild() in the checks that follow.
void settle()
{
    // Handling one event can post others, such as a store change that rebuilds a list and then
    // lays it out. Five passes are a fixed bound: no time is waited for, so anything driven by a
    // timer may still be pending afterwards.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// An omitted description becomes the name, the case in which the editor shows an empty description
// field. The unit is left at the default of CatalogItem, and the labor share of 40 is there so
// that tests can check it is carried along.
CatalogItem article(const QString& id, const QString& name, ItemCategory category, double price = 10,
                    const QString& description = {})
{
    CatalogItem item;
    item.id = id;
    item.name = name;
    item.description = description.isEmpty() ? name : description;
    item.unitPrice = price;
    item.category = category;
    item.catalogId = QStringLiteral("default_catalog");
    item.laborPercent = 40;
    return item;
}

// One project open in a window over its own store. The members are destroyed in reverse order, so
// the window goes before the store that its widgets were built on; keep store declared first.
struct Rig {
    StoreContainer store;
    QWidget window;

    explicit Rig(CurrencyType currency = CurrencyType::eur)
    {
        // settle() does not wait for time to pass, so animations must not delay a dialog or snack
        // bar that a test looks up right after it.
        ui::setAnimationSpeedFactor(0.0);
        store.container.registerFactory<LanguageNotifier>(
            [](AppContainer&) { return std::make_unique<LanguageNotifier>(); });
        store.container.registerFactory<TranslationsProvider>(
            [](AppContainer& c) { return std::make_unique<TranslationsProvider>(c.get<LanguageNotifier>()); });
        registerRowsStore(store.container);
        registerListsAndBillingStore(store.container);
        registerDraftsStore(store.container);
        store.get<LanguageNotifier>().setLanguage(LanguageType::en);
        // Only the articles each test puts there.
        store.db().exec(QStringLiteral("DELETE FROM price_list_items"));
        // The project is opened before any widget exists, so a browser or panel built later finds
        // a configuration with the wanted currency.
        open(QStringLiteral("p1"), currency);
        window.resize(900, 800);
        // The constructor hands the layout to the window, which owns it. Tests add their widgets
        // through window.layout(), which also makes them children of the window.
        new QVBoxLayout(&window);
        window.show();
    }
    // Runs before either member is destroyed, so browsers, panels and open dialogs go while both
    // the window and the store are intact. Direct children are enough, because each one deletes
    // its own children.
    ~Rig() { qDeleteAll(window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)); }

    // Saving a configuration through the notifier makes it the open project: afterwards rows()
    // lists the rows of that project. Tests call it again with another id to switch projects.
    void open(const QString& id, CurrencyType currency)
    {
        store.get<ProjectConfigNotifier>().save(project(id, currency));
        settle();
    }
    // Writes past CatalogItemsNotifier, so the notifier does not learn of the article here.
    // browser() reloads it, which is why articles are put in before browser() is called.
    void put(const CatalogItem& item) { store.get<CatalogRepository>().insertItem(item); }
    // The id is derived from the category, so a test should store a given folder once. The fixed
    // date keeps the row the same on each run.
    void putFolder(ItemCategory category)
    {
        store.get<PriceFoldersRepository>().insert(
            {QStringLiteral("f-") + storedKey(category), QStringLiteral("default_catalog"), category,
             QDateTime(QDate(2025, 1, 1), QTime(8, 0), Qt::LocalTime)});
    }
    PriceListBrowser* browser()
    {
        store.get<CatalogItemsNotifier>().reload();
        auto* b = new PriceListBrowser(store.container, [] {}, &window);
        window.layout()->addWidget(b);
        settle();
        return b;
    }
    QString tr(const char* key) { return store.get<TranslationsProvider>().state().tr(QString::fromLatin1(key)); }
    // Gives an empty string when no snack bar is up, so comparing with QString() checks that an
    // action reported nothing.
    QString snack()
    {
        ui::SnackBar* s = ui::currentSnackBar(&window);
        return s ? s->text() : QString();
    }
    // The texts of the visible body rows, top to bottom: a folder's name, a
    // heading, or an article's title.
    QStringList body(PriceListBrowser* b)
    {
        QStringList shown;
        auto* content = b->findChild<QScrollArea*>(QStringLiteral("priceListBody"))->widget();
        auto* layout = content->layout();
        for (int i = 0; i < layout->count(); ++i) {
            QWidget* w = layout->itemAt(i)->widget();
            // Layout items without a widget, such as spacers, have no text to report.
            if (!w)
                continue;
            // A bare label is a heading; the other rows are told apart by the name of a label
            // inside them. The empty-state text gets a prefix so that it cannot pass for an
            // article title, and a row matching no case is left out.
            if (auto* label = qobject_cast<QLabel*>(w))
                shown << label->text();
            else if (auto* name = w->findChild<QLabel*>(QStringLiteral("folderName")))
                shown << name->text();
            else if (auto* title = w->findChild<QLabel*>(QStringLiteral("articleTitle")))
                shown << title->text();
            else if (auto* empty = w->findChild<QLabel*>(QStringLiteral("priceListEmptyText")))
                shown << QStringLiteral("empty: ") + empty->text();
        }
        return shown;
    }
    QList<ArticleTile*> tiles(PriceListBrowser* b) { return b->findChildren<ArticleTile*>(); }
    QList<ComputationRow> rows() { return store.get<ComputationRowsNotifier>().state().rows; }
    // Reads the table instead of the notifier, so a test can tell a value that was stored from one
    // that only changed in memory. The row has to exist, since the result is dereferenced
    // directly.
    double storedPrice(const QString& rowId)
    {
        return *store.db()
                    .queryValue(QStringLiteral("SELECT unit_price FROM computation_rows WHERE row_id = ?"),
                                {rowId})
                    .real();
    }
};

// Types the text key by key, characters beyond ASCII included (keyClicks
// takes ASCII only).
void typeText(QWidget* field, const QString& text)
{
    // Each character goes as its own press and release with an unknown key code, so the field has
    // only the text to judge. QChar is one UTF-16 unit, which suits the characters used here; one
    // beyond U+FFFF would arrive as two halves.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Replaces the earlier search instead of adding to it, and types key by key so that the list
// follows as it would for a user. The text must be ASCII because of keyClicks().
void search(PriceListBrowser* b, const QString& text)
{
    auto* field = b->findChild<QLineEdit*>(QStringLiteral("priceListSearchField"));
    field->clear();
    QTest::keyClicks(field, text);
    settle();
}

// Replaces the content through key events, as a user would. It does not call settle(), so a caller
// that depends on queued work has to do that itself.
void setText(QPlainTextEdit* field, const QString& text)
{
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

// The keys pass through the input rules of the field, so letters can be refused.
// QLineEdit::setText() would bypass a validator and would not emit textEdited().
void setText(QLineEdit* field, const QString& text)
{
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

} // namespace

// Tests that touch the store build their own Rig, so articles, rows and settings are not handed
// from one test to the next. The editor dialog can also stand alone, needing just an article, a
// currency and translations.
class TestPriceList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyAppTheme(false); }

    // ---------------------------------------------------------------- browser

    void listsFoldersRegularFirstThenOthers()
    {
        Rig rig;
        rig.put(article("a1", "Unsorted thing", ItemCategory::elencoPrezzi));
        rig.put(article("a2", "Paint walls", ItemCategory::painting));
        rig.put(article("a3", "Knock down", ItemCategory::demolition));
        rig.put(article("a4", "Another wall paint", ItemCategory::painting));
        rig.putFolder(ItemCategory::earthworks); // stored, but empty
        PriceListBrowser* b = rig.browser();

        // The articles were added in another order, so this checks the sorting. Earthworks shows
        // because its folder is stored, the others because they hold articles; the unclassified
        // one comes last, under its own heading, although its article was added first.
        QCOMPARE(rig.body(b), (QStringList{itemCategoryTitle(ItemCategory::demolition),
                                           itemCategoryTitle(ItemCategory::earthworks),
                                           itemCategoryTitle(ItemCategory::painting),
                                           rig.tr("otherFolders").toUpper(), rig.tr("unclassified")}));
        auto* painting = b->findChild<QWidget*>(QStringLiteral("folderTile_") + storedKey(ItemCategory::painting));
        QCOMPARE(painting->findChild<QLabel*>(QStringLiteral("folderCount"))->text(),
                 rig.tr("articlesCount").replace("{n}", "2"));
        auto* unsorted =
            b->findChild<QWidget*>(QStringLiteral("folderTile_") + storedKey(ItemCategory::elencoPrezzi));
        // The unclassified folder belongs to no work phase, so its tile must lack the phase label
        // altogether.
        QVERIFY(!unsorted->findChild<QLabel*>(QStringLiteral("folderPhase")));

        // A folder with articles cannot be deleted; the empty stored one can.
        auto* menu = painting->findChild<QToolButton*>(QStringLiteral("folderMenu"))->findChild<QMenu*>();
        // The menu entry stays visible but disabled, and its text carries the reason with the
        // count, here the two painting articles.
        QVERIFY(!menu->findChild<QAction*>(QStringLiteral("delete"))->isEnabled());
        QVERIFY(menu->findChild<QAction*>(QStringLiteral("delete"))->text().contains(
            rig.tr("folderNotEmpty").replace("{n}", "2")));
        auto* earthworks =
            b->findChild<QWidget*>(QStringLiteral("folderTile_") + storedKey(ItemCategory::earthworks));
        QCOMPARE(earthworks->findChild<QLabel*>(QStringLiteral("folderCount"))->text(),
                 rig.tr("articlesCount").replace("{n}", "0"));
        // QAction::trigger() does nothing on a disabled action, so the folder vanishing below also
        // proves that the entry was enabled.
        earthworks->findChild<QToolButton*>(QStringLiteral("folderMenu"))
            ->findChild<QMenu*>()
            ->findChild<QAction*>(QStringLiteral("delete"))
            ->trigger();
        settle();
        QVERIFY(!rig.body(b).contains(itemCategoryTitle(ItemCategory::earthworks)));
        // Earthworks was the only stored folder. A count of 0 therefore also shows that listing
        // demolition and painting did not write folder rows for them.
        QCOMPARE(rig.store.count(QStringLiteral("price_folders")), 0);
    }

    void opensAFolderAndSearches()
    {
        Rig rig;
        rig.put(article("a1", "Concrete slab", ItemCategory::structure));
        rig.put(article("a2", "Concrete wall paint", ItemCategory::painting));
        rig.put(article("a3", "Primer", ItemCategory::painting, 5, QStringLiteral("Primer for concrete")));
        PriceListBrowser* b = rig.browser();

        // Blanks alone are no search.
        search(b, QStringLiteral("   "));
        QVERIFY(rig.body(b).contains(itemCategoryTitle(ItemCategory::painting)));

        // Across all folders, each article with its folder; the description counts.
        search(b, QStringLiteral("CONCRETE"));
        // In the store's order: by category key, then description.
        QCOMPARE(rig.body(b), (QStringList{"Concrete wall paint", "Primer", "Concrete slab"}));
        QCOMPARE(rig.tiles(b).last()->findChild<QLabel*>(QStringLiteral("articleFolder"))->text(),
                 itemCategoryTitle(ItemCategory::structure));

        // A leading blank is part of the text.
        search(b, QStringLiteral(" slab"));
        QCOMPARE(rig.body(b), (QStringList{"Concrete slab"}));
        search(b, QStringLiteral("nothing like it"));
        QCOMPARE(rig.body(b), (QStringList{"empty: " + rig.tr("noItemsFound")}));

        // Opening a folder empties the search and keeps to the folder.
        b->openFolderAt(ItemCategory::painting);
        settle();
        QCOMPARE(b->findChild<QLineEdit*>(QStringLiteral("priceListSearchField"))->text(), QString());
        QCOMPARE(rig.body(b), (QStringList{"Concrete wall paint", "Primer"}));
        // Inside a folder the tile leaves out the folder name, which it shows only when results
        // from several folders are mixed.
        QVERIFY(!rig.tiles(b).first()->findChild<QLabel*>(QStringLiteral("articleFolder")));
        // The slab exists, but under structure. Finding nothing here shows that the search is
        // confined to the open folder.
        search(b, QStringLiteral("slab"));
        QCOMPARE(rig.body(b), (QStringList{"empty: " + rig.tr("noItemsFound")}));
        QCOMPARE(b->findChild<QLineEdit*>(QStringLiteral("priceListSearchField"))->placeholderText(),
                 rig.tr("searchInFolder").replace("{folder}", itemCategoryTitle(ItemCategory::painting)));

        // Back to all folders; an empty folder offers a new article.
        QTest::mouseClick(b->findChild<QPushButton*>(QStringLiteral("allFoldersButton")), Qt::LeftButton);
        settle();
        QVERIFY(!b->openFolder());
        b->openFolderAt(ItemCategory::roofing);
        settle();
        // Roofing has neither a stored folder nor an article and can still be opened. The message
        // differs from the one for a search without results, and a button for a new article comes
        // with it.
        QCOMPARE(rig.body(b), (QStringList{"empty: " + rig.tr("folderEmpty")}));
        QVERIFY(b->findChild<QPushButton*>(QStringLiteral("priceListEmptyButton")));
    }

    void showsPricesInTheProjectCurrency_data()
    {
        QTest::addColumn<CurrencyType>("currency");
        QTest::addColumn<QString>("shown");
        // The price 1234.56 needs both grouping and rounding. Euro and FCFA group with a dot and
        // end in a no-break space; FCFA has no decimals, so .56 rounds the amount up to 1.235. The
        // dollar swaps the separators and has no trailing space.
        QTest::newRow("eur") << CurrencyType::eur << QStringLiteral("1.234,56") + QChar(0x00A0);
        QTest::newRow("fcfa") << CurrencyType::fcfa << QStringLiteral("1.235") + QChar(0x00A0);
        QTest::newRow("usd") << CurrencyType::usd << QStringLiteral("1,234.56");
    }
    void showsPricesInTheProjectCurrency()
    {
        QFETCH(CurrencyType, currency);
        QFETCH(QString, shown);
        Rig rig(currency);
        rig.put(article("a1", "Slab", ItemCategory::structure, 1234.56));
        PriceListBrowser* b = rig.browser();
        b->openFolderAt(ItemCategory::structure);
        settle();
        // value(0) gives null for an empty list, so a missing tile fails at the check below
        // instead of stopping the run inside QList.
        ArticleTile* tile = rig.tiles(b).value(0);
        QVERIFY(tile);
        QCOMPARE(tile->findChild<QLabel*>(QStringLiteral("articlePrice"))->text(), shown);
        // article() sets no unit, so the square metre is the default of CatalogItem.
        QCOMPARE(tile->findChild<QLabel*>(QStringLiteral("articleUnit"))->text(), QStringLiteral("/ m\u00B2"));
    }

    void insertsWithAnUndoMessageAndCountsTheAdded()
    {
        Rig rig;
        rig.put(article("a1", "Slab", ItemCategory::structure, 80));
        PriceListBrowser* b = rig.browser();
        b->openFolderAt(ItemCategory::structure);
        settle();
        auto* count = b->findChild<QLabel*>(QStringLiteral("addedCountLabel"));
        QVERIFY(count->isHidden());

        // The tile is looked up again on each turn, because the list may have been rebuilt after
        // the previous insertion. The same article may be inserted repeatedly, and each click
        // makes a separate row.
        for (int i = 0; i < 3; ++i) {
            QTest::mouseClick(rig.tiles(b).value(0), Qt::LeftButton);
            settle();
        }
        QCOMPARE(rig.rows().size(), 3);
        QCOMPARE(rig.rows().last().description, QStringLiteral("Slab"));
        QCOMPARE(rig.rows().last().unitPrice, 80.0);
        // The row remembers its article. This link is what a later edit of the article uses to
        // find the rows it has to rewrite.
        QCOMPARE(rig.rows().last().priceListItemId, std::optional<QString>(QStringLiteral("a1")));
        QCOMPARE(count->text(), rig.tr("nAdded").replace("{n}", "3"));
        QVERIFY(!count->isHidden());
        QCOMPARE(rig.snack(), rig.tr("addedToWorkspace").replace("{name}", "Slab"));
        QCOMPARE(ui::currentSnackBar(&rig.window)->durationMs(), 4000);
        QCOMPARE(rig.store.count(QStringLiteral("computation_rows")), 3);

        // The message belongs to the latest click, so its button takes back one insertion: three
        // rows become two, and the counter in the browser follows.
        auto* undo = ui::currentSnackBar(&rig.window)->findChild<QPushButton*>();
        QCOMPARE(undo->text(), rig.tr("undo"));
        QTest::mouseClick(undo, Qt::LeftButton);
        settle();
        QCOMPARE(rig.rows().size(), 2);
        QCOMPARE(count->text(), rig.tr("nAdded").replace("{n}", "2"));
        // Counts only rows not marked as deleted, because an undone row can stay in the table with
        // is_deleted set. The plain count used before the undo would not tell the two apart.
        QCOMPARE(*rig.store.db()
                      .queryValue(QStringLiteral("SELECT COUNT(*) FROM computation_rows WHERE is_deleted = 0"))
                      .integer(),
                 2);
    }

    void dragCarriesTheGridsArticlePayload()
    {
        Rig rig;
        CatalogItem item = article("a1", "Slab", ItemCategory::structure, 80);
        // A measure line and a note are added because article() leaves both empty; they would be
        // the first to get lost if the payload carried only the visible fields.
        item.measureLines = {MeasureLine{}};
        item.itemNotes = QStringLiteral("poured on site");
        rig.put(item);
        PriceListBrowser* b = rig.browser();
        b->openFolderAt(ItemCategory::structure);
        settle();
        // dragPayload() hands over a new object. In a real drag QDrag would take it; here no drag
        // starts, so the test has to own it.
        std::unique_ptr<QMimeData> payload(rig.tiles(b).value(0)->dragPayload());
        QVERIFY(payload->hasFormat(QString::fromLatin1(kCatalogItemMime)));
        // Reading the payload back with catalogItemFromMime() checks writing and reading as a
        // pair, so a change to the format has to be made on both sides.
        const std::optional<CatalogItem> carried = catalogItemFromMime(payload.get());
        QVERIFY(carried);
        QCOMPARE(carried->id, item.id);
        QCOMPARE(carried->unitPrice, 80.0);
        QCOMPARE(carried->itemNotes, item.itemNotes);
        QCOMPARE(carried->measureLines.size(), 1);
        QCOMPARE(carried->laborPercent, 40.0);
    }

    void aFailedArticleSaveIsReported()
    {
        Rig rig;
        PriceListBrowser* b = rig.browser();
        b->openFolderAt(ItemCategory::structure);
        settle();
        // RAISE(ABORT) makes SQLite refuse each insertion into the table. The trigger is created
        // after the browser is ready, and from here on put() would fail as well.
        rig.store.db().execScript(QStringLiteral(
            "CREATE TRIGGER no_items BEFORE INSERT ON price_list_items BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
        QTest::mouseClick(b->findChild<QPushButton*>(QStringLiteral("priceListHeaderAction")), Qt::LeftButton);
        settle();
        auto* editor = rig.window.findChild<ArticleEditorDialog*>();
        QVERIFY(editor);
        setText(editor->findChild<QPlainTextEdit*>(QStringLiteral("articleNameField")), QStringLiteral("Slab"));
        QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("saveArticleButton")), Qt::LeftButton);
        settle();
        // The dialog closes although nothing was stored, so the snack bar is the only sign of the
        // failure that the user gets.
        QVERIFY(!rig.window.findChild<ArticleEditorDialog*>());
        QCOMPARE(rig.snack(), rig.tr("errorOccurred"));
        QCOMPARE(rig.store.count(QStringLiteral("price_list_items")), 0);
    }

    // ----------------------------------------------------------------- editor

    void priceFieldRoundTrips_data()
    {
        QTest::addColumn<CurrencyType>("currency");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed"); // '' keeps the shown text
        QTest::addColumn<double>("stored");
        // Saving reads the text in the field, not the original number. 1234.56 opens as "1.235"
        // and is stored as 1235 even if the user changes nothing.
        QTest::newRow("fcfa rounds to what it shows") << CurrencyType::fcfa << 1234.56 << "1.235" << "" << 1235.0;
        QTest::newRow("eur two decimals") << CurrencyType::eur << 12.345 << "12,35" << "" << 12.35;
        QTest::newRow("eur grouped") << CurrencyType::eur << 0.0 << "" << "1.234,50" << 1234.5;
        // In euros a dot followed by three digits is a thousands separator, so "1.500" means 1500
        // and not 1.5.
        QTest::newRow("eur thousands") << CurrencyType::eur << 0.0 << "" << "1.500" << 1500.0;
        QTest::newRow("usd grouped") << CurrencyType::usd << 0.0 << "" << "1,234.50" << 1234.5;
        QTest::newRow("usd as shown") << CurrencyType::usd << 1234.5 << "1,234.50" << "" << 1234.5;
        // A price of zero or below opens as an empty field, and an empty field is stored as 0.
        // Saving such an article untouched therefore turns -3 into 0.
        QTest::newRow("negative opens empty") << CurrencyType::eur << -3.0 << "" << "" << 0.0;
        // Each key is judged on its own: a and b are dropped, the rest stays as "12,5" and is read
        // as 12.5.
        QTest::newRow("letters are not taken") << CurrencyType::eur << 0.0 << "" << "1a2b,5" << 12.5;
    }
    void priceFieldRoundTrips()
    {
        QFETCH(CurrencyType, currency);
        QFETCH(double, price);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(double, stored);
        Translations t(LanguageType::en);
        ArticleEditorDialog editor(article("a1", "Slab", ItemCategory::structure, price), false, currency, t);
        auto* field = editor.findChild<QLineEdit*>(QStringLiteral("articlePriceField"));
        QCOMPARE(field->text(), shown);
        if (!typed.isEmpty())
            setText(field, typed);
        // The spy has to be in place before the click, since it records only signals emitted after
        // its creation. The signal carries the finished article as its first argument.
        QSignalSpy saved(&editor, &ArticleEditorDialog::saved);
        QTest::mouseClick(editor.findChild<QPushButton*>(QStringLiteral("saveArticleButton")), Qt::LeftButton);
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.at(0).at(0).value<CatalogItem>().unitPrice, stored);
    }

    // Digits other than 0 to 9 ("１２", "١٢") are not taken by the price
    // fields: kept, they would be read as no number and stored as 0.
    void priceFieldsTakeAsciiDigitsOnly_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("stored");
        QTest::newRow("fullwidth") << QStringLiteral(u"\uFF11\uFF12") << "" << 0.0;
        QTest::newRow("arabic-indic") << QStringLiteral(u"\u0661\u0662") << "" << 0.0;
        // Only the two foreign digits are dropped from the middle and the end, which leaves "1,5"
        // and so 1.5. The ASCII characters around them are kept.
        QTest::newRow("mixed") << QStringLiteral(u"1\uFF12,5\u0661") << "1,5" << 1.5;
        QTest::newRow("ascii") << "12,5" << "12,5" << 12.5;
    }
    void priceFieldsTakeAsciiDigitsOnly()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(double, stored);
        Translations t(LanguageType::en);
        ArticleEditorDialog editor(article("a1", "Slab", ItemCategory::structure, 0), false, CurrencyType::eur, t);
        auto* field = editor.findChild<QLineEdit*>(QStringLiteral("articlePriceField"));
        typeText(field, typed);
        QCOMPARE(field->text(), shown);
        QSignalSpy saved(&editor, &ArticleEditorDialog::saved);
        QTest::mouseClick(editor.findChild<QPushButton*>(QStringLiteral("saveArticleButton")), Qt::LeftButton);
        QCOMPARE(saved.at(0).at(0).value<CatalogItem>().unitPrice, stored);

        // The analysis fields and the row editor's number fields alike.
        Rig rig(CurrencyType::eur);
        auto* panel = new PriceAnalysisPanel(rig.store.container, true, &rig.window);
        rig.window.layout()->addWidget(panel);
        settle();
        auto* rate = panel->findChild<QLineEdit*>(QStringLiteral("hourlyRateField"));
        typeText(rate, typed);
        settle();
        QCOMPARE(rate->text(), shown);
        // The panel has no save button: what is typed goes straight into the project
        // configuration. An input that was refused entirely leaves the rate at 0.
        QCOMPARE(rig.store.get<ProjectConfigNotifier>().state().config.hourlyRate, stored);
        // The field has a signed and an unsigned mode, and the digit rule must hold in both.
        for (const bool signedInput : {false, true}) {
            DecimalField field(signedInput);
            typeText(&field, typed);
            QCOMPARE(field.text(), shown);
        }
    }

    void editorFieldsAndTheNameRule()
    {
        Translations t(LanguageType::en);
        // Description equal to the name: an empty description field, kept so.
        CatalogItem same = article("a1", "Slab", ItemCategory::structure, 10);
        same.itemNotes = QStringLiteral("note");
        ArticleEditorDialog editor(same, false, CurrencyType::eur, t);
        QCOMPARE(editor.findChild<QPlainTextEdit*>(QStringLiteral("articleSpecField"))->toPlainText(), QString());
        QCOMPARE(editor.findChild<QComboBox*>(QStringLiteral("articleCategoryCombo"))->currentData().toInt(),
                 int(ItemCategory::structure));
        // Called directly, save() returns the article. The empty description field is filled from
        // the name again, so opening and saving does not lose the description, and the note and
        // labor share come through unchanged.
        std::optional<CatalogItem> saved = editor.save();
        QVERIFY(saved);
        QCOMPARE(saved->description, QStringLiteral("Slab"));
        QCOMPARE(saved->laborPercent, 40.0);
        QCOMPARE(saved->itemNotes, QStringLiteral("note"));

        // A blank name keeps the dialog open with its message.
        ArticleEditorDialog blank(newArticle(QStringLiteral("default_catalog"), ItemCategory::painting), true,
                                  CurrencyType::eur, t);
        // Blanks count as no name, because the text is trimmed before the rule is applied.
        setText(blank.findChild<QPlainTextEdit*>(QStringLiteral("articleNameField")), QStringLiteral("   "));
        QSignalSpy answered(&blank, &ArticleEditorDialog::saved);
        QTest::mouseClick(blank.findChild<QPushButton*>(QStringLiteral("saveArticleButton")), Qt::LeftButton);
        QCOMPARE(answered.size(), 0);
        QVERIFY(!blank.findChild<QLabel*>(QStringLiteral("articleNameError"))->isHidden());
        QCOMPARE(blank.findChild<QLabel*>(QStringLiteral("articleNameError"))->text(), t.tr("articleNeedsName"));

        // A new article with only a name takes it as its description; unit and
        // category picks are kept.
        setText(blank.findChild<QPlainTextEdit*>(QStringLiteral("articleNameField")), QStringLiteral("  Primer "));
        auto* unit = blank.findChild<QComboBox*>(QStringLiteral("articleUnitCombo"));
        unit->setCurrentIndex(unit->findData(int(UnitType::kg)));
        QTest::mouseClick(blank.findChild<QPushButton*>(QStringLiteral("saveArticleButton")), Qt::LeftButton);
        // This is the spy from before the refused click, so a count of one also confirms that the
        // blank name emitted nothing. The name arrives without its surrounding blanks, and the
        // description copies the trimmed form.
        QCOMPARE(answered.size(), 1);
        const CatalogItem made = answered.at(0).at(0).value<CatalogItem>();
        QCOMPARE(made.name, QStringLiteral("Primer"));
        QCOMPARE(made.description, QStringLiteral("Primer"));
        QCOMPARE(made.unitType, UnitType::kg);
        // The category was not touched in the dialog; it is the one given to newArticle().
        QCOMPARE(made.category, ItemCategory::painting);
    }

    void savingAnArticleRewritesItsRowsInOneUndoStep()
    {
        Rig rig;
        const CatalogItem item = article("a1", "Slab", ItemCategory::structure, 80);
        rig.put(item);
        // A row of another project linked to the same article.
        rig.open(QStringLiteral("p2"), CurrencyType::eur);
        rig.store.get<ComputationRowsNotifier>().insertRow(listingItemToRow(item));
        // The id has to be read while p2 is open, since rows() lists only the rows of the open
        // project.
        const QString otherRow = rig.rows().value(0).id;
        rig.open(QStringLiteral("p1"), CurrencyType::eur);
        auto& rows = rig.store.get<ComputationRowsNotifier>();
        for (int i = 0; i < 3; ++i)
            rows.insertRow(listingItemToRow(item));
        ComputationRow free = listingItemToRow(article("zz", "Free row", ItemCategory::structure, 5));
        // Without the link this row belongs to no article. It must come through the edit
        // unchanged, which shows that rows are found by their link.
        free.priceListItemId = std::nullopt;
        rows.insertRow(free);
        settle();

        PriceListBrowser* b = rig.browser();
        b->openFolderAt(ItemCategory::structure);
        settle();
        // The call only starts the edit, which goes on once the dialog is answered. The lines
        // below find that dialog and click its save button.
        runGuarded(b->editArticle(rig.store.get<CatalogItemsNotifier>().state().items.value(0), ItemCategory::structure));
        settle();
        auto* editor = rig.window.findChild<ArticleEditorDialog*>();
        QVERIFY(editor);
        setText(editor->findChild<QPlainTextEdit*>(QStringLiteral("articleNameField")), QStringLiteral("Thick slab"));
        setText(editor->findChild<QLineEdit*>(QStringLiteral("articlePriceField")), QStringLiteral("95,50"));
        QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("saveArticleButton")), Qt::LeftButton);
        settle();

        QCOMPARE(rig.snack(), QString());
        QCOMPARE(rig.body(b), (QStringList{"Thick slab"}));
        int linked = 0;
        for (const ComputationRow& row : rig.rows()) {
            if (row.priceListItemId == std::optional<QString>(QStringLiteral("a1"))) {
                ++linked;
                QCOMPARE(row.description, QStringLiteral("Thick slab"));
                QCOMPARE(row.unitPrice, 95.5);
                // Memory and table are compared separately, since either could be updated without
                // the other.
                QCOMPARE(rig.storedPrice(row.id), 95.5);
            } else {
                QCOMPARE(row.unitPrice, 5.0);
            }
        }
        // Guards the loop above, which would also pass if no row were linked any more.
        QCOMPARE(linked, 3);
        // Rows of another project keep the price they were inserted with, even though they are
        // linked to the same article.
        QCOMPARE(rig.storedPrice(otherRow), 80.0);

        // One undo has to bring all three linked rows back from 95.5 to 80. If each row were its
        // own step, two of them would keep the new price.
        rows.undo();
        settle();
        for (const ComputationRow& row : rig.rows()) {
            if (row.priceListItemId)
                QCOMPARE(row.unitPrice, 80.0);
        }
        // Three linked rows and the free one are still there, so the undo took back the edit and
        // not an insertion.
        QCOMPARE(rig.rows().size(), 4);
    }

    // ---------------------------------------------------------- price analysis

    void analysisPrefillReadsBackTheSameValue_data()
    {
        QTest::addColumn<CurrencyType>("currency");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("shown");
        QTest::newRow("whole") << CurrencyType::eur << 45.0 << "45.0";
        // With a dot, "12.345" would be read in euros as 12345, so this value is shown with a
        // comma. The same holds for 1.234 in FCFA, while "45.0" and "1.5" have too few digits
        // after the dot to look grouped. In dollars the dot is the decimal sign and stays.
        QTest::newRow("eur three decimals") << CurrencyType::eur << 12.345 << "12,345";
        QTest::newRow("fcfa three decimals") << CurrencyType::fcfa << 1.5 << "1.5";
        QTest::newRow("fcfa grouped look") << CurrencyType::fcfa << 1.234 << "1,234";
        QTest::newRow("usd") << CurrencyType::usd << 12.345 << "12.345";
        QTest::newRow("none") << CurrencyType::eur << 0.0 << "";
    }
    void analysisPrefillReadsBackTheSameValue()
    {
        QFETCH(CurrencyType, currency);
        QFETCH(double, rate);
        QFETCH(QString, shown);
        Rig rig(currency);
        ProjectConfig config = rig.store.get<ProjectConfigNotifier>().state().config;
        // copyWith() changes only the fields named here, so the profit coefficient stays at zero
        // and its field opens empty.
        rig.store.get<ProjectConfigNotifier>().save(config.copyWith({.hourlyRate = rate, .kSg = 1.25}));
        auto* panel = new PriceAnalysisPanel(rig.store.container, true, &rig.window);
        rig.window.layout()->addWidget(panel);
        settle();
        auto* field = panel->findChild<QLineEdit*>(QStringLiteral("hourlyRateField"));
        QCOMPARE(field->text(), shown);
        QCOMPARE(panel->findChild<QLineEdit*>(QStringLiteral("overheadCoeffField"))->text(), QStringLiteral("1.25"));
        QCOMPARE(panel->findChild<QLineEdit*>(QStringLiteral("profitCoeffField"))->text(), QString());

        // A change elsewhere saves the untouched rate as it was.
        QTest::keyClicks(panel->findChild<QLineEdit*>(QStringLiteral("profitCoeffField")), QStringLiteral("2"));
        settle();
        QCOMPARE(rig.store.get<ProjectConfigNotifier>().state().config.hourlyRate, rate);
        QCOMPARE(rig.store.get<ProjectConfigNotifier>().state().config.kUi, 2.0);
    }

    void analysisLabelsFollowTheCurrency()
    {
        Rig rig(CurrencyType::usd);
        auto* panel = new PriceAnalysisPanel(rig.store.container, true, &rig.window);
        rig.window.layout()->addWidget(panel);
        settle();
        QCOMPARE(panel->findChild<QLabel*>(QStringLiteral("hourlyRateLabel"))->text(),
                 rig.tr("hourlyRate") + QStringLiteral(" ($/h)"));
        QCOMPARE(panel->findChild<QLabel*>(QStringLiteral("hourlyRateSuffix"))->text(), QStringLiteral("$/h"));
        QCOMPARE(panel->findChild<QLabel*>(QStringLiteral("overheadCoeffLabel"))->text(),
                 rig.tr("overheadCoeff") + QStringLiteral(" (K\u209B\u1D4D)"));
        // The minus sign and the letter are refused, leaving "1,5". It is read as 1.5 even in a
        // dollar project, although the comma is the grouping sign in a dollar price such as
        // "1,234.50".
        QTest::keyClicks(panel->findChild<QLineEdit*>(QStringLiteral("overheadCoeffField")), QStringLiteral("-1x,5"));
        QCOMPARE(panel->findChild<QLineEdit*>(QStringLiteral("overheadCoeffField"))->text(), QStringLiteral("1,5"));
        QCOMPARE(rig.store.get<ProjectConfigNotifier>().state().config.kSg, 1.5);
    }

    void analysisValuesSurviveAReopen()
    {
        Rig rig(CurrencyType::fcfa);
        auto& drafts = rig.store.get<ConfigDraftsRepository>();
        ConfigDraft draft = newConfigDraft(QStringLiteral("p9"), QString(), CurrencyType::fcfa,
                                           rig.store.clock->now());
        drafts.saveDraft(draft);
        // The project list holds this copy from now on.
        const ConfigDraft listCopy = draft;
        auto& config = rig.store.get<ProjectConfigNotifier>();
        auto& stored = rig.store.get<PriceAnalysisRepository>();
        config.save(withStoredPriceAnalysis(stored, ProjectConfig::fromDraft(listCopy)));

        auto* panel = new PriceAnalysisPanel(rig.store.container, true, &rig.window);
        rig.window.layout()->addWidget(panel);
        settle();
        // Typed in an FCFA project: "1.500" is read as grouped and gives 1500, while "1,2" gives
        // 1.2.
        QTest::keyClicks(panel->findChild<QLineEdit*>(QStringLiteral("hourlyRateField")), QStringLiteral("1.500"));
        QTest::keyClicks(panel->findChild<QLineEdit*>(QStringLiteral("overheadCoeffField")), QStringLiteral("1,2"));
        settle();
        QCOMPARE(config.state().config.hourlyRate, 1500.0);
        // A bound parameter can stand for a value but not for a column, so the column name is put
        // into the statement text. The callers pass literals.
        const auto inDrafts = [&](const char* column) {
            return *rig.store.db()
                        .queryValue(QStringLiteral("SELECT %1 FROM config_drafts WHERE draft_id = 'p9'")
                                        .arg(QString::fromLatin1(column)))
                        .real();
        };
        QCOMPARE(inDrafts("hourly_rate"), 1500.0);
        QCOMPARE(inDrafts("k_sg"), 1.2);
        // The panel goes before the project changes, so the values checked afterwards come from
        // the store and not from a panel still showing p9.
        delete panel;

        // Another project, then this one again from the list's old copy.
        rig.open(QStringLiteral("other"), CurrencyType::eur);
        // The list copy still has no rate. withStoredPriceAnalysis() lays the stored values over
        // it before saving; saving the bare copy would replace 1500 with 0.
        config.save(withStoredPriceAnalysis(stored, ProjectConfig::fromDraft(listCopy)));
        QCOMPARE(config.state().config.hourlyRate, 1500.0);
        QCOMPARE(config.state().config.kSg, 1.2);
        auto* again = new PriceAnalysisPanel(rig.store.container, true, &rig.window);
        rig.window.layout()->addWidget(again);
        settle();
        QCOMPARE(again->findChild<QLineEdit*>(QStringLiteral("hourlyRateField"))->text(), QStringLiteral("1500.0"));

        // Completing the project from the old copy keeps them too.
        ConfigDraftService service(QString(), drafts, rig.store.get<ProjectConfigRepository>(),
                                   [] { return CurrencyType::fcfa; }, *rig.store.clock);
        // The service gets the same old copy, so it has to take the analysis values from the
        // stored draft. The checks cover the returned configuration, the draft row and the project
        // row.
        const std::optional<ProjectConfig> completed = service.completeDraft(listCopy);
        QVERIFY(completed);
        QCOMPARE(completed->hourlyRate, 1500.0);
        QCOMPARE(inDrafts("hourly_rate"), 1500.0);
        QCOMPARE(*rig.store.db()
                      .queryValue(QStringLiteral("SELECT k_sg FROM project_config WHERE project_id = 'p9'"))
                      .real(),
                 1.2);
    }

    void aFailedAnalysisSaveWritesNeitherTable()
    {
        Rig rig;
        ConfigDraft draft = newConfigDraft(QStringLiteral("p9"), QString(), CurrencyType::eur, rig.store.clock->now());
        rig.store.get<ConfigDraftsRepository>().saveDraft(draft);
        auto& config = rig.store.get<ProjectConfigNotifier>();
        // This puts a project_config row for p9 in place, which the final query needs. Both saves
        // come before the trigger, since it refuses each later update of a draft.
        config.save(ProjectConfig::fromDraft(draft));
        rig.store.db().execScript(QStringLiteral(
            "CREATE TRIGGER no_drafts BEFORE UPDATE ON config_drafts BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
        // Saving the analysis touches the project and its draft. When the draft update is refused,
        // the exception reaches the caller, the state in memory keeps its rate of 0, and
        // project_config must not keep the new rate either: the two tables change together or not
        // at all.
        QVERIFY_THROWS_EXCEPTION(StorageException,
                                 config.savePriceAnalysis(rig.store.get<PriceAnalysisRepository>(), 1, 2, 30));
        QCOMPARE(config.state().config.hourlyRate, 0.0);
        QCOMPARE(*rig.store.db()
                      .queryValue(QStringLiteral("SELECT hourly_rate FROM project_config WHERE project_id = 'p9'"))
                      .real(),
                 0.0);
    }
};

// Provides main() with a QApplication, which the widgets need, and runs the private slots. The
// class is declared in a .cpp file, so the generated moc code has to be included after it.
QTEST_MAIN(TestPriceList)
#include "tst_price_list.moc"
