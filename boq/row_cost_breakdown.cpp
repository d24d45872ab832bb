// The cost breakdown box of the row card: the share chips and the labour
// time.

#include "boq/row_cost_breakdown.h"

#include "boq/card_icons.h"
#include "boq/card_parts.h"
#include "boq/row_text.h"
#include "core/format.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/flow_layout.h"
#include "core/ui/style.h"
#include "store/rows/computation_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace qd {

namespace {

// A small round mark of a colour (the style sheet's text colour would win
// over a palette, so it is drawn).
QLabel* shareDot(const QColor& color, QWidget* parent)
{
    // The pixmap is sized in device pixels: at a ratio of 2 it holds 16 x 16 of them. With the
    // ratio set on it the painter and the label still work in the logical 8 x 8, so the dot stays
    // sharp on dense screens.
    const qreal dpr = parent->devicePixelRatioF();
    QPixmap pixmap(QSize(8, 8) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(0, 0, 8, 8));
    // Painting ends before the label takes the pixmap, which must not be shared while a painter is
    // active on it.
    p.end();
    auto* l = new QLabel(parent);
    l->setPixmap(pixmap);
    l->setFixedSize(8, 8);
    return l;
}

// hours with one decimal, a point, no grouping.
QString oneDecimal(double v) { return fixedDecimalText(v, 1); }

} // namespace

// Builds the four chips and the labour line once; refresh later only fills in texts and shows or
// hides them. The labels handed to the helpers by reference start as null and are set here, so the
// constructor must run to its end before a text can be written.
RowCostBreakdown::RowCostBreakdown(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("costBreakdown"));
    ui::setKind(this, ui::kind::card);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 10);
    column->setSpacing(6);
    column->addWidget(card_parts::titled(boq_icon::pieChart, m_title, this));
    auto* chipsHost = new QWidget(this);
    auto* flow = new FlowLayout(chipsHost, 6);
    // The position in these two arrays is the chip's index, and the percents and labels in refresh
    // follow the same order: labour, material, equipment, overhead. A change of order in one place
    // must be made in all four.
    static const char* names[] = {"costChip_labor", "costChip_material", "costChip_equipment", "costChip_overhead"};
    static const QRgb dots[] = {ui::kPrimaryBlue, ui::kTealAccent, ui::kOrange, 0xFF9E9E9E};
    for (int i = 0; i < 4; ++i) {
        Chip& chip = m_chips[i];
        chip.frame = new QFrame(chipsHost);
        chip.frame->setObjectName(QString::fromLatin1(names[i]));
        ui::setKind(chip.frame, ui::kind::chip);
        auto* row = new QHBoxLayout(chip.frame);
        row->setContentsMargins(8, 4, 10, 4);
        row->setSpacing(6);
        row->addWidget(shareDot(QColor::fromRgba(dots[i]), chip.frame));
        chip.text = new QLabel(chip.frame);
        chip.text->setObjectName(QStringLiteral("chipText"));
        row->addWidget(chip.text);
        chip.amount = new QLabel(chip.frame);
        chip.amount->setObjectName(QStringLiteral("chipAmount"));
        QFont b = chip.amount->font();
        b.setBold(true);
        chip.amount->setFont(b);
        row->addWidget(chip.amount);
        flow->addWidget(chip.frame);
    }
    column->addWidget(chipsHost);

    m_labourLine = new QWidget(this);
    m_labourLine->setObjectName(QStringLiteral("labourTime"));
    // Hours and days side by side while they fit, the days under the hours
    // in a narrow sheet: large projects run to ten-digit hours.
    auto* labour = new FlowLayout(m_labourLine, 16);
    labour->setContentsMargins(0, 2, 0, 0);
    // Makes one icon and label pair and hands the label back through the reference, so refresh can
    // write to it. The group is a child of m_labourLine, which must therefore exist before the
    // first call.
    auto figure = [this](char16_t icon, QLabel*& label, const char* name) {
        auto* group = new QWidget(m_labourLine);
        auto* line = new QHBoxLayout(group);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        line->addWidget(card_parts::themedIcon(icon, 16, group));
        label = new QLabel(group);
        label->setObjectName(QString::fromLatin1(name));
        line->addWidget(label);
        return group;
    };
    labour->addWidget(figure(boq_icon::schedule, m_labourHours, "labourHours"));
    labour->addWidget(figure(boq_icon::calendar, m_labourDays, "labourDays"));
    column->addWidget(m_labourLine);
}

void RowCostBreakdown::setTranslations(const Translations& t)
{
    m_title->setText(t.tr(QStringLiteral("costBreakdown")));
}

// The shares apply to quantity times unit price. For 10 units at 50 the base is 500; a labour
// share of 40 gives 200, and at an hourly rate of 25 that is 8.0h and 1.0d.
void RowCostBreakdown::refresh(const ComputationRow& edited, double quantity, CurrencyType currency,
                               double hourlyRate, const Translations& t)
{
    const double base = quantity * edited.unitPrice;
    const bool shown = edited.laborPercent > 0 || edited.materialPercent > 0 || edited.equipmentPercent > 0;
    setVisible(shown);
    // A hidden box keeps its old texts. That does no harm, since it is shown again only through
    // this method, which then sets the texts of what it shows.
    if (!shown)
        return;
    const double percents[] = {edited.laborPercent, edited.materialPercent, edited.equipmentPercent,
                               edited.overheadPercent};
    static const char* labels[] = {"laborShort", "materialShort", "equipmentShort", "overheadShort"};
    for (int i = 0; i < 4; ++i) {
        Chip& chip = m_chips[i];
        chip.frame->setVisible(percents[i] > 0);
        if (percents[i] <= 0)
            continue;
        // The percentage is shown without decimals while the amount uses the unrounded value: 33.4
        // of a base of 500 reads 33% beside an amount of 167.
        chip.text->setText(t.tr(QString::fromLatin1(labels[i])) + QLatin1Char(' ')
                           + fixedDecimalText(percents[i], 0) + QLatin1Char('%'));
        chip.amount->setText(formatCurrencyAmount(currency, base * percents[i] / 100));
    }
    // The rate is tested here because the hours below are divided by it; a rate of 0 hides the
    // line instead.
    const bool labour = edited.laborPercent > 0 && hourlyRate > 0;
    m_labourLine->setVisible(labour);
    if (labour) {
        const double hours = base * edited.laborPercent / 100 / hourlyRate;
        m_labourHours->setText(t.tr(QStringLiteral("laborHours")) + QStringLiteral(": ") + oneDecimal(hours)
                               + QLatin1Char('h'));
        // A day counts as 8 hours, and the unrounded hours are divided, so the two figures are
        // rounded separately.
        m_labourDays->setText(oneDecimal(hours / 8) + QLatin1Char('d'));
    }
}

} // namespace qd
