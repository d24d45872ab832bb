// The computation grid's controller: builds the screen (top bar, column
// header, list, empty state, side panel, bottom sheet), keeps its local
// state, lays out the panes, hosts the row cards and answers the view's
// gestures and drags. Its commands are in grid_actions.cpp.

#include "boq/grid.h"

#include "boq/grid_toolbar.h"
#include "boq/row_editor.h"
#include "boq/row_photos_panel.h"
#include "boq/row_sheet.h"
#include "core/app_container.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/free_memory.h"
#include "core/preferences.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/icons.h"
#include "core/ui/page_route.h"
#include "core/ui/save_error.h"
#include "core/ui/snack.h"
#include "core/ui/style.h"
#include "store/current_project.h"
#include "store/photos/row_photos.h"
#include "store/project/project_config_notifier.h"
#include "store/rows/computation_rows_notifier.h"
#include "store/rows/computation_rows_use_cases.h"

#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QDragEnterEvent>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QStackedLayout>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace qd {

namespace {

constexpr int kFoldStripWidth = 40;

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
    m_topBarWidget = new GridTopBar(m_translations.state(), this);
    m_topBar = m_topBarWidget;
    m_search = m_topBarWidget->searchField();
    m_zones = m_topBarWidget->zoneBox();
    outer->addWidget(m_topBar);
    connect(m_topBarWidget, &GridTopBar::undoRequested, this, [this] { m_rows.undo(); });
    connect(m_topBarWidget, &GridTopBar::redoRequested, this, [this] { m_rows.redo(); });
    connect(m_topBarWidget, &GridTopBar::newRowRequested, this, [this] { addEmptyRow(); });
    connect(m_topBarWidget, &GridTopBar::menuAction, this, [this](const QString& key) { onMenuAction(key); });
    connect(m_topBarWidget, &GridTopBar::closeSelectionRequested, this, [this] { exitMultiSelect(); });
    connect(m_topBarWidget, &GridTopBar::selectAllRequested, this, [this] { toggleSelectAll(); });
    connect(m_topBarWidget, &GridTopBar::bulkDeleteRequested, this, [this] { confirmBulkDelete(); });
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
    connect(m_search, &QLineEdit::textChanged, this, [this] { rebuild(); });
    connect(m_zones, &QComboBox::activated, this, [this](int i) {
        const QVariant v = m_zones->itemData(i);
        setZoneFilter(v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt);
    });

