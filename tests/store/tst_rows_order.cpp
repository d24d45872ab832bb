// Sorting, grouping and renumbering of row lists.

#include "store/rows/row_order.h"

#include <QtTest>

#include <cmath>

using namespace qd;

namespace {

constexpr auto demolition = CategoryType::demolition;
constexpr auto renovation = CategoryType::renovation;
constexpr auto newConstruction = CategoryType::newConstruction;

// The tables below fill this aggregate by position, so changing the order of the fields would
// shift the values in them. Fields left out take the defaults: no section, renovation, number 0,
// price 0 and multiplier 1.
struct Spec {
    const char* id;
    const char* section = "";
    CategoryType category = renovation;
    int order = 0;
    const char* description = "";
    const char* zone = "";
    double price = 0;
    double multiplier = 1;
};

// Keeps the rows in the order of the specs, which matters because many tests check that equal rows
// stay in that order. Texts are read as UTF-8, so byte escapes in the tables become single
// characters.
QList<ComputationRow> rowsOf(std::initializer_list<Spec> specs)
{
    QList<ComputationRow> rows;
    for (const Spec& s : specs) {
        ComputationRow r;
        r.id = QString::fromUtf8(s.id);
        r.projectId = QStringLiteral("p1");
        r.sectionName = QString::fromUtf8(s.section);
        r.category = s.category;
        r.orderNumber = s.order;
        r.description = QString::fromUtf8(s.description);
        r.rowZoneName = QString::fromUtf8(s.zone);
        r.unitPrice = s.price;
        r.multiplier = s.multiplier;
        rows.append(r);
    }
    return rows;
}

QStringList idsOf(const QList<ComputationRow>& rows)
{
    QStringList ids;
    for (const ComputationRow& r : rows)
        ids.append(r.id);
    return ids;
}

QList<int> numbersOf(const QList<ComputationRow>& rows)
{
    QList<int> numbers;
    for (const ComputationRow& r : rows)
        numbers.append(r.orderNumber);
    return numbers;
}

// The numbers a freshly renumbered list of n rows must carry. For 0 the list is empty, which the
// top-rows test relies on.
QList<int> oneTo(int n)
{
    QList<int> numbers;
    for (int i = 1; i <= n; ++i)
        numbers.append(i);
    return numbers;
}

} // namespace

