#include "store/rows/computation_rows_notifier.h"

#include "core/app_container.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/guard.h"
#include "store/current_project.h"
#include "store/rows/computation_rows_gateway.h"
#include "store/rows/is_other_id.h"
#include "store/rows/row_order.h"
#include "store/rows/rows_history.h"

#include <QSet>
#include <QTimer>

#include <algorithm>

namespace qd {

namespace {

QList<ComputationRow> withoutIds(const QList<ComputationRow>& rows, const QSet<QString>& ids)
{
    QList<ComputationRow> kept;
    kept.reserve(rows.size());
    for (const ComputationRow& row : rows) {
        if (!ids.contains(row.id))
            kept.append(row);
    }
    return kept;
}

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
    scheduleLoad();
}

ComputationRowsNotifier::~ComputationRowsNotifier() = default;

void ComputationRowsNotifier::build()
{
    m_useCases.reset();
    m_orderer.reset();
    m_history.reset();
    // The edit-burst marker is deliberately kept.
    setState(ComputationRowsState{});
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
    if (!m_useCases)
        m_useCases = std::make_shared<ComputationRowsUseCases>(m_container);
    return m_useCases;
}

std::shared_ptr<RowOrderer> ComputationRowsNotifier::orderer()
{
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
    const auto h = history();
    s.canUndo = h->canUndo();
    s.canRedo = h->canRedo();
    setState(std::move(s));
}

void ComputationRowsNotifier::publish(const ComputationRowsStateChanges& changes)
{
    refreshUndoFlags(state().copyWith(changes));
}

void ComputationRowsNotifier::publishError(const std::exception& error)
{
    publish({.error = errorText(error)});
}

void ComputationRowsNotifier::pushUndoSnapshot()
{
    history()->push(state().rows);
}

void ComputationRowsNotifier::storeOrder(const QList<ComputationRow>& rows)
{
    orderer()->persistOrder(rows);
}

void ComputationRowsNotifier::loadRows()
{
    const QString projectId = currentProjectId();
    publish({.loading = true});
    try {
        const QList<ComputationRow> rows = useCases()->loadRows();
        if (currentProjectId() != projectId)
            return; // the holder was rebuilt for another project meanwhile
        publish({.rows = rows, .loading = false});
    } catch (const std::exception& e) {
        // A failure of a load for a project that is no longer open is
        // dropped like its result.
        if (currentProjectId() != projectId)
            return;
        publish({.loading = false, .error = errorText(e)});
    }
}

void ComputationRowsNotifier::addRow(const NewRowFields& fields)
{
    pushUndoSnapshot();
    try {
        NewRowFields unlocked = fields;
        unlocked.basic.categoryLocked = false;
        const ComputationRow added = useCases()->addRow(unlocked);
        QList<ComputationRow> rows = state().rows;
        rows.append(added);
        publish({.rows = rows});
    } catch (const std::exception& e) {
        publishError(e);
    }
}

void ComputationRowsNotifier::updateRow(const ComputationRow& row)
{
    const QDateTime now = m_clock.now();
    const bool continuesBurst = m_lastEditedRowId == row.id && m_lastEditTime
        && m_lastEditTime->msecsTo(now) * 1000 < kEditBurstMicros;
    if (!continuesBurst)
        pushUndoSnapshot();
    m_lastEditedRowId = row.id;
    m_lastEditTime = now;

    QList<ComputationRow> rows = state().rows;
    const qsizetype at = indexOfId(rows, row.id);
    if (at >= 0)
        rows[at] = row;
    publish({.rows = rows});
    try {
        useCases()->updateRow(row);
    } catch (const std::exception& e) {
        publishError(e);
    }
}

void ComputationRowsNotifier::deleteRow(const QString& rowId)
{
    pushUndoSnapshot();
    try {
        useCases()->deleteRow(rowId);
        publish({.rows = withoutId(state().rows, rowId)});
    } catch (const std::exception& e) {
        publishError(e);
    }
}

void ComputationRowsNotifier::deleteRows(const QStringList& rowIds)
{
    pushUndoSnapshot();
    try {
        useCases()->deleteRowIds(rowIds);
        const QSet<QString> ids(rowIds.cbegin(), rowIds.cend());
        const QList<ComputationRow> remaining = renumberRows(withoutIds(state().rows, ids));
        publish({.rows = remaining});
        if (!remaining.isEmpty())
            storeOrder(remaining);
    } catch (const std::exception& e) {
        publishError(e);
    }
}

void ComputationRowsNotifier::duplicateRow(const ComputationRow& source)
{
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
        publish({.rows = rows});
        storeOrder(rows);
    } catch (const std::exception& e) {
        publishError(e);
    }
}

