/*
 * Shows the approved quantities and new prices of the open project against its baseline: a
 * toolbar, a comparison card and one row per variant line. The panel keeps no copy of the lines;
 * it reads the holders and redraws everything whenever the translations, the currency, the lines
 * or the comparison report a change, while a change of project asks the holder to load first.
 * Every user action is a coroutine that waits for a dialog, checks that the panel still exists,
 * and then calls the holder through one function that turns exceptions into a save-error report.
 * The card and the rows are plain views built once from values and replaced, not updated.
 */
#include "followup/variants_panel.h"

#include "core/app_container.h"
#include "core/format.h"
#include "core/guard.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/columns_layout.h"
#include "core/ui/flow_layout.h"
#include "core/ui/icons.h"
#include "core/ui/save_error.h"
#include "core/ui/snack.h"
#include "core/ui/style.h"
#include "followup/contract_dialogs.h"
#include "projects/home_screen_parts.h"
#include "followup/contract_providers.h"
#include "store/billing/billing_notifiers.h"
#include "store/current_project.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

namespace qd {

namespace {

// A box of the comparison: its caption over its amount, both in the colour.
FilledBox* figureBox(const QString& caption, const QString& amount, const QColor& colour, const ui::Swatch& tint,
                     const QString& boxName, const QString& amountName, QWidget* parent)
{
    // The box is the parent of both texts and carries a vertical layout, which the balance box
    // relies on later to append a third line.
    auto* box = new FilledBox(ui::tintedSurfaceColor(tint), parent, 8);
    box->setObjectName(boxName);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(8, 6, 8, 6);
    column->setSpacing(2);
    column->addWidget(colouredText(caption, colour, QString(), box));
    column->addWidget(colouredText(amount, colour, amountName, box, true));
    return box;
}

} // namespace

// ---- VariantComparisonCard --------------------------------------------------------------

VariantComparisonCard::VariantComparisonCard(const VariantComparison& c, CurrencyType currency,
                                             const Translations& t, QWidget* parent)
    : FilledBox(ui::cardColor(), parent, 12)
{
    setObjectName(QStringLiteral("variantComparison"));
    setBorder(outlineColor());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 12);
    column->setSpacing(10);

    // Figures side by side while they fit, else one under the other.
    auto* amounts = new ColumnsLayout(nullptr, 12);
    // The key is looked up in the translations for the caption, and the name becomes the object
    // name of the amount. The lambda captures by reference, so it may only be used inside this
    // constructor.
    const auto figure = [&](const char* key, double amount, const QString& name, bool bold, Qt::Alignment side) {
        amounts->addWidget(captionedFigure(t.tr(QString::fromLatin1(key)),
                                           colouredText(formatMoney(amount, currency), ui::primaryTextColor(), name,
                                                        this, bold),
                                           this, side));
    };
    figure("baseline", c.baselineAmount, QStringLiteral("comparisonBaseline"), false, Qt::AlignLeft);
    figure("approved", c.approvedAmount, QStringLiteral("comparisonApproved"), true, Qt::AlignRight);
    column->addLayout(amounts);

    const QColor green = savingColor();
    const QColor red = overrunColor();
    auto* boxes = new ColumnsLayout(nullptr, 8);
    boxes->addWidget(figureBox(t.tr(QStringLiteral("economies")), variantEconomiesText(c.economies, currency),
                               green, ui::kGreenSwatch, QStringLiteral("comparisonEconomiesBox"),
                               QStringLiteral("comparisonEconomies"), this));
    boxes->addWidget(figureBox(t.tr(QStringLiteral("overruns")), variantOverrunsText(c.overruns, currency),
                               red, ui::kRedSwatch, QStringLiteral("comparisonOverrunsBox"),
                               QStringLiteral("comparisonOverruns"), this));
    // One test decides the colour of the caption, the amount and the percentage as well as the
    // tint behind them, so the four can't disagree. The currency takes part in the test, so pass
    // the same one that formats the amounts.
    const bool over = isBalanceOver(c.balance, currency);
    FilledBox* balance = figureBox(t.tr(QStringLiteral("balance")), variantBalanceText(c.balance, currency),
                                   over ? red : green, over ? ui::kRedSwatch : ui::kGreenSwatch,
                                   QStringLiteral("comparisonBalanceBox"), QStringLiteral("comparisonBalance"), this);
    // The percentage goes under the amount inside the same box. The static cast holds only because
    // figureBox installs a QVBoxLayout; with another layout type there, this would be undefined
    // behaviour that still compiles.
    static_cast<QVBoxLayout*>(balance->layout())
        ->addWidget(colouredText(variantBalancePercentText(c, currency), over ? red : green, QStringLiteral("comparisonPercent"),
                                 balance));
    boxes->addWidget(balance);
    column->addLayout(boxes);

