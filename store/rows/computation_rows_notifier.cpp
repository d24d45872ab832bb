#include "store/rows/computation_rows_notifier.h"

#include "core/app_container.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/free_memory.h"
#include "core/guard.h"
#include "store/current_project.h"
#include "store/rows/computation_rows_gateway.h"
#include "store/rows/is_other_id.h"
#include "store/rows/row_order.h"
#include "store/rows/rows_history.h"
#include "store/rows/stored_rows_changes.h"
#include "store/templates/project_templates.h"

#include <QHash>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace qd {

namespace {

const char* const kBilledRowLocked = "billedRowLocked";
const char* const kMeasureOverflow = "measureOverflow";

// A list that lets go of its rows in order when dropped (see releaseRows).
struct ReleasedRows {
    explicit ReleasedRows(QList<ComputationRow> list) : rows(std::move(list)) {}
    ReleasedRows(ReleasedRows&&) = default;
    ~ReleasedRows() { releaseRows(rows); }
    QList<ComputationRow> rows;
};

QList<ComputationRow> withoutId(const QList<ComputationRow>& rows, const QString& id)
{
    QList<ComputationRow> kept;
    kept.reserve(rows.size());
    std::copy_if(rows.cbegin(), rows.cend(), std::back_inserter(kept), isOtherId(id));
    return kept;
}

qsizetype indexOfId(const QList<ComputationRow>& rows, const QString& id)
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i).id == id)
            return i;
    }
    return -1;
}

template <typename Keep>
std::vector<RowSlot> slotsWhere(const SharedRows& rows, Keep keep)
{
    std::vector<RowSlot> kept;
    kept.reserve(std::size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (keep(rows.fields(i)))
            kept.push_back(rows.at(i));
    }
    return kept;
}

// The given rows as shared rows, reusing each shown row whose fields are
// equal.
SharedRows sharedLike(const QList<ComputationRow>& rows, const SharedRows& shown)
{
    QHash<QString, RowRef> byId;
    byId.reserve(shown.size());
    for (qsizetype i = 0; i < shown.size(); ++i)
        byId.insert(shown.fields(i).id, shown.at(i).row);
    std::vector<RowSlot> given;
    given.reserve(std::size_t(rows.size()));
    for (const ComputationRow& row : rows) {
        const RowRef same = byId.value(row.id);
        given.push_back({same && sameFields(*same, row) ? same : makeRowRef(row), row.orderNumber});
    }
    return SharedRows(given);
}

bool numberedInOrder(const QList<ComputationRow>& rows)
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i).orderNumber != i + 1)
            return false;
    }
    return true;
}

} // namespace

ComputationRowsState ComputationRowsState::copyWith(const ComputationRowsStateChanges& changes) const
{
    ComputationRowsState next;
    next.rows = changes.rows ? *changes.rows : rows;
    next.loading = changes.loading.value_or(loading);
    next.error = changes.error;
    next.canUndo = changes.canUndo.value_or(canUndo);
    next.canRedo = changes.canRedo.value_or(canRedo);
    return next;
}

ComputationRowsNotifier::ComputationRowsNotifier(AppContainer& container, QObject* parent)
    : StateHolder(ComputationRowsState{}, parent),
      m_container(container),
      m_projectId(container.get<CurrentProjectIdProvider>()),
      m_clock(container.get<Clock>())
{
    // Direct connection: the holder is reset before anything reads it next.
    connect(&m_projectId, &StateHolderBase::changed, this, guardedSlot([this] { build(); }));
    connect(&m_writingWatch, &QFutureWatcherBase::finished, this, guardedSlot([this] {
                // A signal of an earlier write may come late: only an ended
                // write is settled here, never waited for.
                if (m_writing && m_writing->finished.isFinished())
                    settleWrite();
            }));
    connect(&m_orderingWatch, &QFutureWatcherBase::finished, this, guardedSlot([this] {
                if (m_ordering && m_ordering->work.isFinished())
                    settleOrdering();
            }));
    // Rows of the open project brought back behind the holder (a restore
    // from the bin, the project open or not) are shown from the next load:
    // going back to the project keeps its id, which alone reloads nothing.
    // The history starts again then: each of its lists predates the rows
    // brought back, and an undo would send them back with the user's step.
    if (container.canProvide<StoredRowsChanges>())
        connect(&container.get<StoredRowsChanges>(), &StoredRowsChanges::rowsChanged, this,
                guardedSlot([this](const QString& projectId) {
                    if (projectId.isEmpty() || projectId != currentProjectId())
                        return;
                    // A sort still on its way takes its step before.
                    settleOrdering();
                    startHistoryAgain();
                    scheduleLoad();
                }));
    scheduleLoad();
}

