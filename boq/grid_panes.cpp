// The computation grid's panes: the list beside the side editor or under
// the bottom sheet, its columns fitted to the width, and the row cards
// they hold.

#include "boq/grid.h"

#include "boq/row_editor_host.h"
#include "boq/row_sheet.h"
#include "core/app_container.h"
#include "core/preferences.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/icons.h"
#include "core/ui/style.h"
#include "store/current_project.h"
#include "store/rows/computation_rows_notifier.h"

#include <QLabel>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace qd {

namespace {

// The list and the side editor or bottom sheet are kept in step with the selected row and the
// available width. Most paths end in layoutPanes, which settles the selection, picks one or two
// panes from the row area's width, and then refreshes or removes the editors. Both editors come
// from makeEditor and are looked up by row id, because a row's position in m_estimate can change
// while its editor is open. The editor pointers read as null once their widget is deleted, and the
// code relies on this to decide when to build a new one.
constexpr int kFoldStripWidth = 40;

} // namespace

// Refits the header labels and hands the same columns to the model, so that header and painted
// rows line up. The list column's width is the input, so it has to be laid out before the result
// means anything.
void ComputationGrid::fitColumns()
{
    // The widest figure of each column, or its header when that is wider.
    GridFigureNeeds needs = ComputationGridDelegate::figureNeeds(m_view->font(), m_model->figures(),
                                                                 m_model->currency());
    // Measures a header as it currently reads, so refreshTexts must have set the labels before
    // this runs.
    const auto header = [this](int i) {
        const QLabel* l = m_headerLabels[i];
        return l->fontMetrics().horizontalAdvance(l->text());
    };
    needs.quantity = std::max(needs.quantity, header(2));
    needs.price = std::max(needs.price, header(4));
    needs.total = std::max(needs.total, header(5));
    const GridColumns columns = gridColumnsFor(m_listColumn->width(), needs);
    // The description's header takes what the figures leave, elided.
    QLabel* description = m_headerLabels[1];
    // The elision starts from the translated text and not from the label, which may still hold a
    // cut version from a narrower width. A negative room counts as 0.
    const int room = columns.descriptionWidth(m_listColumn->width()) + GridColumns::kDescriptionGap;
    description->setText(description->fontMetrics().elidedText(tr().tr(QStringLiteral("description")).toUpper(),
                                                                Qt::ElideRight, std::max(0, room)));
    // The description was elided above this test because its room can change while the figure
    // columns stay the same.
    if (columns == m_model->columns())
        return;
    // Indexed like m_headerLabels. The first two entries are unused, as the loop starts at 2; a
    // width of 0 hides that column's header.
    const int widths[6] = {0, 0, columns.quantity, columns.unit, columns.price, columns.total};
    for (int i = 2; i < 6; ++i) {
        QLabel* l = m_headerLabels[i];
        l->setVisible(widths[i] > 0);
        if (widths[i] <= 0)
            continue;
        l->setFixedWidth(widths[i]);
        // A label keeps the size hints it measured with its old width.
        const QString text = l->text();
        // QLabel ignores a text equal to its own, so it is emptied first to force a new
        // measurement.
        l->clear();
        l->setText(text);
    }
    m_model->setColumns(columns);
}

// Measures the whole row area and not the list column, whose own width depends on whether the
// panel is shown.
int ComputationGrid::sideWidth() const
{
    return gridSideWidth(m_rowArea->width());
}

// Brings selection, panes and editors in line with the current rows and width. It can be called
// repeatedly: an editor whose row is unchanged is updated and not rebuilt.
void ComputationGrid::layoutPanes()
{
    const ListedRows& listed = m_model->listed();
    if (!listed.rows.isEmpty()) {
        const int at = estimatePosition(m_selectedRowId);
        // A selected row that was deleted, or that the filter leaves out of the list, gives way to
        // the first listed row. With nothing listed the old selection is kept.
        if (at < 0 || m_listedOfEstimate.value(at, -1) < 0)
            m_selectedRowId = listed.rows.first().id;
    }
    m_model->setSelectedRowId(m_selectedRowId);

    const int w = m_rowArea->width();
    m_twoPane = gridIsTwoPane(w);
    const bool loading = m_rows.state().loading;
    m_columnHeader->setVisible(!m_estimate.isEmpty() && !loading);
    // The indexes follow the order in which buildListColumn adds the pages: 0 loading, 1 list, 2
    // empty state. Emptiness is judged on the estimate, so a search without matches shows an empty
    // list and not the empty state.
    m_listStack->setCurrentIndex(loading ? 0 : m_estimate.isEmpty() ? 2 : 1);
    const bool sideShown = m_twoPane && !listed.rows.isEmpty() && !loading;
    m_side->setVisible(sideShown);
    if (!sideShown) {
        if (m_sideEditor)
            delete m_sideEditor.data();
    } else {
        refreshSidePanel();
    }
    // A window widened to two panes shows the row in the side editor.
    if (m_sheet && m_sheet->isVisible() && m_twoPane)
        closeSheet();
    // Tested again because closeSheet may just have hidden the sheet.
    if (m_sheet && m_sheet->isVisible()) {
        // The sheet follows its row; with its row gone (deleted, undone) it
        // closes: an empty sheet over the window reads as a hang.
        const int at = estimateNumber(m_sheetRowId) - 1;
        if (at < 0) {
            closeSheet();
        } else if (m_sheetEditor) {
            m_sheetEditor->setRow(m_estimate.at(at));
            m_sheetEditor->setNumber(at + 1);
            m_sheetEditor->setCurrency(m_currency.state());
        }
    }
}