// The functions under test are free functions on row lists, so no database or holder is needed.
// Rows are told apart by their ids: a test compares the sequence of ids first and then, where the
// function renumbers, the numbers against oneTo. Several slots bear the name of the function they
// test, which hides it inside the class; those calls need the qd:: prefix.
class TestRowsOrder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Known sections have indexes 0 to 43, and 44, one past the last, is the answer for a key that
    // names none of them. As the largest value it puts such rows behind the known sections.
    void itemCategoryIndexOfSection_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("index");
        QTest::newRow("first") << "site_installation" << 0;
        QTest::newRow("masonry") << "masonry" << 10;
        QTest::newRow("last") << "finishing" << 43;
        QTest::newRow("elenco prezzi") << "elenco_prezzi" << 41;
        QTest::newRow("other names none") << "other" << 44;
        QTest::newRow("free text") << "zone b" << 44;
        QTest::newRow("empty") << "" << 44;
        // The key is compared exactly; callers pass the trimmed, lower-cased form.
        QTest::newRow("capitals name none") << "Masonry" << 44;
        QTest::newRow("blanks name none") << " masonry " << 44;
    }
    void itemCategoryIndexOfSection()
    {
        QFETCH(QString, key);
        QFETCH(int, index);
        QCOMPARE(qd::itemCategoryIndexOfSection(key), index);
    }

    // Four levels are mixed here: known sections in their fixed order, free-text sections by name,
    // rows without a section last, and within a section the work type before the number. The
    // numbers often run against the result, so a sort that looked at them too early would fail.
    void sortComputationRowsGroupsBySection()
    {
        const auto rows = rowsOf({
            {"none-1", "", demolition, 1}, // no section: by work type, so before "blank"
            {"zoneB-new", "Zone B", newConstruction, 2},
            {"masonry-ren", "masonry", renovation, 3},
            {"demo-new", "demolition", newConstruction, 4},
            {"masonry-demo", " Masonry ", demolition, 9},
            {"zoneA", "zone a", renovation, 6},
            {"demo-ren", "demolition", renovation, 7},
            {"masonry-new", "masonry", newConstruction, 8},
            {"demo-demo-late", "demolition", demolition, 12},
            {"demo-demo-early", "DEMOLITION", demolition, 10},
            {"blank", "   ", renovation, 0},
            {"zoneB-demo", "Zone B", demolition, 11},
        });
        const auto sorted = sortComputationRows(rows);
        // In the demolition section the two demolition rows come first, with 10 before 12, then
        // renovation with 7 and new construction with 4. " Masonry " and "DEMOLITION" join their
        // sections because keys are trimmed and lower-cased. A section of blanks counts as none,
        // so "blank" ends up last despite its number 0.
        QCOMPARE(idsOf(sorted), (QStringList{
                                    "demo-demo-early", "demo-demo-late", "demo-ren", "demo-new",
                                    "masonry-demo", "masonry-ren", "masonry-new",
                                    "zoneA", "zoneB-demo", "zoneB-new",
                                    "none-1", "blank"}));
        // Only the order changes, not the numbers.
        QCOMPARE(sorted.first().orderNumber, 10);
    }

    void freeTextSectionsInCodeUnitOrder()
    {
        // Keys are lower-cased first; "é" (U+00E9) sorts after every ASCII letter.
        const auto rows = rowsOf({{"e-acute", "École"}, {"zz", "zz"}, {"b", "B"}, {"a1", "a1"}});
        // The work types and numbers are all equal, so the section text alone decides. A sort by
        // language rules would place "école" between "b" and "zz"; comparing code units puts it at
        // the end.
        QCOMPARE(idsOf(sortComputationRows(rows)), (QStringList{"a1", "b", "zz", "e-acute"}));
    }

    void groupRowsBySectionRenumbers()
    {
        const auto rows = rowsOf({{"x", "", renovation, 5}, {"y", "masonry", renovation, 9}, {"z", "demolition", renovation, 2}});
        // Demolition, masonry, no section gives z, y, x, which then receive 1, 2, 3 in place of 2,
        // 9, 5.
        const auto grouped = groupRowsBySection(rows);
        QCOMPARE(idsOf(grouped), (QStringList{"z", "y", "x"}));
        QCOMPARE(numbersOf(grouped), oneTo(3));
        QCOMPARE(numbersOf(rows), (QList<int>{5, 9, 2})); // the argument is untouched
        QCOMPARE(idsOf(rows), (QStringList{"x", "y", "z"}));
    }

    void aHandedOverListIsSortedInItsOwnStorage()
    {
        // A load hands its list over: its rows move within it (a second
        // list of a big project is fresh memory), to the order a list still
        // held elsewhere gets.
        QList<ComputationRow> held;
        // The sections cycle through s0 to s12, every third row is demolition, and the numbers
        // fall from 300 to 1. The list therefore starts far from its sorted order and the sort has
        // real work to do.
        for (int i = 0; i < 300; ++i) {
            ComputationRow r;
            r.id = QString::number(i);
            r.sectionName = QStringLiteral("s%1").arg((i * 7) % 13);
            r.category = i % 3 == 0 ? demolition : renovation;
            r.orderNumber = 300 - i;
            held.append(r);
        }
        // At first this is only another reference to the same implicitly shared buffer. The detach
        // below gives it a buffer of its own; without that, sorting in place would be impossible
        // while held still uses the data.
        QList<ComputationRow> handed = held;
        handed.detach();
        // Has to come before the address is taken, since reserving may move the rows to a new
        // buffer.
        handed.reserve(shownRowsRoom(handed.size()));
        const ComputationRow* const storage = handed.constData();
        const QStringList before = idsOf(held);

        // The move is what hands the list over. Passing it by name would leave a second owner, and
        // the sort would have to work on a copy.
        const auto sorted = sortComputationRows(std::move(handed));
        // An unchanged address shows that the rows were moved within their buffer and not gathered
        // in a second one.
        QCOMPARE(sorted.constData(), storage);
        QCOMPARE(idsOf(sorted), idsOf(sortComputationRows(held)));
        QCOMPARE(idsOf(held), before);
        // Guards the test itself: if the input had already been in order, the unchanged address
        // would mean little.
        QVERIFY(idsOf(sorted) != before);
    }

    void renumberKeepsOrderAndFields()
    {
        auto rows = rowsOf({{"a", "masonry", demolition, 40, "A"}, {"b", "", renovation, 3, "B"}});
        // The numbers 40 and 3 become 1 and 2 in list order. Renumbering follows positions and
        // doesn't sort, or b would have come first.
        const auto renumbered = renumberRows(rows);
        QCOMPARE(idsOf(renumbered), (QStringList{"a", "b"}));
        QCOMPARE(numbersOf(renumbered), oneTo(2));
        rows[0].orderNumber = 1;
        rows[1].orderNumber = 2;
        // Compares whole rows after the numbers have been set by hand, so a change to any other
        // compared field would show.
        QVERIFY(renumbered == rows);
        QVERIFY(renumberRows({}).isEmpty());
    }

    // Equal totals keep their list order, so b stays ahead of f at 30 and a ahead of c at 10. The
    // negative total goes behind zero.
    void sortRowsByTotalLargestFirst()
    {
        // Totals: a 10, b 30 (multiplier 3 x 10), c 10, d -5, e 0, f 30.
        const auto rows = rowsOf({
            {"a", "", renovation, 1, "", "", 10},
            {"b", "", renovation, 2, "", "", 10, 3},
            {"c", "", renovation, 3, "", "", 10},
            {"d", "", renovation, 4, "", "", -5},
            {"e", "", renovation, 5, "", "", 0},
            {"f", "", renovation, 6, "", "", 30},
        });
        const auto sorted = sortRowsByTotal(rows);
        QCOMPARE(idsOf(sorted), (QStringList{"b", "f", "a", "c", "e", "d"}));
        QCOMPARE(numbersOf(sorted), oneTo(6));
    }

    // The top rows of a subset are the head of the whole sort of that
    // subset: equal totals in their order, a NaN total last, renumbered.
    void topRowsByTotalIsTheHeadOfTheSort_data()
    {
        QTest::addColumn<int>("count");
        // The subset below has 20 rows, so 40 asks for more than there are and 0 asks for none;
        // both must work without special care by the caller.
        for (int count : {0, 1, 5, 13, 40})
            QTest::addRow("%d", count) << count;
    }
    void topRowsByTotalIsTheHeadOfTheSort()
    {
        QFETCH(int, count);
        QList<ComputationRow> rows;
        for (int i = 0; i < 30; ++i) {
            ComputationRow r;
            r.id = QString::number(i);
            r.orderNumber = 100 - i;
            r.manualQuantity = 1;
            // Only the totals 0 to 4 occur apart from the NaN, so a cut at 5 or 13 rows runs
            // through a group of ties. NaN compares false with everything, and a plain "greater
            // than" would not give a valid ordering; row 8 belongs to the subset, so the case is
            // really met.
            r.unitPrice = i == 8 ? std::nan("") : double((i * 7) % 5); // many ties
            rows.append(r);
        }
        std::vector<qsizetype> positions;
        QList<ComputationRow> subset;
        // Leaves out every third row and records the rest twice: as positions into the full list
        // for the function under test, and as a separate list for the full sort.
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (i % 3 != 1) {
                positions.push_back(i);
                subset.append(rows[i]);
            }
        const QList<ComputationRow> top = topRowsByTotal(rows, positions, count);
        // mid returns whatever is there when the count exceeds the size, so the comparison also
        // holds for 40.
        QCOMPARE(idsOf(top), idsOf(sortRowsByTotal(subset).mid(0, count)));
        QCOMPARE(numbersOf(top), oneTo(int(top.size())));
        QCOMPARE(top.size(), qMin<qsizetype>(count, qsizetype(positions.size())));
    }

    // Both rows cost 2 per unit and would tie on price alone, with "manual" first. The quantities
    // 3 and 4 make the totals 6 and 8 and turn the order round.
    void sortRowsByTotalUsesTheRowQuantity()
    {
        auto rows = rowsOf({{"manual", "", renovation, 1, "", "", 2}, {"lines", "", renovation, 2, "", "", 2}});
        rows[0].manualQuantity = 3;                         // 6
        rows[1].manualQuantity = 100;                       // ignored: the row has lines
        rows[1].measureLines = {MeasureLine{.count = 4}};   // 8
        QCOMPARE(idsOf(sortRowsByTotal(rows)), (QStringList{"lines", "manual"}));
    }

    void sortRowsByDescription()
    {
        const auto rows = rowsOf({
            {"b", "", renovation, 1, "beton"},
            {"A-upper", "", renovation, 2, "Acier"},
            {"e-acute", "", renovation, 3, "Élagage"},
            {"a-lower", "", renovation, 4, "acier"},
            {"z", "", renovation, 5, "zinc"},
            {"empty", "", renovation, 6, ""},
        });
        // Lower-casing makes "Acier" and "acier" equal, so they stay in list order. The empty text
        // comes first, and "élagage" follows "zinc" because its first unit lies above the ASCII
        // letters.
        const auto sorted = qd::sortRowsByDescription(rows);
        QCOMPARE(idsOf(sorted), (QStringList{"empty", "A-upper", "a-lower", "b", "z", "e-acute"}));
        QCOMPARE(numbersOf(sorted), oneTo(6));
    }

    void sortRowsByCategory()
    {
        const auto rows = rowsOf({
            {"new-1", "", newConstruction, 1},
            {"ren-5", "", renovation, 5},
            {"demo-9", "", demolition, 9},
            {"ren-2", "", renovation, 2},
            {"demo-3", "", demolition, 3},
        });
        // Demolition, renovation, new construction, and by number within each. The list has 9
        // before 3 and 5 before 2, so keeping the list order would not be enough.
        const auto sorted = qd::sortRowsByCategory(rows);
        QCOMPARE(idsOf(sorted), (QStringList{"demo-3", "demo-9", "ren-2", "ren-5", "new-1"}));
        QCOMPARE(numbersOf(sorted), oneTo(5));
    }

    void sortRowsByZone()
    {
        const auto rows = rowsOf({
            {"nozone", "", renovation, 1, "", ""},
            {"b-masonry", "masonry", renovation, 2, "", "Zone B"},
            {"a-upper", "", renovation, 3, "", "ZONE A"},
            {"a-demo-new", "demolition", newConstruction, 4, "", "zone a"},
            {"a-demo-demo", "demolition", demolition, 8, "", "zone a"},
            {"a-demo-demo-early", "Demolition", demolition, 5, "", "Zone A"},
            {"blankzone", "", renovation, 6, "", " "},
        });
        // Zones are compared in lower case, and rows without one go last. Inside "zone a" the row
        // without a section leads, then the demolition section runs by work type and number:
        // demolition 5 and 8 before new construction 4.
        const auto sorted = qd::sortRowsByZone(rows);
        // A zone name of one blank is not empty; it sorts by its text.
        QCOMPARE(idsOf(sorted), (QStringList{"blankzone", "a-upper", "a-demo-demo-early", "a-demo-demo",
                                             "a-demo-new", "b-masonry", "nozone"}));
        QCOMPARE(numbersOf(sorted), oneTo(7));
    }

    // The holder sorts shared rows through its own key paths (texts lowered
    // in one buffer, section keys worked out once per section); they must
    // give the order of the list sorts, lengthening lower cases included.
    void sharedRowOrdersMatchListSorts_data()
    {
        using ListSort = QList<ComputationRow> (*)(const QList<ComputationRow>&);
        using Positions = std::vector<qsizetype> (*)(const SharedRows&);
        // Function pointers travel through the data table as plain integers and are cast back in
        // the test. The two alias types there must match the ones here exactly, as calling through
        // a different type is undefined.
        QTest::addColumn<quintptr>("listSort");
        QTest::addColumn<quintptr>("positions");
        QTest::addColumn<int>("copies");
        // Each entry pairs a sort that returns rows with the function that returns only positions
        // for the same order.
        const std::pair<const char*, std::pair<ListSort, Positions>> sorts[] = {
            {"section", {groupRowsBySection, orderPositionsBySection}},
            {"description", {qd::sortRowsByDescription, orderPositionsByDescription}},
            {"total", {sortRowsByTotal, orderPositionsByTotal}},
            {"category", {qd::sortRowsByCategory, orderPositionsByCategory}},
            {"zone", {qd::sortRowsByZone, orderPositionsByZone}},
        };
        // A big project, equal keys all through it and numbers out of
        // order, must still come as one stable sort.
        for (const int copies : {1, 1500}) {
            for (const auto& [name, sort] : sorts) {
                QTest::addRow("%s, %d copies", name, copies)
                    << quintptr(sort.first) << quintptr(sort.second) << copies;
            }
        }
    }
    void sharedRowOrdersMatchListSorts()
    {
        using ListSort = QList<ComputationRow> (*)(const QList<ComputationRow>&);
        using Positions = std::vector<qsizetype> (*)(const SharedRows&);
        QFETCH(quintptr, listSort);
        QFETCH(quintptr, positions);
        QFETCH(int, copies);
        // The texts cover differing capitals, blanks round a section name, empty fields and a
        // capital whose lower case takes two code units. "Stra\xc3\x9f" and "e" are separate
        // literals because a hex escape takes in every hex digit that follows, and the "e" would
        // become part of it.
        const auto base = rowsOf({
            {"istanbul", "masonry", renovation, 9, "\xc4\xb0stanbul b", "Zone B", 3},
            {"etai", " Masonry ", demolition, 2, "\xc3\x89TAI", "zone b", 1},
            {"acier-upper", "MASONRY", newConstruction, 4, "Acier", "", 7},
            {"strasse", "free text", renovation, 1, "Stra\xc3\x9f" "e", "\xc3\x89tage", 2},
            {"istanbul-a", "masonry", demolition, 3, "istanbul a", "ZONE B", 3},
            {"empty", "", renovation, 6, "", "", 0},
            {"acier", "masonry", renovation, 5, "acier", "Zone A", 7},
            {"zinc", "demolition", renovation, 8, "Zinc", "", 5},
            {"free", "Free text", demolition, 7, "ZINC", "\xc3\xa9tage", 2},
        });
        QList<ComputationRow> rows;
        // One copy tests the nine rows as written; 1500 copies make 13,500 rows, in which each
        // text, zone and section recurs throughout.
        for (int c = 0; c < copies; ++c) {
            for (ComputationRow r : base) {
                // The suffix keeps ids unique, without which swapped copies of a row would go
                // unnoticed in the comparison.
                if (copies > 1) {
                    r.id += QStringLiteral("-%1").arg(c);
                    // Numbers shared by a few rows each, in no order.
                    r.orderNumber = int((qsizetype(c) * 7919 + rows.size() * 31) % (copies * 3));
                }
                rows.append(r);
            }
        }
        // Runs both sorts on the same input. The positions refer to the input as it stands, so the
        // ids must be looked up there and not in a sorted list.
        const auto sameOrder = [&](const QList<ComputationRow>& input) {
            const QStringList expected = idsOf(ListSort(listSort)(input));
            QStringList ids;
            for (const qsizetype at : Positions(positions)(SharedRows(input)))
                ids.append(input.at(at).id);
            QCOMPARE(ids, expected);
        };
        sameOrder(rows);
        // Rows already in order are left as they are; one pair out of
        // order at either end is still seen.
        const QList<ComputationRow> sorted = ListSort(listSort)(rows);
        // The sorted list has fresh numbers 1 to n, so this is a new input and not a repeat of the
        // first call.
        sameOrder(sorted);
        QCOMPARE(idsOf(ListSort(listSort)(sorted)), idsOf(sorted));
        // Swaps the first two rows, then the last two. A check for "already in order" that skipped
        // either end would wrongly leave such a list alone.
        for (const qsizetype at : {qsizetype(0), sorted.size() - 2}) {
            QList<ComputationRow> swapped = sorted;
            swapped.swapItemsAt(at, at + 1);
            sameOrder(swapped);
        }
    }

    // The description order of shared rows reads texts a few code units at
    // a time: texts that share long beginnings, end inside a group of
    // units, are beginnings of one another, repeat, or hold units above
    // the ASCII ones must come in the order of the list sort.
    void descriptionPositionsMatchTheListSort_data()
    {
        QTest::addColumn<QStringList>("texts");
        const QString longStart = QStringLiteral("Fourniture et pose de cloisons ; plaques BA13, ossature ");
        // Code units decide, not the value of the number: "1)" comes before "100)" because the
        // bracket precedes the digits, and "2)" comes last.
        QTest::newRow("long shared beginnings") << QStringList{longStart + "(art. 12)", longStart + "(art. 2)",
                                                               longStart + "(art. 1)", longStart + "(art. 100)",
                                                               longStart + "(art. 11)"};
        // A text that is the beginning of another has to come before it, whatever the length at
        // which it ends, the empty text included.
        QTest::newRow("ends inside a group") << QStringList{"abcd", "abc", "abcde", "ab", "a", "", "abcdef", "abce"};
        // All spellings of "same" share one key and must stay in list order, while "sam" goes
        // ahead of them.
        QTest::newRow("repeated texts keep their order")
            << QStringList{"same", "Same", "other", "SAME", "same", "other", "sam"};
        QTest::newRow("units above ASCII")
            << QStringList{"Ã©tage", "etage", "ð smile", "ï¿¿", "Ã©tag", "zinc",
                           "ð", "Ä°stanbul"};
        QStringList many;
        // The beginnings are cut at lengths from 10 units up and followed by numbers from 0 to
        // 100, so texts part from one another at many different depths.
        for (int i = 0; i < 600; ++i)
            many << longStart.left(10 + (i * 7) % 50) + QString::number((i * 37) % 101);
        QTest::newRow("many, in groups of many sizes") << many;
        // Each unit of the basic plane beside its lower case: a unit whose
        // lowering here differs from the toolkit's would leave its twin.
        QStringList plane;
        // The counter is wider than 16 bits on purpose of the loop's end: a 16-bit one would wrap
        // round after 0xFFFF and never finish.
        for (char32_t u = 0x20; u <= 0xFFFF; ++u) {
            // A surrogate is only half a character and can't stand alone; whole pairs are added
            // after the loop.
            if (QChar::isSurrogate(u))
                continue;
            const QString text = QStringLiteral("a") + QChar(char16_t(u));
            plane << text;
            // For the unit "A", for instance, both "aA" and "aa" go in. They have the same key, so
            // they must come out next to each other in list order.
            if (const QString lowered = text.toLower(); lowered != text)
                plane << lowered;
        }
        // Characters above U+FFFF take two units each. The last two texts check the other length
        // change: U+0130 lowers to "i" plus U+0307, so both end up with the same key.
        plane << QStringLiteral("b\u2014 \U0001D400x") << QStringLiteral("b\u2014 \U0001D41Ax")
              << QStringLiteral("B\u2014 \u0130x") << QStringLiteral("b\u2014 i\u0307x");
        QTest::newRow("the basic plane, surrogates and a two-unit lower case") << plane;
    }
    void descriptionPositionsMatchTheListSort()
    {
        QFETCH(QStringList, texts);
        QList<ComputationRow> rows;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            ComputationRow r;
            r.id = QString::number(i);
            r.description = texts.at(i);
            // The numbers follow the list, so equal texts have the same order by number and by
            // position.
            r.orderNumber = int(i + 1);
            rows.append(r);
        }
        QStringList ids;
        for (const qsizetype at : orderPositionsByDescription(SharedRows(rows)))
            ids.append(rows.at(at).id);
        QCOMPARE(ids, idsOf(qd::sortRowsByDescription(rows)));
    }

    // Rows equal in every key keep the order they came in, in every sort.
    void sortsAreStable()
    {
        // Even the order number is the same in all rows, so nothing but stability can keep them in
        // place. Fifty rows are used because an unstable sort may happen to keep a very short list
        // in order.
        QList<ComputationRow> rows;
        for (int i = 0; i < 50; ++i) {
            ComputationRow r;
            r.id = QString::number(i);
            r.sectionName = QStringLiteral("masonry");
            r.description = QStringLiteral("Same");
            r.rowZoneName = QStringLiteral("Z");
            r.orderNumber = 1;
            r.unitPrice = 2;
            rows.append(r);
        }
        QStringList expected;
        for (int i = 0; i < 50; ++i)
            expected.append(QString::number(i));

        QCOMPARE(idsOf(sortComputationRows(rows)), expected);
        QCOMPARE(idsOf(groupRowsBySection(rows)), expected);
        QCOMPARE(idsOf(sortRowsByTotal(rows)), expected);
        QCOMPARE(idsOf(qd::sortRowsByDescription(rows)), expected);
        QCOMPARE(idsOf(qd::sortRowsByCategory(rows)), expected);
        QCOMPARE(idsOf(qd::sortRowsByZone(rows)), expected);
        // All rows came in with number 1, yet the sorted list is numbered 1 to 50.
        QCOMPARE(numbersOf(sortRowsByTotal(rows)), oneTo(50));
    }
};

QTEST_GUILESS_MAIN(TestRowsOrder)
#include "tst_rows_order.moc"
