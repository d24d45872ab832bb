// The computation grid's controller: keeps its local state and the rows'
// bookkeeping (lists, lines, edits, new rows and their order) and answers
// the view's gestures. The screen is built in grid_screen.cpp, its panes in
// grid_panes.cpp, drops in grid_drop.cpp and its commands in
// grid_actions.cpp.

#include "boq/grid.h"

#include "boq/grid_toolbar.h"
#include "boq/row_sheet.h"
#include "core/app_container.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/free_memory.h"
#include "core/preferences.h"
#include "core/translations.h"
#include "core/ui/page_route.h"
#include "core/ui/save_error.h"
#include "core/ui/snack.h"
#include "store/current_project.h"
#include "store/project/project_config_notifier.h"
#include "store/rows/computation_rows_notifier.h"
#include "store/rows/computation_rows_use_cases.h"

#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace qd {

namespace {

// What a rebuild let go of: the rows of the lists it replaced and their id
// index. Freeing a big project's rows takes milliseconds, and no one else
// can reach them any more, so a worker thread drops them.
struct DroppedRows {
    QList<ComputationRow> estimate;
    QList<ComputationRow> listed;
    QHash<QString, int> index;

    bool worthAWorker() const
    {
        const auto owned = [](const QList<ComputationRow>& rows) { return rows.isDetached() ? rows.size() : 0; };
        return owned(estimate) + owned(listed) + index.size() >= kDropAsideRows;
    }
};

} // namespace

// Lists and lines of a big project take milliseconds to work out, as long
// as building the screen's widgets: both are done at once.
class ComputationGrid::FirstBuild {
public:
    FirstBuild(const QList<ComputationRow>& rows, bool autoGroup)
        : source(rows), estimate(gridEstimateRows(rows)), autoGroup(autoGroup)
    {
    }
    // Builds the lines unless the other side has started to.
    void runOnce()
    {
        if (claimed.exchange(true))
            return;
        try {
            listed = listRows(estimate, {});
            buildGridItems(listed.rows, autoGroup, {}, items, scratch);
            built = true;
        } catch (...) {
            built = false; // the rebuild works them out again
        }
        const std::lock_guard lock(mutex);
        finished = true;
        done.notify_all();
    }
    // Not started yet (the pool is busy): built here rather than waited for.
    void wait()
    {
        runOnce();
        std::unique_lock lock(mutex);
        done.wait(lock, [this] { return finished; });
    }

    const QList<ComputationRow> source; // the holder's rows it was started from
    const QList<ComputationRow> estimate;
    const bool autoGroup;
    ListedRows listed;
    QVector<GridItem> items;
    GridItemsScratch scratch;
    bool built = false;

private:
    std::atomic<bool> claimed{false};
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
};

