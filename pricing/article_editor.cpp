/*
 * Builds the form for one catalog item, turns the fields back into an item, and runs it as an
 * awaited overlay. The constructor creates, fills and wires the widgets, while save() reads them
 * together with the item kept from the start. showArticleEditor() creates the card, hands it to
 * the overlay and suspends until that closes. A save travels by signal: the item is stored in a
 * slot shared with the coroutine, and then the overlay is finished. The same currency is used to
 * fill the price field and to read it back.
 */
#include "pricing/article_editor.h"

#include "core/translations.h"
#include "core/ui/button_text.h"
#include "core/ui/lines_text_edit.h"
#include "core/ui/overlay_dialog.h"
#include "core/ui/style.h"
#include "core/validators.h"
#include "pricing/price_list_logic.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace qd {

namespace {

// The form may stretch up to this width and shrink to the minimum below; sizeHint() asks for the
// full width.
constexpr int kFormWidth = 520;
constexpr int kMinFormWidth = 260;
constexpr int kCategoryMenuMaxHeight = 420;

QLabel* fieldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    ui::setKind(label, ui::kind::fieldLabel);
    return label;
}

ui::LinesTextEdit* linesField(const char* name, int minLines, int maxLines, QWidget* parent)
{
    auto* field = new ui::LinesTextEdit(minLines, maxLines, parent);
    field->setObjectName(QString::fromLatin1(name));
    return field;
}

// The price-list category shows as "unclassified". A legacy category that is the selected one
// shows its bare title; the others get their phase after a dot.
QString categoryEntryText(ItemCategory category, ItemCategory selected, const Translations& t)
{
    if (category == ItemCategory::elencoPrezzi)
        return t.tr(QStringLiteral("unclassified"));
    if (itemCategoryPhase(category) == WorkPhase::legacy && category == selected)
        return itemCategoryTitle(category);
    return itemCategoryTitle(category) + QStringLiteral("  \u00B7  ") + workPhaseLabel(itemCategoryPhase(category));
}

} // namespace