ComputationRowsNotifier::~ComputationRowsNotifier()
{
    // Nothing is lost: the write ends, its rows go here.
    if (m_writing)
        m_writing->finished.waitForFinished();
}

void ComputationRowsNotifier::follow(std::optional<WriteInProgress> write)
{
    if (!write)
        return;
    settleWrite();
    m_writing = std::move(write);
    m_writingWatch.setFuture(m_writing->finished);
}

void ComputationRowsNotifier::settleWrite()
{
    if (!m_writing)
        return;
    m_writing->finished.waitForFinished();
    const std::exception_ptr failure = *m_writing->failure;
    m_writing.reset();
    if (!failure)
        return;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        publishError(e);
    }
}

void ComputationRowsNotifier::build()
{
    // An order of the rows of the project that was open is not shown.
    m_ordering.reset();
    settleWrite();
    m_useCases.reset();
    m_orderer.reset();
    std::shared_ptr<RowsHistory> history = std::exchange(m_history, nullptr);
    // The edit-burst marker is deliberately kept.
    SharedRows shown = std::move(m_shown);
    RowPositions positions = std::exchange(m_positions, {});
    setShown({});
    m_tableMayDiffer = true; // until the load shows what the table holds
    QList<ComputationRow> rows = state().rows;
    setState(ComputationRowsState{});
    // The project closed gives its memory back.
    const qsizetype size = std::max(rows.size(), shown.size());
    dropRowsAside(size, FreedPages::GiveBack, ReleasedRows(std::move(rows)), std::move(shown), std::move(positions),
                  std::move(history));
    scheduleLoad();
}

void ComputationRowsNotifier::scheduleLoad()
{
    if (m_loadScheduled)
        return;
    m_loadScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_loadScheduled = false;
        guarded([this] { loadRows(); });
    });
}

std::shared_ptr<ComputationRowsUseCases> ComputationRowsNotifier::useCases()
{
    // Whatever comes next is told first how the last order write ended.
    settleWrite();
    if (!m_useCases)
        m_useCases = std::make_shared<ComputationRowsUseCases>(m_container);
    return m_useCases;
}

std::shared_ptr<RowOrderer> ComputationRowsNotifier::orderer()
{
    settleWrite();
    if (!m_orderer)
        m_orderer = std::make_shared<RowOrderer>(m_container);
    return m_orderer;
}

std::shared_ptr<RowsHistory> ComputationRowsNotifier::history()
{
    if (!m_history)
        m_history = std::make_shared<RowsHistory>(m_container);
    return m_history;
}

QString ComputationRowsNotifier::currentProjectId() const
{
    return m_projectId.value();
}

void ComputationRowsNotifier::refreshUndoFlags(ComputationRowsState s)
{
    settleOrdering();
    if (!s.rows.isSharedWith(state().rows)) {
        // Rows from outside replace the ones shown as a whole; nothing says
        // the table holds them.
        setShown(SharedRows(s.rows));
        m_tableMayDiffer = true;
    }
    show(std::move(s));
}

void ComputationRowsNotifier::show(ComputationRowsState s)
{
    const auto h = history();
    s.canUndo = h->canUndo();
    s.canRedo = h->canRedo();
    setState(std::move(s));
}

void ComputationRowsNotifier::publish(const ComputationRowsStateChanges& changes)
{
    show(state().copyWith(changes));
}

void ComputationRowsNotifier::publishRows(SharedRows rows, ComputationRowsStateChanges changes)
{
    // The published list is taken out of the state, patched where the rows
    // differ and put back at once with the new state: nothing can look at
    // the state in between, and a list nobody else holds is changed in
    // place instead of copied whole. Lists that callers keep stay as they
    // were (they share nothing that changes).
    rowsAboutToMove();
    QList<ComputationRow> shown = std::move(const_cast<ComputationRowsState&>(state()).rows);
    const CommonEnds ends = commonEnds(m_shown, rows);
    const std::vector<qsizetype> moved = patchRows(shown, m_shown, rows, ends);
    if (moved.empty())
        m_positions.place(m_shown, rows, ends);
    else
        m_positions.permute(moved, ends.head);
    m_shown = std::move(rows);
    changes.rows = std::move(shown);
    publish(changes);
}

