// The export document model: the item sequence written compactly
// ("H(dem) R1 R2 S(title=amount)"), the two summaries and the totals.

#include "documents/export_document.h"

#include <QtTest>

using namespace qd;

namespace {

ComputationRow row(CategoryType category, const QString& section, double quantity, double price)
{
    // The counter lasts for the whole process, so ids stay distinct across tests, but a row's id
    // depends on how many rows were made before it. No expectation here quotes one.
    static int next = 0;
    ComputationRow r;
    r.id = QStringLiteral("row-%1").arg(++next);
    r.category = category;
    r.sectionName = section;
    // The optional is set even when the quantity is 0, so a test that wants the measurements to
    // count has to reset() it.
    r.manualQuantity = quantity;
    r.unitPrice = price;
    return r;
}

// A row of the measurement book: no document shows it.
ComputationRow executed(CategoryType category, const QString& section, double quantity, double price)
{
    ComputationRow r = row(category, section, quantity, price);
    r.isAccounting = true;
    return r;
}

constexpr auto dem = CategoryType::demolition;
constexpr auto ren = CategoryType::renovation;
constexpr auto nc = CategoryType::newConstruction;

QString shortName(CategoryType c)
{
    switch (c) {
    case CategoryType::demolition: return QStringLiteral("dem");
    case CategoryType::renovation: return QStringLiteral("ren");
    // Leaves the switch for the return below it, so the function returns a value on every path
    // without a default case.
    case CategoryType::newConstruction: break;
    }
    return QStringLiteral("new");
}

// Writes headers, numbered rows and subtotals in document order, so one string comparison checks
// order, numbering, labels and amounts together. A header shows its work type and not its section,
// which is why a change of section alone reads as the same H(dem) again.
QString describe(const QList<ExportItem>& items)
{
    QStringList parts;
    for (const ExportItem& item : items) {
        if (const auto* h = std::get_if<ExportCategoryHeader>(&item))
            parts << QStringLiteral("H(%1)").arg(shortName(h->category));
        else if (const auto* r = std::get_if<ExportRowItem>(&item))
            parts << QStringLiteral("R%1").arg(r->number);
        else if (const auto* s = std::get_if<ExportSectionSubtotal>(&item))
            parts << QStringLiteral("S(%1=%2)").arg(s->label).arg(s->amount);
    }
    return parts.join(QLatin1Char(' '));
}

// The summary form, "key:count/amount/share%". A section key is put in quotes so that an empty or
// blank one stays visible, as in "":3/4/100%.
template <typename Key>
QString describe(const QList<ExportGroupSummary<Key>>& lines)
{
    QStringList parts;
    for (const auto& l : lines) {
        QString key;
        // Has to be decided at compile time: the other branch joins the key to characters, which
        // does not compile for an enum key.
        if constexpr (std::is_same_v<Key, CategoryType>)
            key = shortName(l.key);
        else
            key = QLatin1Char('"') + l.key + QLatin1Char('"');
        // The last % is plain text after the %4 marker: two rows worth 30 of a base of 40 give
        // 2/30/75%.
        parts << QStringLiteral("%1:%2/%3/%4%").arg(key).arg(l.rowCount).arg(l.amount).arg(l.share());
    }
    return parts.join(QLatin1Char(' '));
}

// Subtotals carry these titles, while the summaries keep the section as the row spells it,
// "structure" or "masonry".
const QString structure = QStringLiteral("Fondation & Structure");
const QString masonry = QStringLiteral("Maçonnerie");
const QString unclassified = QStringLiteral("Elenco Prezzi");

} // namespace

// Makes the list known to Qt's meta-type system, through which addColumn and QFETCH pass it. The
// macro has to stand at global scope.
Q_DECLARE_METATYPE(QList<qd::ComputationRow>)

