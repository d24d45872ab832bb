/*
 * Turns the stored price revisions into a column of cards under an add button and a bar with the
 * total compensation. rebuild() derives the texts, colours and cards from the notifiers' current
 * state; the constructor runs it once, and a change of translations, currency, revisions or theme
 * runs it again. addRevision() and confirmDelete() touch no widget: each awaits a dialog, then
 * changes the revisions notifier and leaves the redraw to its changed signal. The panel can be
 * destroyed while a dialog is open, so both hold a QPointer to it and test that before using a
 * member.
 */
#include "followup/price_revisions_panel.h"

#include "core/app_container.h"
#include "core/format.h"
#include "core/guard.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/columns_layout.h"
#include "core/ui/flow_layout.h"
#include "core/ui/icons.h"
#include "core/ui/style.h"
#include "followup/contract_dialogs.h"
#include "followup/followup_values.h"
#include "projects/home_screen_parts.h"
#include "followup/contract_values.h"
#include "store/billing/billing_notifiers.h"
#include "store/current_project.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

namespace qd {

namespace {


} // namespace

// ---- PriceRevisionCard ----------------------------------------------------------------------

PriceRevisionCard::PriceRevisionCard(const PriceRevisionItem& item, CurrencyType currency, const Translations& t,
                                     std::function<void()> remove, QWidget* parent)
    : FilledBox(ui::cardColor(), parent)
{
    // The card formats the item once, here, and keeps neither the item nor the currency. A changed
    // revision, language or currency therefore needs a new card, which the panel's rebuild()
    // creates.
    setObjectName(QStringLiteral("revisionCard"));
    const QColor orange = QColor::fromRgba(ui::kDeepOrange);
    const QColor green = savingColor();
    const QColor red = overrunColor();
    // One test decides both the border here and the last line of the card: the compensation chip
    // when over, the plain "withinAlea" text otherwise.
    const bool over = isOverThreshold(item);
    setBorder(over ? withAlpha(orange, 0.25) : ui::surfaceColor());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 10, 10);
    column->setSpacing(8);

    auto* first = new QHBoxLayout;
    auto* description = new ElidedText(item.description, ui::primaryTextColor(), 2, this);
    description->setObjectName(QStringLiteral("revisionDescription"));
    // Two lines may cut a long product name; the whole name on hover.
    description->setToolTip(item.description);
    // Works on a copy of the label's own font, so the family and size stay and just the weight
    // changes.
    QFont strong = description->font();
    strong.setWeight(QFont::DemiBold);
    description->setFont(strong);
    first->addWidget(description, 1);
    QToolButton* deleteButton =
        iconButton(QStringLiteral("revisionDelete"), ui::icon::deleteIcon, red, t.tr(QStringLiteral("delete")), this);
    first->addWidget(deleteButton, 0, Qt::AlignTop);
    column->addLayout(first);

    const double variation = variationPercent(item);
    // An unchanged price counts as green: a variation of 0 or -3 gives green, 0.5 gives red. The
    // arrow, the actual price and the variation share this colour.
    const QColor trend = variation > 0 ? red : green;
    // Side by side while the prices fit, else one under the other; the
    // arrow leads the actual price either way.
    auto* figures = new ColumnsLayout(nullptr, 10);
    // The layout has no parent widget until it is added to the column below, so the figures are
    // given the card as parent explicitly.
    figures->addWidget(captionedFigure(t.tr(QStringLiteral("contractPrice")),
                                       colouredText(formatMoney(item.contractPrice, currency), ui::primaryTextColor(),
                                                    QStringLiteral("revisionContract"), this),
                                       this, Qt::AlignLeft));
    // The arrow and the price are wrapped in one widget so that the columns layout treats them as
    // a single figure and cannot part them when it stacks.
    auto* actual = new QWidget(this);
    auto* actualRow = new QHBoxLayout(actual);
    actualRow->setContentsMargins(0, 0, 0, 0);
    actualRow->setSpacing(4);
    auto* arrow = new QLabel(actual);
    arrow->setObjectName(QStringLiteral("revisionArrow"));
    arrow->setPixmap(ui::materialIcon(ui::icon::arrowForward, trend, 18).pixmap(18, 18));
    actualRow->addWidget(arrow);
    actualRow->addWidget(colouredText(formatMoney(item.actualPrice, currency), trend, QStringLiteral("revisionActual"),
                                      actual, true));
    figures->addWidget(captionedFigure(t.tr(QStringLiteral("actualPrice")), actual, this, Qt::AlignLeft));
    figures->addWidget(captionedFigure(QStringLiteral("\u0394"),
                                       colouredText(variationText(variation), trend,
                                                    QStringLiteral("revisionVariation"), this, true),
                                       this, Qt::AlignRight));
    column->addLayout(figures);