    m_rowArea = new QFrame(this);
    m_rowArea->setObjectName(QStringLiteral("gridRowArea"));
    m_rowArea->setAcceptDrops(!readOnly);
    m_rowArea->installEventFilter(this);
    auto* area = new QHBoxLayout(m_rowArea);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);

    m_listColumn = new QWidget(m_rowArea);
    auto* column = new QVBoxLayout(m_listColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_columnHeader = new QFrame(m_listColumn);
    m_columnHeader->setObjectName(QStringLiteral("gridColumnHeader"));
    auto* header = new QHBoxLayout(m_columnHeader);
    header->setContentsMargins(0, 6, GridColumns::kEdgePad, 6);
    header->setSpacing(0);
    const GridColumns columns;
    const int widths[6] = {ComputationGridDelegate::kNumberWidth, -1, columns.quantity, columns.unit, columns.price,
                           columns.total};
    for (int i = 0; i < 6; ++i) {
        auto* l = new QLabel(m_columnHeader);
        l->setObjectName(QStringLiteral("gridHeader%1").arg(i));
        ui::setKind(l, ui::kind::hint);
        QFont f = l->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 0.85);
        l->setFont(f);
        if (widths[i] > 0)
            l->setFixedWidth(widths[i]);
        l->setAlignment((i == 2 || i >= 4 ? Qt::AlignRight : i == 0 ? Qt::AlignCenter : Qt::AlignLeft)
                        | Qt::AlignVCenter);
        if (i == 3)
            header->addSpacing(columns.gap);
        header->addWidget(l, widths[i] > 0 ? 0 : 1);
        m_headerLabels[i] = l;
    }
    column->addWidget(m_columnHeader);
    auto* divider = new QFrame(m_listColumn);
    ui::setKind(divider, ui::kind::divider);
    divider->setFixedHeight(1);
    column->addWidget(divider);

    auto* stackHost = new QWidget(m_listColumn);
    m_listStack = new QStackedLayout(stackHost);
    m_listStack->setContentsMargins(0, 0, 0, 0);
    m_loading = new QLabel(QStringLiteral("…"), stackHost);
    m_loading->setObjectName(QStringLiteral("gridLoading"));
    static_cast<QLabel*>(m_loading)->setAlignment(Qt::AlignCenter);
    m_listStack->addWidget(m_loading);

    m_model = new ComputationGridModel(this);
    m_view = new ComputationGridView(*this, stackHost);
    m_view->setModel(m_model);
    m_view->setItemDelegate(new ComputationGridDelegate(m_view));
    m_listStack->addWidget(m_view);

    auto* emptyHost = new QWidget(stackHost);
    auto* emptyLayout = new QVBoxLayout(emptyHost);
    m_empty = new QFrame(emptyHost);
    m_empty->setObjectName(QStringLiteral("gridEmpty"));
    ui::setKind(m_empty, ui::kind::card);
    m_empty->setAcceptDrops(!readOnly);
    m_empty->installEventFilter(this);
    m_empty->setMinimumSize(360, 200);
    auto* emptyInner = new QVBoxLayout(m_empty);
    emptyInner->setAlignment(Qt::AlignCenter);
    auto* emptyIcon = new QLabel(m_empty);
    emptyIcon->setObjectName(QStringLiteral("gridEmptyIcon"));
    emptyIcon->setAlignment(Qt::AlignCenter);
    QFont iconFont(ui::iconFontFamily());
    iconFont.setPixelSize(40);
    emptyIcon->setFont(iconFont);
    emptyIcon->setText(QString(QChar(char16_t(0xE8EF)))); // table rows
    m_emptyTitle = new QLabel(m_empty);
    m_emptyTitle->setObjectName(QStringLiteral("gridEmptyTitle"));
    ui::setKind(m_emptyTitle, ui::kind::title);
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    m_emptyHint = new QLabel(m_empty);
    m_emptyHint->setObjectName(QStringLiteral("gridEmptyHint"));
    ui::setKind(m_emptyHint, ui::kind::secondary);
    m_emptyHint->setAlignment(Qt::AlignCenter);
    m_emptyHint->setWordWrap(true);
    emptyInner->addWidget(emptyIcon);
    emptyInner->addWidget(m_emptyTitle);
    emptyInner->addWidget(m_emptyHint);
    emptyLayout->addStretch(1);
    emptyLayout->addWidget(m_empty, 0, Qt::AlignCenter);
    emptyLayout->addStretch(2);
    m_listStack->addWidget(emptyHost);
    column->addWidget(stackHost, 1);
    area->addWidget(m_listColumn, 1);
    m_listColumn->installEventFilter(this);

    m_side = new QFrame(m_rowArea);
    m_side->setObjectName(QStringLiteral("gridSidePanel"));
    auto* sideLayout = new QVBoxLayout(m_side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->setSpacing(0);
    m_sideFoldStrip = new QFrame(m_side);
    m_sideFoldStrip->setObjectName(QStringLiteral("gridFoldStrip"));
    m_sideFoldStrip->installEventFilter(this);
    auto* strip = new QVBoxLayout(m_sideFoldStrip);
    strip->setContentsMargins(4, 12, 4, 12);
    auto* chevron = new QLabel(m_sideFoldStrip);
    chevron->setFont(iconFont);
    QFont chevronFont(ui::iconFontFamily());
    chevronFont.setPixelSize(24);
    chevron->setFont(chevronFont);
    chevron->setText(QString(QChar(ui::icon::chevronLeft)));
    chevron->setAlignment(Qt::AlignHCenter);
    strip->addWidget(chevron);
    m_sideFoldBadge = new QLabel(m_sideFoldStrip);
    m_sideFoldBadge->setObjectName(QStringLiteral("gridFoldBadge"));
    ui::setKind(m_sideFoldBadge, ui::kind::chip);
    m_sideFoldBadge->setAlignment(Qt::AlignCenter);
    strip->addWidget(m_sideFoldBadge);
    strip->addStretch(1);
    sideLayout->addWidget(m_sideFoldStrip);
    m_sideHint = new QLabel(m_side);
    m_sideHint->setObjectName(QStringLiteral("gridSideHint"));
    ui::setKind(m_sideHint, ui::kind::hint);
    m_sideHint->setAlignment(Qt::AlignCenter);
    m_sideHint->setWordWrap(true);
    sideLayout->addWidget(m_sideHint, 1);
    area->addWidget(m_side);
    outer->addWidget(m_rowArea, 1);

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

void ComputationGrid::refreshTexts()
{
    const Translations& t = tr();
    const QString labels[6] = {QStringLiteral("N°"), t.tr(QStringLiteral("description")), t.tr(QStringLiteral("qty")),
                               QStringLiteral("U"), t.tr(QStringLiteral("unitPriceShort")),
                               t.tr(QStringLiteral("total"))};
    for (int i = 0; i < 6; ++i)
        m_headerLabels[i]->setText(labels[i].toUpper());
    m_emptyTitle->setText(t.tr(QStringLiteral("noComputationRows")));
    m_emptyHint->setText(t.tr(QStringLiteral("noComputationRowsHint")));
    m_sideHint->setText(t.tr(QStringLiteral("selectLineHint")));
    m_sideFoldStrip->setToolTip(t.tr(QStringLiteral("unfoldPanel")));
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
    if (row.isAccounting || row.sectionName != before.sectionName || row.category != before.category
        || row.rowZoneName != before.rowZoneName || gridLineTotal(row) != gridLineTotal(before))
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
    m_model->setContent(std::move(listed), m_spareItems, m_currency.state(), m_autoGroup.state());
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

void ComputationGrid::fitColumns()
{
    const GridColumns columns = gridColumnsFor(m_listColumn->width());
    if (columns == m_model->columns())
        return;
    const int widths[6] = {0, 0, columns.quantity, columns.unit, columns.price, columns.total};
    for (int i = 2; i < 6; ++i) {
        QLabel* l = m_headerLabels[i];
        l->setVisible(widths[i] > 0);
        if (widths[i] <= 0)
            continue;
        l->setFixedWidth(widths[i]);
        // A label keeps the size hints it measured with its old width.
        const QString text = l->text();
        l->clear();
        l->setText(text);
    }
    m_model->setColumns(columns);
}

int ComputationGrid::sideWidth() const
{
    return gridSideWidth(m_rowArea->width());
}

void ComputationGrid::layoutPanes()
{
    const ListedRows& listed = m_model->listed();
    if (!listed.rows.isEmpty()) {
        const int at = estimatePosition(m_selectedRowId);
        if (at < 0 || m_listedOfEstimate.value(at, -1) < 0)
            m_selectedRowId = listed.rows.first().id;
    }
    m_model->setSelectedRowId(m_selectedRowId);

    const int w = m_rowArea->width();
    m_twoPane = gridIsTwoPane(w);
    const bool loading = m_rows.state().loading;
    m_columnHeader->setVisible(!m_estimate.isEmpty() && !loading);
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
    if (m_sheet && m_sheet->isVisible()) {
        // The sheet follows its row; a row that is gone leaves it empty.
        const int at = estimateNumber(m_sheetRowId) - 1;
        if (at < 0) {
            if (m_sheetEditor)
                delete m_sheetEditor.data();
        } else if (m_sheetEditor) {
            m_sheetEditor->setRow(m_estimate.at(at));
            m_sheetEditor->setNumber(at + 1);
            m_sheetEditor->setCurrency(m_currency.state());
        }
    }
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

void ComputationGrid::refreshSidePanel()
{
    const bool folded = m_folds.of(PanelFold::panel).state();
    const int number = estimateNumber(m_selectedRowId);
    m_side->setFixedWidth(folded ? kFoldStripWidth : sideWidth());
    m_sideFoldStrip->setVisible(folded);
    m_sideFoldBadge->setVisible(folded && number > 0);
    m_sideFoldBadge->setText(QString::number(number));
    m_sideHint->setVisible(!folded && number == 0);
    if (folded || number == 0) {
        if (m_sideEditor)
            delete m_sideEditor.data();
        return;
    }
    const ComputationRow& row = m_estimate.at(number - 1);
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
        static_cast<QVBoxLayout*>(m_side->layout())->addWidget(m_sideEditor, 1);
        m_sideEditor->show();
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
    auto* editor = new RowEditor(row, number, m_currency.state(),
                                 RowEditorServices{m_translations, m_folds, m_projectConfig}, parent);
    if (m_container.canProvide<RowPhotosNotifier>()) {
        auto* photos = new RowPhotosPanel(m_container, row.id);
        editor->setPhotosBody(photos);
        auto showCount = [editor](int count) {
            editor->setPhotosSummary(count > 0 ? QStringLiteral("(%1)").arg(count) : QString());
        };
        connect(photos, &RowPhotosPanel::countChanged, editor, showCount);
        showCount(photos->photoCount());
    }
    bindEditor(editor);
    return editor;
}

void ComputationGrid::bindEditor(RowEditor* editor)
{
    connect(editor, &RowEditor::changed, this, [this, editor](const ComputationRow& edited) {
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
    if (!m_twoPane)
        openRowSheet(id);
}

void ComputationGrid::openRowSheet(const QString& rowId)
{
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
}

void ComputationGrid::closeSheet()
{
    if (m_sheetEditor)
        delete m_sheetEditor.data();
    if (m_sheet)
        m_sheet->hide();
    m_sheetRowId.clear();
}

int ComputationGrid::dropIndexAt(QPoint pos, int* indicatorY) const
{
    const ListedRows& listed = m_model->listed();
    int y = pos.y();
    int index = int(listed.rows.size());
    const int lines = m_model->rowCount();
    if (listed.rows.isEmpty()) {
        index = 0;
    } else if (lines > 0) {
        QModelIndex at = m_view->indexAt(QPoint(1, pos.y()));
        if (!at.isValid()) {
            const QRect first = m_view->visualRect(m_model->index(0));
            at = m_model->index(pos.y() < first.top() ? 0 : lines - 1);
        }
        int line = at.row();
        const GridItem* item = &m_model->item(line);
        QRect rect = m_view->visualRect(at);
        if (item->kind == GridItem::Row) {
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
            if (line < lines) {
                index = m_model->item(line).listed;
                y = m_view->visualRect(m_model->index(line)).top();
            } else {
                index = int(listed.rows.size());
                y = rect.bottom() + 1;
            }
        }
    }
    if (indicatorY)
        *indicatorY = std::clamp(y, 0, m_view->viewport()->height());
    return index;
}

void ComputationGrid::onArticleHover(QPoint pos)
{
    int y = 0;
    const int index = dropIndexAt(pos, &y);
    if (index != m_dropIndex) {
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
    const qsizetype index = mapDropIndexToRows(m_dropIndex < 0 ? m_model->listed().rows.size() : m_dropIndex,
                                               m_model->listed().rows, m_estimate);
    onArticleLeave();
    m_inGridDrop = true;
    const QList<ComputationRow> before = m_rows.state().rows;
    m_rows.insertRow(listingItemToRow(item));
    placeNewRow(before, index);
}

void ComputationGrid::onArticleDroppedOnEmpty(const CatalogItem& item)
{
    onArticleLeave();
    m_rows.insertRow(listingItemToRow(item));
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

void ComputationGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutPanes();
}

void ComputationGrid::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        m_view->viewport()->update();
}

bool ComputationGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_listColumn && event->type() == QEvent::Resize)
        fitColumns();
    if (watched == m_rowArea) {
        if (event->type() == QEvent::Resize)
            layoutPanes();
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
            if (e->mimeData()->hasUrls() && !m_readOnly) {
                e->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::DragLeave || event->type() == QEvent::Drop) {
            m_fileDragHover = false;
            ui::setStyleFlag(m_rowArea, "fileDragHover", false);
            if (event->type() == QEvent::Drop) {
                auto* e = static_cast<QDropEvent*>(event);
                if (e->mimeData()->hasUrls() && !m_readOnly) {
                    QStringList paths;
                    for (const QUrl& url : e->mimeData()->urls()) {
                        if (url.isLocalFile())
                            paths << url.toLocalFile();
                    }
                    e->acceptProposedAction();
                    onFilesDropped(paths);
                    return true;
                }
            }
        }
    } else if (watched == m_empty) {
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