void ComputationRowsNotifier::publishAppended(const ComputationRow& added)
{
    // The row goes onto the end of the shown rows and of the published list
    // in place: a copy of the shown list would touch each of its blocks (200
    // at 50 000 rows) for one row added.
    RowSlot slot = slotOf(makeRowRef(added));
    rowsAboutToMove();
    QList<ComputationRow> published = std::move(const_cast<ComputationRowsState&>(state()).rows);
    const bool inStep = published.size() == m_shown.size();
    m_shown.append(std::move(slot));
    m_positions.append(m_shown);
    if (inStep)
        published.append(added);
    else
        published = m_shown.rows();
    publish({.rows = std::move(published)});
}

void ComputationRowsNotifier::setShown(SharedRows rows)
{
    m_shown = std::move(rows);
    m_positions.reset(m_shown);
}

qsizetype ComputationRowsNotifier::positionOf(const QString& id, qsizetype hint) const
{
    if (hint >= 0 && hint < m_shown.size() && m_shown.fields(hint).id == id)
        return hint;
    const qsizetype at = m_positions.find(id);
    if (at >= 0 && at < m_shown.size() && m_shown.fields(at).id == id)
        return at;
    return m_shown.indexOf(id);
}

bool ComputationRowsNotifier::isShown(const QString& id) const
{
    const qsizetype at = m_positions.find(id);
    return at >= 0 && at < m_shown.size() && m_shown.fields(at).id == id;
}

void ComputationRowsNotifier::publishError(const std::exception& error)
{
    m_tableMayDiffer = true;
    publish({.error = errorText(error)});
}

void ComputationRowsNotifier::refuse(const char* reasonKey)
{
    // Nothing was written: the table still holds what is shown.
    publish({.error = errorText(ChangeRefusedException(QLatin1String(reasonKey)))});
}

bool ComputationRowsNotifier::keepsBilledRows(const QList<ComputationRow>& rows) const
{
    QHash<QString, const ComputationRow*> billed;
    for (qsizetype i = 0; i < m_shown.size(); ++i)
        if (m_shown.fields(i).salId)
            billed.insert(m_shown.fields(i).id, &m_shown.fields(i));
    if (billed.isEmpty())
        return true;
    qsizetype found = 0;
    for (const ComputationRow& row : rows) {
        const auto it = billed.constFind(row.id);
        if (it == billed.constEnd())
            continue;
        if (!sameFields(**it, row))
            return false;
        ++found;
    }
    return found == billed.size();
}

const ComputationRow* ComputationRowsNotifier::billedRow(const QString& id, qsizetype hint) const
{
    const qsizetype at = positionOf(id, hint);
    return at >= 0 && m_shown.fields(at).salId ? &m_shown.fields(at) : nullptr;
}

void ComputationRowsNotifier::pushUndoSnapshot()
{
    settleOrdering();
    history()->push(m_shown);
}

void ComputationRowsNotifier::storeOrder(const QList<ComputationRow>& rows)
{
    orderer()->persistOrder(rows);
}

void ComputationRowsNotifier::storeOrder(OrderDelta next)
{
    settleWrite();
    if (m_tableMayDiffer)
        orderer()->persistOrder(next.target.rows());
    else
        follow(orderer()->startOrderChanges(std::move(next)));
}

void ComputationRowsNotifier::loadRows()
{
    // The rows read replace the ones an order was worked out from.
    m_ordering.reset();
    const QString projectId = currentProjectId();
    publish({.loading = true});
    try {
        QList<ComputationRow> rows = useCases()->loadRows();
        if (currentProjectId() != projectId)
            return; // the holder was rebuilt for another project meanwhile
        showLoaded(std::move(rows));
    } catch (const std::exception& e) {
        // A failure of a load for a project that is no longer open is
        // dropped like its result.
        if (currentProjectId() != projectId)
            return;
        m_tableMayDiffer = true; // a write before it may not be shown
        publish({.loading = false, .error = errorText(e)});
    }
}

void ComputationRowsNotifier::showStoredRows()
{
    // A load on its way shows them, and nothing the history holds predates
    // it: every path that schedules one starts the history again.
    if (m_loadScheduled)
        return;
    settleOrdering();
    const QString projectId = currentProjectId();
    try {
        QList<ComputationRow> rows = useCases()->loadRows();
        if (currentProjectId() != projectId)
            return;
        if (isShownAsIs(rows)) {
            m_tableMayDiffer = false;
            return;
        }
        startHistoryAgain();
        showLoaded(std::move(rows));
    } catch (const std::exception& e) {
        if (currentProjectId() == projectId)
            publishError(e);
    }
}

