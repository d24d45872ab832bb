// The row card: its header, description, classification, measures, notes,
// photos and buttons, the line operations of the measure table and their
// menus, focus-driven reformatting of the figures, and the refresh of
// texts, figures and visibility from the editor state. The cost breakdown
// and the line-label question have files of their own.

#include "boq/row_editor.h"

#include "boq/card_icons.h"
#include "boq/card_parts.h"
#include "boq/decimal_field.h"
#include "boq/line_label_dialog.h"
#include "boq/measure_line_table.h"
#include "boq/panel_fold_header.h"
#include "boq/row_classification.h"
#include "boq/row_cost_breakdown.h"
#include "boq/row_text.h"
#include "core/format.h"
#include "core/preferences.h"
#include "core/translations.h"
#include "core/ui/button_text.h"
#include "core/ui/colors.h"
#include "core/ui/columns_layout.h"
#include "core/ui/icons.h"
#include "core/ui/lines_text_edit.h"
#include "core/ui/style.h"
#include "store/project/project_config_notifier.h"
#include "store/rows/computation_rows_notifier.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <qcoro/qcorotask.h>

namespace qd {

namespace {

QFrame* card(const char* name, QWidget* parent)
{
    auto* f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    ui::setKind(f, ui::kind::card);
    return f;
}

void setPlainTextKeepingCursor(QPlainTextEdit* edit, const QString& text)
{
    // Setting the text of a plain text edit moves its cursor to the start, clears the undo history
    // and emits textChanged, so an equal text is left alone.
    if (edit->toPlainText() != text)
        edit->setPlainText(text);
}

// The card's side padding; the scroll bar, when shown, runs in the right one.
constexpr int kCardPadding = 12;

// A unit picker inside a scrolling card: the wheel scrolls the card unless
// the picker has the focus, so scrolling past it never changes the unit.
class UnitPicker : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    // Without the focus the wheel turn goes straight to the vertical bar of the nearest enclosing
    // scroll area. With the focus the combo box handles it as usual and steps through the units.
    void wheelEvent(QWheelEvent* event) override
    {
        if (hasFocus()) {
            QComboBox::wheelEvent(event);
            return;
        }
        // Ignored before the search: when no scroll area encloses the picker, Qt offers the event
        // to the parent widget.
        event->ignore();
        for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
            if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
                QCoreApplication::sendEvent(area->verticalScrollBar(), event);
                return;
            }
        }
    }
};

} // namespace

// The state is made from the row first, since build reads its texts and hands it to the
// classification and the line model. retranslate comes last because it writes into the widgets
// build created, and it ends in refresh, which fills in the figures. The project configuration may
// be null; the hourly rate then counts as 0.
RowEditor::RowEditor(const ComputationRow& row, int number, CurrencyType currency, RowEditorServices services,
                     QWidget* parent)
    : QFrame(parent), m_state(row, currency), m_number(number), m_services(services)
{
    setObjectName(identityKey(row.id));
    ui::setKind(this, ui::kind::card);
    build();
    connect(&m_services.translations, &StateHolderBase::changed, this, &RowEditor::retranslate);
    if (m_services.projectConfig)
        connect(m_services.projectConfig, &StateHolderBase::changed, this, &RowEditor::refresh);
    retranslate();
}

RowEditor::~RowEditor() = default;

// Creates the widgets once and wires them. The edit handlers share one path: write the new value
// into m_state, then call commit, which refreshes the card and reports the row. Translated texts
// are left to retranslate, figures and visibility to refresh.
void RowEditor::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(10);
    outer->addWidget(buildHeader());

    // Why a billed row takes no input stays in sight above what scrolls: a
    // card scrolled to its total would otherwise cut the line.
    m_billed = new QLabel(this);
    m_billed->setObjectName(QStringLiteral("billedLine"));
    m_billed->setWordWrap(true);
    m_billed->setContentsMargins(10, 6, 10, 6);
    ui::setKind(m_billed, ui::kind::banner);
    ui::setTone(m_billed, ui::tone::warning);
    m_billed->hide();
    outer->addWidget(m_billed);

    // Everything below the header scrolls: a card is often taller than the
    // panel or the sheet that holds it, and its fields keep their heights.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("rowEditorScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // The body takes the viewport's width and there is no sideways bar, so content with a larger
    // minimum width would be cut off at the right. fitFields, fitTable and the wrapping layouts
    // keep the content narrow enough for this.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("rowEditorBody"));
    m_body->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 4, 10);
    column->setSpacing(10);
    outer->addWidget(m_scroll, 1);
    // The scroll bar takes the card's right margin: the content keeps its
    // width whether the bar shows or not.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this](int, int max) { fitScrollGutter(max > 0); });
    // Sets the margins for the state without a bar, as no range change has been reported yet. It
    // needs the outer layout and m_headerLine, so the header is built before this point.
    fitScrollGutter(false);


    m_description = new ui::LinesTextEdit(3, 6, this);
    m_description->setObjectName(QStringLiteral("descriptionField"));
    m_description->setPlainText(m_state.description);
    // textChanged also fires when the program sets the text, so m_syncing keeps the writes of
    // refreshFieldTexts from being committed as edits. The first text is set before this
    // connection and so commits nothing either.
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] {
        if (m_syncing || m_description->isReadOnly())
            return;
        m_state.description = m_description->toPlainText();
        commit();
    });
    // Tracked for the refresh that follows a loss of focus. textOf returns null for the
    // description and the notes, so their format type is not used for reformatting.
    m_tracked.insert(m_description, {EditorField::description, FormatType::dimension});
    // From here on eventFilter can run. It reads m_scroll for the events it sees, so the scroll
    // area has to exist before the first filter is installed.
    m_description->installEventFilter(this);
    column->addWidget(m_description);

    m_customNote = new QLabel(this);
    m_customNote->setObjectName(QStringLiteral("customNote"));
    m_customNote->setWordWrap(true);
    ui::setKind(m_customNote, ui::kind::secondary);
    column->addWidget(m_customNote);

    // The classification works on the same m_state as the card and calls back into commit, so its
    // changes take the same way out as typed ones.
    m_classification = new RowClassification(m_state, [this] { commit(); }, this);
    column->addWidget(m_classification);

    column->addWidget(buildMeasures());
    m_breakdown = new RowCostBreakdown(this);
    column->addWidget(m_breakdown);
    column->addWidget(buildNotes());
    column->addWidget(buildPhotos());

    auto* buttons = new QHBoxLayout;
    m_duplicate = new QPushButton(this);
    m_duplicate->setObjectName(QStringLiteral("duplicateButton"));
    ui::setKind(m_duplicate, ui::kind::text);
    m_duplicate->setIcon(ui::materialIcon(boq_icon::copy, QColor::fromRgba(ui::kPrimaryBlue), 18));
    // The buttons only emit requests and leave the card as it is; bindRowEditor connects them to
    // the row store.
    connect(m_duplicate, &QPushButton::clicked, this, &RowEditor::duplicateRequested);
    m_delete = new QPushButton(this);
    m_delete->setObjectName(QStringLiteral("deleteButton"));
    ui::setKind(m_delete, ui::kind::outlined);
    ui::setTone(m_delete, ui::tone::danger);
    ui::setStyleFlag(m_delete, "dense", true);
    m_delete->setIcon(ui::materialIcon(ui::icon::deleteIcon, QColor::fromRgba(ui::kErrorRed), 18));
    connect(m_delete, &QPushButton::clicked, this, &RowEditor::deleteRequested);
    // In line with the boxes' borders above.
    buttons->setContentsMargins(0, 0, 8, 0);
    buttons->addWidget(m_duplicate);
    buttons->addStretch(1);
    buttons->addWidget(m_delete);
    column->addLayout(buttons);
    column->addStretch(1);
    // Set last: the body's layout is complete when the area first sizes it.
    m_scroll->setWidget(m_body);
    // These three filters drive keepFiguresWhole: a resized viewport, a resized body or a moved
    // line total can each leave a figure cut at the edge.
    m_scroll->viewport()->installEventFilter(this);
    m_body->installEventFilter(this);
    m_lineTotal->installEventFilter(this);
}

