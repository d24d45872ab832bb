/*
 * Shows the open project's economic summary as one scrolling table and lets the user change the
 * settings behind it. Data goes one way: load asks the statement and variant holders for the open
 * project, their new contents reach the summary provider, and its change signal runs rebuild,
 * which computes the figures and lays out all rows anew. Settings edited in the dialog go to their
 * notifier and come back by the same path. Nothing is updated in place, so a widget inside the
 * table must not be kept across a change.
 */
#include "followup/economic_summary_panel.h"

#include "core/app_container.h"
#include "core/format.h"
#include "core/guard.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/columns_layout.h"
#include "core/ui/icons.h"
#include "core/ui/style.h"
#include "followup/contract_dialogs.h"
#include "followup/contract_providers.h"
#include "followup/contract_values.h"
#include "followup/followup_values.h"
#include "followup/followup_widgets.h"
#include "store/billing/billing_notifiers.h"
#include "store/current_project.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace qd {

namespace {

constexpr int kMaxContentWidth = 700;
constexpr QRgb kDarkBlue = 0xFF0D47A1;

// Builds the table into one column.
class SummaryTable {
public:
    // The widgets are made as children of the parent, which deletes them, so the builder itself
    // can be a short-lived local. The column has to be the parent's own layout. Rows appear in the
    // order of the calls.
    SummaryTable(QWidget* parent, QVBoxLayout* column, CurrencyType currency)
        : m_parent(parent), m_column(column), m_currency(currency) {}

    void section(const QString& name, const QString& label, const ui::Swatch& swatch)
    {
        auto* band = new FilledBox(ui::tintedSurfaceColor(swatch), m_parent, 6);
        band->setObjectName(name);
        auto* row = new QHBoxLayout(band);
        row->setContentsMargins(12, 8, 12, 8);
        // Wrapped on a narrow panel ("Somme a disposizione
        // dell'amministrazione" is longer than some panels are wide).
        auto* text = new QLabel(label, band);
        text->setObjectName(name + QStringLiteral("Label"));
        text->setWordWrap(true);
        // The heading moves away from the band's tint to stay readable: lighter than the swatch on
        // a dark theme, darker on a light one.
        const QColor colour =
            ui::isDarkTheme() ? QColor::fromRgba(swatch.main).lighter(130) : QColor::fromRgba(swatch.main).darker(130);
        text->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(colour.name()));
        row->addWidget(text, 1);
        m_column->addWidget(band);
    }

    // The amount's magnitude, red when flagged negative.
    void amount(const QString& name, const QString& label, double value, bool bold = false, bool negative = false)
    {
        // The sign is dropped here, so a caller must pass the flag to mark a deduction: a discount
        // of 100 comes in as -100 and reads "100,00" in red.
        line(name, label, formatMoney(std::abs(value), m_currency), bold, negative, false);
    }

    // The amount with its sign, red below 0.
    void signedAmount(const QString& name, const QString& label, double value, bool bold)
    {
        // The colour follows the rounded amount: -0.004 in euros prints as zero and stays in the
        // normal colour.
        line(name, label, formatMoney(value, m_currency), bold, shownMoney(value, m_currency) < 0, false);
    }

    // A rule above; the amount with its sign, bold.
    void total(const QString& name, const QString& label, double value)
    {
        auto* rule = new FilledBox(ui::borderColor(), m_parent, 0);
        rule->setFixedHeight(1);
        m_column->addWidget(rule);
        // Never red: a negative total is told by its sign alone.
        line(name, label, formatMoney(value, m_currency), true, false, true);
    }

    void grandTotal(const QString& name, const QString& label, double value)
    {
        auto* band = new FilledBox(QColor::fromRgba(kDarkBlue), m_parent, 8);
        band->setObjectName(name);
        // The amount under its label when both do not fit on one line.
        auto* row = new ColumnsLayout(band, 12);
        row->setContentsMargins(14, 12, 14, 12);
        // The suffix does double duty: it completes the object name and tells which part is the
        // amount, to be aligned right. The label must come first to stand on the left, or on top
        // when the two are stacked.
        for (const auto& [text, suffix] : {std::pair{label, "Label"}, std::pair{formatMoney(value, m_currency), "Amount"}}) {
            auto* part = new ColouredText(band);
            part->setObjectName(name + QString::fromLatin1(suffix));
            part->setText(text);
            part->setColor(Qt::white);
            part->setEmphasis(true, 15);
            if (QLatin1String(suffix) == QLatin1String("Amount"))
                part->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            row->addWidget(part);
        }
        m_column->addWidget(band);
    }