void ComputationRowsNotifier::showLoaded(QList<ComputationRow> rows)
{
    SharedRows replacedShown = std::move(m_shown);
    RowPositions replacedPositions = std::exchange(m_positions, {});
    setShown(SharedRows(rows));
    m_tableMayDiffer = false;
    // The rows replaced are let go of once the new ones are shown. Their
    // pages stay with the allocator for the rows read next.
    QList<ComputationRow> replaced = state().rows;
    publish({.rows = std::move(rows), .loading = false});
    const qsizetype size = std::max(replaced.size(), replacedShown.size());
    dropRowsAside(size, FreedPages::Keep, ReleasedRows(std::move(replaced)), std::move(replacedShown),
                  std::move(replacedPositions));
}

bool ComputationRowsNotifier::isShownAsIs(const QList<ComputationRow>& rows) const
{
    // By id: the rows shown keep the order the user gave them, which a load
    // (sections first) may not.
    if (rows.size() != m_shown.size())
        return false;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ComputationRow& row = rows.at(i);
        const qsizetype at = positionOf(row.id, i);
        if (at < 0 || m_shown.number(at) != row.orderNumber || !sameFields(m_shown.fields(at), row))
            return false;
    }
    return true;
}

void ComputationRowsNotifier::startHistoryAgain()
{
    m_lastEditedRowId.reset();
    if (std::shared_ptr<RowsHistory> dropped = std::exchange(m_history, nullptr))
        dropRowsAside(m_shown.size(), FreedPages::Keep, std::move(dropped));
}

void ComputationRowsNotifier::addRow(const NewRowFields& fields)
{
    settleOrdering();
    pushUndoSnapshot();
    try {
        NewRowFields unlocked = fields;
        unlocked.basic.categoryLocked = false;
        publishAppended(useCases()->addRow(unlocked));
    } catch (const std::exception& e) {
        publishError(e);
    }
}

qsizetype ComputationRowsNotifier::appendRows(const QList<ComputationRow>& rows)
{
    settleOrdering();
    if (rows.isEmpty())
        return 0;
    if (!std::all_of(rows.cbegin(), rows.cend(), [](const ComputationRow& row) { return measuresFinite(row); })) {
        refuse(kMeasureOverflow);
        return 0;
    }
    pushUndoSnapshot();
    try {
        publishRows(useCases()->appendRows(m_shown, rows));
        return rows.size();
    } catch (const std::exception& e) {
        publishError(e);
        refreshUndoFlags(state());
        return 0;
    }
}

void ComputationRowsNotifier::appendStoredRows(const std::vector<RowRef>& rows)
{
    settleOrdering();
    // As below: rows read again after these were stored show them already.
    for (const RowRef& row : rows)
        if (isShown(row->id))
            return;
    appendStoredRows(appendedRows(m_shown, rows));
}

void ComputationRowsNotifier::appendStoredRows(AppendedRows rows)
{
    settleOrdering();
    if (rows.count() <= 0)
        return;
    // Unless the rows shown changed since the work was done, its list is the
    // one to show; otherwise its copies are patched where the two differ,
    // as publishRows patches the published list.
    const CommonEnds unchanged = commonEnds(m_shown, rows.before);
    const bool changed = unchanged.head != m_shown.size() || m_shown.size() != rows.before.size();
    // The rows may have been read again after the store committed these (the
    // project loaded anew before they came back): the rows held are then the
    // store's, these among them, and none is added twice. They were
    // committed together, so any one of them found tells.
    if (changed) {
        for (qsizetype i = rows.before.size(); i < rows.after.size(); ++i)
            if (isShown(rows.after.fields(i).id))
                return;
    }
    pushUndoSnapshot();
    SharedRows next = rows.after;
    if (changed) {
        next = m_shown;
        for (qsizetype i = rows.before.size(); i < rows.after.size(); ++i)
            next.append(rows.after.at(i));
    }
    const CommonEnds ends = commonEnds(rows.after, next);
    patchRows(rows.published, rows.after, next, ends);
    auto previous = std::make_shared<std::pair<QList<ComputationRow>, RowPositions>>(
        std::move(const_cast<ComputationRowsState&>(state()).rows), std::move(m_positions));
    m_positions = {};
    m_positions.adopt(std::move(rows.positions), rows.after.size());
    m_positions.place(rows.after, next, ends);
    m_shown = std::move(next);
    publish({.rows = std::move(rows.published)});
    // A project's worth of rows takes a while to free.
    freeAside(std::move(previous));
}