QWidget* RowEditor::buildHeader()
{
    auto* header = new QWidget(this);
    m_headerLine = new QHBoxLayout(header);
    m_headerLine->setContentsMargins(0, 0, 0, 0);
    m_headerLine->setSpacing(8);
    m_badge = new QLabel(header);
    m_badge->setObjectName(QStringLiteral("rowNumberBadge"));
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setMinimumWidth(28);
    m_badge->setFixedHeight(22);
    ui::setKind(m_badge, ui::kind::numberBadge);
    m_headerLine->addWidget(m_badge);
    m_descriptionTitle = card_parts::caption(header);
    m_headerLine->addWidget(m_descriptionTitle);
    m_lock = card_parts::iconLabel(boq_icon::lock, QColor::fromRgba(ui::kDeepOrange), 16, header);
    m_lock->setObjectName(QStringLiteral("lockIcon"));
    m_headerLine->addWidget(m_lock);
    // The stretch pushes a control added later by setHeaderTrailing to the right end of the
    // header.
    m_headerLine->addStretch(1);
    return header;
}

// Builds the box from top to bottom: fold header, line table with its total and add button, the
// quantity, unit and price fields, and the line total. The table's rows are numbered from the
// row's own line at 0; row n above that stands for m_state.lines[n - 1].
QWidget* RowEditor::buildMeasures()
{
    QFrame* box = card("measuresBox", this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(8, 8, 8, 10);
    column->setSpacing(8);

    m_measuresHeader = new PanelFoldHeader(m_services.folds.of(PanelFold::measures),
                                           card_parts::titled(boq_icon::straighten, m_measuresTitle, box), box);
    // A fold change needs no code of its own: refresh reads the fold state and sets the body's
    // visibility from it.
    connect(m_measuresHeader, &PanelFoldHeader::foldChanged, this, &RowEditor::refresh);
    column->addWidget(m_measuresHeader);

    m_measuresBody = new QWidget(box);
    auto* body = new QVBoxLayout(m_measuresBody);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(8);

    // The table, its total and its add button scroll sideways together
    // when the card is narrower than the table.
    m_tableScroll = new QScrollArea(m_measuresBody);
    m_tableScroll->setObjectName(QStringLiteral("measureScroll"));
    m_tableScroll->setFrameShape(QFrame::NoFrame);
    m_tableScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The content is not stretched to the viewport; fitTable gives it the table's exact width, and
    // the sideways bar appears when that is more than the card has.
    m_tableScroll->setWidgetResizable(false);
    m_tableContent = new QWidget;
    auto* content = new QVBoxLayout(m_tableContent);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(2);
    m_lineModel = new MeasureLineModel(m_state, this);
    m_table = new MeasureLineTable(m_lineModel, m_tableContent);
    content->addWidget(m_table);
    // Row 0 is the row's own line, and the state is told of its change before commit builds the
    // edited row from it. The additional lines need only the commit.
    connect(m_lineModel, &MeasureLineModel::cellEdited, this, [this](int row) {
        if (row == 0)
            m_state.onOwnCellChanged();
        commit();
    });
    connect(m_table, &MeasureLineTable::labelClicked, this, &RowEditor::editLabel);
    connect(m_table, &MeasureLineTable::formulaClicked, this, &RowEditor::openFormulaMenu);
    connect(m_table, &MeasureLineTable::densityPresetClicked, this, &RowEditor::openDensityMenu);
    connect(m_table, &MeasureLineTable::removeClicked, this, [this](int row) { removeLine(row - 1); });
    connect(m_table, &MeasureLineTable::cellEditorClosed, this, &RowEditor::fitTable);

    // The divider and the total sit under the quantity column.
    auto* dividerLine = new QHBoxLayout;
    dividerLine->setContentsMargins(0, 0, 0, 0);
    dividerLine->setSpacing(0);
    m_dividerSpacer = new QWidget(m_tableContent);
    dividerLine->addWidget(m_dividerSpacer);
    m_totalDivider = new QFrame(m_tableContent);
    ui::setKind(m_totalDivider, ui::kind::divider);
    m_totalDivider->setFrameShape(QFrame::HLine);
    m_totalDivider->setFixedHeight(1);
    dividerLine->addWidget(m_totalDivider);
    dividerLine->addStretch(1);
    content->addLayout(dividerLine);
    m_measureTotal = new QLabel(m_tableContent);
    m_measureTotal->setObjectName(QStringLiteral("measureTotal"));
    m_measureTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = m_measureTotal->font();
    bold.setBold(true);
    m_measureTotal->setFont(bold);
    content->addWidget(m_measureTotal);

    m_addLine = new QToolButton(m_tableContent);
    m_addLine->setObjectName(QStringLiteral("addLineButton"));
    ui::setKind(m_addLine, ui::kind::outlined);
    m_addLine->setText(QStringLiteral("▾"));
    m_addLine->setIcon(ui::materialIcon(ui::icon::add, QColor::fromRgba(ui::kPrimaryBlue), 18));
    m_addLine->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_addLine->setAutoRaise(true);
    auto* addMenu = m_addMenu = new QMenu(m_addLine);
    addMenu->setObjectName(QStringLiteral("addLineMenu"));
    // The number of the mode is stored with its action and later used as an index into kCalcModes,
    // both here and in retranslate. The array must therefore keep the order of the enum's values.
    // The texts stay empty until retranslate sets them.
    for (CalcMode mode : kCalcModes) {
        QAction* a = addMenu->addAction(QString());
        a->setData(int(mode));
    }
    connect(addMenu, &QMenu::triggered, this,
            [this](QAction* a) { addLine(kCalcModes[size_t(a->data().toInt())]); });
    connect(m_addLine, &QToolButton::clicked, addMenu,
            [this, addMenu] { addMenu->popup(m_addLine->mapToGlobal(QPoint(0, m_addLine->height()))); });
    content->addWidget(m_addLine, 0, Qt::AlignLeft);
    // The content was made without a parent; the scroll area takes ownership of it here.
    m_tableScroll->setWidget(m_tableContent);
    m_tableScroll->viewport()->setAutoFillBackground(false);
    m_tableContent->setAutoFillBackground(false);
    m_tableScroll->installEventFilter(this);
    body->addWidget(m_tableScroll);

    // Quantity, unit and unit price; the price goes under the other two
    // where the three figures do not hold on one line.
    auto* fields = m_fields = new QGridLayout;
    fields->setHorizontalSpacing(10);
    fields->setVerticalSpacing(8);
    auto* quantityColumn = new QVBoxLayout;
    quantityColumn->setSpacing(3);
    m_quantityCaption = card_parts::caption(m_measuresBody);
    quantityColumn->addWidget(m_quantityCaption);
    auto* quantityField = new DecimalField(false, m_measuresBody);
    quantityField->setHoldsFigureWhole(true);
    m_quantityField = quantityField;
    m_quantityField->setObjectName(QStringLiteral("quantityField"));
    // textEdited fires for the user's typing but not for setText, so the writes of
    // refreshFieldTexts and the reformatting in eventFilter commit nothing.
    connect(m_quantityField, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_state.manualQuantity = text;
        commit();
    });
    m_tracked.insert(m_quantityField, {EditorField::manualQuantity, FormatType::quantity});
    m_quantityField->installEventFilter(this);
    quantityColumn->addWidget(m_quantityField);
    // Shares its place with the quantity field: refreshMeasures shows this box when the row has
    // additional lines and the field when it has none.
    m_quantitySumBox = new QFrame(m_measuresBody);
    m_quantitySumBox->setObjectName(QStringLiteral("quantitySumBox"));
    ui::setKind(m_quantitySumBox, ui::kind::chip);
    auto* sumRow = new QHBoxLayout(m_quantitySumBox);
    sumRow->setContentsMargins(12, 10, 12, 10);
    m_quantitySum = new QLabel(m_quantitySumBox);
    m_quantitySum->setObjectName(QStringLiteral("quantitySum"));
    m_quantitySum->setFont(bold);
    sumRow->addWidget(m_quantitySum);
    quantityColumn->addWidget(m_quantitySumBox);
    quantityColumn->addStretch(1);
    fields->addLayout(quantityColumn, 0, 0);
    fields->setColumnStretch(0, 1);

    auto* unitColumn = new QVBoxLayout;
    unitColumn->setSpacing(3);
    m_unitCaption = card_parts::caption(m_measuresBody);
    unitColumn->addWidget(m_unitCaption);
    m_unit = new UnitPicker(m_measuresBody);
    // Not the combo box's wheel focus: a wheel passing over it would take
    // the focus and then change the unit.
    m_unit->setFocusPolicy(Qt::StrongFocus);
    m_unit->setObjectName(QStringLiteral("unitPicker"));
    // The position in the list doubles as the unit: the handler below looks it up in kUnitTypes,
    // and refreshFieldTexts selects by int(unit). The order of kUnitTypes must match the enum's
    // values for both to agree.
    for (UnitType u : kUnitTypes)
        m_unit->addItem(unitLabel(u), int(u));
    m_unit->setFixedWidth(110);
    // activated comes from the user's choice and not from setCurrentIndex, so refreshing the
    // picker commits nothing. It also fires when the current unit is picked again, which the
    // comparison filters out.
    connect(m_unit, &QComboBox::activated, this, [this](int index) {
        const UnitType picked = kUnitTypes[size_t(index)];
        if (picked == m_state.unit)
            return;
        m_state.unit = picked;
        commit();
    });
    unitColumn->addWidget(m_unit);
    unitColumn->addStretch(1);
    fields->addLayout(unitColumn, 0, 1);

    auto* priceColumn = new QVBoxLayout;
    priceColumn->setSpacing(3);
    m_priceCaption = card_parts::caption(m_measuresBody);
    priceColumn->addWidget(m_priceCaption);
    auto* price = new DecimalField(false, m_measuresBody);
    price->setHoldsFigureWhole(true);
    m_price = price;
    m_price->setObjectName(QStringLiteral("priceField"));
    // A child of the price field, outside its layout. eventFilter places it at the right end
    // whenever the field is resized and keeps the typed text clear of it.
    m_priceSuffix = new QLabel(m_price);
    m_priceSuffix->setObjectName(QStringLiteral("priceSuffix"));
    ui::setKind(m_priceSuffix, ui::kind::secondary);
    connect(m_price, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_state.setPriceText(text);
        commit();
    });
    m_tracked.insert(m_price, {EditorField::price, FormatType::price});
    m_price->installEventFilter(this);
    priceColumn->addWidget(m_price);
    priceColumn->addStretch(1);
    // Kept so that fitFields can move the column between the first and the second row of the grid.
    m_priceColumn = priceColumn;
    fields->addLayout(priceColumn, 0, 2);
    fields->setColumnStretch(2, 1);
    body->addLayout(fields);
    // A change of this body's width makes fitFields decide again whether the three columns still
    // stand side by side.
    m_measuresBody->installEventFilter(this);

    auto* divider = new QFrame(m_measuresBody);
    ui::setKind(divider, ui::kind::divider);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    body->addWidget(divider);

    // The total beside its label while both fit, under it (to the right)
    // when not: a 14-digit total in a narrow sheet would widen the card
    // past its scrolled view.
    auto* totalRow = new ColumnsLayout(nullptr, 12);
    m_lineTotalLabel = new QLabel(m_measuresBody);
    totalRow->addWidget(m_lineTotalLabel);
    m_lineTotal = new QLabel(m_measuresBody);
    m_lineTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_lineTotal->setObjectName(QStringLiteral("lineTotal"));
    QFont large = m_lineTotal->font();
    large.setPointSize(15);
    large.setBold(true);
    large.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    m_lineTotal->setFont(large);
    totalRow->addWidget(m_lineTotal);
    body->addLayout(totalRow);

    column->addWidget(m_measuresBody);
    return box;
}