void ComputationRowsNotifier::insertRow(const ComputationRow& row, std::optional<qsizetype> index)
{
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
            QList<ComputationRow> rows = state().rows;
            rows.append(complete);
            publish({.rows = rows});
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
        publish({.rows = rows});
        storeOrder(rows);
    } catch (const std::exception& e) {
        publishError(e);
    }
}

void ComputationRowsNotifier::setRows(const QList<ComputationRow>& rows)
{
    pushUndoSnapshot();
    publish({.rows = rows});
    try {
        storeOrder(rows);
    } catch (const std::exception& e) {
        publishError(e);
    }
}

void ComputationRowsNotifier::reorder(QList<ComputationRow> (*order)(const QList<ComputationRow>&),
                                      bool snapshot)
{
    if (snapshot)
        pushUndoSnapshot();
    const QList<ComputationRow> rows = order(state().rows);
    publish({.rows = rows});
    storeOrder(rows); // not caught: the caller reports it
}

void ComputationRowsNotifier::sortByTotal()
{
    reorder(sortRowsByTotal, true);
}

void ComputationRowsNotifier::sortByDescription()
{
    reorder(sortRowsByDescription, true);
}

void ComputationRowsNotifier::sortByCategory()
{
    reorder(sortRowsByCategory, true);
}

void ComputationRowsNotifier::sortByZone()
{
    reorder(sortRowsByZone, true);
}

void ComputationRowsNotifier::autoGroupBySection(bool pushUndo)
{
    reorder(groupRowsBySection, pushUndo);
}

void ComputationRowsNotifier::clearEstimateRows()
{
    pushUndoSnapshot();
    try {
        QList<ComputationRow> estimate;
        QSet<QString> ids;
        for (const ComputationRow& row : state().rows) {
            if (!row.isAccounting) {
                estimate.append(row);
                ids.insert(row.id);
            }
        }
        useCases()->deleteRows(estimate);
        publish({.rows = withoutIds(state().rows, ids), .loading = false});
    } catch (const std::exception& e) {
        publishError(e);
    }
}

void ComputationRowsNotifier::restore(bool fromUndo)
{
    const auto h = history();
    const std::optional<RowsSnapshot> snapshot =
        fromUndo ? h->popUndo(state().rows) : h->popRedo(state().rows);
    if (!snapshot)
        return;
    m_lastEditedRowId.reset();
    publish({.rows = *snapshot});
    try {
        h->persistRows(*snapshot, currentProjectId());
    } catch (const std::exception& e) {
        publishError(e);
    }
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
    const auto linked = [&](const ComputationRow& row) {
        return row.priceListItemId == article.articleId;
    };
    if (std::none_of(state().rows.cbegin(), state().rows.cend(), linked))
        return;
    pushUndoSnapshot();

    QList<ComputationRow> rows = state().rows;
    QList<ComputationRow> changed;
    for (ComputationRow& row : rows) {
        if (!linked(row))
            continue;
        row = row.copyWith({.description = article.displayText,
                            .unitPrice = article.unitPrice,
                            .laborPercent = article.laborPercent,
                            .materialPercent = article.materialPercent,
                            .equipmentPercent = article.equipmentPercent,
                            .overheadPercent = article.overheadPercent});
        changed.append(row);
    }
    publish({.rows = rows});
    const auto gateway = useCases();
    for (const ComputationRow& row : std::as_const(changed))
        gateway->updateRow(row); // not caught: the caller reports it
}

} // namespace qd