void ComputationRowsNotifier::applyTemplate(const QString& templateId)
{
    QList<ComputationRow> rows;
    try {
        rows = m_container.get<ProjectTemplateService>().templateRows(templateId);
    } catch (const std::exception& e) {
        // Nothing was stored, so no undo step either.
        publishError(e);
        return;
    }
    // appendRows takes the snapshot and stores all rows or none.
    if (appendRows(rows) == rows.size())
        loadRows();
}

void ComputationRowsNotifier::saveTemplate(const QString& name)
{
    settleOrdering();
    m_container.get<ProjectTemplateService>().saveTemplate(name, state().rows);
}

std::optional<ComputationRow> ComputationRowsNotifier::addExecutedRow(const NewRowFields& fields,
                                                                     const QDateTime& measuredAt,
                                                                     double multiplier)
{
    settleOrdering();
    try {
        NewRowFields unlocked = fields;
        unlocked.basic.categoryLocked = false;
        const ComputationRow added = useCases()->addExecutedRow(unlocked, measuredAt, multiplier);
        // The snapshot only once the row exists: a refused add leaves no
        // undo step that would undo nothing.
        pushUndoSnapshot();
        publishAppended(added);
        return added;
    } catch (const std::exception& e) {
        publishError(e);
        return std::nullopt;
    }
}

void ComputationRowsNotifier::updateRow(const ComputationRow& row)
{
    // A row edited while a new order was being worked out keeps the number
    // that order gives it (the caller's copy has the one it had before).
    const bool reordered = settleOrdering();
    if (billedRow(row.id, m_lastEditedIndex)) {
        refuse(kBilledRowLocked);
        return;
    }
    if (!measuresFinite(row)) {
        refuse(kMeasureOverflow);
        return;
    }
    const QDateTime now = m_clock.now();
    const bool continuesBurst = m_lastEditedRowId == row.id && m_lastEditTime
        && m_lastEditTime->msecsTo(now) * 1000 < kEditBurstMicros;
    if (!continuesBurst)
        pushUndoSnapshot();
    m_lastEditedRowId = row.id;
    m_lastEditTime = now;

    // The row may live in the published list, which is about to change.
    RowRef edited = makeRowRef(row);
    SharedRows rows = m_shown;
    const qsizetype at = positionOf(edited->id, m_lastEditedIndex);
    if (reordered && at >= 0 && rows.number(at) != row.orderNumber)
        edited = makeRowRef(row.copyWith({.orderNumber = rows.number(at)}));
    if (at >= 0)
        rows.set(at, slotOf(edited));
    m_lastEditedIndex = at;
    publishRows(std::move(rows));
    try {
        useCases()->updateRow(*edited);
    } catch (const std::exception& e) {
        publishError(e);
    }
}

void ComputationRowsNotifier::deleteRow(const QString& rowId)
{
    settleOrdering();
    if (billedRow(rowId, m_shown.size() - 1)) {
        refuse(kBilledRowLocked);
        return;
    }
    pushUndoSnapshot();
    try {
        useCases()->deleteRow(rowId);
        SharedRows rows = m_shown;
        const qsizetype at = positionOf(rowId, rows.size() - 1);
        if (at >= 0)
            rows.remove(at);
        publishRows(std::move(rows));
    } catch (const std::exception& e) {
        publishError(e);
    }
}

void ComputationRowsNotifier::deleteRows(const QStringList& rowIds)
{
    settleOrdering();
    if (std::any_of(rowIds.cbegin(), rowIds.cend(), [this](const QString& id) { return billedRow(id) != nullptr; })) {
        refuse(kBilledRowLocked);
        return;
    }
    pushUndoSnapshot();
    try {
        useCases()->deleteRowIds(rowIds);
        const QSet<QString> ids(rowIds.cbegin(), rowIds.cend());
        OrderDelta remaining = renumberedOrder(
            slotsWhere(m_shown, [&ids](const ComputationRow& row) { return !ids.contains(row.id); }));
        publishRows(remaining.target);
        if (!remaining.target.isEmpty())
            storeOrder(std::move(remaining));
    } catch (const std::exception& e) {
        publishError(e);
    }
}