// The notes follow the description's pattern: the text is set before the signal is connected, and
// the handler ignores writes made under m_syncing or in a read-only field.
QWidget* RowEditor::buildNotes()
{
    QFrame* box = card("notesBox", this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(8, 8, 8, 10);
    column->setSpacing(6);
    m_notesHeader = new PanelFoldHeader(m_services.folds.of(PanelFold::notes),
                                        card_parts::titled(boq_icon::notes, m_notesTitle, box), box);
    connect(m_notesHeader, &PanelFoldHeader::foldChanged, this, &RowEditor::refresh);
    column->addWidget(m_notesHeader);
    m_notes = new ui::LinesTextEdit(1, 2, box);
    m_notes->setObjectName(QStringLiteral("notesField"));
    m_notes->setPlainText(m_state.notes);
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        if (m_syncing || m_notes->isReadOnly())
            return;
        m_state.notes = m_notes->toPlainText();
        commit();
    });
    m_tracked.insert(m_notes, {EditorField::notes, FormatType::dimension});
    m_notes->installEventFilter(this);
    column->addWidget(m_notes);
    return box;
}

// The placeholder serves as the photos body until setPhotosBody puts another widget in its place,
// so refresh can treat m_photosBody the same way in both cases.
QWidget* RowEditor::buildPhotos()
{
    QFrame* box = card("photosBox", this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(8, 8, 8, 10);
    column->setSpacing(6);
    m_photosHeader = new PanelFoldHeader(m_services.folds.of(PanelFold::photos),
                                         card_parts::titled(boq_icon::photo, m_photosTitle, box), box);
    connect(m_photosHeader, &PanelFoldHeader::foldChanged, this, &RowEditor::refresh);
    column->addWidget(m_photosHeader);
    m_photosPlaceholder = new QLabel(box);
    m_photosPlaceholder->setObjectName(QStringLiteral("photosPlaceholder"));
    ui::setKind(m_photosPlaceholder, ui::kind::hint);
    m_photosBody = m_photosPlaceholder;
    column->addWidget(m_photosBody);
    return box;
}

// The flag keeps a style change raised by the recolouring or the refresh below from starting the
// same work again.
void RowEditor::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    if (event->type() != QEvent::StyleChange || m_restyling)
        return;
    // The theme changed: colours drawn into icons follow.
    m_restyling = true;
    card_parts::recolourThemedIcons(this);
    m_classification->refresh();
    m_restyling = false;
}

