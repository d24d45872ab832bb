/*
 * Edits three numbers of the open project and saves them together as the user types. The fields
 * are filled once from the project configuration and never written again, while the labels are
 * refreshed whenever the translations or the configuration change. This split matters because the
 * panel listens to the same notifier it saves through: refilling on its signal could replace text
 * under the user's cursor. The constructor therefore builds the widgets, fills them, sets the
 * texts and connects the signals last.
 */
#include "pricing/price_analysis_panel.h"

#include "boq/decimal_field.h"
#include "core/app_container.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/guard.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/icons.h"
#include "core/ui/style.h"
#include "pricing/price_list_logic.h"
#include "store/current_project.h"
#include "store/project/price_analysis_repository.h"
#include "store/project/project_config_notifier.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qd {

namespace {


Q_LOGGING_CATEGORY(lcAnalysis, "PriceAnalysisPanel")

const QColor kOrange(0xF5, 0x7C, 0x00);

// The header card: a light orange gradient with an orange border.
class AnalysisHeader : public QWidget {
public:
    explicit AnalysisHeader(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor from = kOrange;
        QColor to = kOrange;
        // The tint is stronger in a dark theme. The theme is asked at each paint, so a repaint is
        // enough to follow a change.
        from.setAlphaF(ui::isDarkTheme() ? 0.22 : 0.14);
        to.setAlphaF(ui::isDarkTheme() ? 0.08 : 0.04);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, from);
        gradient.setColorAt(1, to);
        QColor border = kOrange;
        border.setAlphaF(0.6);
        QPainterPath path;
        // The half pixel inset centres the 1 px border on pixel centres and keeps it inside the
        // widget: at a width of 200 the path runs from 0.5 to 199.5.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        p.fillPath(path, gradient);
        p.setPen(QPen(border, 1));
        p.drawPath(path);
    }
};

DecimalField* numberField(const char* name, QWidget* parent)
{
    auto* field = new DecimalField(false, parent);
    field->setObjectName(QString::fromLatin1(name));
    return field;
}

} // namespace

