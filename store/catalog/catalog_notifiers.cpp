/*
 * Holds the catalogues, the articles of the selected one and its price folders as observable
 * state. CatalogNotifier owns the selection and announces it through selectedCatalogId; the other
 * two notifiers listen to it, empty their lists on a change and read the new catalogue in a later
 * turn of the event loop. Adding or deleting an article reloads the article list at once and the
 * catalogues afterwards. Load errors of catalogues and articles end up as text in the state, those
 * of folders in the log, while ensureFolder and deleteFolder let theirs reach the caller.
 */
#include "store/catalog/catalog_notifiers.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/guard.h"
#include "store/catalog/catalog_repositories.h"
#include "store/catalog/linked_rows_updater.h"
#include "store/default_catalog.h"

#include <QLoggingCategory>
#include <QTimer>
#include <QUuid>

namespace qd {

namespace {

Q_LOGGING_CATEGORY(lcFolders, "PriceFoldersNotifier")

// Runs fn once the event loop is free again; a failure never leaves the
// timer.
template <typename Fn>
void later(QObject* context, Fn fn)
{
    // The timer belongs to the context object: if that is destroyed first, Qt drops the call, so
    // fn may use the context freely.
    QTimer::singleShot(0, context, [fn = std::move(fn)] { guarded(fn); });
}

} // namespace

// Made from built-in constants without the database, so it is available even when the repository
// fails.
Catalog standardCatalog()
{
    return {QString::fromUtf8(kDefaultCatalogId), QString::fromUtf8(kDefaultCatalogName)};
}

CatalogState CatalogState::copyWith(const CatalogStateChanges& c) const
{
    CatalogState copy;
    copy.catalogs = c.catalogs.value_or(catalogs);
    copy.selectedCatalogId = c.selectedCatalogId.value_or(selectedCatalogId);
    copy.items = c.items.value_or(items);
    copy.isLoading = c.isLoading.value_or(isLoading);
    // Taken over directly, unlike the other fields: a change that names no error clears the
    // previous one. The order of publish calls therefore decides whether a message survives.
    copy.error = c.error;
    return copy;
}

CatalogItemsState CatalogItemsState::copyWith(std::optional<bool> loading,
                                              std::optional<QString> newError) const
{
    return {items, loading.value_or(isLoading), std::move(newError)};
}

// --- CatalogNotifier ---

CatalogNotifier::CatalogNotifier(CatalogRepository& repository, RetryWait wait, QObject* parent)
    : StateHolder(CatalogState{}, parent), m_repository(repository), m_wait(std::move(wait)),
      m_selectedId(CatalogState{}.selectedCatalogId)
{
    // Without a wait function from the caller, single-shot timers do the waiting. They hang on
    // this object, so a callback still pending is dropped when the notifier is destroyed.
    if (!m_wait) {
        m_wait = [this](int ms, std::function<void()> next) {
            QTimer::singleShot(ms, this, [next = std::move(next)] { guarded(next); });
        };
    }
    // Deferred so that the constructor finishes, and its creator can connect listeners, before the
    // first state change.
    later(this, [this] { loadCatalogsWithRetry(); });
}

// The class changes its state only through this method, which keeps the selected id in step. The
// state is set first, so a listener on the id already finds the matching state.
void CatalogNotifier::publish(const CatalogStateChanges& changes)
{
    setState(state().copyWith(changes));
    m_selectedId.update(state().selectedCatalogId);
}

void CatalogNotifier::loadCatalogsWithRetry()
{
    retryWithDelays(
        [this] {
            loadCatalogs();
            return !state().catalogs.isEmpty();
        },
        kCatalogRetryDelaysMs, m_wait);
}

void CatalogNotifier::loadCatalogs()
{
    publish({.isLoading = true});
    try {
        QList<Catalog> catalogs = m_repository.listCatalogs();
        const QString standardId = QString::fromUtf8(kDefaultCatalogId);
        const bool hasStandard = std::any_of(catalogs.cbegin(), catalogs.cend(),
                                             [&](const Catalog& c) { return c.id == standardId; });
        // The standard catalogue is put in front only when the store lacks it: stored A and B
        // become standard, A, B, while a list that contains it keeps its order.
        if (!hasStandard)
            catalogs.prepend(standardCatalog());
        publish({.catalogs = catalogs, .isLoading = false});
    } catch (const std::exception& e) {
        publish({.catalogs = QList<Catalog>{standardCatalog()}, .isLoading = false,
                 .error = errorText(e)});
        // Going on to loadItems would publish a state without an error and wipe the message just
        // set.
        return;
    }
    loadItems(state().selectedCatalogId);
}

void CatalogNotifier::loadItems(const QString& catalogId)
{
    try {
        QList<CatalogItem> items = m_repository.listItems(catalogId);
        publish({.items = std::move(items)});
    } catch (const std::exception& e) {
        publish({.error = errorText(e)});
    }
}

// The selection is published before the articles are read, so listeners on the id react first. The
// id is not checked against the catalogue list.
void CatalogNotifier::selectCatalog(const QString& catalogId)
{
    publish({.selectedCatalogId = catalogId});
    loadItems(catalogId);
}

// --- CatalogItemsNotifier ---

CatalogItemsNotifier::CatalogItemsNotifier(CatalogNotifier& catalogs, CatalogRepository& repository,
                                           UpdatePriceListItem& updateItem,
                                           DeletePriceListItem& deleteItem,
                                           LinkedRowsUpdater& linkedRows, QObject* parent)
    : StateHolder(CatalogItemsState{}, parent), m_catalogs(catalogs), m_repository(repository),
      m_updateItem(updateItem), m_deleteItem(deleteItem), m_linkedRows(linkedRows)
{
    connect(&m_catalogs.selectedCatalogId(), &StateHolderBase::changed, this, [this] { build(); });
    // The signal reports only later changes, so the first load has to be started here.
    build();
}

void CatalogItemsNotifier::build()
{
    // Skips a notification when the state is already the initial one, as it is during
    // construction.
    if (!(state() == CatalogItemsState{}))
        setState(CatalogItemsState{});
    const QString catalogId = m_catalogs.selectedCatalogId().value();
    // Published even when the selection has moved on meanwhile.
    later(this, [this, catalogId] { publishLoaded(catalogId, false); });
}

void CatalogItemsNotifier::publishLoaded(const QString& catalogId, bool keepOnFailure)
{
    try {
        setState({m_repository.listItems(catalogId), false, std::nullopt});
    } catch (const std::exception& e) {
        // After a reload the old list still belongs to the selected catalogue and is worth
        // keeping; after a change of catalogue it is not, so the failure leaves an empty list.
        if (keepOnFailure)
            setState(state().copyWith(false, errorText(e)));
        else
            setState({{}, false, errorText(e)});
    }
}

void CatalogItemsNotifier::reload()
{
    // The current articles stay in the state while it is marked as loading, so listeners do not
    // see an empty list in between.
    setState(state().copyWith(true));
    publishLoaded(m_catalogs.selectedCatalogId().value(), true);
}

void CatalogItemsNotifier::publishError(const std::exception& error)
{
    setState(state().copyWith(std::nullopt, errorText(error)));
}

void CatalogItemsNotifier::reloadCatalogsLater()
{
    CatalogNotifier* catalogs = &m_catalogs;
    // Runs in the context of the catalogue notifier and captures only a pointer to it, so the
    // reload still happens if this object is destroyed first.
    later(catalogs, [catalogs] { catalogs->loadCatalogs(); });
}

void CatalogItemsNotifier::saveArticle(const CatalogItem& item, bool isNew)
{
    if (!isNew) {
        updateArticle(item);
        return;
    }
    try {
        // A new article goes into the catalogue selected now, whatever catalogId it arrived with.
        m_repository.insertItem(item.copyWith({.catalogId = m_catalogs.selectedCatalogId().value()}));
    } catch (const std::exception& e) {
        publishError(e);
        // A reload after the failure would publish a state without the error and hide it.
        return;
    }
    reload();
    reloadCatalogsLater();
}

void CatalogItemsNotifier::updateArticle(const CatalogItem& item)
{
    try {
        m_updateItem.call(item);
        reload();
        // Comes after the reload, which would otherwise clear an error raised here. If this step
        // throws, the article stays changed and the refreshed list gains the error text. An
        // article with an empty name and the description "Excavation" is passed on as
        // "Excavation".
        m_linkedRows.applyArticleChanges({
            .articleId = item.id,
            .displayText = item.name.isEmpty() ? item.description : item.name,
            .unitPrice = item.unitPrice,
            .laborPercent = item.laborPercent,
            .materialPercent = item.materialPercent,
            .equipmentPercent = item.equipmentPercent,
            .overheadPercent = item.overheadPercent,
        });
    } catch (const std::exception& e) {
        publishError(e);
    }
}

void CatalogItemsNotifier::deleteArticle(const QString& itemId)
{
    try {
        m_deleteItem.call(itemId);
    } catch (const std::exception& e) {
        publishError(e);
        return;
    }
    reload();
    reloadCatalogsLater();
}

// --- PriceFoldersNotifier ---

PriceFoldersNotifier::PriceFoldersNotifier(CatalogNotifier& catalogs,
                                           PriceFoldersRepository& repository, const Clock& clock,
                                           QObject* parent)
    : StateHolder(QList<PriceFolder>{}, parent), m_catalogs(catalogs), m_repository(repository),
      m_clock(clock)
{
    connect(&m_catalogs.selectedCatalogId(), &StateHolderBase::changed, this, [this] { build(); });
    build();
}

void PriceFoldersNotifier::build()
{
    if (!state().isEmpty())
        setState({});
    const QString catalogId = m_catalogs.selectedCatalogId().value();
    // The load carries the id it was queued for, so that it can be compared with the selection
    // when it runs. If A and then B are selected in one turn, the load for A finds B selected and
    // publishes nothing.
    QTimer::singleShot(0, this, [this, catalogId] {
        // A failed load leaves the list empty; it is only logged.
        guarded([&] { load(catalogId); },
                [](std::exception_ptr e) { qCWarning(lcFolders).noquote() << errorText(e); });
    });
}

void PriceFoldersNotifier::load(const QString& catalogId)
{
    QList<PriceFolder> folders = m_repository.listByCatalog(catalogId);
    // A late answer for a catalogue that is no longer selected is dropped.
    if (m_catalogs.selectedCatalogId().value() == catalogId)
        setState(std::move(folders));
}

void PriceFoldersNotifier::ensureFolder(ItemCategory category)
{
    const QList<PriceFolder>& folders = state();
    if (std::any_of(folders.cbegin(), folders.cend(),
                    [&](const PriceFolder& f) { return f.category == category; }))
        return;
    const PriceFolder folder{QUuid::createUuid().toString(QUuid::WithoutBraces),
                             m_catalogs.selectedCatalogId().value(), category, m_clock.now()};
    // Stored before it is listed: if the insert throws, the list stays as it was and the caller
    // gets the exception.
    m_repository.insert(folder);
    QList<PriceFolder> next = state();
    next << folder;
    setState(std::move(next));
}

void PriceFoldersNotifier::deleteFolder(ItemCategory category)
{
    // Every folder of the category is removed, not just the first. The remaining ones are
    // collected separately and published after the loop, so the list is not replaced while it is
    // being walked.
    QList<PriceFolder> kept;
    for (const PriceFolder& folder : state()) {
        if (folder.category == category)
            m_repository.remove(folder.id);
        else
            kept << folder;
    }
    setState(std::move(kept));
}

} // namespace qd