// Takes over body and deletes the widget it replaces, so earlier pointers to that one end here.
// The layout is found through the fold header's parent, the photos box, whose layout buildPhotos
// made as a QVBoxLayout.
void RowEditor::setPhotosBody(QWidget* body)
{
    auto* column = static_cast<QVBoxLayout*>(m_photosHeader->parentWidget()->layout());
    column->replaceWidget(m_photosBody, body);
    // The placeholder is about to be deleted as the old body. Its own pointer is cleared too,
    // because retranslate tests it before setting the text.
    if (m_photosBody == m_photosPlaceholder)
        m_photosPlaceholder = nullptr;
    delete m_photosBody;
    m_photosBody = body;
    // Applies the current fold state to the new body.
    refresh();
}

void RowEditor::setPhotosSummary(const QString& summary)
{
    m_photosHeader->setSummary(summary);
}

// Runs at construction and on each change of the translations. It sets the fixed texts and closes
// with refresh, because texts that depend on the row, such as the billed line and the quantity
// caption, are composed there.
void RowEditor::retranslate()
{
    const Translations& t = m_services.translations.state();
    m_descriptionTitle->setText(t.tr(QStringLiteral("description")));
    m_measuresTitle->setText(t.tr(QStringLiteral("measures")).toUpper());
    m_notesTitle->setText(t.tr(QStringLiteral("rowNotes")).toUpper());
    m_photosTitle->setText(t.tr(QStringLiteral("photos")).toUpper());
    if (m_photosPlaceholder)
        m_photosPlaceholder->setText(t.tr(QStringLiteral("noPhotos")));
    for (PanelFoldHeader* h : {m_measuresHeader, m_notesHeader, m_photosHeader})
        h->setTexts(t.tr(QStringLiteral("unfold")), t.tr(QStringLiteral("fold")));
    m_notes->setPlaceholderText(t.tr(QStringLiteral("rowNotesHint")));
    m_unitCaption->setText(t.tr(QStringLiteral("unitType")));
    m_priceCaption->setText(t.tr(QStringLiteral("unitPrice")));
    m_lineTotalLabel->setText(t.tr(QStringLiteral("lineTotal")));
    m_breakdown->setTranslations(t);
    m_duplicate->setText(ui::literalButtonText(t.tr(QStringLiteral("duplicate"))));
    m_delete->setText(ui::literalButtonText(t.tr(QStringLiteral("delete"))));
    m_addLine->setToolTip(t.tr(QStringLiteral("addMeasureLine")));
    const QList<QAction*> actions = m_addMenu->actions();
    for (QAction* a : actions) {
        const CalcMode mode = kCalcModes[size_t(a->data().toInt())];
        a->setText(ui::literalButtonText(t.tr(calcKey(storedKey(mode)))));
    }
    m_lineModel->setTranslations(t);
    m_classification->setTranslations(t);
    refresh();
}