    // The compensation goes under the quantity and the alea when the line
    // is short.
    auto* last = new FlowLayout(nullptr, 12);
    // Both pairs must deduce to the same type, a pair of QStrings, or the braced list has no
    // element type to loop over. The first string is the text shown, the second the object name.
    for (const auto& [text, name] :
         {std::pair{QStringLiteral("Q: ") + formatAmount(item.quantity), QStringLiteral("revisionQuantity")},
          std::pair{t.tr(QStringLiteral("alea")) + QStringLiteral(": ") + aleaText(item.aleaPercent),
                    QStringLiteral("revisionAlea")}}) {
        auto* label = new QLabel(text, this);
        label->setObjectName(name);
        ui::setKind(label, ui::kind::secondary);
        last->addWidget(label);
    }
    if (over) {
        // Being over the threshold does not mean that money is due. An amount of 50 gives an
        // orange chip, while 0 or -50 gives a green one inside a card that still has the orange
        // border.
        const double amount = compensation(item, currency);
        const QColor colour = amount > 0 ? orange : green;
        auto* chip = new FilledBox(withAlpha(colour, 0.1), this, 10);
        chip->setObjectName(QStringLiteral("revisionCompensationChip"));
        auto* chipRow = new QHBoxLayout(chip);
        chipRow->setContentsMargins(8, 2, 8, 2);
        chipRow->addWidget(colouredText(t.tr(QStringLiteral("compensation")) + QStringLiteral(": ")
                                            + formatMoney(amount, currency),
                                        colour, QStringLiteral("revisionCompensation"), chip, true));
        last->addWidget(chip);
    } else {
        auto* within = new QLabel(t.tr(QStringLiteral("withinAlea")), this);
        within->setObjectName(QStringLiteral("revisionWithinAlea"));
        ui::setKind(within, ui::kind::secondary);
        last->addWidget(within);
    }
    column->addLayout(last);

    // The callback is copied into the connection, so it lives as long as the button's signal is
    // connected. With the card as context, the connection ends when the card is destroyed.
    connect(deleteButton, &QToolButton::clicked, this, [remove] { guarded(remove); });
}

// ---- PriceRevisionsPanel --------------------------------------------------------------------