ComputationGrid::ComputationGrid(AppContainer& container, bool readOnly, QWidget* totalsBar, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_rows(container.get<ComputationRowsNotifier>()),
      m_currency(container.get<ProjectCurrencyProvider>()),
      m_autoGroup(container.get<AutoGroupSectionsNotifier>()),
      m_translations(container.get<TranslationsProvider>()),
      m_folds(container.get<PanelFoldNotifiers>()),
      m_readOnly(readOnly)
{
    setObjectName(QStringLiteral("computationGrid"));
    if (container.canProvide<ProjectConfigNotifier>())
        m_projectConfig = &container.get<ProjectConfigNotifier>();
    startFirstBuild();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    setFocusPolicy(Qt::StrongFocus);
    outer->addWidget(buildTopBar());
    m_fileDrop = std::make_unique<PriceItemFileDrop>(
        container.get<Clock>(),
        [this](const QJsonObject& payload, const QString& confirmation) {
            if (ranCleanly([&] { addRowFromPriceListPayload(m_rows, payload); }))
                {
                ui::SnackOptions options;
                options.durationMs = 1000;
                ui::showSnackMessage(QPointer<QWidget>(this), confirmation, options);
            }
        },
        [this](const QString& line) {
            if (m_dropDebug)
                m_dropDebug(line);
            else
                qDebug().noquote() << line;
        });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { restoreShortcutFocus(now); });
    outer->addWidget(buildRowArea(), 1);

    if (totalsBar) {
        totalsBar->setParent(this);
        outer->addWidget(totalsBar);
    }

    m_model->setTranslations(&m_translations.state());
    connect(&m_rows, &StateHolderBase::changed, this, [this] { onRowsChanged(); });
    // A new order moves the holder's rows in place when the grid holds no
    // reference to them; otherwise every row is copied first. It may come
    // from a worker's sort, after the click that asked for it.
    m_rows.onRowsAboutToMove(this, [this] { letGoOfRows(); });
    connect(&m_currency, &StateHolderBase::changed, this, [this] { rebuild(); });
    connect(&m_autoGroup, &StateHolderBase::changed, this, [this] {
        if (!m_rebuildHeld)
            rebuild();
    });
    connect(&m_folds.of(PanelFold::panel), &StateHolderBase::changed, this, [this] { layoutPanes(); });
    connect(&m_translations, &StateHolderBase::changed, this, [this] {
        m_model->setTranslations(&m_translations.state());
        m_topBarWidget->setTranslations(m_translations.state());
        refreshTexts();
        rebuild();
    });
    refreshTexts();
    m_lastError = m_rows.state().error;
    onRowsChanged();
}

void ComputationGrid::startFirstBuild()
{
    // A few rows are quicker to list here than to hand over.
    constexpr qsizetype kWorthAWorker = 2000;
    const ComputationRowsState& state = m_rows.state();
    if (state.loading || state.rows.size() < kWorthAWorker)
        return;
    m_firstBuild = std::make_shared<FirstBuild>(state.rows, m_autoGroup.state());
    // A task still queued once the grid has built the lines itself holds
    // no reference to the rows.
    QThreadPool::globalInstance()->start([weak = std::weak_ptr<FirstBuild>(m_firstBuild)] {
        if (const std::shared_ptr<FirstBuild> first = weak.lock())
            first->runOnce();
    });
}

std::shared_ptr<ComputationGrid::FirstBuild> ComputationGrid::takeFirstBuild()
{
    if (!m_firstBuild)
        return {};
    std::shared_ptr<FirstBuild> first = std::exchange(m_firstBuild, {});
    first->wait();
    const ComputationRowsState& state = m_rows.state();
    if (!first->built || state.loading || first->source.constData() != state.rows.constData()
        || first->source.size() != state.rows.size() || first->autoGroup != m_autoGroup.state()
        || !m_search->text().isEmpty() || m_zoneFilter || !m_collapsed.isEmpty())
        return {};
    return first;
}

ComputationGrid::~ComputationGrid()
{
    if (m_sheet)
        delete m_sheet.data();
}

const Translations& ComputationGrid::tr() const
{
    return m_translations.state();
}

void ComputationGrid::onRowsChanged()
{
    const std::optional<QString> error = m_rows.state().error;
    if (error && error != m_lastError)
        ui::reportSaveError(QPointer<QWidget>(this), tr(), *error);
    const bool errorChanged = error != m_lastError;
    m_lastError = error;
    if (m_pendingEdit && !errorChanged && applyRowEdit())
        return;
    rebuild();
}

bool ComputationGrid::applyRowEdit()
{
    const PendingEdit edit = std::move(*m_pendingEdit);
    m_pendingEdit.reset();
    const ComputationRowsState& state = m_rows.state();
    if (state.loading || state.rows.size() != edit.count || state.rows[edit.at].id != edit.rowId)
        return false;
    const ComputationRow& row = state.rows[edit.at];
    const ComputationRow& before = edit.before;
    // Anything that moves a header, a zone, the numbering or the filter's
    // choice takes the full rebuild.
    // So does a new figure: the columns follow the widest.
    if (row.isAccounting || row.sectionName != before.sectionName || row.category != before.category
        || row.rowZoneName != before.rowZoneName || row.unitPrice != before.unitPrice
        || computeRowQuantity(row) != computeRowQuantity(before))
        return false;
    const GridFilter filter{m_search->text(), m_zoneFilter};
    if ((!filter.searchText.isEmpty() || filter.zoneFilter)
        && matchesFilters(row, filter) != matchesFilters(before, filter))
        return false;
    m_estimate = state.rows;
    const int listed = m_listedOfEstimate.value(edit.at, -1);
    if (m_model->listedRowsReleased())
        m_model->updateListedRow(listed, row, &m_estimate);
    else if (listed >= 0)
        m_model->updateListedRow(listed, row, nullptr);
    layoutPanes();
    refreshTopBar();
    return true;
}

