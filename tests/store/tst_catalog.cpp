/*
 * Runs the price-list stores against a real database and checks what they show, what they write
 * and how they fail. The catalogue holder owns the selected catalogue; the article and folder
 * holders are built on it and reload when that selection changes. Holders do their first load from
 * the event loop, so a test builds them, calls settle() and then reads the loaded state, while
 * direct calls such as loadCatalogs() or saveArticle() have finished when they return. Waits and
 * updates of linked rows go to recorders, so no test sleeps, and failures are provoked by damaging
 * the tables with SQL.
 */
#include "core/errors.h"
#include "store/catalog/catalog_notifiers.h"
#include "store/catalog/catalog_repositories.h"
#include "store/catalog/retry.h"
#include "tests/store/lists_test_fixture.h"

#include <QSignalSpy>
#include <QtTest>

#include <limits>

using namespace qd;
using namespace qd::test;

namespace {

// Lets queued loads run. Several passes are made so that work queued by an earlier pass, such as a
// load that follows a changed selection, is reached as well.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Records every wait and goes on at once.
struct RecordedWaits {
    // The delays in milliseconds, in the order they were asked for; an empty list means that no
    // attempt failed.
    QList<int> waits;
    RetryWait wait()
    {
        // Captures this object, so it must outlive whatever holds the returned function. The next
        // attempt runs inside the call, so a whole chain of retries is over before the code that
        // started it returns.
        return [this](int ms, std::function<void()> next) {
            waits << ms;
            next();
        };
    }
};

// Writes the row by SQL columns, without the repository, so that tests can also set is_preloaded,
// which decides the order of the list.
void addCatalog(sql::Database& db, const QString& id, const QString& name, int preloaded = 0)
{
    db.insert(QStringLiteral("item_catalogs"),
              {{"catalog_id", id}, {"catalog_name", name}, {"is_preloaded", preloaded},
               {"created_at", ""}, {"updated_at", ""}});
}

// An article with fixed figures whose shares add up to 100 (40 + 35 + 15 + 10). Two calls with the
// same arguments give equal articles, which lets tests compare a stored one with a newly built
// one.
CatalogItem article(const QString& id, const QString& catalogId, const QString& name = QStringLiteral("Enduit"))
{
    CatalogItem item;
    item.id = id;
    item.catalogId = catalogId;
    item.name = name;
    item.description = QStringLiteral("Enduit ciment deux couches");
    item.unitPrice = 18.5;
    item.unitType = UnitType::m2;
    item.category = ItemCategory::plumbing;
    item.laborPercent = 40;
    item.materialPercent = 35;
    item.equipmentPercent = 15;
    item.overheadPercent = 10;
    return item;
}

// Keeps the order of the list, since most callers check the sorting.
QStringList ids(const QList<Catalog>& catalogs)
{
    QStringList out;
    for (const Catalog& c : catalogs)
        out << c.id;
    return out;
}

// The price-list stores over one database, as the container builds them.
struct Lists {
    // The order of these members matters: they are built from top to bottom, the repositories take
    // the fixture's database, and the two use cases take the items repository. Moving one above
    // what it refers to would hand it an object not yet built.
    StoreFixture f;
    CatalogRepository catalogs{f.app};
    PriceListItemsRepository items{f.app};
    PriceFoldersRepository folders{f.app};
    UpdatePriceListItem updateItem{items};
    DeletePriceListItem deleteItem{items};
    RecordingLinkedRows linkedRows;
    // Handed to holders through wait(), which keeps a pointer to it. The tests declare their
    // holders after Lists, so they are destroyed first.
    RecordedWaits waits;
};

} // namespace

