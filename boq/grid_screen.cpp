// The computation grid's screen: building its top bar, column header, list,
// empty state and side panel, and their texts.

#include "boq/grid.h"

#include "boq/grid_toolbar.h"
#include "core/translations.h"
#include "core/ui/icons.h"
#include "core/ui/style.h"
#include "store/rows/computation_rows_notifier.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace qd {

// The grid's widget tree is built here once, and its parts are stored in members that the layout
// code later shows, hides and resizes. buildRowArea puts the list column beside the side panel;
// buildListColumn stacks the column header over three pages, and the page order is relied on when
// one is chosen. Most labels are created without text, and refreshTexts fills them, so it can run
// only after the builders. Actions in the top bar reach the grid through signals.
QWidget* ComputationGrid::buildTopBar()
{
    // The bar keeps the address of these translations and not a copy, so it must be given the new
    // ones through setTranslations when they are replaced.
    m_topBarWidget = new GridTopBar(m_translations.state(), this);
    m_topBar = m_topBarWidget;
    // Both widgets belong to the bar; the grid only listens to them and reads them.
    m_search = m_topBarWidget->searchField();
    m_zones = m_topBarWidget->zoneBox();
    connect(m_topBarWidget, &GridTopBar::undoRequested, this, [this] { m_rows.undo(); });
    connect(m_topBarWidget, &GridTopBar::redoRequested, this, [this] { m_rows.redo(); });
    connect(m_topBarWidget, &GridTopBar::newRowRequested, this, [this] { addEmptyRow(); });
    connect(m_topBarWidget, &GridTopBar::menuAction, this, [this](const QString& key) { onMenuAction(key); });
    connect(m_topBarWidget, &GridTopBar::closeSelectionRequested, this, [this] { exitMultiSelect(); });
    connect(m_topBarWidget, &GridTopBar::selectAllRequested, this, [this] { toggleSelectAll(); });
    connect(m_topBarWidget, &GridTopBar::bulkDeleteRequested, this, [this] { confirmBulkDelete(); });
    // Runs on each change of the text, including the one made by the field's clear button.
    connect(m_search, &QLineEdit::textChanged, this, [this] { rebuild(); });
    // QComboBox emits activated only when the user picks an entry, so filling or resetting the box
    // from code does not change the filter.
    connect(m_zones, &QComboBox::activated, this, [this](int i) {
        const QVariant v = m_zones->itemData(i);
        // An entry without data stands for no filter. This differs from an entry holding an empty
        // string, which is passed on as a filter value.
        setZoneFilter(v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt);
    });
    return m_topBar;
}

// The list column has the stretch and takes the width left over; the side panel has none, as
// refreshSidePanel gives it a fixed width.
QWidget* ComputationGrid::buildRowArea()
{
    m_rowArea = new QFrame(this);
    m_rowArea->setObjectName(QStringLiteral("gridRowArea"));
    m_rowArea->setAcceptDrops(!m_readOnly);
    m_rowArea->installEventFilter(this);
    auto* area = new QHBoxLayout(m_rowArea);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);
    area->addWidget(buildListColumn(), 1);
    // Has to follow buildListColumn, which creates m_listColumn.
    m_listColumn->installEventFilter(this);
    area->addWidget(buildSidePanel());
    return m_rowArea;
}

// The pages must be added in the order loading, list, empty state, because layoutPanes selects
// them by index 0, 1 and 2.
QWidget* ComputationGrid::buildListColumn()
{
    m_listColumn = new QWidget(m_rowArea);
    auto* column = new QVBoxLayout(m_listColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildColumnHeader());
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
    // A view does not take ownership of its delegate, so the view is also made its parent and
    // deletes it.
    m_view->setItemDelegate(new ComputationGridDelegate(m_view));
    m_listStack->addWidget(m_view);

    m_listStack->addWidget(buildEmptyState(stackHost));
    column->addWidget(stackHost, 1);
    return m_listColumn;
}