void ComputationGrid::rebuild()
{
    const ComputationRowsState& state = m_rows.state();
    m_pendingEdit.reset();
    DroppedRows dropped;
    const std::shared_ptr<FirstBuild> first = takeFirstBuild();
    dropped.estimate = std::exchange(m_estimate, first ? first->estimate : gridEstimateRows(state.rows));
    // Unfiltered, the model lists the estimate list itself: held twice here
    // it would look shared and be freed on this thread.
    if (m_model->listed().rows.constData() != dropped.estimate.constData())
        dropped.listed = m_model->listed().rows;
    dropped.index = std::exchange(m_estimateIndex, {});
    m_estimateShared = m_estimate.size() == state.rows.size();
    onRowCountChanged(int(m_estimate.size()));

    bool someWithout = false;
    const QStringList zones = zoneNamesOf(m_estimate, &someWithout);
    m_zoneFilter = validZoneFilter(m_zoneFilter, zones, someWithout);
    m_hasZones = !zones.isEmpty();
    if (!zones.isEmpty()) {
        m_zones->clear();
        m_zones->addItem(tr().tr(QStringLiteral("allZones")));
        for (const QString& z : zones)
            m_zones->addItem(z, z);
        if (someWithout)
            m_zones->addItem(tr().tr(QStringLiteral("noZone")), QString());
        m_zones->setCurrentIndex(m_zoneFilter ? std::max(0, m_zones->findData(*m_zoneFilter)) : 0);
    }

    ListedRows listed;
    if (first) {
        listed = std::move(first->listed);
        m_spareItems = std::move(first->items);
        m_itemsScratch = std::move(first->scratch);
    } else {
        listed = listRows(m_estimate, {m_search->text(), m_zoneFilter});
        buildGridItems(listed.rows, m_autoGroup.state(), m_collapsed, m_spareItems, m_itemsScratch);
    }
    m_listedOfEstimate.fill(-1, m_estimate.size());
    for (int l = 0; l < listed.estimateIndex.size(); ++l)
        m_listedOfEstimate[listed.estimateIndex[l]] = l;
    m_model->setContent(std::move(listed), m_spareItems, m_currency.state(), m_autoGroup.state(),
                        m_itemsScratch.figures);
    fitColumns();
    m_model->setMultiSelect(m_multiSelect, m_selectedRowIds);
    if (dropped.worthAWorker())
        freeAside(std::move(dropped));
    layoutPanes();
    refreshTopBar();
}

void ComputationGrid::onRowCountChanged(int count)
{
    const int previous = m_lastRowCount;
    const bool grew = previous > 0 && count > previous;
    if (!m_inGridDrop) {
        if (grew) {
            if (m_autoGroup.state())
                QTimer::singleShot(kRegroupDelayMs, this, [this] { regroupQuietly(); });
            QTimer::singleShot(kScrollDelayMs, this, [this] { scrollToEnd(); });
        }
    } else {
        m_inGridDrop = false;
        if (grew && m_autoGroup.state())
            QTimer::singleShot(kDropRegroupDelayMs, this, [this] { regroupQuietly(); });
    }
    m_lastRowCount = count;
}