PriceRevisionsPanel::PriceRevisionsPanel(AppContainer& container, QWidget* parent)
    : QWidget(parent),
      m_translations(container.get<TranslationsProvider>()),
      m_currency(container.get<ProjectCurrencyProvider>()),
      m_revisions(container.get<PriceRevisionsNotifier>())
{
    setObjectName(QStringLiteral("priceRevisionsPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    m_add = new QPushButton(this);
    m_add->setObjectName(QStringLiteral("revisionsAdd"));
    ui::setKind(m_add, ui::kind::outlined);
    m_add->setCursor(Qt::PointingHandCursor);
    column->addWidget(m_add);

    // Made without colours or texts, as are the icon and the two labels inside it. rebuild() fills
    // them in before the constructor returns, and again at each later change.
    m_total = new FilledBox(QColor(), this, 8);
    m_total->setObjectName(QStringLiteral("revisionsTotal"));
    // The total under its caption when both do not fit on one line.
    auto* totalRow = new ColumnsLayout(m_total, 8);
    totalRow->setContentsMargins(12, 10, 12, 10);
    auto* caption = new QWidget(m_total);
    auto* captionRow = new QHBoxLayout(caption);
    captionRow->setContentsMargins(0, 0, 0, 0);
    captionRow->setSpacing(8);
    m_totalIcon = new QLabel(caption);
    captionRow->addWidget(m_totalIcon);
    m_totalLabel = colouredText(QString(), QColor(), QStringLiteral("revisionsTotalLabel"), caption);
    // The label takes the spare width of the caption, which keeps the icon next to the text.
    captionRow->addWidget(m_totalLabel, 1);
    totalRow->addWidget(caption);
    m_totalAmount = colouredText(QString(), QColor(), QStringLiteral("revisionsTotalAmount"), m_total, true);
    m_totalAmount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    totalRow->addWidget(m_totalAmount);
    column->addWidget(m_total);

    m_list = verticalList(QStringLiteral("revisionsList"), this);
    column->addWidget(m_list, 1);

    QPointer<PriceRevisionsPanel> self(this);
    connect(m_add, &QPushButton::clicked, this, [self] { if (self) runGuarded(self->addRevision()); });
    // All three sources lead to the same full rebuild, since any of them can alter the text of the
    // bar and of the cards. The panel is the context object, so no rebuild can arrive once it is
    // destroyed.
    for (const StateHolderBase* source :
         std::initializer_list<const StateHolderBase*>{&m_translations, &m_currency, &m_revisions})
        connect(source, &StateHolderBase::changed, this, guardedSlot([this] { rebuild(); }));
    // Has to come after the widgets are created, because rebuild() dereferences the button, the
    // bar and the list without testing them.
    rebuild();
    // The colours are resolved to fixed values while the widgets are filled in, so a theme switch
    // shows up after they are computed again.
    rebuildOnThemeChange(this, guardedSlot([this] { rebuild(); }));
}

QList<PriceRevisionCard*> PriceRevisionsPanel::cards() const
{
    // Depends on rebuild() giving the cards the list's content widget as direct parent; a card
    // nested any deeper would not be found. With no revisions the content holds just the empty
    // text and the result is an empty list.
    QWidget* content = m_list->widget();
    return content ? content->findChildren<PriceRevisionCard*>(Qt::FindDirectChildrenOnly)
                   : QList<PriceRevisionCard*>{};
}

void PriceRevisionsPanel::rebuild()
{
    const Translations& t = m_translations.state();
    const CurrencyType currency = m_currency.value();
    const QList<PriceRevisionItem>& items = m_revisions.state();

    m_add->setText(t.tr(QStringLiteral("addRevision")));
    m_add->setIcon(ui::materialIcon(ui::icon::add, ui::linkColor(), 18));

    const double total = totalCompensation(items, currency);
    // Tests the value shownMoney() returns for the total, not the raw total, so the colour follows
    // the figure as shown. Zero and negative totals take the saving colour.
    const bool due = shownMoney(total, currency) > 0;
    const QColor colour = due ? QColor::fromRgba(ui::kDeepOrange) : savingColor();
    // The bar is filled in even when it is hidden, so it needs no separate path when the first
    // revision arrives.
    m_total->setVisible(!items.isEmpty());
    m_total->setFill(due ? ui::tintedSurfaceColor(ui::kOrangeSwatch) : withAlpha(colour, 0.05));
    m_totalIcon->setPixmap(ui::materialIcon(followup_icon::money, colour, 20).pixmap(20, 20));
    m_totalLabel->setText(t.tr(QStringLiteral("totalCompensation")));
    m_totalLabel->setColor(colour);
    m_totalAmount->setText(formatMoney(total, currency));
    m_totalAmount->setColor(colour);

    // Must exist before the content is replaced. It lives until the function returns, on the empty
    // path too, so its destructor runs after the new content is in place.
    const KeptListPlace place(m_list);
    QVBoxLayout* column = replaceListContent(m_list, QStringLiteral("revisionsListContent"), 8);
    // Read after the replacement, so this is the new content widget and not the one just
    // discarded.
    QWidget* content = m_list->widget();
    if (items.isEmpty()) {
        addEmptyText(column, QStringLiteral("revisionsEmpty"), t.tr(QStringLiteral("noRevisions")));
        return;
    }
    QPointer<PriceRevisionsPanel> self(this);
    for (qsizetype i = 0; i < items.size(); ++i) {
        // The callback carries the position the item has in this list. With three revisions the
        // cards get 0, 1 and 2; after a removal the rebuild hands out new positions.
        column->addWidget(new PriceRevisionCard(
            items.at(i), currency, t, [self, i] { if (self) runGuarded(self->confirmDelete(i)); }, content));
    }
    // Takes the height left over, so a few cards stay at the top instead of spreading down the
    // panel.
    column->addStretch(1);
}

QCoro::Task<> PriceRevisionsPanel::addRevision()
{
    QPointer<PriceRevisionsPanel> self(this);
    // A copy, not a reference: the language may change while the dialog is open, and the coroutine
    // resumes later with its own texts.
    const Translations t = m_translations.state();
    const std::optional<PriceRevisionItem> item = co_await showAddRevisionDialog(this, t, m_currency.value());
    // The panel is tested first, since m_revisions below is reached through it. An empty item
    // means the dialog gave nothing to add, and the list stays as it was.
    if (!self || !item)
        co_return;
    m_revisions.add(*item);
}

QCoro::Task<> PriceRevisionsPanel::confirmDelete(qsizetype index)
{
    QPointer<PriceRevisionsPanel> self(this);
    const Translations t = m_translations.state();
    const bool confirmed = co_await confirmLineDeletion(this, t);
    // A refusal ends here with nothing changed. The null test covers a panel destroyed while the
    // question was open, when reading m_revisions would touch freed memory.
    if (!self || !confirmed)
        co_return;
    m_revisions.removeAt(index);
}

} // namespace qd