// Tells setRow which fields the user is typing in. The four measure fields are cells of the
// table's row 0, where an editor widget exists only while one is set for that index; without one
// the cell is not being edited.
bool RowEditor::isEditing(EditorField field) const
{
    auto ownCell = [this](int column) {
        QWidget* editor = m_table->indexWidget(m_lineModel->index(0, column));
        return editor && editor->hasFocus();
    };
    switch (field) {
    case EditorField::description: return m_description->hasFocus();
    case EditorField::notes: return m_notes->hasFocus();
    case EditorField::price: return m_price->hasFocus();
    case EditorField::manualQuantity: return m_quantityField->hasFocus();
    case EditorField::count: return ownCell(MeasureLineModel::count);
    case EditorField::length: return ownCell(MeasureLineModel::length);
    case EditorField::width: return ownCell(MeasureLineModel::width);
    case EditorField::height: return ownCell(MeasureLineModel::height);
    }
    return false;
}

// An edit sent out by commit can come back here from the store, so an unchanged row ends at once
// and syncFrom learns which fields have the focus. The card is refreshed but nothing is emitted,
// so an incoming row is not sent out again.
void RowEditor::setRow(const ComputationRow& row)
{
    if (row == m_state.row())
        return;
    const bool rebuilt = m_state.syncFrom(row, [this](EditorField f) { return isEditing(f); });
    // When syncFrom reports that the lines were rebuilt, the table has to start afresh before
    // refresh reads its figures.
    if (rebuilt)
        m_lineModel->reset();
    refresh();
}

// The grid hands both back with every change of its rows: a keystroke
// would refresh the card twice more for nothing.
void RowEditor::setNumber(int number)
{
    if (number == m_number)
        return;
    m_number = number;
    refresh();
}

void RowEditor::setCurrency(CurrencyType currency)
{
    if (currency == m_state.currency())
        return;
    m_state.setCurrency(currency);
    refresh();
}

// The card owns the control. The one in place is deleted before the new one is stored, so pass a
// different widget, or null to leave the header without one.
void RowEditor::setHeaderTrailing(QWidget* control)
{
    if (m_trailing)
        delete m_trailing;
    m_trailing = control;
    if (control)
        m_headerLine->addWidget(control);
}

void RowEditor::focusDescription()
{
    // Waits for the event loop, so a card that is still being put in place can take the focus.
    // With this as context the call is dropped if the card is deleted first.
    QTimer::singleShot(0, this, [this] {
        m_description->setFocus(Qt::OtherFocusReason);
        m_description->moveCursor(QTextCursor::End);
    });
}

// The end of each edit. The card is refreshed first, so its figures already match the state when
// changed is emitted and a receiver may hand a row straight back through setRow. A read-only row
// is refreshed but never reported.
void RowEditor::commit()
{
    refresh();
    keepFiguresWhole();
    if (readOnly())
        return;
    Q_EMIT changed(m_state.buildEditedRow());
}

void RowEditor::keepFiguresWhole()
{
    // Once the layout has settled; a burst of changes checks once.
    if (m_figuresCheckPending)
        return;
    m_figuresCheckPending = true;
    QTimer::singleShot(0, this, [this] {
        m_figuresCheckPending = false;
        // A figure the edge of the scrolled part cuts through its text reads
        // as another figure ("1.050,00" as "1.050.00"): the card scrolls
        // just enough to show it whole. The user's own scrolling is left alone.
        QWidget* viewport = m_scroll->viewport();
        QScrollBar* bar = m_scroll->verticalScrollBar();
        for (QWidget* figure : {static_cast<QWidget*>(m_quantitySum), static_cast<QWidget*>(m_measureTotal),
                                static_cast<QWidget*>(m_lineTotal)}) {
            // Skips figures that are hidden by a fold or because the row has no additional lines.
            // Visibility is asked relative to the body, so a card that is itself not shown yet
            // does not count as hidden.
            if (!figure->isVisibleTo(m_body))
                continue;
            const QRect r(figure->mapTo(viewport, QPoint(0, 0)), figure->size());
            // The rectangle is in viewport coordinates. In a viewport 400 high, a figure at 390
            // with a height of 20 has its bottom at 409, so by is 409 - 400 + 1 = 10 and its last
            // pixel row lands on 399. A top at -5 gives -5 and scrolls back up. A figure wholly
            // outside stays where it is.
            int by = 0;
            if (r.top() < viewport->height() && r.bottom() >= viewport->height())
                by = r.bottom() - viewport->height() + 1;
            else if (r.top() < 0 && r.bottom() >= 0)
                by = r.top();
            // The next figure is measured after this scroll, so the line total, last in the list,
            // has the final say when not all of them fit.
            if (by != 0)
                bar->setValue(bar->value() + by);
        }
    });
}

// The model is reset between the change of the lines and the commit: the number of table rows has
// changed, and commit refreshes and measures the table.
void RowEditor::addLine(CalcMode mode)
{
    if (readOnly())
        return;
    m_state.addLine(mode);
    m_lineModel->reset();
    commit();
}