int ComputationGrid::estimatePosition(const QString& rowId) const
{
    const int n = int(m_estimate.size());
    if (rowId.isEmpty())
        return -1; // no row selected: not worth indexing every row to learn it
    const int hint = m_positionHint;
    if (hint >= 0 && hint < n && m_estimate.at(hint).id == rowId)
        return hint;
    int at = -1;
    if (m_estimateIndex.isEmpty()) {
        // Ids taken from the listed rows share their text with the row:
        // where the text lives finds them without reading it. One look-up
        // (the selection after an undo brought back other copies of the
        // rows) reads the ids once, far less than indexing them.
        for (int i = 0; i < n; ++i) {
            const QString& id = m_estimate.at(i).id;
            if (id.size() == rowId.size() && (id.constData() == rowId.constData() || id == rowId)) {
                at = i;
                break;
            }
        }
        if (at < 0 && n > 0) {
            // An id not in the list: every row indexed once for this list.
            m_estimateIndex.reserve(n);
            for (int i = 0; i < n; ++i)
                m_estimateIndex.insert(m_estimate.at(i).id, i);
        }
    }
    if (at < 0)
        at = m_estimateIndex.value(rowId, -1);
    if (at < 0 || at >= n)
        return -1;
    m_positionHint = at;
    return at;
}

int ComputationGrid::estimateNumber(const QString& rowId) const
{
    return estimatePosition(rowId) + 1;
}

bool ComputationGrid::letGoOfRows()
{
    const bool handed = m_estimateShared && !m_model->listedRowsReleased() && !m_estimate.isEmpty();
    if (handed) {
        if (m_model->listed().rows.constData() == m_estimate.constData())
            m_model->releaseListedRows();
        m_estimate = {};
    }
    return handed;
}

void ComputationGrid::withRowsHandedOver(const std::function<void()>& change)
{
    const bool handed = letGoOfRows();
    auto takeBack = [this, handed] {
        if (m_model->listedRowsReleased() || (handed && m_estimate.isEmpty()))
            rebuild();
    };
    try {
        change();
    } catch (...) {
        takeBack();
        throw;
    }
    takeBack();
}

void ComputationGrid::onRowChanged(const ComputationRow& before, const ComputationRow& edited)
{
    const int at = m_estimateShared && !m_pendingEdit ? estimatePosition(edited.id) : -1;
    if (at >= 0 && at < m_estimate.size())
        m_pendingEdit = PendingEdit{edited.id, m_estimate.at(at), at, m_estimate.size()};
    withRowsHandedOver([&] { m_rows.updateRow(edited); });
    if (m_pendingEdit) {
        m_pendingEdit.reset(); // nothing was published
        rebuild();
    }
    if (m_autoGroup.state()
        && (before.category != edited.category
            || normalizeSectionName(before.sectionName) != normalizeSectionName(edited.sectionName)))
        regroupQuietly();
}

void ComputationGrid::selectRow(const QString& rowId, bool focusDescription)
{
    m_selectedRowId = rowId;
    m_focusRowId = focusDescription ? rowId : QString();
    const QPointer<RowEditor> shown = m_sideEditor;
    layoutPanes();
    // The first row of a project is already selected, and its editor built,
    // while it is added: that editor takes the focus now.
    if (focusDescription && shown && shown == m_sideEditor && shown->rowId() == rowId)
        m_sideEditor->focusDescription();
}

QString ComputationGrid::searchText() const
{
    return m_search->text();
}

void ComputationGrid::setSearchText(const QString& text)
{
    m_search->setText(text);
}

void ComputationGrid::setZoneFilter(const std::optional<QString>& zone)
{
    m_zoneFilter = zone;
    rebuild();
}

void ComputationGrid::toggleSection(const QString& sectionKey)
{
    if (!m_collapsed.remove(sectionKey))
        m_collapsed.insert(sectionKey);
    rebuild();
}

void ComputationGrid::duplicateRow(const ComputationRow& source)
{
    const QList<ComputationRow> before = m_rows.state().rows;
    const int number = estimateNumber(source.id);
    m_rows.duplicateRow(source);
    placeNewRow(before, number > 0 ? number : m_estimate.size());
}