    // The warning depends on this test alone, not on the red or green picked for the balance, so
    // the two conditions have to be changed separately.
    if (!c.isWithinLimit(currency)) {
        auto* warning = new QWidget(this);
        warning->setObjectName(QStringLiteral("comparisonWarning"));
        auto* row = new QHBoxLayout(warning);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        auto* icon = new QLabel(warning);
        icon->setPixmap(ui::materialIcon(followup_icon::warning, red, 18).pixmap(18, 18));
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* text = new QLabel(t.tr(QStringLiteral("overLimitWarning")), warning);
        text->setObjectName(QStringLiteral("comparisonWarningText"));
        // Wrapping, with the stretch of 1 below, lets a long translation grow downwards in the
        // width left by the icon, which stays at the top beside the first line.
        text->setWordWrap(true);
        ui::setKind(text, ui::kind::fieldError);
        row->addWidget(text, 1);
        column->addWidget(warning);
    }
}

// ---- NewPriceRow ------------------------------------------------------------------------

NewPriceRow::NewPriceRow(const VariantItem& v, CurrencyType currency, const Translations& t,
                         std::function<void()> edit, std::function<void()> remove, QWidget* parent)
    : FilledBox(ui::cardColor(), parent), m_variant(v)
{
    setObjectName(QStringLiteral("variantRow"));
    setBorder(v.isNewPrice ? QColor::fromRgba(ui::kDeepOrange) : outlineColor());
    // Approved minus baseline, so a positive value means more was approved than the baseline
    // holds. With a baseline of 10, 12 approved and a unit price of 5, the difference is 2 and the
    // row shows amounts of 50, 60 and 10.
    const double difference = v.approvedQuantity - v.baselineQuantity;
    const QColor status = variantDifferenceColor(difference);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 6, 10);
    column->setSpacing(6);

    auto* first = new QHBoxLayout;
    first->setSpacing(6);
    if (v.isNewPrice)
        first->addWidget(newPriceBadge(QStringLiteral("variantBadge"), this), 0, Qt::AlignTop);
    // The label may cut a long description, so the tooltip carries the whole text.
    auto* description = new ElidedText(v.description, ui::primaryTextColor(), 2, this);
    description->setObjectName(QStringLiteral("variantDescription"));
    description->setToolTip(v.description);
    // font() gives a read-only reference, so the weight is changed on a copy that is then set
    // back; the label's other font settings are kept.
    QFont strong = description->font();
    strong.setWeight(QFont::DemiBold);
    description->setFont(strong);
    first->addWidget(description, 1);
    QToolButton* editButton = iconButton(QStringLiteral("variantEdit"), followup_icon::edit, ui::secondaryTextColor(),
                                         t.tr(QStringLiteral("editVariant")), this);
    QToolButton* deleteButton = iconButton(QStringLiteral("variantDelete"), ui::icon::deleteIcon,
                                           QColor::fromRgba(ui::kErrorRed), t.tr(QStringLiteral("delete")), this);
    first->addWidget(editButton, 0, Qt::AlignTop);
    first->addWidget(deleteButton, 0, Qt::AlignTop);
    column->addLayout(first);

    // The three figures side by side, one a line in a narrower panel, or
    // one under the other; a figure wider than the row is elided.
    auto* figures = new FigureGrid(this);
    figures->setObjectName(QStringLiteral("variantFigures"));
    // Builds one group of caption, quantity and amount. The name is a prefix: "variantBaseline"
    // yields "variantBaselineQuantity" and "variantBaselineAmount", the object names listed for
    // this class, so renaming a prefix changes both.
    const auto figure = [&](const QString& caption, const QColor& colour, const QString& quantity,
                            const QString& amount, const QString& name, bool boldQuantity) {
        ColouredText* label = colouredText(caption, colour, QString(), this);
        QFont small = label->font();
        small.setPixelSize(11);
        label->setFont(small);
        // The quantity takes the caption's colour, except where that is the secondary one, as for
        // the baseline: there it uses the primary colour, so that the number stands out from its
        // caption.
        ColouredText* shownQuantity = colouredText(
            quantity, colour == ui::secondaryTextColor() ? ui::primaryTextColor() : colour,
            name + QStringLiteral("Quantity"), this, boldQuantity);
        ColouredText* shownAmount = colouredText(amount, ui::secondaryTextColor(), name + QStringLiteral("Amount"), this);
        shownQuantity->setElidable(true);
        shownAmount->setElidable(true);
        figures->addGroup({label, shownQuantity, shownAmount});
    };
    figure(t.tr(QStringLiteral("baseline")), ui::secondaryTextColor(), formatAmount(v.baselineQuantity),
           formatMoney(v.baselineQuantity * v.unitPrice, currency), QStringLiteral("variantBaseline"), false);
    figure(t.tr(QStringLiteral("approved")), ui::accentColor(), formatAmount(v.approvedQuantity),
           formatMoney(v.approvedQuantity * v.unitPrice, currency), QStringLiteral("variantApproved"), true);
    // The amount comes from the quantity difference times the price, not from subtracting the two
    // texts shown before, so each amount is formatted on its own from unformatted numbers.
    figure(t.tr(QStringLiteral("difference")), status, variantDifferenceText(difference),
           variantDifferenceAmountText(difference * v.unitPrice, currency), QStringLiteral("variantDifference"),
           false);
    column->addWidget(figures);

    // Without a justification no label is made at all, so an empty note leaves no gap under the
    // figures.
    if (!v.justificationNote.isEmpty()) {
        auto* note = new QLabel(v.justificationNote, this);
        note->setObjectName(QStringLiteral("variantNote"));
        note->setWordWrap(true);
        ui::setKind(note, ui::kind::secondary);
        QFont italic = note->font();
        italic.setItalic(true);
        note->setFont(italic);
        column->addWidget(note);
    }

    // The callbacks are captured by value because the clicks come long after the constructor's
    // parameters are gone. The row is the connection's context, so both connections end when it is
    // destroyed.
    connect(editButton, &QToolButton::clicked, this, [edit] { guarded(edit); });
    connect(deleteButton, &QToolButton::clicked, this, [remove] { guarded(remove); });
}