    void gap() { m_column->addSpacing(12); }

private:
    // The common row behind amount, signedAmount and total. The text arrives formatted, so sign
    // and colour are settled by the caller.
    void line(const QString& name, const QString& label, const QString& amount, bool bold, bool red, bool strongLabel)
    {
        auto* row = new QWidget(m_parent);
        row->setObjectName(name);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(12, 5, 12, 5);
        layout->setSpacing(12);
        auto* caption = new QLabel(label, row);
        caption->setObjectName(name + QStringLiteral("Label"));
        caption->setWordWrap(true);
        ui::setKind(caption, strongLabel ? ui::kind::body : ui::kind::secondary);
        if (strongLabel) {
            QFont f = caption->font();
            f.setWeight(QFont::DemiBold);
            caption->setFont(f);
        }
        // The caption takes all the spare width and wraps when there is too little, while the
        // amount keeps the width of its digits.
        layout->addWidget(caption, 1);
        auto* value = new ColouredText(row);
        value->setObjectName(name + QStringLiteral("Amount"));
        value->setText(amount);
        // The colours are fixed when the row is built, which is why a theme change has to rebuild
        // the table.
        value->setColor(red ? overrunColor() : ui::primaryTextColor());
        QFont f = value->font();
        f.setWeight(bold ? QFont::DemiBold : QFont::Normal);
        // Raises the semi-bold set just above to full bold, so that a total stands out from a row
        // that is merely emphasised.
        if (strongLabel)
            f.setBold(true);
        value->setFont(f);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(value);
        m_column->addWidget(row);
    }

    QWidget* m_parent;
    QVBoxLayout* m_column;
    CurrencyType m_currency;
};

} // namespace