void ComputationGrid::placeNewRow(const QList<ComputationRow>& before, qsizetype estimateIndex)
{
    const ComputationRowsState& now = m_rows.state();
    if (now.error)
        return;
    QSet<QString> known;
    for (const ComputationRow& r : before)
        known.insert(r.id);
    QString added;
    for (const ComputationRow& r : now.rows) {
        if (!known.contains(r.id)) {
            added = r.id;
            break;
        }
    }
    if (added.isEmpty())
        return;
    const auto placed = placeAddedRow(before, now.rows, added, estimateIndex);
    if (!placed || *placed == now.rows)
        return;
    // Part of the insert's own undo step: no snapshot of its own.
    m_rows.refreshUndoFlags(now.copyWith({.rows = *placed}));
    try {
        m_container.get<BatchUpdateComputationRows>().call(*placed);
    } catch (const std::exception& e) {
        publishOrderError(e);
    }
}

void ComputationGrid::publishOrderError(const std::exception& e)
{
    m_rows.refreshUndoFlags(m_rows.state().copyWith({.error = errorText(e)}));
}

void ComputationGrid::onReorder(int from, int to)
{
    const bool autoGroup = m_autoGroup.state();
    const ReorderResult result = reorderRows(from, to, m_model->listed().rows, m_rows.state().rows, autoGroup);
    if (result.outcome == ReorderResult::Refused) {
        ui::showSnackMessage(QPointer<QWidget>(this), tr().tr(QStringLiteral("reorderDisabledFiltered")));
        return;
    }
    if (result.outcome == ReorderResult::Unchanged)
        return;
    if (result.movedToSection) {
        QString text = tr().tr(QStringLiteral("movedToTravaux"));
        text.replace(QStringLiteral("{travaux}"), gridSectionTitle(&tr(), *result.movedToSection));
        ui::showSnackMessage(QPointer<QWidget>(this), text);
    }
    m_rows.setRows(result.rows);
    if (autoGroup)
        QTimer::singleShot(0, this, [this] { regroupQuietly(); });
}

void ComputationGrid::disableAutoGroup()
{
    if (!m_autoGroup.state())
        return;
    m_autoGroup.toggleAutoGroupSections();
    ui::showSnackMessage(QPointer<QWidget>(this), tr().tr(QStringLiteral("groupingTurnedOff")));
}

void ComputationGrid::regroupQuietly()
{
    runOrdering([this] { m_rows.autoGroupBySection(false); });
}

void ComputationGrid::scrollToEnd()
{
    QScrollBar* bar = m_view->verticalScrollBar();
    auto* animation = new QPropertyAnimation(bar, "value", this);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    animation->setEasingCurve(curve);
    animation->setDuration(int(300 * ui::animationSpeedFactor()));
    animation->setStartValue(bar->value());
    animation->setEndValue(bar->maximum());
    if (animation->duration() <= 0) {
        bar->setValue(bar->maximum());
        delete animation;
        return;
    }
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ComputationGrid::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        m_view->viewport()->update();
    // A new font measures the figures afresh.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitColumns();
}

bool ComputationGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_listColumn && event->type() == QEvent::Resize)
        fitColumns();
    if (watched == m_rowArea) {
        if (event->type() == QEvent::Resize)
            layoutPanes();
        if (rowAreaDragEvent(event))
            return true;
    } else if (watched == m_empty) {
        if (emptyStateDragEvent(event))
            return true;
    } else if (watched == m_filteredWindow && event->type() == QEvent::KeyPress && !isEnabled() && isVisible()) {
        // Read-only, the grid is disabled and its shortcuts come up to the
        // window unhandled: the ones a read-only project keeps still run.
        auto* e = static_cast<QKeyEvent*>(event);
        const GridShortcut shortcut = gridShortcutFor(e->key(), e->modifiers());
        if (shortcut == GridShortcut::openSearch || shortcut == GridShortcut::preview
            || shortcut == GridShortcut::pdf) {
            runShortcut(shortcut);
            return true;
        }
    } else if (watched == m_sideFoldStrip && event->type() == QEvent::MouseButtonRelease) {
        m_folds.of(PanelFold::panel).toggle();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qd