void ComputationRowsNotifier::duplicateRow(const ComputationRow& source)
{
    settleOrdering();
    pushUndoSnapshot();
    try {
        const auto gateway = useCases();
        NewRowFields fields;
        fields.basic = {.category = source.category,
                        .description = source.description,
                        .unitPrice = source.unitPrice,
                        .customNote = source.customNote,
                        .length = source.length,
                        .width = source.width,
                        .height = source.height,
                        .categoryLocked = source.categoryLocked,
                        .unit = source.rowUnitType};
        fields.sectionName = source.sectionName;
        fields.rentalType = source.rentalType;
        fields.laborPercent = source.laborPercent;
        fields.materialPercent = source.materialPercent;
        fields.equipmentPercent = source.equipmentPercent;
        fields.overheadPercent = source.overheadPercent;
        fields.isSafety = source.isSafety;
        fields.priceListItemId = source.priceListItemId;
        const ComputationRow added = gateway->addRow(fields);

        const QList<ComputationRow> reloaded = gateway->loadRows();
        if (reloaded.isEmpty()) {
            loadRows();
            return;
        }

        // The executed-row fields (isAccounting, isExtra, measurement date,
        // billing statement) are never copied: a copy is an estimate row.
        ComputationRow copy = added
            .withDimensions(source.measureLines, source.multiplier, source.length, source.width,
                            source.height, source.manualQuantity)
            .copyWith({.rowZoneId = source.rowZoneId,
                       .rowZoneName = source.rowZoneName,
                       .calcMode = source.calcMode,
                       .notes = source.notes,
                       .lineNote = source.lineNote,
                       .calcDensity = source.calcDensity,
                       .fromListing = source.fromListing});
        gateway->updateRow(copy);

        QList<ComputationRow> rows = withoutId(reloaded, copy.id);
        const qsizetype at = indexOfId(rows, source.id);
        if (at >= 0)
            rows.insert(at + 1, copy);
        else
            rows.append(copy);
        rows = renumberRows(rows);
        publishRows(SharedRows(rows));
        storeOrder(rows);
    } catch (const std::exception& e) {
        publishError(e);
    }
}

void ComputationRowsNotifier::insertRow(const ComputationRow& row, std::optional<qsizetype> index)
{
    settleOrdering();
    if (!measuresFinite(row)) {
        refuse(kMeasureOverflow);
        return;
    }
    pushUndoSnapshot();
    try {
        const auto gateway = useCases();
        NewRowFields fields;
        fields.basic = {.category = row.category,
                        .description = row.description,
                        .unitPrice = row.unitPrice,
                        .customNote = row.customNote,
                        .unit = row.rowUnitType};
        fields.sectionName = row.sectionName;
        fields.rentalType = row.rentalType;
        fields.laborPercent = row.laborPercent;
        fields.materialPercent = row.materialPercent;
        fields.equipmentPercent = row.equipmentPercent;
        fields.overheadPercent = row.overheadPercent;
        fields.isSafety = row.isSafety;
        fields.priceListItemId = row.priceListItemId;
        const ComputationRow added = gateway->addRow(fields);

        // Zone and the executed-row fields are not taken over.
        const ComputationRow complete = added
            .copyWith({.calcMode = row.calcMode,
                       .notes = row.notes,
                       .lineNote = row.lineNote,
                       .calcDensity = row.calcDensity,
                       .fromListing = true})
            .withDimensions(row.measureLines, row.multiplier, row.length, row.width, row.height,
                            std::nullopt);
        gateway->updateRow(complete);

        if (!index) {
            // Its order number is already the project's highest.
            SharedRows rows = m_shown;
            rows.append(slotOf(makeRowRef(complete)));
            publishRows(std::move(rows));
            return;
        }

        const QList<ComputationRow> reloaded = gateway->loadRows();
        if (reloaded.isEmpty()) {
            loadRows();
            return;
        }
        QList<ComputationRow> rows = withoutId(reloaded, complete.id);
        rows.insert(std::clamp<qsizetype>(*index, 0, rows.size()), complete);
        rows = renumberRows(rows);
        publishRows(SharedRows(rows));
        storeOrder(rows);
    } catch (const std::exception& e) {
        publishError(e);
    }
}