ArticleEditorDialog::ArticleEditorDialog(const CatalogItem& item, bool isNew, CurrencyType currency,
                                         const Translations& t, QWidget* parent)
    : QFrame(parent), m_item(item), m_isNew(isNew), m_currency(currency)
{
    setObjectName(QStringLiteral("articleEditorDialog"));
    ui::setKind(this, ui::kind::dialog);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(12);

    auto* title = new QLabel(t.tr(isNew ? QStringLiteral("newArticle") : QStringLiteral("editArticle")), this);
    title->setObjectName(QStringLiteral("articleEditorTitle"));
    ui::setKind(title, ui::kind::dialogTitle);
    outer->addWidget(title);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Without a horizontal bar, anything wider than the viewport would be cut off, so the minimum
    // width set below has to leave room for the form.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* form = new QWidget(scroll);
    // As wide as it likes on a wide window, narrower on a narrow one.
    form->setMinimumWidth(kMinFormWidth);
    form->setMaximumWidth(kFormWidth);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    scroll->setWidget(form);
    // The card shows through: a scroll area paints the window colour.
    scroll->viewport()->setAutoFillBackground(false);
    // This has to follow setWidget(), which turns the background fill of its widget on.
    form->setAutoFillBackground(false);
    // Room for the vertical scroll bar, so that its appearance does not squeeze the form below its
    // minimum. With a 14 px bar this is 18, and the scroll area is at least 278 px wide.
    m_scrollExtra = scroll->verticalScrollBar()->sizeHint().width() + 4;
    scroll->setMinimumWidth(kMinFormWidth + m_scrollExtra);
    outer->addWidget(scroll, 1);

    const ArticleEditorTexts texts = articleEditorTexts(item, currency);

    column->addWidget(fieldLabel(t.tr(QStringLiteral("description")) + QStringLiteral(" *"), form));
    m_name = linesField("articleNameField", 1, 3, form);
    m_name->setPlainText(texts.name);
    column->addWidget(m_name);
    m_nameError = new QLabel(t.tr(QStringLiteral("articleNeedsName")), form);
    m_nameError->setObjectName(QStringLiteral("articleNameError"));
    ui::setKind(m_nameError, ui::kind::fieldError);
    // The message keeps its place in the form but stays hidden until save() meets a blank name.
    m_nameError->hide();
    column->addWidget(m_nameError);

    column->addSpacing(8);
    column->addWidget(fieldLabel(t.tr(QStringLiteral("articleSpec")), form));
    m_spec = linesField("articleSpecField", 2, 5, form);
    m_spec->setPlainText(texts.spec);
    column->addWidget(m_spec);

    column->addSpacing(8);
    auto* priceRow = new QHBoxLayout;
    priceRow->setSpacing(12);
    auto* priceColumn = new QVBoxLayout;
    priceColumn->setSpacing(4);
    priceColumn->addWidget(fieldLabel(t.tr(QStringLiteral("unitPrice")), form));
    auto* priceLine = new QHBoxLayout;
    priceLine->setSpacing(6);
    m_price = new QLineEdit(texts.price, form);
    m_price->setObjectName(QStringLiteral("articlePriceField"));
    m_price->setValidator(new CharacterFilterValidator(&isPriceCharacter, m_price));
    m_price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    priceLine->addWidget(m_price, 1);
    auto* suffix = new QLabel(currencyLabel(currency), form);
    suffix->setObjectName(QStringLiteral("articlePriceSuffix"));
    ui::setKind(suffix, ui::kind::secondary);
    priceLine->addWidget(suffix);
    priceColumn->addLayout(priceLine);
    priceRow->addLayout(priceColumn, 1);

    auto* unitColumn = new QVBoxLayout;
    unitColumn->setSpacing(4);
    unitColumn->addWidget(fieldLabel(t.tr(QStringLiteral("unitType")), form));
    m_unit = new QComboBox(form);
    m_unit->setObjectName(QStringLiteral("articleUnitCombo"));
    m_unit->setFixedWidth(120);
    // The enum value is stored with each entry, so selecting below and reading in save() do not
    // depend on the order or the wording of the list.
    for (UnitType unit : kUnitTypes)
        m_unit->addItem(unitLabel(unit), int(unit));
    m_unit->setCurrentIndex(m_unit->findData(int(item.unitType)));
    unitColumn->addWidget(m_unit);
    priceRow->addLayout(unitColumn);
    column->addLayout(priceRow);

    column->addSpacing(8);
    column->addWidget(fieldLabel(t.tr(QStringLiteral("travaux")), form));
    m_category = new QComboBox(form);
    m_category->setObjectName(QStringLiteral("articleCategoryCombo"));
    const int rowHeight = m_category->fontMetrics().height() + 10;
    // The popup height is limited by counting rows: with a 16 px font a row is 26 px, and 420 / 26
    // gives 16 entries. The lower bound of 1 covers a font so tall that the division gives 0.
    m_category->setMaxVisibleItems(std::max(1, kCategoryMenuMaxHeight / rowHeight));
    // The width follows the 20 characters set below instead of the longest entry, so a long
    // category title cannot push the form wider.
    m_category->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_category->setMinimumContentsLength(20);
    for (ItemCategory category : workCategoryMenuEntries(item.category))
        m_category->addItem(categoryEntryText(category, item.category, t), int(category));
    m_category->setCurrentIndex(m_category->findData(int(item.category)));
    column->addWidget(m_category);

    column->addSpacing(8);
    column->addWidget(fieldLabel(t.tr(QStringLiteral("rowNotes")), form));
    m_notes = linesField("articleNotesField", 2, 5, form);
    m_notes->setPlainText(texts.notes);
    column->addWidget(m_notes);
    // Takes the spare height, so the fields stay together at the top.
    column->addStretch(1);
    // Most of the form at once, still inside a 720 px high window.
    scroll->setMinimumHeight(480);

    // The buttons go into the outer layout, not the scrolled form, so they stay in view while the
    // fields scroll.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(ui::literalButtonText(t.tr(QStringLiteral("cancel"))), this);
    cancel->setObjectName(QStringLiteral("articleCancelButton"));
    ui::setKind(cancel, ui::kind::text);
    auto* saveButton = new QPushButton(ui::literalButtonText(t.tr(QStringLiteral("saveArticle"))), this);
    saveButton->setObjectName(QStringLiteral("saveArticleButton"));
    ui::setKind(saveButton, ui::kind::filled);
    buttons->addWidget(cancel);
    buttons->addWidget(saveButton);
    outer->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, [this] { Q_EMIT cancelled(); });
    // With a blank name save() answers none, no signal is sent and the dialog stays open with the
    // message shown.
    connect(saveButton, &QPushButton::clicked, this, [this] {
        if (const auto article = save())
            Q_EMIT saved(*article);
    });
    // Typing can only clear the message; showing it is left to save(), so a new article does not
    // open with an error.
    connect(m_name, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_name->toPlainText().trimmed().isEmpty())
            m_nameError->hide();
    });
    if (isNew) {
        // The overlay takes the focus when it opens; the name takes it back.
        QTimer::singleShot(0, m_name, [name = m_name] { name->setFocus(Qt::OtherFocusReason); });
    }
}