// index counts the additional lines, not the table's rows. Anything out of range is ignored,
// including the -1 that stands for the row's own line.
void RowEditor::removeLine(int index)
{
    if (index < 0 || index >= m_state.lines.size() || readOnly())
        return;
    m_state.removeLine(index);
    m_lineModel->reset();
    commit();
}

// row is a table row, with 0 for the row's own line. The menu that leads here does not block, so
// the lines may have become fewer since it opened; a row past the end then changes nothing and
// commits nothing.
void RowEditor::setLineMode(int row, CalcMode mode)
{
    if (row == 0)
        m_state.calcMode = mode;
    else if (row - 1 < m_state.lines.size())
        m_state.lines[row - 1].mode = mode;
    else
        return;
    commit();
}

void RowEditor::setLineLabel(int row, const QString& label)
{
    if (row == 0)
        m_state.lineNote = label;
    else if (row - 1 < m_state.lines.size())
        m_state.lines[row - 1].label = label;
    else
        return;
    commit();
}

// The state keeps its cells as text, so the preset is written the way a cell shows it. For the own
// line onOwnCellChanged is called as well, just as after a typed change in the table.
void RowEditor::setLineDensity(int row, double density)
{
    const QString text = formatCellNumber(density);
    if (row == 0) {
        m_state.density = text;
        m_state.onOwnCellChanged();
    } else if (row - 1 < m_state.lines.size()) {
        m_state.lines[row - 1].density = text;
    } else {
        return;
    }
    commit();
}

// Opens the question and returns; the answer is handled later. For a line that does not exist,
// value() yields a default line, so the dialog starts with that line's label.
void RowEditor::editLabel(int row)
{
    if (readOnly())
        return;
    const QString current = row == 0 ? m_state.lineNote : m_state.lines.value(row - 1).label;
    // The card may be deleted while the dialog is open. The guarded pointer is then null, and the
    // row's id is kept as a copy to compare with when the answer arrives.
    QPointer<RowEditor> self(this);
    const QString rowId = m_state.row().id;
    showLineLabelDialog(this, m_services.translations.state(), current)
        .then([self, row, rowId](std::optional<QVariant> answer) {
            // Only while this card still edits the same row.
            if (!self || !answer || self->rowId() != rowId)
                return;
            // setLineLabel checks the row number again, since lines can be removed before the
            // answer arrives. An empty answer is still an answer and clears the label; a dismissed
            // dialog gives none.
            self->setLineLabel(row, answer->toString());
        });
}

// popup returns at once, so the menu lives on the heap and deletes itself when closed. Each action
// carries its own copy of the row and the mode, and the line's present mode is ticked.
void RowEditor::openFormulaMenu(int row, QPoint globalPos)
{
    if (readOnly())
        return;
    const Translations& t = m_services.translations.state();
    const CalcMode current = m_lineModel->modeOf(row);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("formulaMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (CalcMode mode : kCalcModes) {
        QAction* a = menu->addAction(ui::literalButtonText(t.tr(calcKey(storedKey(mode)))));
        a->setCheckable(true);
        a->setChecked(mode == current);
        connect(a, &QAction::triggered, this, [this, row, mode] { setLineMode(row, mode); });
    }
    menu->popup(globalPos);
}

void RowEditor::openDensityMenu(int row, QPoint globalPos)
{
    if (readOnly())
        return;
    const Translations& t = m_services.translations.state();
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("densityMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setToolTip(t.tr(QStringLiteral("density")));
    for (const DensityPreset& preset : densityPresets()) {
        QAction* a = menu->addAction(ui::literalButtonText(preset.name + QStringLiteral(" — ")
                                                           + formatCellNumber(preset.value) + QStringLiteral(" kg/m³")));
        // Copied out of the loop's reference, because the action is triggered long after the loop
        // has ended.
        const double value = preset.value;
        connect(a, &QAction::triggered, this, [this, row, value] { setLineDensity(row, value); });
    }
    menu->popup(globalPos);
}

// Gives the state's text for the fields that are reformatted on entering and leaving, and null for
// the others. eventFilter casts the watched widget to QLineEdit on the strength of this, so a
// field added here must be one.
QString* RowEditor::textOf(EditorField field)
{
    switch (field) {
    case EditorField::price: return &m_state.price;
    case EditorField::manualQuantity: return &m_state.manualQuantity;
    default: return nullptr;
    }
}

// Watches several widgets at once: focus changes of the tracked fields, and size or position
// changes that call for a new fit. It passes the event on to the base class in each case, so the
// widgets still handle it themselves.
bool RowEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        const auto it = m_tracked.constFind(watched);
        if (it != m_tracked.constEnd()) {
            // Reformatting on entering and leaving never commits.
            if (QString* text = textOf(it->field)) {
                const bool entering = event->type() == QEvent::FocusIn;
                // The state's text is converted, not the widget's, and both are then set to the
                // same result. An unchanged text is left alone, so the cursor stays where the user
                // put it.
                const QString next = entering ? m_state.textOnFocusIn(it->kind, *text)
                                              : m_state.textOnFocusOut(it->kind, *text);
                if (next != *text) {
                    *text = next;
                    auto* edit = static_cast<QLineEdit*>(watched);
                    edit->setText(next);
                    if (entering)
                        edit->setCursorPosition(int(next.size()));
                }
            }
            // While a field has the focus, refreshFieldTexts passes it over, so a newer text may
            // be waiting in the state. It is written once the focus change is complete.
            if (event->type() == QEvent::FocusOut)
                QTimer::singleShot(0, this, [this] { refreshFieldTexts(); });
        }
    }
    if (watched == m_tableScroll && event->type() == QEvent::Resize)
        fitTable();
    if (watched == m_measuresBody && event->type() == QEvent::Resize)
        fitFields();
    if (((watched == m_scroll->viewport() || watched == m_body) && event->type() == QEvent::Resize)
        || (watched == m_lineTotal && event->type() == QEvent::Move))
        keepFiguresWhole();
    if (watched == m_price && event->type() == QEvent::Resize) {
        // The suffix ends 12 pixels before the right edge, centred in height. In a field 200 wide
        // with a suffix of 20 it starts at 168, and the text margin of 26 reserves room for it.
        const QSize hint = m_priceSuffix->sizeHint();
        m_priceSuffix->setGeometry(m_price->width() - hint.width() - 12, (m_price->height() - hint.height()) / 2,
                                   hint.width(), hint.height());
        m_price->setTextMargins(0, 0, hint.width() + 6, 0);
    }
    return QFrame::eventFilter(watched, event);
}

