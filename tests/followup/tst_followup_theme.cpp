// A follow-up panel built in the light theme and then switched to dark
// paints what a panel built in the dark theme paints: the colours baked
// into its boxes and coloured texts follow the theme.

#include "followup/economic_summary_panel.h"
#include "followup/measurement_book_panel.h"
#include "followup/price_revisions_panel.h"
#include "followup/sal_panel.h"
#include "followup/variants_panel.h"
#include "store/billing/billing_notifiers.h"
#include "store/billing/billing_repositories.h"
#include "tests/followup/followup_rig.h"

#include <functional>

using namespace qd;
using namespace qd::test;

namespace {

// Every colour the panel paints its boxes and coloured texts with, in the
// order the pieces were made.
QStringList paintedColours(const QWidget* panel)
{
    QStringList colours;
    for (const QWidget* w : panel->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(panel))
            continue;
        if (auto* box = qobject_cast<const FilledBox*>(w))
            colours << QStringLiteral("box ") + box->fill().name(QColor::HexArgb);
        else if (auto* text = qobject_cast<const ColouredText*>(w))
            colours << QStringLiteral("text ") + text->color().name(QColor::HexArgb);
    }
    return colours;
}

using Build = std::function<QWidget*(FollowupRig&)>;

template <typename Panel>
Build build()
{
    return [](FollowupRig& rig) -> QWidget* { return rig.show<Panel>(); };
}

} // namespace

Q_DECLARE_METATYPE(Build)

class TestFollowupTheme : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void panelsFollowTheThemeSwitch_data()
    {
        QTest::addColumn<Build>("build");
        QTest::newRow("billing statements") << build<SalPanel>();
        QTest::newRow("measurement book") << build<MeasurementBookPanel>();
        QTest::newRow("economic summary") << build<EconomicSummaryPanel>();
        QTest::newRow("variants") << build<VariantsPanel>();
        QTest::newRow("price revisions") << build<PriceRevisionsPanel>();
    }
    void panelsFollowTheThemeSwitch()
    {
        QFETCH(Build, build);
        FollowupRig rig(false);
        rig.insert(makeRow("est", "p1", 1, 10, 100, false, "Estimate"));
        rig.insert(makeRow("a", "p1", 2, 4, 250, true, "Pose a"));
        rig.insert(makeRow("b", "p1", 3, 2, 80, true, "Pose b"));
        VariantItem variant;
        variant.id = QStringLiteral("v1");
        variant.projectId = QStringLiteral("p1");
        variant.description = QStringLiteral("Pose a");
        variant.baselineQuantity = 4;
        variant.approvedQuantity = 6;
        variant.unitPrice = 250;
        rig.get<VariantsRepository>().save(variant);
        VariantItem newPrice = variant;
        newPrice.id = QStringLiteral("v2");
        newPrice.description = QStringLiteral("Drain");
        newPrice.baselineQuantity = 0;
        newPrice.isNewPrice = true;
        rig.get<VariantsRepository>().save(newPrice);
        rig.get<PriceRevisionsNotifier>().add({QStringLiteral("Steel"), 100, 130, 20, 5});
        rig.get<PriceRevisionsNotifier>().add({QStringLiteral("Cement"), 100, 90, 10, 5});
        rig.open();

        QWidget* switched = build(rig);
        const QStringList light = paintedColours(switched);
        QVERIFY(!light.isEmpty());

        applyAppTheme(true);
        settleWidgets();
        QWidget* fresh = build(rig);
        const QStringList dark = paintedColours(fresh);
        // The panel paints something that differs between the themes, or
        // the comparison below could not fail.
        QVERIFY(light != dark);
        QCOMPARE(paintedColours(switched), dark);

        applyAppTheme(false);
        settleWidgets();
        QCOMPARE(paintedColours(switched), light);
    }
};

QTEST_MAIN(TestFollowupTheme)
#include "tst_followup_theme.moc"