// Shows one of three things in the panel: the fold strip, the hint, or the editor of the selected
// row. A row number of 0 means that the row is not in the estimate.
void ComputationGrid::refreshSidePanel()
{
    const bool folded = m_folds.of(PanelFold::panel).state();
    const int number = estimateNumber(m_selectedRowId);
    m_side->setFixedWidth(folded ? kFoldStripWidth : sideWidth());
    m_sideFoldStrip->setVisible(folded);
    m_sideFoldBadge->setVisible(folded && number > 0);
    m_sideFoldBadge->setText(QString::number(number));
    m_sideHint->setVisible(!folded && number == 0);
    // Neither the strip nor the hint leaves room for an editor, so it is deleted here and built
    // again on unfolding or on the next selection.
    if (folded || number == 0) {
        if (m_sideEditor)
            delete m_sideEditor.data();
        return;
    }
    const ComputationRow& row = m_estimate.at(number - 1);
    // An editor is tied to one row. For another row it is deleted, which makes the next test build
    // a new one; for the same row it stays and only its values are refreshed.
    if (m_sideEditor && m_sideEditor->rowId() != row.id)
        delete m_sideEditor.data();
    if (!m_sideEditor) {
        m_sideEditor = makeEditor(row, number, m_side);
        m_sideEditor->setObjectName(QStringLiteral("gridSideEditor"));
        auto* fold = new QToolButton(m_sideEditor);
        fold->setObjectName(QStringLiteral("gridFoldButton"));
        ui::setKind(fold, ui::kind::text);
        fold->setIcon(ui::materialIcon(ui::icon::chevronRight, ui::secondaryTextColor()));
        fold->setToolTip(tr().tr(QStringLiteral("foldPanel")));
        connect(fold, &QToolButton::clicked, this, [this] { m_folds.of(PanelFold::panel).toggle(); });
        m_sideEditor->setHeaderTrailing(fold);
        // The cast depends on buildSidePanel giving m_side a QVBoxLayout.
        static_cast<QVBoxLayout*>(m_side->layout())->addWidget(m_sideEditor, 1);
        m_sideEditor->show();
        // onRowTap clears m_focusRowId, so choosing a row by tapping leaves the focus where it
        // was.
        if (m_focusRowId == row.id)
            m_sideEditor->focusDescription();
    } else {
        m_sideEditor->setRow(row);
        m_sideEditor->setNumber(number);
        m_sideEditor->setCurrency(m_currency.state());
    }
}

RowEditor* ComputationGrid::makeEditor(const ComputationRow& row, int number, QWidget* parent)
{
    auto* editor = new RowEditor(
        row, number, m_currency.state(),
        RowEditorServices{m_translations, m_folds, m_projectConfig, statementNames(m_container)}, parent);
    attachRowPhotos(editor, m_container, row.id);
    bindEditor(editor);
    return editor;
}

// The handlers look the row up by id when the signal arrives, since its number may have changed
// since the editor was built.
void ComputationGrid::bindEditor(RowEditor* editor)
{
    connect(editor, &RowEditor::changed, this, [this, editor](const ComputationRow& edited) {
        // When the row is no longer in the estimate, the edited row also stands in for the earlier
        // one, so onRowChanged sees no difference between them.
        ComputationRow before = edited;
        const int at = estimateNumber(editor->rowId()) - 1;
        if (at >= 0)
            before = m_estimate.at(at);
        onRowChanged(before, edited);
    });
    connect(editor, &RowEditor::duplicateRequested, this, [this, editor] { duplicateRow(editor->state().row()); });
    connect(editor, &RowEditor::deleteRequested, this, [this, editor] {
        const int at = estimateNumber(editor->rowId()) - 1;
        if (at >= 0)
            deleteRowWithUndo(m_estimate.at(at));
    });
}

// A tap on the row already selected does nothing with two panes, but with one pane it opens the
// sheet again.
void ComputationGrid::onRowTap(int listed)
{
    if (listed < 0 || listed >= m_model->listed().rows.size())
        return;
    const QString id = m_model->listedRow(listed).id;
    if (m_twoPane && id == m_selectedRowId)
        return;
    m_selectedRowId = id;
    m_focusRowId.clear();
    layoutPanes();
    // Read after layoutPanes, which works out m_twoPane afresh.
    if (!m_twoPane)
        openRowSheet(id);
}

void ComputationGrid::openRowSheet(const QString& rowId)
{
    // The sheet is created on first use as a child of the window and is then kept; only the editor
    // inside it is replaced.
    if (!m_sheet) {
        m_sheet = new RowSheet(window());
        connect(m_sheet, &RowSheet::closeRequested, this, [this] { closeSheet(); });
    }
    if (m_sheetEditor)
        delete m_sheetEditor.data();
    m_sheetRowId = rowId;
    const int number = estimateNumber(rowId);
    if (number > 0) {
        m_sheetEditor = makeEditor(m_estimate.at(number - 1), number, m_sheet->panel());
        m_sheetEditor->setObjectName(QStringLiteral("gridSheetEditor"));
        m_sheet->setContent(m_sheetEditor);
    }
    m_sheet->open();
    // Asked for after open, since a widget has to be visible to receive the focus.
    if (m_sheetEditor && m_focusRowId == rowId)
        m_sheetEditor->focusDescription();
}

// Can be called with no sheet or editor present. The sheet is only hidden, for openRowSheet to use
// again.
void ComputationGrid::closeSheet()
{
    if (m_sheetEditor)
        delete m_sheetEditor.data();
    if (m_sheet)
        m_sheet->hide();
    m_sheetRowId.clear();
}

void ComputationGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutPanes();
}

} // namespace qd
