// The computation grid's drops: price-list articles dragged onto the list
// or its empty state, and files dragged onto the rows.

#include "boq/grid.h"

#include "core/translations.h"
#include "core/ui/style.h"
#include "store/rows/computation_rows_notifier.h"

#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

namespace qd {

// Returns a position among the listed rows, from 0 to their count, not a line of the view, which
// also has headers. The position and the indicator are in viewport coordinates.
int ComputationGrid::dropIndexAt(QPoint pos, int* indicatorY) const
{
    const ListedRows& listed = m_model->listed();
    int y = pos.y();
    int index = int(listed.rows.size());
    const int lines = m_model->rowCount();
    if (listed.rows.isEmpty()) {
        index = 0;
    } else if (lines > 0) {
        // The fixed x of 1 makes only the height of the pointer count. A point on no line is taken
        // to the first line if it is above the list, otherwise to the last.
        QModelIndex at = m_view->indexAt(QPoint(1, pos.y()));
        if (!at.isValid()) {
            const QRect first = m_view->visualRect(m_model->index(0));
            at = m_model->index(pos.y() < first.top() ? 0 : lines - 1);
        }
        int line = at.row();
        const GridItem* item = &m_model->item(line);
        QRect rect = m_view->visualRect(at);
        if (item->kind == GridItem::Row) {
            // The half of the tile decides. For listed row 4 with its top at 100 and a height of
            // 52, a pointer at 110 gives index 4 and the mark at 100; at 130 it gives index 5 and
            // the mark at 152.
            if (pos.y() >= rect.center().y()) {
                index = item->listed + 1;
                y = rect.bottom() + 1;
            } else {
                index = item->listed;
                y = rect.top();
            }
        } else {
            // A header: before the next row line below it.
            while (line < lines && m_model->item(line).kind != GridItem::Row)
                ++line;
            // The search passes over further headers, so on a section without row lines of its own
            // the drop lands before the next row shown. With no row line below, it goes to the end
            // of the list.
            if (line < lines) {
                index = m_model->item(line).listed;
                y = m_view->visualRect(m_model->index(line)).top();
            } else {
                index = int(listed.rows.size());
                y = rect.bottom() + 1;
            }
        }
    }
    // The target line may be partly scrolled out of sight; the clamp keeps the mark at the edge of
    // the viewport.
    if (indicatorY)
        *indicatorY = std::clamp(y, 0, m_view->viewport()->height());
    return index;
}

void ComputationGrid::onArticleHover(QPoint pos)
{
    int y = 0;
    const int index = dropIndexAt(pos, &y);
    if (index != m_dropIndex) {
        // Read before m_dropIndex is overwritten, as -1 stands for no drag in progress. The top
        // bar is refreshed only when a drag begins, while the mark follows each move.
        const bool wasActive = m_dropIndex >= 0;
        m_dropIndex = index;
        if (!wasActive)
            refreshTopBar();
    }
    m_view->setIndicatorY(y);
}

void ComputationGrid::onArticleLeave()
{
    m_dropIndex = -1;
    m_view->setIndicatorY(-1);
    refreshTopBar();
}

void ComputationGrid::onArticleDropped(const CatalogItem& item)
{
    // The index must be mapped before onArticleLeave() sets m_dropIndex back to -1, which stands
    // here for the end of the list. It refers to the rows as they are before the insertion.
    const qsizetype index = mapDropIndexToRows(m_dropIndex < 0 ? m_model->listed().rows.size() : m_dropIndex,
                                               m_model->listed().rows, m_estimate);
    onArticleLeave();
    m_inGridDrop = true;
    // The rows have to be copied before insertRow() changes them, since placeNewRow() gets the
    // earlier list to work from.
    const QList<ComputationRow> before = m_rows.state().rows;
    m_rows.insertRow(listingItemToRow(item));
    placeNewRow(before, index);
}

void ComputationGrid::onArticleDroppedOnEmpty(const CatalogItem& item)
{
    onArticleLeave();
    m_rows.insertRow(listingItemToRow(item));
}

bool ComputationGrid::rowAreaDragEvent(QEvent* event)
{
    if (event->type() == QEvent::DragEnter) {
        auto* e = static_cast<QDragEnterEvent*>(event);
        if (e->mimeData()->hasUrls() && !m_readOnly) {
            m_fileDragHover = true;
            ui::setStyleFlag(m_rowArea, "fileDragHover", true);
            e->acceptProposedAction();
            return true;
        }
    } else if (event->type() == QEvent::DragMove) {
        auto* e = static_cast<QDragMoveEvent*>(event);
        // Qt delivers a drop only where the move was accepted, so the moves are accepted under the
        // same conditions as the entry.
        if (e->mimeData()->hasUrls() && !m_readOnly) {
            e->acceptProposedAction();
            return true;
        }
    } else if (event->type() == QEvent::DragLeave || event->type() == QEvent::Drop) {
        // A drop ends the drag without a leave event, so both events clear the highlight, and they
        // do so before the content is looked at.
        m_fileDragHover = false;
        ui::setStyleFlag(m_rowArea, "fileDragHover", false);
        if (event->type() == QEvent::Drop) {
            auto* e = static_cast<QDropEvent*>(event);
            if (e->mimeData()->hasUrls() && !m_readOnly) {
                QStringList paths;
                for (const QUrl& url : e->mimeData()->urls()) {
                    // URLs that are not local files are passed over, so the list handed to
                    // onFilesDropped() may be empty.
                    if (url.isLocalFile())
                        paths << url.toLocalFile();
                }
                e->acceptProposedAction();
                onFilesDropped(paths);
                return true;
            }
        }
    }
    return false;
}

// While an article hovers, the title of the empty state serves as the hint for the drop; leaving
// and dropping both put the usual text back. True is returned only for an article accepted on
// entry or drop, so a leave is tidied up here and still reported as unhandled.
bool ComputationGrid::emptyStateDragEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto* e = static_cast<QDragEnterEvent*>(event);
        if (!m_readOnly && catalogItemFromMime(e->mimeData())) {
            m_dropIndex = 0;
            m_emptyTitle->setText(tr().tr(QStringLiteral("addEmptyRow")));
            ui::setStyleFlag(m_empty, "dropActive", true);
            e->acceptProposedAction();
            return true;
        }
        break;
    }
    case QEvent::DragLeave:
        m_dropIndex = -1;
        m_emptyTitle->setText(tr().tr(QStringLiteral("noComputationRows")));
        ui::setStyleFlag(m_empty, "dropActive", false);
        break;
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        m_emptyTitle->setText(tr().tr(QStringLiteral("noComputationRows")));
        ui::setStyleFlag(m_empty, "dropActive", false);
        if (const auto item = catalogItemFromMime(e->mimeData())) {
            e->acceptProposedAction();
            onArticleDroppedOnEmpty(*item);
            return true;
        }
        break;
    }
    default: break;
    }
    return false;
}

} // namespace qd