void ComputationRowsNotifier::setRows(const QList<ComputationRow>& rows)
{
    const QList<ComputationRow> given = rows; // may be the published list itself
    settleOrdering();
    if (!keepsBilledRows(given)) {
        refuse(kBilledRowLocked);
        return;
    }
    settleWrite();
    pushUndoSnapshot();
    const SharedRows stored = m_shown;
    SharedRows next = sharedLike(given, m_shown);
    publishRows(next);
    try {
        if (m_tableMayDiffer)
            storeOrder(given);
        else
            storeOrder(orderDelta(stored, next));
        // The table numbers the rows 1..n whatever the list says.
        if (!numberedInOrder(given))
            m_tableMayDiffer = true;
    } catch (const std::exception& e) {
        publishError(e);
    }
}

void ComputationRowsNotifier::onRowsAboutToMove(QObject* receiver, std::function<void()> letGo)
{
    m_rowsMoveListeners.emplace_back(receiver, std::move(letGo));
}

ComputationRowsNotifier::WorkedOrder ComputationRowsNotifier::workOut(const SharedRows& rows, Order order)
{
    WorkedOrder worked;
    worked.positions = order(rows);
    std::vector<RowSlot> ordered;
    ordered.reserve(worked.positions.size());
    for (const qsizetype at : worked.positions)
        ordered.push_back(rows.at(at));
    worked.next = renumberedOrder(std::move(ordered));
    return worked;
}

void ComputationRowsNotifier::reorder(Order order, bool snapshot)
{
    settleOrdering();
    if (m_shown.size() < m_orderAsideFrom) {
        WorkedOrder worked = workOut(m_shown, order);
        applyOrder(worked.positions, std::move(worked.next), snapshot);
        return;
    }
    // Shared rows never change: the worker reads its own copy.
    auto worked = std::make_shared<WorkedOrder>();
    QFuture<void> work = QtConcurrent::run([from = m_shown, order, worked] { *worked = workOut(from, order); });
    m_ordering = PendingOrder{m_shown, order, snapshot, std::move(worked), work};
    m_orderingWatch.setFuture(work);
}

bool ComputationRowsNotifier::settleOrdering()
{
    if (!m_ordering)
        return false;
    PendingOrder pending = std::move(*m_ordering);
    m_ordering.reset();
    pending.work.waitForFinished();
    // Every change settles the order first, so the rows are still the ones
    // it was worked out from; anything else is ordered again.
    const CommonEnds same = commonEnds(m_shown, pending.from);
    WorkedOrder worked = m_shown.size() == pending.from.size() && same.head == m_shown.size()
        ? std::move(*pending.worked)
        : workOut(m_shown, pending.order);
    try {
        applyOrder(worked.positions, std::move(worked.next), pending.snapshot);
    } catch (const std::exception& e) {
        publishError(e);
    }
    return true;
}

void ComputationRowsNotifier::rowsAboutToMove()
{
    std::erase_if(m_rowsMoveListeners, [](const auto& listener) { return listener.first.isNull(); });
    for (const auto& listener : std::vector(m_rowsMoveListeners)) {
        if (listener.first)
            listener.second();
    }
}

void ComputationRowsNotifier::applyOrder(const std::vector<qsizetype>& positions, OrderDelta next, bool snapshot)
{
    if (snapshot)
        pushUndoSnapshot();
    rowsAboutToMove();

    // The published rows move to their new places (see publishRows).
    QList<ComputationRow> rows = std::move(const_cast<ComputationRowsState&>(state()).rows);
    if (rows.size() == qsizetype(positions.size())) {
        moveToPositions(rows, positions);
        for (qsizetype i = 0; i < rows.size(); ++i)
            rows[i].orderNumber = int(i + 1);
    } else {
        rows = next.target.rows();
    }
    // The same rows in a new order: their places move, their ids stay.
    m_shown = next.target;
    m_positions.permute(positions);
    publish({.rows = std::move(rows)});
    history()->prepare(m_shown);

    try {
        storeOrder(std::move(next));
    } catch (...) {
        m_tableMayDiffer = true;
        throw; // not caught here: the caller reports it
    }
}

void ComputationRowsNotifier::sortByTotal()
{
    reorder(orderPositionsByTotal, true);
}

void ComputationRowsNotifier::sortByDescription()
{
    reorder(orderPositionsByDescription, true);
}

void ComputationRowsNotifier::sortByCategory()
{
    reorder(orderPositionsByCategory, true);
}

void ComputationRowsNotifier::sortByZone()
{
    reorder(orderPositionsByZone, true);
}