class TestExportDocument : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void items_data()
    {
        QTest::addColumn<QList<ComputationRow>>("rows");
        QTest::addColumn<QString>("items");
        QTest::addColumn<QString>("sections");

        QTest::newRow("no rows") << QList<ComputationRow>{} << "" << "";
        // 1 x 10 + 2 x 10 = 30 closes "structure" after R2. The new section repeats the header
        // although the work type stays, and 30 of 40 is 75%.
        QTest::newRow("two sections, one work type")
            << QList<ComputationRow>{row(dem, "structure", 1, 10), row(dem, "structure", 2, 10),
                                     row(dem, "masonry", 1, 10)}
            << "H(dem) R1 R2 S(" + structure + "=30) H(dem) R3 S(" + masonry + "=10)"
            << "\"structure\":2/30/75% \"masonry\":1/10/25%";
        // A subtotal waits for the last row of its section: nothing follows R1, and R3 is followed
        // by 10 + 10 = 20.
        QTest::newRow("a section comes back later")
            << QList<ComputationRow>{row(ren, "structure", 1, 10), row(ren, "masonry", 2, 10),
                                     row(ren, "structure", 1, 10)}
            << "H(ren) R1 H(ren) R2 S(" + masonry + "=20) H(ren) R3 S(" + structure + "=20)"
            << "\"structure\":2/20/50% \"masonry\":1/20/50%";
        // A change of work type repeats the header but does not close the section, so one subtotal
        // of 1 + 3 = 4 comes at the end.
        QTest::newRow("same section, two work types")
            << QList<ComputationRow>{row(dem, "masonry", 1, 1), row(nc, "masonry", 1, 3)}
            << "H(dem) R1 H(new) R2 S(" + masonry + "=4)" << "\"masonry\":2/4/100%";
        // Blank and empty names count as one section, so R2 and R3 share a header and a summary
        // line of 20 + 30 = 50 under the first spelling, two blanks. They get no subtotal.
        QTest::newRow("rows without a section in between")
            << QList<ComputationRow>{row(dem, "structure", 1, 10), row(dem, "  ", 1, 20), row(dem, "", 1, 30),
                                     row(dem, "structure", 1, 40)}
            << "H(dem) R1 H(dem) R2 R3 H(dem) R4 S(" + structure + "=50)"
            << "\"structure\":2/50/50% \"  \":2/50/50%";
        // Names are matched without regard to case and outer blanks, and the summary keeps the
        // first spelling, trailing blank included.
        QTest::newRow("case and blanks are one section")
            << QList<ComputationRow>{row(nc, "Structure ", 1, 10), row(nc, "structure", 1, 15)}
            << "H(new) R1 R2 S(" + structure + "=25)" << "\"Structure \":2/25/100%";
        QTest::newRow("a section naming no work category")
            << QList<ComputationRow>{row(nc, "Lot 3 extras", 2, 7)} << "H(new) R1 S(" + unclassified + "=14)"
            << "\"Lot 3 extras\":1/14/100%";
        QTest::newRow("work type changes without sections")
            << QList<ComputationRow>{row(dem, "", 1, 1), row(dem, "", 1, 1), row(nc, "", 1, 2)}
            << "H(dem) R1 R2 H(new) R3" << "\"\":3/4/100%";
        // With a base of 0 every share is 0 instead of a division by zero, and a named section
        // still gets its subtotal.
        QTest::newRow("all prices zero")
            << QList<ComputationRow>{row(dem, "masonry", 3, 0), row(ren, "", 2, 0)}
            << "H(dem) R1 S(" + masonry + "=0) H(ren) R2" << "\"masonry\":1/0/0% \"\":1/0/0%";
        // Executed rows take no number and break no group: the one between R1 and R2 brings no
        // second header, and the later "structure" one neither delays the subtotal nor adds its
        // 50.
        QTest::newRow("executed rows left out")
            << QList<ComputationRow>{row(dem, "structure", 1, 10), executed(ren, "masonry", 1, 99),
                                     row(dem, "structure", 2, 10), executed(dem, "structure", 5, 10),
                                     row(nc, "", 1, 10), executed(nc, "masonry", 1, 1)}
            << "H(dem) R1 R2 S(" + structure + "=30) H(new) R3" << "\"structure\":2/30/75% \"\":1/10/25%";
        QTest::newRow("only executed rows") << QList<ComputationRow>{executed(dem, "structure", 1, 10)} << "" << "";
        // The base is -10 + 30 = 20, so the shares are -10 / 20 = -50% and 30 / 20 = 150%.
        QTest::newRow("negative base still divides")
            << QList<ComputationRow>{row(dem, "masonry", 1, -10), row(dem, "structure", 1, 30)}
            << "H(dem) R1 S(" + masonry + "=-10) H(dem) R2 S(" + structure + "=30)"
            << "\"masonry\":1/-10/-50% \"structure\":1/30/150%";
    }
    void items()
    {
        QFETCH(QList<ComputationRow>, rows);
        const ExportDocument doc = buildExportDocument(rows, 0, 0);
        QTEST(describe(doc.items), "items");
        QTEST(describe(doc.sectionSummaries), "sections");
    }

    // Each numbered item is the caller's row itself, not a copy of it.
    void numberedRowsCarryTheirRow()
    {
        const QList<ComputationRow> rows{row(dem, "masonry", 1, 1), row(nc, "", 2, 2), row(ren, "x", 3, 3)};
        const ExportDocument doc = buildExportDocument(rows, 0, 0);
        int seen = 0;
        for (const ExportItem& item : doc.items) {
            if (const auto* r = std::get_if<ExportRowItem>(&item)) {
                QCOMPARE(r->number, seen + 1);
                const ComputationRow& held = r->row;
                // The list is const, so indexing it does not detach it, and both addresses can
                // point into the storage shared with the document.
                QCOMPARE(&held, &rows[seen]);
                ++seen;
            }
        }
        // Without this the test would pass on a document that holds no rows.
        QCOMPARE(seen, 3);
    }

    // The document keeps the rows it was built from: the caller's list may
    // change or go, and copies of the document read the rows as they were.
    void outlivesTheListItWasBuiltFrom()
    {
        // Declared outside the block, so that both the list and the first document are gone when
        // the copy is read.
        ExportDocument copy;
        {
            QList<ComputationRow> rows{row(dem, "masonry", 1, 1), row(nc, "", 2, 2)};
            rows[0].description = QStringLiteral("Dépose");
            const ExportDocument doc = buildExportDocument(rows, 0, 0);
            // A write through the non-const index detaches the caller's list from the shared
            // storage, so the document should go on reading "Dépose".
            rows[0].description = QStringLiteral("changed");
            rows.append(row(ren, "x", 3, 3));
            rows.squeeze();
            copy = doc;
        }
        QStringList descriptions;
        for (const ExportItem& item : copy.items)
            if (const auto* r = std::get_if<ExportRowItem>(&item))
                descriptions << r->row->description + QLatin1Char('/') + r->row->id;
        // Two and not three, since the third row was appended after the document was built.
        QCOMPARE(descriptions.size(), 2);
        QVERIFY(descriptions[0].startsWith(QStringLiteral("Dépose/")));
        QVERIFY(descriptions[1].startsWith(QStringLiteral("/")));
        QCOMPARE(describe(copy.items).count(QLatin1Char('R')), 2);
    }

    void workTypeSummaries_data()
    {
        QTest::addColumn<QList<ComputationRow>>("rows");
        QTest::addColumn<QString>("summaries");

        // The rows start with new construction, yet demolition comes first and the absent
        // renovation gets no line. 60 + 10 = 70 of 100.
        QTest::newRow("fixed order, only those present")
            << QList<ComputationRow>{row(nc, "", 1, 60), row(dem, "", 1, 30), row(nc, "", 1, 10)}
            << "dem:1/30/30% new:2/70/70%";
        QTest::newRow("only renovation") << QList<ComputationRow>{row(ren, "a", 1, 5), row(ren, "b", 2, 5)}
                                         << "ren:2/15/100%";
        QTest::newRow("all three") << QList<ComputationRow>{row(ren, "", 1, 1), row(nc, "", 1, 2), row(dem, "", 1, 1)}
                                   << "dem:1/1/25% ren:1/1/25% new:1/2/50%";
        QTest::newRow("zero base") << QList<ComputationRow>{row(dem, "", 1, 0)} << "dem:1/0/0%";
        QTest::newRow("executed rows not counted")
            << QList<ComputationRow>{executed(dem, "", 1, 30), row(nc, "", 1, 60), executed(nc, "", 1, 40)}
            << "new:1/60/100%";
        QTest::newRow("none") << QList<ComputationRow>{} << "";
    }
    void workTypeSummaries()
    {
        QFETCH(QList<ComputationRow>, rows);
        QTEST(describe(buildExportDocument(rows, 0, 0).categorySummaries), "summaries");
    }

    void totalsTakeTheLineTotalsAndThePercents_data()
    {
        QTest::addColumn<double>("margin");
        QTest::addColumn<double>("tax2");
        QTest::newRow("none") << 0.0 << 0.0;
        QTest::newRow("margin and tax") << 10.0 << 20.0;
        QTest::newRow("negative margin") << -12.5 << 5.5;
    }
    void totalsTakeTheLineTotalsAndThePercents()
    {
        QFETCH(double, margin);
        QFETCH(double, tax2);
        // A measured row: 2 x 3 x 4 x 0.5 = 12 under volume, at 2.5 = 30. A
        // row without any measurement counts 1. The manual quantity wins
        // over nothing else here.
        ComputationRow measured = row(dem, "masonry", 0, 2.5);
        // An optional holding 0 is still a set quantity, so it is cleared for the measurements to
        // be used.
        measured.manualQuantity.reset();
        measured.multiplier = 2;
        measured.length = 3;
        measured.width = 4;
        measured.height = 0.5;
        ComputationRow bare = row(dem, "masonry", 0, 7);
        bare.manualQuantity.reset();
        const ExportDocument doc =
            buildExportDocument({measured, bare, row(nc, "", 0.1, 0.2)}, margin, tax2);
        QCOMPARE(doc.totals.base, 30.0 + 7.0 + 0.1 * 0.2);
        QCOMPARE(doc.totals.marginPercent, margin);
        QCOMPARE(doc.totals.tax2Percent, tax2);
        // The masonry rows give 30 + 7 = 37, without margin or tax.
        QCOMPARE(doc.sectionSummaries.first().amount, 37.0);
        // The base that shares are taken from is that of the whole document, not of the section.
        QCOMPARE(doc.sectionSummaries.first().baseTotal, doc.totals.base);
    }

    void emptyDocument()
    {
        const ExportDocument doc = buildExportDocument({}, -5, 18);
        QVERIFY(doc.items.isEmpty());
        QVERIFY(doc.categorySummaries.isEmpty());
        QVERIFY(doc.sectionSummaries.isEmpty());
        // The percents are kept as given even when there is nothing to apply them to.
        QCOMPARE(doc.totals, (PricingTotals{0, -5, 18}));
        QCOMPARE(doc.totals.grandTotal(), 0.0);
    }
};

// The model needs no widgets, so the test runs on a QCoreApplication.
QTEST_GUILESS_MAIN(TestExportDocument)
#include "tst_export_document.moc"
