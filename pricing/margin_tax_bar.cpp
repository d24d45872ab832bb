/*
 * Shows the grand total with its margin and tax, and runs the dialog that edits the two percents.
 * The bar keeps references to state holders, and a change in one that feeds the display leads to
 * rebuild(), which reads them all again, rewrites the child widgets and picks the arrangement
 * anew. A resize affects the arrangement alone. The button starts a coroutine that loads the
 * percents, awaits the dialog and hands the answer to the editor; the bar itself then follows
 * through the holders. Write failures of the pricing holder come in by a separate path.
 */
#include "pricing/margin_tax_bar.h"

#include "core/app_container.h"
#include "core/guard.h"
#include "core/translations.h"
#include "core/ui/button_text.h"
#include "core/ui/colors.h"
#include "core/ui/currency_selector.h"
#include "core/ui/icons.h"
#include "core/ui/overlay_dialog.h"
#include "core/ui/save_error.h"
#include "core/ui/style.h"
#include "pricing/margin_tax_texts.h"
#include "pricing/pricing_holders.h"
#include "store/current_project.h"
#include "store/pricing/project_pricing_notifier.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>

namespace qd {

namespace {

// The total is drawn between this size and the smallest one below, in pixels.
constexpr int kLargestTotalPx = 26;
// The margin and the spacing are used both to build the layout and to work out in
// arrangeForWidth() whether the chips fit.
constexpr int kSideMargin = 16;
constexpr int kSpacing = 12;
constexpr int kSmallestTotalPx = 11;

QColor onBlue(int alpha = 255)
{
    QColor c(Qt::white);
    c.setAlpha(alpha);
    return c;
}

QString buttonLabel(const QString& text)
{
    return ui::literalButtonText(text);
}

} // namespace

// ---- ShrinkToFitLabel ---------------------------------------------------------

ShrinkToFitLabel::ShrinkToFitLabel(QWidget* parent) : QWidget(parent)
{
    // The height is fixed to the hint, which is measured at the largest size, so the bar keeps its
    // height when the text shrinks.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ShrinkToFitLabel::setColor(const QColor& color)
{
    m_color = color;
    update();
}

// Both size hints depend on the text, so the layout has to be told as well as the painter. An
// unchanged text returns early and spares a new layout on each rebuild of the bar.
void ShrinkToFitLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

// Measuring and painting both take their font from here; if they differed, a size that was found
// to fit could overflow.
QFont ShrinkToFitLabel::fontAt(int pixelSize) const
{
    QFont f = font();
    f.setPixelSize(pixelSize);
    f.setBold(true);
    return f;
}

// Tries each size from 26 down to 12 and takes the first that fits. 11 is returned unmeasured, as
// the floor, even if the text is still wider. A text 200 px wide at 26 ends up near 19 in a 150 px
// label.
int ShrinkToFitLabel::fittedPixelSize() const
{
    for (int px = kLargestTotalPx; px > kSmallestTotalPx; --px)
        if (QFontMetrics(fontAt(px)).horizontalAdvance(m_text) <= width())
            return px;
    return kSmallestTotalPx;
}

QSize ShrinkToFitLabel::sizeHint() const
{
    const QFontMetrics fm(fontAt(kLargestTotalPx));
    return {fm.horizontalAdvance(m_text) + 2, fm.height()};
}

// The width may go down to that of the smallest font, but the height stays that of the largest.
QSize ShrinkToFitLabel::minimumSizeHint() const
{
    const QFontMetrics fm(fontAt(kSmallestTotalPx));
    return {fm.horizontalAdvance(m_text) + 2, QFontMetrics(fontAt(kLargestTotalPx)).height()};
}

void ShrinkToFitLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(fontAt(fittedPixelSize()));
    p.setPen(m_color);
    p.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, m_text);
}

// ---- ElidedLabel ------------------------------------------------------------------

ElidedLabel::ElidedLabel(QWidget* parent) : QWidget(parent)
{
    // The layout ignores the hinted width and gives this label what is left over, so a long text
    // never forces the bar wider.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

// Cut afresh from the full text each time, so a wider label shows more of it again.
QString ElidedLabel::shownText() const
{
    return fontMetrics().elidedText(m_text, Qt::ElideRight, width());
}

// A repaint is enough: the width hint is ignored by the size policy, and the height depends on the
// font alone.
void ElidedLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void ElidedLabel::setColor(const QColor& color)
{
    m_color = color;
    update();
}

QSize ElidedLabel::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(m_text), fontMetrics().height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, fontMetrics().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(m_color);
    p.drawText(rect(), int(m_alignment), shownText());
}

// ---- MarginTaxBar ---------------------------------------------------------------