// Only references to the container's holders are kept, so these must outlive the panel.
EconomicSummaryPanel::EconomicSummaryPanel(AppContainer& container, QWidget* parent)
    : QWidget(parent),
      m_translations(container.get<TranslationsProvider>()),
      m_currency(container.get<ProjectCurrencyProvider>()),
      m_projectId(container.get<CurrentProjectIdProvider>()),
      m_settings(container.get<EconomicSummarySettingsNotifier>()),
      m_summary(container.get<EconomicSummaryProvider>()),
      m_statements(container.get<SalNotifier>()),
      m_variants(container.get<VariantsNotifier>())
{
    setObjectName(QStringLiteral("economicSummaryPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_scroll = verticalList(QStringLiteral("qeScroll"), this);
    column->addWidget(m_scroll, 1);

    // Settings, statements and variants are not watched here: their changes arrive through the
    // summary, which is derived from them. Currency is watched apart because it changes the texts
    // and the rounded totals even when the summary's values stay the same.
    for (const StateHolderBase* source :
         std::initializer_list<const StateHolderBase*>{&m_translations, &m_currency, &m_summary})
        connect(source, &StateHolderBase::changed, this, guardedSlot([this] { rebuild(); }));
    connect(&m_projectId, &StateHolderBase::changed, this, guardedSlot([this] { load(); }));
    // Gives the panel its content at once, from whatever the holders have now; the loaded amounts
    // replace it later.
    rebuild();
    rebuildOnThemeChange(this, guardedSlot([this] { rebuild(); }));
    // Runs from the event loop, once the constructor has returned. With the panel as context, the
    // call is dropped if the panel is destroyed first.
    QTimer::singleShot(0, this, guardedSlot([this] { load(); }));
}

void EconomicSummaryPanel::load()
{
    // The holders keep whatever project they loaded last; this summary only
    // counts the open project's statements and lines.
    const QString projectId = m_projectId.value();
    // No rebuild is asked for here: if the loaded data alters the summary, its change signal
    // brings the table up to date.
    m_statements.load(projectId);
    m_variants.load(projectId);
}

// Throws the old content away and builds it again from the current values. m_settingsButton is set
// to a new button each time, and any state of the old widgets is lost.
void EconomicSummaryPanel::rebuild()
{
    const Translations& t = m_translations.state();
    const CurrencyType currency = m_currency.value();
    const EconomicSummary& s = m_summary.value();
    const EconomicSummaryFigures f = economicSummaryFigures(s, currency);
    QVBoxLayout* outer = replaceListContent(m_scroll, QStringLiteral("qeContent"), 0);
    // Read after the replacement, so that the new rows get the new content widget as their
    // ancestor.
    QWidget* content = m_scroll->widget();
    outer->setContentsMargins(16, 16, 16, 16);
    auto* centred = new QHBoxLayout;
    auto* body = new QWidget(content);
    body->setObjectName(QStringLiteral("qeBody"));
    body->setMaximumWidth(kMaxContentWidth);
    // The body takes the full width up to its maximum of 700; on a wider panel the two empty
    // stretches share the rest and keep it centred.
    centred->addStretch(0);
    centred->addWidget(body, 1);
    centred->addStretch(0);
    outer->addLayout(centred);
    // Takes the spare height, so that a short table stays at the top instead of spreading its
    // rows.
    outer->addStretch(1);

    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* top = new QHBoxLayout;
    top->addStretch(1);
    m_settingsButton = iconButton(QStringLiteral("qeSettings"), ui::icon::tune, ui::secondaryTextColor(),
                                  t.tr(QStringLiteral("editConfig")), body);
    QPointer<EconomicSummaryPanel> self(this);
    // The slot holds the panel and not the button, because confirming the dialog can rebuild the
    // table and replace the button that was clicked.
    connect(m_settingsButton, &QToolButton::clicked, this, [self] { if (self) runGuarded(self->editSettings()); });
    top->addWidget(m_settingsButton);
    column->addLayout(top);

    const QString open = QStringLiteral(" (");
    const QString close = QStringLiteral("%)");
    SummaryTable table(body, column, currency);
    table.section(QStringLiteral("qeSectionWorks"), QStringLiteral("A. ") + t.tr(QStringLiteral("categoryWorks")),
                  ui::kBlueSwatch);
    table.amount(QStringLiteral("qeContractAmount"), t.tr(QStringLiteral("contractAmount")), s.worksTotal);
    // Judged on the percentage, not on the amount: a 10 % discount on works of 0 still gets its
    // row, with a zero. The amount goes in negated and flagged, as a deduction from the works
    // above.
    if (s.discountPercent > 0)
        table.amount(QStringLiteral("qeDiscount"),
                     t.tr(QStringLiteral("discount")) + open + summaryPercentText(s.discountPercent) + close,
                     -f.discountAmount, false, true);
    table.amount(QStringLiteral("qeAfterDiscount"), t.tr(QStringLiteral("afterDiscount")), f.afterDiscount, true);
    if (s.safetyCosts > 0)
        table.amount(QStringLiteral("qeSafetyCosts"), t.tr(QStringLiteral("safetyCosts")), s.safetyCosts);
    // A balance that prints as zero (1.1 + 2.2 approved as 3.3) is none.
    const double shownBalance = shownMoney(s.variantBalance, currency);
    // The rounded balance decides both whether the row exists and its colour, while the row
    // receives the exact amount. Red marks a balance that lowers A, so here a saving is red,
    // unlike in the variants' own colours.
    if (shownBalance != 0)
        table.amount(QStringLiteral("qeVariantBalance"), t.tr(QStringLiteral("variantBalance")), s.variantBalance,
                     false, shownBalance < 0);
    table.total(QStringLiteral("qeTotalWorks"), t.tr(QStringLiteral("totalWorks")) + QStringLiteral(" (A)"),
                f.totalWorks);
    table.gap();

    table.section(QStringLiteral("qeSectionDisposition"),
                  QStringLiteral("B. ") + t.tr(QStringLiteral("categoryDisposition")), ui::kPurpleSwatch);
    table.amount(QStringLiteral("qeTechnicalFees"),
                 t.tr(QStringLiteral("technicalFees")) + open + summaryPercentText(s.technicalFeesPercent) + close,
                 f.technicalFees);
    table.amount(QStringLiteral("qeContingency"),
                 t.tr(QStringLiteral("contingency")) + open + summaryPercentText(s.contingencyPercent) + close,
                 f.contingency);
    table.amount(QStringLiteral("qeVat"), t.tr(QStringLiteral("vat")) + open + summaryPercentText(s.vatPercent) + close,
                 f.vat);
    // B is already a sum of rounded amounts, so it matches the three rows above it to the cent.
    // The grand total below relies on the same rule for A and B.
    table.total(QStringLiteral("qeTotalDisposition"),
                t.tr(QStringLiteral("totalDisposition")) + QStringLiteral(" (B)"), f.totalDisposition);
    table.gap();

    table.grandTotal(QStringLiteral("qeGrandTotal"), t.tr(QStringLiteral("grandTotal")) + QStringLiteral(" (A + B)"),
                     f.grandTotal);
    table.gap();

    table.section(QStringLiteral("qeSectionExecution"), t.tr(QStringLiteral("executionStatus")), ui::kTealSwatch);
    table.amount(QStringLiteral("qeExecuted"), t.tr(QStringLiteral("executed")), s.executedAmount);
    table.amount(QStringLiteral("qePaid"), t.tr(QStringLiteral("totalPaid")), s.paidAmount);
    // With its sign: an overpayment must not read as money still owed.
    table.signedAmount(QStringLiteral("qeRemaining"), t.tr(QStringLiteral("remainingToPay")), f.remainingToPay, true);

    column->addSpacing(8);
    // More executed than the works are worth turns the bar red. The percentage is 0 when A is 0 or
    // less, so such a project shows an empty teal bar.
    const bool over = isAboveHundred(f.executedPercent);
    const QColor fill = QColor::fromRgba(over ? ui::kErrorRed : ui::kTealAccent);
    auto* progress = new ProgressLine(8, body);
    progress->setObjectName(QStringLiteral("qeProgress"));
    QColor track = fill;
    track.setAlphaF(0.15);
    // The bar takes a fraction: 45 % goes in as 0.45. Nothing is capped here, so 120 % goes in as
    // 1.2, and the label below prints the full figure.
    progress->setProgress(f.executedPercent / 100, fill, track);
    column->addWidget(progress);
    auto* percent = new QLabel(fixedPercentText(f.executedPercent, 1) + QLatin1Char(' ')
                                   + t.tr(QStringLiteral("executed")),
                               body);
    percent->setObjectName(QStringLiteral("qeExecutedPercent"));
    percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui::setKind(percent, ui::kind::caption);
    column->addWidget(percent);
}

QCoro::Task<> EconomicSummaryPanel::editSettings()
{
    // The panel can be destroyed while the dialog is open. After the wait, no member may be
    // touched before this pointer has been checked.
    QPointer<EconomicSummaryPanel> self(this);
    // Texts, currency and settings are copied, not referenced, because the holders can change
    // while the dialog waits; the dialog works on the values from when it was opened.
    const Translations t = m_translations.state();
    const CurrencyType currency = m_currency.value();
    const EconomicSummary current = m_settings.state();
    const std::optional<EconomicSummary> chosen =
        co_await showEconomicSummarySettingsDialog(this, t, currency, current);
    // No result means that the dialog was not confirmed, and the settings stay as they are.
    if (!self || !chosen)
        co_return;
    // Each setter can trigger its own change, so the table may be rebuilt between two of them with
    // new and old settings mixed; the last one leaves it complete. The values come from the
    // coroutine's own copy, which these rebuilds do not affect.
    m_settings.setSafetyCosts(chosen->safetyCosts);
    m_settings.setDiscountPercent(chosen->discountPercent);
    m_settings.setTechnicalFeesPercent(chosen->technicalFeesPercent);
    m_settings.setVatPercent(chosen->vatPercent);
    m_settings.setContingencyPercent(chosen->contingencyPercent);
}

} // namespace qd