// ---- VariantsPanel ------------------------------------------------------------------------

VariantsPanel::VariantsPanel(AppContainer& container, QWidget* parent)
    : QWidget(parent),
      m_translations(container.get<TranslationsProvider>()),
      m_currency(container.get<ProjectCurrencyProvider>()),
      m_projectId(container.get<CurrentProjectIdProvider>()),
      m_variants(container.get<VariantsNotifier>()),
      m_comparison(container.get<VariantComparisonProvider>())
{
    setObjectName(QStringLiteral("variantsPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    // The toolbar wraps on a narrow panel: every button keeps its whole
    // text.
    auto* toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("variantsToolbar"));
    auto* tools = new FlowLayout(toolbar, 8);
    m_snapshot = new QPushButton(toolbar);
    m_snapshot->setObjectName(QStringLiteral("variantsSnapshot"));
    // The tooltip is left empty here, and the two other buttons get no text; rebuild() fills these
    // in, so that a change of language reaches them by the same path as the first display.
    m_clear = iconButton(QStringLiteral("variantsClear"), followup_icon::restore, QColor::fromRgba(ui::kErrorRed),
                         QString(), toolbar);
    m_newPrice = new QPushButton(toolbar);
    m_newPrice->setObjectName(QStringLiteral("variantsNewPrice"));
    for (QPushButton* b : {m_snapshot, m_newPrice}) {
        ui::setKind(b, ui::kind::outlined);
        ui::setStyleFlag(b, "dense", true);
        b->setCursor(Qt::PointingHandCursor);
    }
    tools->addWidget(m_snapshot);
    tools->addWidget(m_clear);
    tools->addWidget(m_newPrice);
    column->addWidget(toolbar);

    // This layout holds the comparison card and nothing else. It keeps the card's place between
    // the toolbar and the list, so rebuild() can empty and refill it without working out an index
    // in the outer column.
    m_cardSlot = new QVBoxLayout;
    m_cardSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_cardSlot);

    m_list = verticalList(QStringLiteral("variantsList"), this);
    column->addWidget(m_list, 1);

    QPointer<VariantsPanel> self(this);
    connect(m_snapshot, &QPushButton::clicked, this, [self] { if (self) runGuarded(self->snapshotBaseline()); });
    connect(m_clear, &QToolButton::clicked, this, [self] { if (self) runGuarded(self->clearAll()); });
    connect(m_newPrice, &QPushButton::clicked, this, [self] { if (self) runGuarded(self->addNewPrice()); });

    // The element type is spelled out because the four addresses have different pointer types,
    // from which a bare braced list couldn't deduce a common one.
    for (const StateHolderBase* source : std::initializer_list<const StateHolderBase*>{
             &m_translations, &m_currency, &m_variants, &m_comparison})
        connect(source, &StateHolderBase::changed, this, guardedSlot([this] { rebuild(); }));
    // The project id isn't among the sources above: a new id needs its lines loaded, and redrawing
    // alone would show the former project's lines again.
    connect(&m_projectId, &StateHolderBase::changed, this, guardedSlot([this] { load(); }));
    // This has to come after the buttons, the card slot and the list are created, since rebuild()
    // uses them all without null checks.
    rebuild();
    // Colours are fixed into labels, borders and icon pixmaps when they are built, so a change of
    // theme needs the whole content made again.
    rebuildOnThemeChange(this, guardedSlot([this] { rebuild(); }));
    // Until the load is done the holder's previous lines show.
    QTimer::singleShot(0, this, guardedSlot([this] { load(); }));
}