MarginTaxBarSources MarginTaxBarSources::from(AppContainer& c)
{
    return {c.get<TranslationsProvider>(),   c.get<ProjectCurrencyProvider>(),
            c.get<DisplayCurrencyNotifier>(), c.get<RowsSubtotalProvider>(),
            c.get<MarginPercentNotifier>(),   c.get<SecondTaxPercentNotifier>(),
            c.get<ProjectPricingNotifier>(),  c.get<MarginTaxEditor>()};
}

MarginTaxBar::MarginTaxBar(AppContainer& container, QWidget* parent)
    : MarginTaxBar(MarginTaxBarSources::from(container), parent)
{
}

// Creates the child widgets once; later, rebuild() changes their contents and arrange() their
// places.
MarginTaxBar::MarginTaxBar(const MarginTaxBarSources& sources, QWidget* parent)
    : QWidget(parent), m_sources(sources)
{
    setObjectName(QStringLiteral("marginTaxBar"));
    setAttribute(Qt::WA_StyledBackground, false);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("grandTotalLabel"));
    // White on the blue bar.
    ui::setKind(m_title, ui::kind::secondary);
    ui::setTone(m_title, ui::tone::onColor);
    QFont titleFont = m_title->font();
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);

    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("marginTaxButton"));
    // A compact translucent pill with white text on the blue bar.
    ui::setKind(m_button, ui::kind::filled);
    ui::setTone(m_button, ui::tone::onColor);
    ui::setStyleFlag(m_button, "dense", true);
    m_button->setIcon(ui::materialIcon(ui::icon::tune, onBlue(), 18));
    m_button->setCursor(Qt::PointingHandCursor);
    connect(m_button, &QPushButton::clicked, this, [this] { runGuarded(editMarginTax()); });

    m_breakdown = new ElidedLabel(this);
    m_breakdown->setObjectName(QStringLiteral("pricingBreakdown"));
    QFont smallFont = m_breakdown->font();
    smallFont.setPixelSize(12);
    m_breakdown->setFont(smallFont);
    m_breakdown->setColor(onBlue(225));

    m_chips = new ui::CurrencySelector(
        m_sources.projectCurrency.value(), [this](CurrencyType c) { selectDisplayCurrency(c); }, this);
    m_chips->setObjectName(QStringLiteral("displayCurrencyChips"));

    m_total = new ShrinkToFitLabel(this);
    m_total->setObjectName(QStringLiteral("grandTotalAmount"));

    // The pricing holder is left out because it is watched for failed writes, not for figures. The
    // list type is spelled out since the pointers have different types.
    for (const StateHolderBase* source : std::initializer_list<const StateHolderBase*>{
             &m_sources.translations, &m_sources.projectCurrency, &m_sources.displayCurrency,
             &m_sources.rowsSubtotal, &m_sources.marginPercent, &m_sources.secondTaxPercent,
             &m_sources.editor})
        connect(source, &StateHolderBase::changed, this, guardedSlot([this] { rebuild(); }));
    connect(&m_sources.pricing, &StateHolderBase::changed, this,
            guardedSlot([this] { onSaveStateChanged(); }));
    // Start from the present state, so that an error from before the bar existed does not count as
    // new.
    m_hadSaveError = m_sources.pricing.state().saveError.has_value();

    // Gives the bar its first layout. With that in place, rebuild() can go on to choose the
    // arrangement that suits the texts and the current width.
    arrange(true);
    rebuild();
}

// Writes the holder and nothing else; the chips and the total follow when its change signal
// reaches rebuild().
void MarginTaxBar::selectDisplayCurrency(CurrencyType picked)
{
    m_sources.displayCurrency.set(displayCurrencyFor(picked, m_sources.projectCurrency.value()));
}