// The blank test trims the name, but the text is handed on as typed. The original item goes along
// as the base of the edited one.
std::optional<CatalogItem> ArticleEditorDialog::save()
{
    if (m_name->toPlainText().trimmed().isEmpty()) {
        m_nameError->show();
        return std::nullopt;
    }
    return articleFromEditor(m_item, m_name->toPlainText(), m_spec->toPlainText(), m_price->text(),
                             UnitType(m_unit->currentData().toInt()),
                             ItemCategory(m_category->currentData().toInt()), m_notes->toPlainText(),
                             m_currency);
}

// Widens the frame's own hint to fit the form at full width, the scroll bar and both sets of
// margins, and leaves the height alone. With a 14 px bar and no frame margins that is 520 + 18 +
// 24 + 24 = 586.
QSize ArticleEditorDialog::sizeHint() const
{
    const QMargins m = contentsMargins() + layout()->contentsMargins();
    return QFrame::sizeHint().expandedTo({kFormWidth + m_scrollExtra + m.left() + m.right(), 0});
}

// The item and the translations are taken by value, so they live in the coroutine while it is
// suspended.
QCoro::Task<std::optional<CatalogItem>> showArticleEditor(QWidget* context, CatalogItem item, bool isNew,
                                                          CurrencyType currency, Translations translations)
{
    auto* card = new ArticleEditorDialog(item, isNew, currency, translations);
    // Shared by the coroutine and the save handler, so neither depends on the other still being
    // alive.
    auto answer = std::make_shared<std::optional<CatalogItem>>();
    // The card has no parent yet, so the overlay is looked up when a button is pressed. An invalid
    // QVariant stands for cancel.
    const auto finish = [card](bool withAnswer) {
        if (auto* dialog = qobject_cast<ui::OverlayDialog*>(card->parentWidget()))
            dialog->finish(withAnswer ? QVariant(true) : QVariant());
    };
    // The item is stored before the overlay is finished, because finishing lets the coroutine go
    // on and read it.
    QObject::connect(card, &ArticleEditorDialog::saved, card, [answer, finish](const CatalogItem& saved) {
        *answer = saved;
        finish(true);
    });
    QObject::connect(card, &ArticleEditorDialog::cancelled, card, [finish] { finish(false); });
    const std::optional<QVariant> closed = co_await ui::showOverlayDialog(context, card);
    if (!closed)
        co_return std::nullopt;
    // After a cancel that still delivers a value, the slot was never filled, so this is none as
    // well.
    co_return *answer;
}

} // namespace qd