// Writes the state's texts into the fields, passing over a text field that has the focus, so
// typing and cursor are not disturbed. The flag matters for the two plain text edits, whose
// textChanged handlers would otherwise commit; the line edits commit on textEdited, which setText
// does not emit.
void RowEditor::refreshFieldTexts()
{
    m_syncing = true;
    if (!m_description->hasFocus())
        setPlainTextKeepingCursor(m_description, m_state.description);
    if (!m_notes->hasFocus())
        setPlainTextKeepingCursor(m_notes, m_state.notes);
    if (!m_price->hasFocus() && m_price->text() != m_state.price)
        m_price->setText(m_state.price);
    if (!m_quantityField->hasFocus() && m_quantityField->text() != m_state.manualQuantity)
        m_quantityField->setText(m_state.manualQuantity);
    const int unitIndex = int(m_state.unit);
    if (m_unit->currentIndex() != unitIndex)
        m_unit->setCurrentIndex(unitIndex);
    m_syncing = false;
}

// Two locks overlap. A row from a listing keeps its description, price, unit and notes fixed but
// still takes a quantity; a billed row also closes the quantity, the classification, the add
// button and the delete button. categoryLocked affects the description alone.
void RowEditor::refreshLocks()
{
    const ComputationRow& row = m_state.row();
    const bool billed = readOnly();
    m_lock->setVisible(row.fromListing || billed);
    m_description->setReadOnly(row.categoryLocked || row.fromListing || billed);
    m_price->setReadOnly(row.fromListing || billed);
    m_unit->setEnabled(!row.fromListing && !billed);
    m_notes->setReadOnly(row.fromListing || billed);
    m_quantityField->setReadOnly(billed);
    m_classification->setEnabled(!billed);
    m_addLine->setVisible(!billed);
    m_delete->setEnabled(!billed);
    m_billed->setVisible(billed);
    if (billed) {
        const Translations& t = m_services.translations.state();
        // The statement's id is dereferenced without a test, so readOnly() must be true only for
        // rows that carry one. The name lookup is optional; without it, or with an empty name, the
        // general wording is used.
        const QString name = m_services.statementName ? m_services.statementName(*row.salId) : QString();
        const QString line = name.isEmpty() ? t.tr(QStringLiteral("billedRowLineAny"))
                                            : t.tr(QStringLiteral("billedRowLine")).replace(QStringLiteral("{name}"), name);
        m_billed->setText(line);
        m_lock->setToolTip(line);
        m_delete->setToolTip(t.tr(QStringLiteral("billedRowLocked")));
    } else {
        m_lock->setToolTip(m_services.translations.state().tr(QStringLiteral("lockedFromListing")));
        m_delete->setToolTip(QString());
    }
    const QString note = row.customNote.value_or(QString());
    m_customNote->setText(note);
    m_customNote->setVisible(!note.isEmpty());
}

// Redraws the card from m_state and emits nothing, so it may be called from any handler. The
// edited row and its quantity are worked out once and passed down, which keeps the measures and
// the cost breakdown on the same figures.
void RowEditor::refresh()
{
    const ComputationRow edited = m_state.buildEditedRow();
    const double quantity = computeRowQuantity(edited);
    m_badge->setText(QString::number(m_number));
    refreshLocks();
    refreshFieldTexts();
    m_classification->refresh();
    refreshMeasures(edited, quantity);
    m_breakdown->refresh(edited, quantity, m_state.currency(),
                         m_services.projectConfig ? m_services.projectConfig->state().config.hourlyRate : 0,
                         m_services.translations.state());

    const bool notesFolded = m_notesHeader->isFolded();
    m_notes->setVisible(!notesFolded);
    const QString trimmedNotes = m_state.notes.trimmed();
    // The folded header shows the first line of the notes. They are trimmed first, so notes that
    // start with blank lines still give a summary: an empty line followed by "A" and "B" gives
    // "A".
    m_notesHeader->setSummary(trimmedNotes.section(QLatin1Char('\n'), 0, 0));
    m_photosBody->setVisible(!m_photosHeader->isFolded());
}

void RowEditor::refreshMeasures(const ComputationRow& edited, double quantity)
{
    const Translations& t = m_services.translations.state();
    const CurrencyType currency = m_state.currency();
    const double total = quantity * edited.unitPrice;
    const QString money = formatMoney(total, currency);

    const bool folded = m_measuresHeader->isFolded();
    // Set whether folded or not, so the summary is already right when the box is folded.
    m_measuresHeader->setSummary(formatQuantityInput(quantity) + QLatin1Char(' ') + unitLabel(edited.rowUnitType)
                                 + QStringLiteral("  ·  ") + money);
    m_measuresBody->setVisible(!folded);

    const bool hasLines = !m_state.lines.isEmpty();
    // Typing changes figures but not the set of rows, so the model only refreshes them here. A
    // full reset is left to addLine, removeLine and setRow.
    m_lineModel->refreshFigures();
    m_measureTotal->setVisible(hasLines);
    m_totalDivider->setVisible(hasLines);
    m_dividerSpacer->setVisible(hasLines);
    m_measureTotal->setText(QStringLiteral("Σ  ") + formatAmount(quantity) + QLatin1Char(' ')
                            + unitLabel(edited.rowUnitType));
    // Comes after the visibility changes above: a layout leaves hidden widgets out of its size
    // hint, and the table area's height is taken from that hint.
    fitTable();

    // Quantity: the typed manual quantity, or the read-only sum of the lines.
    m_quantityField->setVisible(!hasLines);
    m_quantitySumBox->setVisible(hasLines);
    m_quantityCaption->setText(hasLines ? t.tr(QStringLiteral("qty")) + QStringLiteral(" (Σ)")
                                        : t.tr(QStringLiteral("qty")));
    m_quantitySum->setText(formatAmount(quantity));
    // The placeholder shows while the field is empty: it is the quantity from the row's own
    // measures, which a typed figure covers.
    m_quantityField->setPlaceholderText(formatAmount(m_state.ownMeasureQuantity()));
    m_priceSuffix->setText(currencyLabel(currency));
    m_lineTotal->setText(money);
    // Last, because the minimum width of the quantity column depends on whether the field or the
    // sum is visible.
    fitFields();
}