// Looks only at the direct children of the list's current content, where rebuild() puts the rows.
// The result is empty when the list has no content widget or shows the empty view.
QList<NewPriceRow*> VariantsPanel::rows() const
{
    QWidget* content = m_list->widget();
    return content ? content->findChildren<NewPriceRow*>(Qt::FindDirectChildrenOnly) : QList<NewPriceRow*>{};
}

// Asks the holder for the lines of the project open at this moment. The constructor puts the first
// call off to the event loop with a zero timer, so the panel is built and filled before any
// loading starts.
void VariantsPanel::load()
{
    m_variants.load(m_projectId.value());
}

// Returns true when the operation ran without throwing, whatever the operation itself answered; a
// caller that needs its result must capture it. The operation runs to its end before this returns,
// so lambdas that capture locals by reference are fine here.
bool VariantsPanel::attempt(const std::function<void()>& operation)
{
    try {
        operation();
        return true;
    } catch (...) {
        // std::current_exception() yields the failure only inside the handler, so it is taken here
        // and handed on. The guarded pointer lets the report notice a panel that has since been
        // destroyed.
        ui::reportSaveError(QPointer<QWidget>(this), m_translations.state(), std::current_exception());
        return false;
    }
}

// Redraws the toolbar texts, the card and the list from the holders' present state. It only reads
// from the holders; changing one of the connected ones here could call it again from within.
void VariantsPanel::rebuild()
{
    const Translations& t = m_translations.state();
    const CurrencyType currency = m_currency.value();
    const QList<VariantItem>& items = m_variants.state().items;

    m_snapshot->setText(t.tr(QStringLiteral("snapshotBaseline")));
    m_snapshot->setIcon(ui::materialIcon(followup_icon::camera, ui::linkColor(), 18));
    m_newPrice->setText(t.tr(QStringLiteral("newPrice")));
    m_newPrice->setIcon(ui::materialIcon(ui::icon::add, QColor::fromRgba(ui::kDeepOrange), 18));
    m_clear->setToolTip(t.tr(QStringLiteral("clearAll")));
    m_clear->setAccessibleName(t.tr(QStringLiteral("clearAll")));
    // With no lines there is nothing to clear, so the button disappears and the flow layout closes
    // the gap.
    m_clear->setVisible(!items.isEmpty());

    // takeAt() hands over the layout item but not the widget, so each is disposed of separately.
    // The old card is hidden at once because deleteLater() waits for the event loop, and until
    // then it would still be painted along with the new one.
    while (QLayoutItem* old = m_cardSlot->takeAt(0)) {
        if (QWidget* w = old->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete old;
    }
    const VariantComparison& comparison = m_comparison.value();
    if (!comparison.isEmpty())
        m_cardSlot->addWidget(new VariantComparisonCard(comparison, currency, t, this));

    // An edit rebuilds the lines: the list stays where the user scrolled it.
    const KeptListPlace place(m_list);
    // The scroll place is recorded before this call because the old content is swapped out here.
    // The content widget is read only afterwards, so that the rows get the new one as their
    // parent.
    QVBoxLayout* column = replaceListContent(m_list, QStringLiteral("variantsListContent"), 8);
    QWidget* content = m_list->widget();
    if (items.isEmpty()) {
        addEmptyView(column, QStringLiteral("variantsEmpty"), followup_icon::compare,
                     {{QStringLiteral("variantsEmptyText"), t.tr(QStringLiteral("noVariantsYet")), ui::kind::body},
                      {QStringLiteral("variantsEmptyHint"), t.tr(QStringLiteral("snapshotBaselineHint")),
                       ui::kind::secondary}});
        return;
    }
    QPointer<VariantsPanel> self(this);
    for (const VariantItem& item : items) {
        // Each callback holds its own copy of the item, because the list belongs to the holder and
        // may be replaced while the row is still on screen. The guarded pointer covers a panel
        // destroyed before the call.
        column->addWidget(new NewPriceRow(
            item, currency, t, [self, item] { if (self) runGuarded(self->editApprovedQuantity(item)); },
            [self, item] { if (self) runGuarded(self->deleteVariant(item)); }, content));
    }
    // The stretch takes up the spare height, so a few rows stay together at the top instead of
    // spreading over the list.
    column->addStretch(1);
}

// Takes the baseline after a confirmation. The guarded pointer and the copy of the translations
// are made before the wait: the panel may be destroyed while the dialog is open, and a reference
// into the holder might not outlast it.
QCoro::Task<> VariantsPanel::snapshotBaseline()
{
    QPointer<VariantsPanel> self(this);
    const Translations t = m_translations.state();
    ConfirmDialogSpec spec{t.tr(QStringLiteral("snapshotBaseline")), t.tr(QStringLiteral("snapshotBaselineConfirm")),
                           t.tr(QStringLiteral("cancel")), t.tr(QStringLiteral("confirm")), std::nullopt, false};
    const std::optional<bool> answer = co_await ConfirmDialog::ask(this, spec);
    // A dismissed dialog gives no value, which also compares unequal to true, so both refusal and
    // dismissal end here. The pointer is tested first, and no member may be touched between the
    // wait and this test.
    if (!self || answer != true)
        co_return;
    // The id is read after the answer, so the baseline is taken for the project open at that
    // moment, not the one open when the button was clicked.
    const QString projectId = m_projectId.value();
    bool taken = false;
    // The message needs both a run without an exception and a true answer from the holder. When
    // the operation throws, taken stays false and only the error report appears.
    if (attempt([&] { taken = m_variants.snapshotBaseline(projectId); }) && taken)
        ui::showSnackMessage(QPointer<QWidget>(this), t.tr(QStringLiteral("baselineCreated")));
}

QCoro::Task<> VariantsPanel::clearAll()
{
    QPointer<VariantsPanel> self(this);
    const Translations t = m_translations.state();
    ConfirmDialogSpec spec{t.tr(QStringLiteral("clearAll")), t.tr(QStringLiteral("resetBaselineConfirm")),
                           t.tr(QStringLiteral("cancel")), t.tr(QStringLiteral("confirm")), std::nullopt, true};
    const std::optional<bool> answer = co_await ConfirmDialog::ask(this, spec);
    if (!self || answer != true)
        co_return;
    // Capturing the raw pointer is enough here: the panel was just checked, and the operation runs
    // before control leaves this function.
    attempt([this] { m_variants.resetBaseline(); });
}

QCoro::Task<> VariantsPanel::addNewPrice()
{
    QPointer<VariantsPanel> self(this);
    const Translations t = m_translations.state();
    const std::optional<NewPriceInput> input = co_await showNewPriceDialog(this, t, m_currency.value());
    // Tests whether the dialog gave an input at all, not what it holds; a cancelled dialog leaves
    // the holder untouched.
    if (!self || !input)
        co_return;
    attempt([&] {
        m_variants.addNewPrice(input->description, input->justification, input->priceReference, input->quantity,
                               input->unitPrice);
    });
}

// The variant is taken by value so that it lives in the coroutine's frame. A rebuild during the
// dialog can destroy the row and the callback that supplied it, and a reference would then dangle.
QCoro::Task<> VariantsPanel::editApprovedQuantity(VariantItem variant)
{
    QPointer<VariantsPanel> self(this);
    const Translations t = m_translations.state();
    const std::optional<double> quantity = co_await showApprovedQuantityDialog(this, t, variant);
    // The test is for a missing answer, not for zero: an entered quantity of 0 is a value and goes
    // on to the holder.
    if (!self || !quantity)
        co_return;
    attempt([&] { m_variants.setApprovedQuantity(variant.id, *quantity); });
}

QCoro::Task<> VariantsPanel::deleteVariant(VariantItem variant)
{
    QPointer<VariantsPanel> self(this);
    const Translations t = m_translations.state();
    const bool confirmed = co_await confirmLineDeletion(this, t);
    if (!self || !confirmed)
        co_return;
    // Only the id is used after the wait, so the holder is told which line is meant even if the
    // list was rebuilt or reordered meanwhile. A failure is reported by attempt(), whose result
    // needs no further handling here.
    attempt([&] { m_variants.deleteVariant(variant.id); });
}

} // namespace qd