void MarginTaxBar::rebuild()
{
    const Translations& t = m_sources.translations.state();
    const double m = m_sources.marginPercent.value();
    const double tax = m_sources.secondTaxPercent.value();
    // Computed even when loading failed, but then only the two currencies are used from it.
    const MarginTaxFigures f = marginTaxFigures(m_sources.rowsSubtotal.value(),
                                                m_sources.projectCurrency.value(),
                                                m_sources.displayCurrency.state(), m, tax);

    m_title->setText(t.tr(QStringLiteral("grandTotal")));
    m_button->setToolTip(t.tr(QStringLiteral("setMarginTax")));
    m_chips->setCurrent(f.displayCurrency);
    m_chips->setToolTip(t.tr(QStringLiteral("currencyDisplayOnly"))
                            .replace(QStringLiteral("{cur}"), currencyLabel(f.projectCurrency)));

    if (m_sources.editor.loadFailed()) {
        // The stored percents could not be read: no figure built on a guess.
        m_button->setText(buttonLabel(t.tr(QStringLiteral("marginTax"))));
        m_breakdown->setText(t.tr(QStringLiteral("errorOccurred")));
        m_total->setText(QStringLiteral("\u2014"));
        setAccessibleName(t.tr(QStringLiteral("grandTotal")) + QStringLiteral(": \u2014"));
    } else {
        m_button->setText(buttonLabel(marginTaxButtonText(m, tax, t)));
        // Without adjustments the text is empty, but the label stays in the layout and still takes
        // up the free space.
        m_breakdown->setText(f.hasAdjustments() ? pricingAdjustmentsText(f, t) : QString());
        m_total->setText(grandTotalText(f));
        // The total is painted by hand and offers no text to assistive tools, so the bar's
        // accessible name carries the amount.
        setAccessibleName(grandTotalAccessibleName(f, t));
    }
    // Bold marks the load error; setting it on each pass also takes it away once loading succeeds.
    QFont bf = m_breakdown->font();
    bf.setBold(m_sources.editor.loadFailed());
    m_breakdown->setFont(bf);
    // The label may be cut with an ellipsis, so the tooltip holds the whole text.
    m_breakdown->setToolTip(m_breakdown->fullText());
    // New texts change the width of the title and the button, so the chips may have to move
    // without any resize.
    if (m_arranged)
        arrangeForWidth(width());
}

void MarginTaxBar::arrange(bool oneLine, bool chipsBelow)
{
    // A single line has no second row, so the flag is cleared. Otherwise a change in it alone
    // would rebuild an identical layout.
    chipsBelow = chipsBelow && !oneLine;
    // Resizing calls this constantly, so an unchanged arrangement is left as it is. m_arranged is
    // needed because the constructor's first call matches the members' initial values and would be
    // skipped without it.
    if (m_arranged && oneLine == m_oneLine && chipsBelow == m_chipsBelow)
        return;
    m_arranged = true;
    m_oneLine = oneLine;
    m_chipsBelow = chipsBelow;
    // A widget can hold one layout, so the old one must go before the new one is created. The
    // child widgets belong to the bar and survive this.
    delete layout();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(kSideMargin, 8, kSideMargin, 8);
    outer->setSpacing(4);
    auto* first = new QHBoxLayout;
    first->setSpacing(kSpacing);
    first->addWidget(m_title);
    first->addWidget(m_button);
    if (oneLine) {
        first->addWidget(m_breakdown, 1);
        first->addWidget(m_chips);
        first->addWidget(m_total);
        m_breakdown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        outer->addLayout(first);
    } else {
        // Pushes the chips to the right edge, or keeps the title and the button at the left when
        // the chips are below.
        first->addStretch(1);
        auto* second = new QHBoxLayout;
        second->setSpacing(kSpacing);
        if (chipsBelow)
            second->addWidget(m_chips);
        else
            first->addWidget(m_chips);
        second->addWidget(m_breakdown, 1);
        second->addWidget(m_total);
        m_breakdown->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        outer->addLayout(first);
        outer->addLayout(second);
    }
}

// Adds up what the first of two lines needs with the chips on it. With a title of 90, a button of
// 120 and chips of 200 that is 32 + 90 + 12 + 120 + 12 + 200 = 466: at 450 the chips move to the
// second line, at 500 they stay on the first, and from 900 everything is on one line whatever the
// sum.
void MarginTaxBar::arrangeForWidth(int width)
{
    // The button's label changes with the language and the percents.
    const int firstLine = 2 * kSideMargin + m_title->sizeHint().width() + kSpacing + m_button->sizeHint().width()
                          + kSpacing + m_chips->sizeHint().width();
    arrange(width >= kOneLineWidth, firstLine > width);
}

void MarginTaxBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrangeForWidth(event->size().width());
}

void MarginTaxBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The bar paints its own background, as the styled one is switched off in the constructor.
    p.fillRect(rect(), QColor::fromRgba(ui::kPrimaryBlue));
}

// Reports the step from no error to an error, not each change while the error lasts. The sequence
// none, error, error, none, error gives two reports.
void MarginTaxBar::onSaveStateChanged()
{
    const auto& error = m_sources.pricing.state().saveError;
    const bool failed = error.has_value();
    if (failed && !m_hadSaveError)
        ui::reportSaveError(this, m_sources.translations.state(), *error);
    m_hadSaveError = failed;
}