void ComputationRowsNotifier::autoGroupBySection(bool pushUndo)
{
    reorder(orderPositionsBySection, pushUndo);
}

void ComputationRowsNotifier::clearAll()
{
    settleOrdering();
    pushUndoSnapshot();
    try {
        // A billed row stays, whatever its kind.
        const auto kept = [](const ComputationRow& row) { return row.isAccounting || row.salId; };
        QList<ComputationRow> estimate;
        for (const ComputationRow& row : state().rows) {
            if (!kept(row))
                estimate.append(row);
        }
        useCases()->deleteRows(estimate);
        publishRows(SharedRows(slotsWhere(m_shown, kept)), {.loading = false});
    } catch (const std::exception& e) {
        publishError(e);
    }
}

void ComputationRowsNotifier::restore(bool fromUndo)
{
    settleOrdering();
    settleWrite();
    const auto h = history();
    const SharedRows shown = m_shown;
    const std::optional<SharedRows> snapshot = fromUndo ? h->popUndo(shown) : h->popRedo(shown);
    if (!snapshot)
        return;
    m_lastEditedRowId.reset();
    const SharedRows restored = withBilledRowsAsBilled(*snapshot, shown);
    publishRows(restored);
    try {
        if (m_tableMayDiffer) {
            h->persistRows(state().rows, currentProjectId());
            m_tableMayDiffer = false;
        } else {
            follow(h->startChanges(shown, restored, currentProjectId()));
        }
    } catch (const std::exception& e) {
        publishError(e);
    }
}

SharedRows ComputationRowsNotifier::withBilledRowsAsBilled(const SharedRows& rows, const SharedRows& shown)
{
    // The billed rows shown now are as their statements billed them.
    QHash<QString, qsizetype> billed;
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (shown.fields(i).salId)
            billed.insert(shown.fields(i).id, i);
    QHash<QString, qint64> stamps;
    if (rows.holdsUnbilledExecutedRows()) {
        try {
            stamps = useCases()->billingStamps();
        } catch (const std::exception&) {
            // The store still refuses to bill a row twice; the next load
            // shows the stamps.
        }
    }
    if (billed.isEmpty() && stamps.isEmpty())
        return rows;
    SharedRows kept = rows;
    QSet<QString> seen;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ComputationRow& row = rows.fields(i);
        if (const auto at = billed.constFind(row.id); at != billed.constEnd()) {
            seen.insert(row.id);
            if (!sameFields(shown.fields(*at), row))
                kept.set(i, {shown.at(*at).row, rows.number(i)});
            continue;
        }
        const auto stamp = stamps.constFind(row.id);
        if (stamp != stamps.constEnd() && row.salId != *stamp)
            kept.set(i, {makeRowRef(row.copyWith({.salId = *stamp})), rows.number(i)});
    }
    // A billed row the restored list lacks (added after it) stays.
    if (seen.size() < billed.size())
        for (qsizetype i = 0; i < shown.size(); ++i)
            if (shown.fields(i).salId && !seen.contains(shown.fields(i).id))
                kept.append(shown.at(i));
    return kept;
}

void ComputationRowsNotifier::undo()
{
    restore(true);
}

void ComputationRowsNotifier::redo()
{
    restore(false);
}

void ComputationRowsNotifier::applyArticleChanges(const ArticleRowChanges& article)
{
    settleOrdering();
    // A billed row keeps what its statement billed.
    const auto linked = [&](const ComputationRow& row) {
        return row.priceListItemId == article.articleId && !row.salId;
    };
    if (std::none_of(state().rows.cbegin(), state().rows.cend(), linked))
        return;
    pushUndoSnapshot();

    SharedRows rows = m_shown;
    std::vector<RowRef> changed;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!linked(rows.fields(i)))
            continue;
        changed.push_back(makeRowRef(rows.row(i).copyWith({.description = article.displayText,
                                                           .unitPrice = article.unitPrice,
                                                           .laborPercent = article.laborPercent,
                                                           .materialPercent = article.materialPercent,
                                                           .equipmentPercent = article.equipmentPercent,
                                                           .overheadPercent = article.overheadPercent})));
        rows.set(i, slotOf(changed.back()));
    }
    publishRows(std::move(rows));
    const auto gateway = useCases();
    try {
        for (const RowRef& row : changed)
            gateway->updateRow(*row);
    } catch (...) {
        m_tableMayDiffer = true;
        throw; // not caught here: the caller reports it
    }
}

} // namespace qd