// With a bar 10 wide the right margin shrinks from 12 to 2 and the scroll area grows by 10, which
// the bar then fills, so the viewport keeps its width. The header is outside the scroll area and
// gets the 10 back as its own margin.
void RowEditor::fitScrollGutter(bool barShown)
{
    const int bar = barShown ? m_scroll->verticalScrollBar()->sizeHint().width() : 0;
    layout()->setContentsMargins(kCardPadding, 14, kCardPadding - bar, 4);
    m_headerLine->setContentsMargins(0, 0, bar, 0);
}

void RowEditor::fitTable()
{
    // The columns narrow to the card's width (the sideways scroll is for
    // cards too narrow even for that); the total keeps under the quantities.
    m_table->updateLayout(m_state.densityColumnShown(), m_state.ownLineDimmed(), m_tableScroll->width());
    const int tableWidth = m_table->contentWidth();
    const int deleteWidth = m_table->columnWidth(MeasureLineModel::remove);
    const int quantityWidth = m_lineModel->isTwoLine() ? MeasureLineModel::columnWidth(MeasureLineModel::quantity)
                                                       : m_table->columnWidth(MeasureLineModel::quantity);
    // The right edge of the quantity column. With a table 400 wide, a remove column of 30, a
    // quantity column of 80 and a gap of 6, it is 364: the total is 364 wide and right-aligned,
    // the divider 74, and the spacer before it 290, so both end at the same point.
    const int totalRight = tableWidth - deleteWidth - MeasureLineModel::kGap;
    m_measureTotal->setFixedWidth(totalRight);
    m_totalDivider->setFixedWidth(quantityWidth - MeasureLineModel::kGap);
    m_dividerSpacer->setFixedWidth(totalRight - (quantityWidth - MeasureLineModel::kGap));
    m_tableContent->setFixedWidth(tableWidth);
    // Laid out at once instead of on the next event, because fitTableScroll reads the content's
    // width and height straight afterwards.
    m_tableContent->layout()->activate();
    m_tableContent->adjustSize();
    fitTableScroll();
}

void RowEditor::fitFields()
{
    // The width the card gives, not what a figure too wide made of it.
    const int width = m_measuresBody->width() - std::max(0, m_body->width() - m_scroll->viewport()->width());
    // With a body of 420 in a viewport of 380, the 40 too many are taken off a measures body of
    // 400, leaving 360. Columns of at least 120, 110 and 120 with two gaps of 10 need 370, so the
    // price goes below. The price column is measured through its own pointer, as its cell changes
    // when stacked.
    const int oneLine = m_fields->itemAtPosition(0, 0)->minimumSize().width()
                        + m_fields->itemAtPosition(0, 1)->minimumSize().width() + m_priceColumn->minimumSize().width()
                        + 2 * m_fields->horizontalSpacing();
    const bool stacked = oneLine > width;
    // Moving the column can resize the measures body and so lead back here; without a change of
    // arrangement the grid is left alone.
    if (stacked == m_fieldsStacked)
        return;
    m_fieldsStacked = stacked;
    // removeItem does not delete the column but hands it back, and addItem gives it to the grid
    // again in its new cell. Stacked, it spans the first two columns, and the third loses its
    // stretch so that the empty column takes no width.
    m_fields->removeItem(m_priceColumn);
    if (stacked) {
        m_fields->addItem(m_priceColumn, 1, 0, 1, 2);
        m_fields->setColumnStretch(2, 0);
    } else {
        m_fields->addItem(m_priceColumn, 0, 2);
        m_fields->setColumnStretch(2, 1);
    }
}

void RowEditor::fitTableScroll()
{
    // Room for the sideways scroll bar only when the table is wider than
    // the card.
    // (The viewport is resized after this area's own resize, so its width
    // may be stale here.)
    const bool scrolls = m_tableScroll->contentsRect().width() < m_tableContent->width();
    const int bar = scrolls ? m_tableScroll->horizontalScrollBar()->sizeHint().height() : 0;
    // The vertical bar is switched off, so the height has to hold the whole table: content 150
    // high with a bar of 14 needs 164. Setting it can resize the area and call fitTable again,
    // which ends once the height no longer changes.
    m_tableScroll->setFixedHeight(m_tableContent->layout()->sizeHint().height() + bar);
}

// Joins a card to the row store in both directions. An edited row goes to updateRow; on a change
// of the store the card looks up its own row by id and passes it to setRow. The circle closes
// there, as setRow emits nothing. If the id is no longer in the store, the card keeps what it
// shows. Both objects are captured by reference, and each connection ends when either of them is
// destroyed.
void bindRowEditor(RowEditor& editor, ComputationRowsNotifier& rows)
{
    QObject::connect(&editor, &RowEditor::changed, &rows,
                     [&rows](const ComputationRow& edited) { rows.updateRow(edited); });
    QObject::connect(&rows, &StateHolderBase::changed, &editor, [&editor, &rows] {
        for (const ComputationRow& r : rows.state().rows) {
            if (r.id == editor.rowId()) {
                editor.setRow(r);
                return;
            }
        }
    });
    // The copy is made from the row the state holds as received, not from a newly built edited
    // row; edits have already gone to the store through changed.
    QObject::connect(&editor, &RowEditor::duplicateRequested, &rows, [&editor, &rows] {
        rows.duplicateRow(editor.state().row());
    });
    QObject::connect(&editor, &RowEditor::deleteRequested, &rows,
                     [&editor, &rows] { rows.deleteRow(editor.rowId()); });
}

} // namespace qd