QCoro::Task<> MarginTaxBar::editMarginTax()
{
    // The bar can be destroyed while the dialog is open, so after the await this pointer is
    // checked before any member is touched.
    QPointer<QWidget> self(this);
    // The dialog is prefilled with the percents, so they must be loaded first; after a failed load
    // it does not open at all.
    if (auto failure = m_sources.editor.ensureLoaded()) {
        ui::reportSaveError(self, m_sources.translations.state(), *failure);
        co_return;
    }
    const double m = m_sources.marginPercent.value();
    const double tax = m_sources.secondTaxPercent.value();
    const std::optional<MarginTaxAnswer> answer =
        co_await showMarginTaxDialog(this, m_sources.translations, m, tax);
    if (!self || !answer)
        co_return;
    if (auto failure = m_sources.editor.apply(answer->marginPercent, answer->tax2Percent))
        ui::reportSaveError(self, m_sources.translations.state(), *failure);
}

// ---- MarginTaxDialog -------------------------------------------------------------

namespace {

// Appends a caption and a row with the field and its percent sign to the given layout. The name
// becomes the field's object name, and with "Label" added the caption's.
QLineEdit* percentField(QWidget* parent, QVBoxLayout* into, const QString& label, const char* name,
                        const QString& hint, const QString& text)
{
    auto* caption = new QLabel(label, parent);
    caption->setObjectName(QString::fromLatin1(name) + QStringLiteral("Label"));
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setPlaceholderText(hint);
    // This only suggests a keyboard to the input method and filters nothing, so the functions that
    // read the text have to cope with any input.
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto* suffix = new QLabel(QStringLiteral("%"), parent);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(field, 1);
    row->addWidget(suffix);
    into->addWidget(caption);
    into->addLayout(row);
    return field;
}

} // namespace

QCoro::Task<std::optional<MarginTaxAnswer>> showMarginTaxDialog(QWidget* context,
                                                               const TranslationsProvider& translations,
                                                               double marginPercent, double tax2Percent)
{
    // This reference is used for building the card and not after the await.
    const Translations& t = translations.state();
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("marginTaxDialog"));
    ui::setKind(card, ui::kind::dialog);
    card->setMinimumWidth(360);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(8);

    auto* title = new QLabel(t.tr(QStringLiteral("marginTax")), card);
    title->setObjectName(QStringLiteral("marginTaxDialogTitle"));
    ui::setKind(title, ui::kind::dialogTitle);
    column->addWidget(title);

    QLineEdit* margin = percentField(card, column, t.tr(QStringLiteral("marginReduction")), "marginField",
                                     QStringLiteral("0.0 / -5.0"), marginPrefillText(marginPercent));
    QLineEdit* tax = percentField(card, column, t.tr(QStringLiteral("tax2")), "tax2Field",
                                  QStringLiteral("0.0"), tax2PrefillText(tax2Percent));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* clear = new QPushButton(buttonLabel(t.tr(QStringLiteral("clearAll"))), card);
    clear->setObjectName(QStringLiteral("clearAllButton"));
    ui::setKind(clear, ui::kind::text);
    auto* confirm = new QPushButton(buttonLabel(t.tr(QStringLiteral("confirm"))), card);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    ui::setKind(confirm, ui::kind::filled);
    buttons->addWidget(clear);
    buttons->addWidget(confirm);
    column->addSpacing(8);
    column->addLayout(buttons);

    // The two numbers travel as a list, margin first, and are read back by position at the end of
    // the coroutine; both places must keep the same order. The parent is looked up at the click
    // because the card has none while this is being set up.
    const auto finish = [card](const MarginTaxAnswer& answer) {
        if (auto* dialog = qobject_cast<ui::OverlayDialog*>(card->parentWidget()))
            dialog->finish(QVariantList{answer.marginPercent, answer.tax2Percent});
    };
    // Closes the dialog at once with 0 / 0. That is an answer like any other, unlike a dismissal,
    // so the caller applies it.
    QObject::connect(clear, &QPushButton::clicked, card, [finish] { finish({0, 0}); });
    QObject::connect(confirm, &QPushButton::clicked, card, [finish, margin, tax] {
        finish({readMarginInput(margin->text()), readTax2Input(tax->text())});
    });
    // Enter in either field goes through the confirm button, so there is a single path that reads
    // the inputs.
    QObject::connect(margin, &QLineEdit::returnPressed, confirm, &QPushButton::click);
    QObject::connect(tax, &QLineEdit::returnPressed, confirm, &QPushButton::click);
    // The overlay takes the focus when it opens; the margin field takes it back.
    QTimer::singleShot(0, margin, [margin] { margin->setFocus(Qt::OtherFocusReason); });

    const std::optional<QVariant> answer = co_await ui::showOverlayDialog(context, card);
    if (!answer)
        co_return std::nullopt;
    // A list of -5 and 2 becomes a margin of -5 and a tax of 2; an entry missing from the list
    // would read as 0.
    const QVariantList values = answer->toList();
    co_return MarginTaxAnswer{values.value(0).toDouble(), values.value(1).toDouble()};
}

} // namespace qd