// The tests that touch the database build their own Lists, so a dropped table or a broken row in
// one does not reach the next.
class TestCatalog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // --- retries, without waiting ---

    void retryWaitsAfterEachFailedAttempt_data()
    {
        QTest::addColumn<QList<int>>("outcomes"); // 1 success, 0 failure, -1 throws
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QList<int>>("waits");
        QTest::newRow("first succeeds") << QList<int>{1} << 1 << QList<int>{};
        QTest::newRow("second succeeds") << QList<int>{0, 1} << 2 << QList<int>{200};
        // An attempt that throws counts like one that answers false: 200 ms follow the first
        // failure, 400 ms the exception, and the third attempt succeeds.
        QTest::newRow("third succeeds") << QList<int>{0, -1, 1} << 3 << QList<int>{200, 400};
        // The last failure is followed by a wait too. The 600 ms pass, no fourth attempt is made,
        // and the end is reported.
        QTest::newRow("all fail") << QList<int>{0, 0, 0} << 3 << QList<int>{200, 400, 600};
    }
    void retryWaitsAfterEachFailedAttempt()
    {
        QFETCH(QList<int>, outcomes);
        QFETCH(int, attempts);
        QFETCH(QList<int>, waits);
        int made = 0;
        int done = 0;
        RecordedWaits recorded;
        retryWithDelays(
            [&] {
                // Beyond the end of the list the outcome is a failure, so an attempt too many
                // shows up in the count instead of reading out of range.
                const int outcome = outcomes.value(made++, 0);
                if (outcome < 0)
                    throw std::runtime_error("attempt failed");
                return outcome == 1;
            },
            kCatalogRetryDelaysMs, recorded.wait(), [&] { ++done; });
        QCOMPARE(made, attempts);
        QCOMPARE(recorded.waits, waits);
        // The end is reported once, whether the attempts succeeded or ran out.
        QCOMPARE(done, 1);
    }

    void retryGoesOnOnlyAfterTheWait()
    {
        // Holds the continuations instead of running them, which stops the retries at each wait
        // until the test lets them go on.
        QList<std::function<void()>> pending;
        int made = 0;
        // Succeeds on the third attempt. No end callback is given here, so that argument can be
        // left out.
        retryWithDelays([&] { return ++made == 3; }, kCatalogRetryDelaysMs,
                        [&](int, std::function<void()> next) { pending << std::move(next); });
        QCOMPARE(made, 1);
        // Takes the step out of the list before running it, because the run may append the next
        // one.
        pending.takeFirst()();
        QCOMPARE(made, 2);
        pending.takeFirst()();
        QCOMPARE(made, 3);
        QVERIFY(pending.isEmpty());
    }

    // --- catalogue holder ---

    void emptyCatalogueTableShowsTheStandardEntryOnly()
    {
        Lists l;
        // The fixture's database comes with a catalogue and articles, so both tables are cleared
        // to get the empty case.
        l.f.db().exec(QStringLiteral("DELETE FROM item_catalogs"));
        l.f.db().exec(QStringLiteral("DELETE FROM price_list_items"));
        CatalogNotifier catalogs(l.catalogs, l.waits.wait());
        // Still the default state: the constructor does not load by itself, the event loop does.
        QCOMPARE(catalogs.state(), CatalogState{});
        settle();
        CatalogState expected;
        expected.catalogs = {standardCatalog()};
        QCOMPARE(catalogs.state(), expected);
        QCOMPARE(catalogs.state().catalogs.first().name, QStringLiteral("Catalogue Standard BTP"));
        // The standard entry makes the list non-empty, so the first attempt already counts as a
        // success even with an empty table.
        QVERIFY(l.waits.waits.isEmpty());
    }

    void preloadedCatalogueFirstThenByName()
    {
        Lists l;
        // Added in reverse order of name, so that neither the order of insertion nor that of the
        // ids' numbers can be mistaken for sorting by name.
        addCatalog(l.f.db(), "u-2", "Zinc");
        addCatalog(l.f.db(), "u-1", "Atelier");
        CatalogNotifier catalogs(l.catalogs, l.waits.wait());
        settle();
        QCOMPARE(ids(catalogs.state().catalogs), (QStringList{"default_catalog", "u-1", "u-2"}));
        QCOMPARE(catalogs.state().selectedCatalogId, QStringLiteral("default_catalog"));
        // The fixture's standard catalogue holds 44 articles; later tests rely on the same number.
        QCOMPARE(catalogs.state().items.size(), 44);
        QCOMPARE(catalogs.state().items, l.catalogs.listItems("default_catalog"));
    }

    void standardEntryPutInFrontWhenTheTableLacksIt()
    {
        Lists l;
        l.f.db().exec(QStringLiteral("DELETE FROM item_catalogs"));
        // This one is marked as preloaded too, and still the standard entry goes before it.
        addCatalog(l.f.db(), "u-1", "Atelier", 1);
        CatalogNotifier catalogs(l.catalogs, l.waits.wait());
        settle();
        QCOMPARE(ids(catalogs.state().catalogs), (QStringList{"default_catalog", "u-1"}));
    }

    void articlesByCategoryThenDescription()
    {
        Lists l;
        // The ids are chosen so that each simpler order gives another result: insertion or id
        // gives a, b, c, and description alone gives b, a, c. Category first and description
        // second gives c, b, a.
        CatalogItem a = article("a", "default_catalog");
        a.category = ItemCategory::roofing;
        a.description = QStringLiteral("B");
        CatalogItem b = a;
        b.id = "b";
        b.description = QStringLiteral("A");
        CatalogItem c = a;
        c.id = "c";
        c.category = ItemCategory::electrical;
        c.description = QStringLiteral("Z");
        for (const CatalogItem& item : {a, b, c})
            l.catalogs.insertItem(item.copyWith({.catalogId = QStringLiteral("mine")}));
        QStringList order;
        for (const CatalogItem& item : l.catalogs.listItems("mine"))
            order << item.id;
        // Stored keys: "electrical" sorts before "roofing".
        QCOMPARE(order, (QStringList{"c", "b", "a"}));
    }

    void failingCatalogueLoadKeepsTheStandardEntryAndTheError()
    {
        Lists l;
        CatalogNotifier catalogs(l.catalogs, l.waits.wait());
        settle();
        // Taken before the damage, to show that a failing catalogue load does not touch the
        // articles already shown.
        const QList<CatalogItem> items = catalogs.state().items;
        // A real in is_preloaded cannot be read.
        l.f.db().exec(QStringLiteral("INSERT INTO item_catalogs VALUES ('bad', 'Bad', '', 1.5, '', '')"));
        // Created after the first load has settled, so it counts the changes of the reload alone.
        QSignalSpy changes(&catalogs, &StateHolderBase::changed);
        catalogs.loadCatalogs();
        QCOMPARE(catalogs.state().catalogs, QList<Catalog>{standardCatalog()});
        QVERIFY(catalogs.state().error.has_value());
        // Two errors are nested: the outer one says which load failed, the inner one which table's
        // row could not be read.
        QVERIFY2(catalogs.state().error->startsWith("AppException: Failed to load catalogs (AppException: "
                                                    "Failed to read item_catalogs row"),
                 qPrintable(*catalogs.state().error));
        QCOMPARE(catalogs.state().isLoading, false);
        QCOMPARE(catalogs.state().selectedCatalogId, QStringLiteral("default_catalog"));
        QCOMPARE(catalogs.state().items, items);
        QVERIFY(l.waits.waits.isEmpty()); // the standard entry ends the retries
        QCOMPARE(changes.count(), 2);     // loading, then the failure

        l.f.db().exec(QStringLiteral("DELETE FROM item_catalogs WHERE catalog_id = 'bad'"));
        // A load that succeeds clears the earlier error, and the list comes from the table again.
        catalogs.loadCatalogs();
        QCOMPARE(catalogs.state().error, std::nullopt);
        QCOMPARE(ids(catalogs.state().catalogs), QStringList{"default_catalog"});
    }

    void failingArticleLoadKeepsTheArticles()
    {
        Lists l;
        CatalogNotifier catalogs(l.catalogs, l.waits.wait());
        settle();
        const QList<CatalogItem> items = catalogs.state().items;
        // A fraction where a flag is expected makes this one row unreadable. The whole load fails
        // then; the row is not skipped.
        l.f.db().exec(QStringLiteral("UPDATE price_list_items SET is_safety = 0.5 WHERE item_id = 'seed_003'"));
        catalogs.loadItems("default_catalog");
        QCOMPARE(catalogs.state().items, items);
        QVERIFY(catalogs.state().error->startsWith("AppException: Failed to load catalog items ("));
        QCOMPARE(catalogs.state().isLoading, false);
    }

    void selectingACatalogueLoadsItsArticles()
    {
        Lists l;
        CatalogNotifier catalogs(l.catalogs, l.waits.wait());
        settle();
        // Just the article is stored, with no catalogue row for "mine". Selecting that id works
        // all the same, and the selection survives the reload at the end.
        l.catalogs.insertItem(article("x", "mine"));
        // The selected id is a holder with its own signal, apart from the catalogue state, so
        // followers wake for a new selection and not for other changes.
        QSignalSpy selection(&catalogs.selectedCatalogId(), &StateHolderBase::changed);
        catalogs.selectCatalog("mine");
        QCOMPARE(catalogs.state().selectedCatalogId, QStringLiteral("mine"));
        // Read without settling: selectCatalog has loaded the articles by the time it returns.
        QCOMPARE(catalogs.state().items, QList<CatalogItem>{article("x", "mine")});
        QCOMPARE(selection.count(), 1);
        catalogs.loadCatalogs(); // same selection: the followers are not woken
        QCOMPARE(selection.count(), 1);
    }

    // --- articles holder ---

    void articlesHolderFollowsTheSelection()
    {
        Lists l;
        CatalogNotifier catalogs(l.catalogs, l.waits.wait());
        // Takes a reference to the catalogue holder, so it is declared after it and destroyed
        // before it.
        CatalogItemsNotifier items(catalogs, l.catalogs, l.updateItem, l.deleteItem, l.linkedRows);
        QCOMPARE(items.state(), CatalogItemsState{}); // loading at first
        QVERIFY(items.state().isLoading);
        settle();
        QCOMPARE(items.state().items.size(), 44);
        QCOMPARE(items.state().isLoading, false);

        // Stored before the selection changes, so that the reload it causes finds it.
        l.catalogs.insertItem(article("x", "mine"));
        catalogs.selectCatalog("mine");
        // The old catalogue's articles are gone before the new ones are loaded, so they are never
        // shown under the new selection.
        QCOMPARE(items.state(), CatalogItemsState{}); // reset at once
        settle();
        QCOMPARE(items.state().items, QList<CatalogItem>{article("x", "mine")});
    }

    void newArticleGoesIntoTheSelectedCatalogue()
    {
        Lists l;
        addCatalog(l.f.db(), "mine", "Atelier");
        CatalogNotifier catalogs(l.catalogs, l.waits.wait());
        CatalogItemsNotifier items(catalogs, l.catalogs, l.updateItem, l.deleteItem, l.linkedRows);
        settle();
        catalogs.selectCatalog("mine");
        // Lets the load caused by the selection finish first, so the list checked below comes from
        // the save.
        settle();
        // The article names the standard catalogue, but a new one gets the catalogue selected at
        // that moment. The flag true means new, false means an edit.
        items.saveArticle(article("new-1", "default_catalog"), true);
        QCOMPARE(l.f.db().queryValue("SELECT catalog_id FROM price_list_items WHERE item_id = 'new-1'"),
                 sql::Value("mine"));
        QCOMPARE(items.state().items, QList<CatalogItem>{article("new-1", "mine")});
        QCOMPARE(items.state().error, std::nullopt);
        // No row can refer to an article that has just been made, so none is updated.
        QVERIFY(l.linkedRows.calls.isEmpty());
    }

    void newArticleWithAnExistingIdFails()
    {
        Lists l;
        CatalogNotifier catalogs(l.catalogs, l.waits.wait());
        CatalogItemsNotifier items(catalogs, l.catalogs, l.updateItem, l.deleteItem, l.linkedRows);
        settle();
        // The stored row is compared as a whole, which would reveal an insert that replaces the
        // old article.
        const auto before = l.f.db().query("SELECT * FROM price_list_items WHERE item_id = 'seed_014'");
        items.saveArticle(article("seed_014", "default_catalog"), true);
        QVERIFY(items.state().error.has_value());
        // The message passes on SQLite's text; code 19 is its constraint failure.
        QVERIFY2(items.state().error->startsWith("AppException: Failed to insert catalog item (UNIQUE constraint "
                                                 "failed: price_list_items.item_id (code 19)"),
                 qPrintable(*items.state().error));
        QCOMPARE(l.f.db().query("SELECT * FROM price_list_items WHERE item_id = 'seed_014'"), before);
        QCOMPARE(items.state().items.size(), 44);
    }

    // An article whose price or shares are not finite is neither added nor
    // written over the stored one; the error names the column.
    void nonFiniteFiguresAreRefused_data()
    {
        // The field picks the member to spoil, and the column is the database name that the error
        // must mention. Both infinities and NaN occur among the rows.
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("column");
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("price") << "unitPrice" << inf << "unit_price";
        QTest::newRow("labour") << "laborPercent" << nan << "labor_percent";
        QTest::newRow("material") << "materialPercent" << -inf << "material_percent";
        QTest::newRow("equipment") << "equipmentPercent" << inf << "equipment_percent";
        QTest::newRow("overhead") << "overheadPercent" << nan << "overhead_percent";
    }
    void nonFiniteFiguresAreRefused()
    {
        QFETCH(QString, field);
        QFETCH(double, value);
        QFETCH(QString, column);
        Lists l;
        addCatalog(l.f.db(), "mine", "Atelier");
        const CatalogItem stored = article("a1", "mine");
        l.catalogs.insertItem(stored);
        CatalogItem bad = stored;
        // A field name that matches no branch leaves the article valid; the write then succeeds
        // and the test fails with "stored".
        if (field == "unitPrice")
            bad.unitPrice = value;
        else if (field == "laborPercent")
            bad.laborPercent = value;
        else if (field == "materialPercent")
            bad.materialPercent = value;
        else if (field == "equipmentPercent")
            bad.equipmentPercent = value;
        else if (field == "overheadPercent")
            bad.overheadPercent = value;
        const QString named = QStringLiteral("(AppException: Not a finite number for column %1 (").arg(column);
        // Expects the write to throw. A failing check or a return in here leaves the lambda, not
        // the test, so the second write is tried as well.
        const auto refused = [&](const char* message, auto write) {
            try {
                write();
            } catch (const StorageException& e) {
                QCOMPARE(e.message(), QString::fromLatin1(message));
                // The column is named in the cause, which toString() includes and message() does
                // not.
                QVERIFY2(e.toString().contains(named), qPrintable(e.toString()));
                return;
            }
            QFAIL("stored");
        };
        refused("Failed to update price list item", [&] { l.items.update(bad); });
        // A new id, so that the insert can fail because of the figure alone and not because the
        // key exists.
        bad.id = QStringLiteral("a2");
        refused("Failed to insert catalog item", [&] { l.catalogs.insertItem(bad); });
        // One comparison covers both writes: the stored article is unchanged, and no second one
        // has been added.
        QCOMPARE(l.catalogs.listItems("mine"), QList<CatalogItem>{stored});
    }

    void updateReachesTheLinkedRows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        QTest::newRow("named") << "Enduit" << "Enduit";
        // Linked rows need a label to show, so the description stands in when the name is empty.
        QTest::newRow("empty name gives the description") << "" << "Enduit ciment deux couches";
    }
    void updateReachesTheLinkedRows()
    {
        QFETCH(QString, name);
        QFETCH(QString, label);
        Lists l;
        CatalogNotifier catalogs(l.catalogs, l.waits.wait());
        CatalogItemsNotifier items(catalogs, l.catalogs, l.updateItem, l.deleteItem, l.linkedRows);
        settle();
        CatalogItem edited = article("seed_014", "default_catalog", name);
        // Differs from the price that article() gives, so the new price must have come from this
        // edit.
        edited.unitPrice = 92.25;
        items.saveArticle(edited, false);
        QCOMPARE(items.state().error, std::nullopt);
        const LinkedArticleChanges expected{"seed_014", label, 92.25, 40, 35, 15, 10};
        // Exactly one call, with the label, the price and the four shares: 92.25 and 40, 35, 15,
        // 10.
        QCOMPARE(l.linkedRows.calls, QList<LinkedArticleChanges>{expected});
        const sql::Row stored = l.f.db().query("SELECT * FROM price_list_items WHERE item_id = 'seed_014'").front();
        // Read back through the record type, so this also checks that writing and reading agree on
        // each compared field. The empty name stays empty in the table; just the label is
        // replaced.
        QCOMPARE(CatalogItemRecord::fromMap(stored).toItem(), edited);
        QVERIFY(items.state().items.contains(edited));
    }

    void failedLinkedRowsUpdateIsShownNotThrown()
    {
        Lists l;
        CatalogNotifier catalogs(l.catalogs, l.waits.wait());
        CatalogItemsNotifier items(catalogs, l.catalogs, l.updateItem, l.deleteItem, l.linkedRows);
        settle();
        // Makes the recorder fail after the article itself could be written. The error is shown as
        // plain text, without the "AppException" prefix that a failing article write gets.
        l.linkedRows.failWith = QStringLiteral("disk I/O error (code 10)");
        items.updateArticle(article("seed_014", "default_catalog"));
        QCOMPARE(items.state().error, QStringLiteral("disk I/O error (code 10)"));
        QCOMPARE(items.state().isLoading, false);
    }

    void failedUpdateWriteStopsBeforeTheRows()
    {
        Lists l;
        CatalogNotifier catalogs(l.catalogs, l.waits.wait());
        CatalogItemsNotifier items(catalogs, l.catalogs, l.updateItem, l.deleteItem, l.linkedRows);
        settle();
        // The trigger aborts updates of this table while reading still works, so the holder loads
        // normally and fails at the write.
        l.f.db().exec(QStringLiteral("CREATE TRIGGER no_update BEFORE UPDATE ON price_list_items "
                                     "BEGIN SELECT RAISE(ABORT, 'read only'); END"));
        items.updateArticle(article("seed_014", "default_catalog"));
        QVERIFY(items.state().error->startsWith("AppException: Failed to update price list item (read only"));
        // The article is written before the linked rows, so a failed write must leave them with
        // the old figures.
        QVERIFY(l.linkedRows.calls.isEmpty());
    }

    void deleteLeavesLinkedRowsAlone()
    {
        Lists l;
        CatalogNotifier catalogs(l.catalogs, l.waits.wait());
        CatalogItemsNotifier items(catalogs, l.catalogs, l.updateItem, l.deleteItem, l.linkedRows);
        settle();
        items.deleteArticle("seed_014");
        QCOMPARE(l.f.count("price_list_items", "item_id = 'seed_014'"), 0);
        // One less than the 44 of the fixture, so the list has been refreshed after the deletion.
        QCOMPARE(items.state().items.size(), 43);
        QVERIFY(l.linkedRows.calls.isEmpty());
    }

    // --- folders ---

    void ensureFolderTwiceCreatesOne()
    {
        Lists l;
        CatalogNotifier catalogs(l.catalogs, l.waits.wait());
        PriceFoldersNotifier folders(catalogs, l.folders, l.f.clock);
        settle();
        folders.ensureFolder(ItemCategory::roofing);
        // The second call finds the category among the folders of the selected catalogue and adds
        // nothing.
        folders.ensureFolder(ItemCategory::roofing);
        QCOMPARE(l.f.count("price_folders"), 1);
        QCOMPARE(folders.state().size(), 1);
        const PriceFolder folder = folders.state().first();
        QCOMPARE(folder.catalogId, QStringLiteral("default_catalog"));
        QCOMPARE(folder.category, ItemCategory::roofing);
        // The creation time comes from the clock passed in, which stands still, so it can be
        // compared exactly.
        QCOMPARE(folder.createdAt, l.f.clock.now());
        QCOMPARE(l.folders.listByCatalog("default_catalog"), folders.state());
    }

    void folderInsertOfAKnownIdChangesNothing()
    {
        Lists l;
        const PriceFolder first{"f-1", "default_catalog", ItemCategory::roofing, l.f.clock.now()};
        l.folders.insert(first);
        // Differs from the first in its other fields, so a replacement would show. The known id
        // makes the insert do nothing, without an error.
        l.folders.insert({"f-1", "other", ItemCategory::plumbing, l.f.clock.now().addDays(1)});
        QCOMPARE(l.folders.listByCatalog("default_catalog"), QList<PriceFolder>{first});
        QCOMPARE(l.f.count("price_folders"), 1);
    }

    void deleteFolderRemovesEveryListedFolderOfTheCategory()
    {
        Lists l;
        const QDateTime t = l.f.clock.now();
        // Two folders of one category, which ensureFolder would not create, are stored directly.
        // The one in between has another category and must survive.
        l.folders.insert({"f-1", "default_catalog", ItemCategory::roofing, t});
        l.folders.insert({"f-2", "default_catalog", ItemCategory::plumbing, t.addSecs(1)});
        l.folders.insert({"f-3", "default_catalog", ItemCategory::roofing, t.addSecs(2)});
        CatalogNotifier catalogs(l.catalogs, l.waits.wait());
        PriceFoldersNotifier folders(catalogs, l.folders, l.f.clock);
        settle();
        QCOMPARE(folders.state().size(), 3);
        // Works by category and not by id, so f-1 and f-3 both go, from the state and from the
        // table.
        folders.deleteFolder(ItemCategory::roofing);
        QCOMPARE(folders.state().size(), 1);
        QCOMPARE(folders.state().first().id, QStringLiteral("f-2"));
        QCOMPARE(l.f.count("price_folders"), 1);
    }

    void lateFolderLoadForAnEarlierSelectionIsDropped()
    {
        Lists l;
        const QDateTime t = l.f.clock.now();
        l.folders.insert({"f-std", "default_catalog", ItemCategory::roofing, t});
        l.folders.insert({"f-mine", "mine", ItemCategory::plumbing, t});
        CatalogNotifier catalogs(l.catalogs, l.waits.wait());
        PriceFoldersNotifier folders(catalogs, l.folders, l.f.clock);
        // Collects the folders after each change. The final state alone would not reveal that the
        // earlier catalogue's folder had been shown for a moment.
        QStringList seen;
        connect(&folders, &StateHolderBase::changed, [&] {
            for (const PriceFolder& f : folders.state())
                seen << f.id;
        });
        catalogs.selectCatalog("mine"); // before the first load has run
        settle();
        // The load queued for the standard catalogue must notice that the selection has moved on,
        // and drop its result.
        QCOMPARE(seen, QStringList{"f-mine"});
        QCOMPARE(folders.state().first().catalogId, QStringLiteral("mine"));
    }

    void folderFailuresCarryTheErrorInTheirMessage_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("message");
        QTest::newRow("load") << 0 << "Failed to load price folders: no such table: price_folders (code 1)";
        QTest::newRow("create") << 1 << "Failed to create price folder: no such table: price_folders (code 1)";
        QTest::newRow("delete") << 2 << "Failed to delete price folder: no such table: price_folders (code 1)";
    }
    void folderFailuresCarryTheErrorInTheirMessage()
    {
        QFETCH(int, operation);
        QFETCH(QString, message);
        Lists l;
        // With the table gone, the three operations fail with the same SQLite error, so the
        // messages differ just in their first part.
        l.f.db().exec(QStringLiteral("DROP TABLE price_folders"));
        try {
            if (operation == 0)
                l.folders.listByCatalog("default_catalog");
            else if (operation == 1)
                l.folders.insert({"f", "c", ItemCategory::roofing, l.f.clock.now()});
            else
                l.folders.remove("f");
            QFAIL("no failure");
        } catch (const StorageException& e) {
            QCOMPARE(e.message(), message);
            // The database error is already part of the message, so there is no separate cause.
            QCOMPARE(e.cause(), std::nullopt);
        }
    }

    void failingFolderLoadLeavesTheListEmpty()
    {
        Lists l;
        l.f.db().exec(QStringLiteral("DROP TABLE price_folders"));
        CatalogNotifier catalogs(l.catalogs, l.waits.wait());
        PriceFoldersNotifier folders(catalogs, l.folders, l.f.clock);
        // Announced before settle(), where the warning is printed. Qt Test fails the test if the
        // expected message does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Failed to load price folders: "));
        settle();
        QVERIFY(folders.state().isEmpty());
        // A failing load is just logged, but a failing creation reaches the caller as an
        // exception.
        QVERIFY_THROWS_EXCEPTION(StorageException, folders.ensureFolder(ItemCategory::roofing));
        // The folder that could not be stored is not left in the list either.
        QVERIFY(folders.state().isEmpty());
    }
};

// The stores need an event loop but no window, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestCatalog)
#include "tst_catalog.moc"