PriceAnalysisPanel::PriceAnalysisPanel(AppContainer& container, bool embedded, QWidget* parent)
    : QWidget(parent), m_container(container)
{
    setObjectName(QStringLiteral("priceAnalysisPanel"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    // The module panel shows through.
    scroll->viewport()->setAutoFillBackground(false);
    // This has to follow setWidget, which switches the automatic background on for the widget it
    // is given.
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    const int margin = embedded ? 12 : 24;
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(6);

    auto* header = new AnalysisHeader(content);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 14, 16, 14);
    headerRow->setSpacing(12);
    auto* icon = new QLabel(header);
    icon->setPixmap(ui::materialIcon(0xE6E1 /* analytics */, kOrange, 28).pixmap(28, 28));
    headerRow->addWidget(icon);
    m_title = new QLabel(header);
    m_title->setObjectName(QStringLiteral("priceAnalysisTitle"));
    ui::setKind(m_title, ui::kind::title);
    headerRow->addWidget(m_title, 1);
    column->addWidget(header);
    column->addSpacing(12);

    // Creates the label, stores it through the reference in the member passed as the first
    // argument, and puts it above the field. Fields appear in the order of the calls, and a null
    // suffix leaves the field alone in its row.
    const auto addField = [&](QLabel*& label, DecimalField* field, QLabel* suffix) {
        label = new QLabel(content);
        ui::setKind(label, ui::kind::fieldLabel);
        column->addWidget(label);
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(field, 1);
        if (suffix)
            row->addWidget(suffix);
        column->addLayout(row);
        column->addSpacing(10);
    };
    m_overhead = numberField("overheadCoeffField", content);
    m_profit = numberField("profitCoeffField", content);
    m_rate = numberField("hourlyRateField", content);
    m_rateSuffix = new QLabel(content);
    m_rateSuffix->setObjectName(QStringLiteral("hourlyRateSuffix"));
    ui::setKind(m_rateSuffix, ui::kind::secondary);
    addField(m_overheadLabel, m_overhead, nullptr);
    addField(m_profitLabel, m_profit, nullptr);
    addField(m_rateLabel, m_rate, m_rateSuffix);
    m_overheadLabel->setObjectName(QStringLiteral("overheadCoeffLabel"));
    m_profitLabel->setObjectName(QStringLiteral("profitCoeffLabel"));
    m_rateLabel->setObjectName(QStringLiteral("hourlyRateLabel"));
    column->addStretch(1);

    // Both need the widgets created above; the labels have no text until refreshTexts has run.
    fillFromConfig();
    refreshTexts();
    // textEdited reports only what the user types, not setText, so filling the fields from code
    // never triggers a save.
    for (DecimalField* field : {m_overhead, m_profit, m_rate})
        connect(field, &QLineEdit::textEdited, this, guardedSlot([this] { saveCoefficients(); }));
    connect(&container.get<TranslationsProvider>(), &StateHolderBase::changed, this,
            guardedSlot([this] { refreshTexts(); }));
    connect(&container.get<ProjectConfigNotifier>(), &StateHolderBase::changed, this,
            guardedSlot([this] { refreshTexts(); }));
}

// Runs its body once, guarded by m_filled. Each value is prefilled with the parser that
// saveCoefficients later applies to that field: parseNumber for the coefficients and parseAmount
// with the project currency for the rate. If one side changes its parser, the other must follow.
void PriceAnalysisPanel::fillFromConfig()
{
    if (m_filled)
        return;
    const ProjectConfig& config = m_container.get<ProjectConfigNotifier>().state().config;
    const CurrencyType currency = config.currency;
    m_overhead->setText(roundTripPrefill(config.kSg, &parseNumber));
    m_profit->setText(roundTripPrefill(config.kUi, &parseNumber));
    m_rate->setText(roundTripPrefill(config.hourlyRate,
                                     [currency](const QString& text) { return parseAmount(text, currency); }));
    m_filled = true;
}

// Sets the title, the labels and the unit, and leaves the fields untouched. It also runs on
// configuration changes because the rate's unit contains the project currency.
void PriceAnalysisPanel::refreshTexts()
{
    const Translations& t = m_container.get<TranslationsProvider>().state();
    const QString sign = hourlyRateUnitLabel(m_container.get<ProjectConfigNotifier>().state().config.currency);
    m_title->setText(t.tr(QStringLiteral("priceAnalysis")));
    m_overheadLabel->setText(t.tr(QStringLiteral("overheadCoeff")) + QStringLiteral(" (K\u209B\u1D4D)"));
    m_profitLabel->setText(t.tr(QStringLiteral("profitCoeff")) + QStringLiteral(" (K\u1D64\u1D62)"));
    m_rateLabel->setText(t.tr(QStringLiteral("hourlyRate")) + QStringLiteral(" (") + sign + QStringLiteral("/h)"));
    m_rateSuffix->setText(sign + QStringLiteral("/h"));
}

// Reads all three fields whichever one was edited, so typing in one also writes the values of the
// other two again. A field that is empty halfway through an edit is stored as 0 until the next
// keystroke gives a value.
void PriceAnalysisPanel::saveCoefficients()
{
    auto& config = m_container.get<ProjectConfigNotifier>();
    const CurrencyType currency = config.state().config.currency;
    const double overhead = parseNumber(m_overhead->text()).value_or(0.0);
    const double profit = parseNumber(m_profit->text()).value_or(0.0);
    // The rate is an amount of money, so its text is read by the rules of the project currency,
    // unlike the two plain coefficients.
    const double rate = parseAmount(m_rate->text(), currency).value_or(0.0);
    try {
        config.savePriceAnalysis(m_container.get<PriceAnalysisRepository>(), overhead, profit, rate);
    } catch (const std::exception& e) {
        // The fields keep what was typed; the next change saves all three again.
        qCWarning(lcAnalysis).noquote() << errorText(e);
    }
}

} // namespace qd