// Builds six labels in the order number, description, quantity, unit, price, total. fitColumns and
// refreshTexts use the same indexes.
QWidget* ComputationGrid::buildColumnHeader()
{
    m_columnHeader = new QFrame(m_listColumn);
    m_columnHeader->setObjectName(QStringLiteral("gridColumnHeader"));
    auto* header = new QHBoxLayout(m_columnHeader);
    header->setContentsMargins(0, 6, GridColumns::kEdgePad, 6);
    header->setSpacing(0);
    // The starting widths are those of a default GridColumns, as in a new model. fitColumns skips
    // the labels when its result equals the model's columns, so the two starting points have to
    // agree.
    const GridColumns columns;
    // The -1 marks the description, the one label without a fixed width.
    const int widths[6] = {ComputationGridDelegate::kNumberWidth, -1, columns.quantity, columns.unit, columns.price,
                           columns.total};
    for (int i = 0; i < 6; ++i) {
        auto* l = new QLabel(m_columnHeader);
        l->setObjectName(QStringLiteral("gridHeader%1").arg(i));
        ui::setKind(l, ui::kind::hint);
        QFont f = l->font();
        f.setBold(true);
        // Scales whatever size the style gave: 10 points become 8.5.
        f.setPointSizeF(f.pointSizeF() * 0.85);
        l->setFont(f);
        if (widths[i] > 0)
            l->setFixedWidth(widths[i]);
        else if (i == 1)
            l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); // elided to its room
        // The figures (2, 4 and 5) are right-aligned, the number is centred, and description and
        // unit are left-aligned.
        l->setAlignment((i == 2 || i >= 4 ? Qt::AlignRight : i == 0 ? Qt::AlignCenter : Qt::AlignLeft)
                        | Qt::AlignVCenter);
        // Quantity ends at its right edge and unit begins at its left edge, so without this gap
        // the two would touch.
        if (i == 3)
            header->addSpacing(columns.gap);
        // Only the description stretches and absorbs the width the others leave.
        header->addWidget(l, widths[i] > 0 ? 0 : 1);
        m_headerLabels[i] = l;
    }
    return m_columnHeader;
}

// The card sits in a host of its own so that it keeps its size and is placed within the page,
// instead of filling it.
QWidget* ComputationGrid::buildEmptyState(QWidget* parent)
{
    auto* emptyHost = new QWidget(parent);
    auto* emptyLayout = new QVBoxLayout(emptyHost);
    m_empty = new QFrame(emptyHost);
    m_empty->setObjectName(QStringLiteral("gridEmpty"));
    ui::setKind(m_empty, ui::kind::card);
    // The card accepts drops under the same condition as the row area, so a first item can be
    // dropped on an empty grid.
    m_empty->setAcceptDrops(!m_readOnly);
    m_empty->installEventFilter(this);
    m_empty->setMinimumSize(360, 200);
    auto* emptyInner = new QVBoxLayout(m_empty);
    emptyInner->setAlignment(Qt::AlignCenter);
    auto* emptyIcon = new QLabel(m_empty);
    emptyIcon->setObjectName(QStringLiteral("gridEmptyIcon"));
    emptyIcon->setAlignment(Qt::AlignCenter);
    QFont iconFont(ui::iconFontFamily());
    iconFont.setPixelSize(40);
    // The icon font is required: in a text font the code point below would not show as the icon.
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
    // The stretches of 1 and 2 put the card above the middle: of 300 spare pixels, 100 go above it
    // and 200 below.
    emptyLayout->addStretch(2);
    return emptyHost;
}

// Strip and hint share one layout, and refreshSidePanel decides which is visible. The editor is
// not made here; it joins this layout when a row is shown.
QWidget* ComputationGrid::buildSidePanel()
{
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
    // Keeps the chevron and the badge at the top of the strip.
    strip->addStretch(1);
    sideLayout->addWidget(m_sideFoldStrip);
    m_sideHint = new QLabel(m_side);
    m_sideHint->setObjectName(QStringLiteral("gridSideHint"));
    ui::setKind(m_sideHint, ui::kind::hint);
    m_sideHint->setAlignment(Qt::AlignCenter);
    m_sideHint->setWordWrap(true);
    sideLayout->addWidget(m_sideHint, 1);
    return m_side;
}

// Sets texts only. The description header is written in full here, which undoes its elision until
// fitColumns runs again.
void ComputationGrid::refreshTexts()
{
    const Translations& t = tr();
    // Same order as m_headerLabels. The number and unit headings are fixed and not translated.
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

} // namespace qd
