#include "boq/grid.h"

#include "boq/card_icons.h"
#include "boq/grid_toolbar.h"
#include "boq/row_editor.h"
#include "boq/row_photos_panel.h"
#include "boq/row_text.h"
#include "core/app_container.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/preferences.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/icons.h"
#include "core/ui/page_route.h"
#include "core/ui/save_error.h"
#include "core/ui/snack.h"
#include "core/ui/style.h"
#include "core/clock.h"
#include "store/current_project.h"
#include "store/photos/row_photos.h"
#include "store/project/project_config_notifier.h"
#include "store/rows/computation_rows_notifier.h"
#include "store/rows/computation_rows_use_cases.h"

#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qd {

namespace {

// Below this description width the list takes its narrow columns.
constexpr int kRoomyDescription = 240;
// The space between the description and the quantity.
constexpr int kDescriptionGap = 12;
constexpr int kFoldStripWidth = 40;
constexpr int kPad = 8;

QColor primaryBlue() { return QColor::fromRgb(ui::kPrimaryBlue); }
// Blue text on the dark theme's blue-grey bands needs the lighter shade.
QColor blueText() { return ui::surfaceColor().lightnessF() < 0.5 ? QColor::fromRgb(ui::kBlueSwatch.main) : primaryBlue(); }

QString categoryLabel(const Translations& t, CategoryType c)
{
    switch (c) {
    case CategoryType::demolition: return t.tr(QStringLiteral("catDemolition"));
    case CategoryType::renovation: return t.tr(QStringLiteral("catRenovation"));
    case CategoryType::newConstruction: break;
    }
    return t.tr(QStringLiteral("catNewConstruction"));
}

QString sectionTitleOf(const Translations* t, const QString& sectionName)
{
    if (sectionName.trimmed().isEmpty())
        return t ? t->tr(QStringLiteral("noSection")) : QString();
    return itemCategoryTitle(parseItemCategory(sectionName));
}

QFont withWeight(QFont f, QFont::Weight w, qreal scale = 1.0)
{
    f.setWeight(w);
    if (scale != 1.0)
        f.setPointSizeF(f.pointSizeF() * scale);
    return f;
}

} // namespace

int GridColumns::descriptionWidth(int listWidth) const
{
    return listWidth - ComputationGridDelegate::kNumberWidth - kDescriptionGap - quantity - gap - unit - price - total
        - kPad;
}

GridColumns gridColumnsFor(int listWidth)
{
    const GridColumns roomy;
    if (roomy.descriptionWidth(listWidth) >= kRoomyDescription)
        return roomy;
    GridColumns narrow;
    narrow.quantity = 84;
    narrow.unit = 48;
    narrow.price = 0;
    narrow.total = 104;
    return narrow;
}

QStringList gridDescriptionLines(const QString& description, const QFontMetrics& fm, int width)
{
    const QString text = description.simplified();
    if (fm.horizontalAdvance(text) <= width)
        return {text};
    // The first line ends at the last blank that fits; a word wider than
    // the line is cut.
    int cut = int(text.size());
    while (cut > 0 && fm.horizontalAdvance(text.left(cut)) > width)
        cut = int(text.lastIndexOf(QLatin1Char(' '), cut - 1));
    if (cut <= 0)
        cut = std::max(1, int(text.size() * width / std::max(1, fm.horizontalAdvance(text))));
    const QString rest = text.mid(cut).trimmed();
    if (fm.horizontalAdvance(rest) <= width)
        return {text.left(cut), rest};
    // The second line ends after a whole word too, then the ellipsis.
    const QString ellipsis(QChar(0x2026));
    qsizetype end = rest.lastIndexOf(QLatin1Char(' '));
    while (end > 0 && fm.horizontalAdvance(rest.left(end) + ellipsis) > width)
        end = rest.lastIndexOf(QLatin1Char(' '), end - 1);
    if (end <= 0)
        return {text.left(cut), fm.elidedText(rest, Qt::ElideRight, width)};
    return {text.left(cut), rest.left(end) + ellipsis};
}

// ---- model -------------------------------------------------------------------

void ComputationGridModel::setContent(ListedRows listed, QVector<GridItem> items, CurrencyType currency,
                                      bool autoGroup)
{
    bool sameLines = items.size() == m_items.size() && currency == m_currency && autoGroup == m_autoGroup;
    for (int i = 0; sameLines && i < items.size(); ++i) {
        sameLines = items[i].kind == m_items[i].kind && items[i].listed == m_items[i].listed
            && items[i].collapsed == m_items[i].collapsed;
    }
    if (!sameLines)
        beginResetModel();
    m_listed = std::move(listed);
    m_items = std::move(items);
    m_currency = currency;
    m_autoGroup = autoGroup;
    m_lineOfListed.fill(-1, m_listed.rows.size());
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i].kind == GridItem::Row)
            m_lineOfListed[m_items[i].listed] = i;
    }
    if (!sameLines)
        endResetModel();
    else if (!m_items.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_items.size()) - 1));
}

void ComputationGridModel::setColumns(const GridColumns& columns)
{
    if (columns == m_columns)
        return;
    m_columns = columns;
    if (!m_items.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_items.size()) - 1));
}

void ComputationGridModel::setSelectedRowId(const QString& id)
{
    if (id == m_selected)
        return;
    m_selected = id;
    if (!m_items.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_items.size()) - 1));
}

void ComputationGridModel::setMultiSelect(bool on, const QSet<QString>& ticked)
{
    if (on == m_multiSelect && ticked == m_ticked)
        return;
    m_multiSelect = on;
    m_ticked = ticked;
    if (!m_items.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_items.size()) - 1));
}

int ComputationGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

int ComputationGridModel::lineOfListed(int listed) const
{
    return m_lineOfListed.value(listed, -1);
}

QString ComputationGridModel::sectionTitle(int listed) const
{
    return sectionTitleOf(m_translations, m_listed.rows[listed].sectionName);
}

QString ComputationGridModel::lineText(int line) const
{
    const GridItem& it = m_items[line];
    const ComputationRow& row = m_listed.rows[it.listed];
    const Translations* t = m_translations;
    switch (it.kind) {
    case GridItem::Section: {
        QString count = t ? t->tr(QStringLiteral("nLines")) : QStringLiteral("{n}");
        count.replace(QStringLiteral("{n}"), QString::number(it.count));
        QStringList parts{sectionTitle(it.listed)};
        if (!row.sectionName.trimmed().isEmpty())
            parts << itemCategoryShortCode(parseItemCategory(row.sectionName));
        parts << count
              << (t ? t->tr(QStringLiteral("subtotalBeforeMargin")) : QString()) + QLatin1Char(' ')
                + formatMoney(it.subtotal, m_currency);
        return parts.join(QStringLiteral(" | "));
    }
    case GridItem::Category:
        return (t ? categoryLabel(*t, row.category).toUpper() : QString()) + QStringLiteral(" · ")
            + QString::number(it.count) + QStringLiteral(" | ") + formatCurrencyAmount(m_currency, it.subtotal);
    case GridItem::Row: {
        const QString description = row.description.trimmed().isEmpty() ? QStringLiteral("—") : row.description;
        return QStringList{QString::number(numberOf(it.listed)), description,
                           formatAmount(computeRowQuantity(row)), unitLabel(row.rowUnitType),
                           formatCurrencyAmount(m_currency, row.unitPrice),
                           formatCurrencyAmount(m_currency, gridLineTotal(row))}
            .join(QStringLiteral(" | "));
    }
    }
    return {};
}

QVariant ComputationGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const GridItem& it = m_items[index.row()];
    switch (role) {
    case Qt::DisplayRole: return lineText(index.row());
    case KindRole: return int(it.kind);
    case RowIdRole: return m_listed.rows[it.listed].id;
    case ListedRole: return it.listed;
    case CountRole: return it.count;
    case SubtotalRole: return it.subtotal;
    default: return {};
    }
}

// ---- delegate ----------------------------------------------------------------

QSize ComputationGridDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    switch (index.data(ComputationGridModel::KindRole).toInt()) {
    case GridItem::Section: return {0, kSectionHeight};
    case GridItem::Category: return {0, kCategoryHeight};
    default: return {0, kRowHeight};
    }
}

void ComputationGridDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const ComputationGridModel*>(index.model());
    if (!model)
        return;
    const GridItem& it = model->item(index.row());
    const ComputationRow& row = model->listedRow(it.listed);
    const Translations* t = model->translations();
    const CurrencyType currency = model->currency();
    const QRect r = option.rect;
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    const QFont base = option.font;

    if (it.kind == GridItem::Section) {
        p->fillRect(r, ui::cardColor());
        p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), ui::borderColor());
        int x = r.left() + kPad;
        QFont icons(ui::iconFontFamily());
        icons.setPixelSize(20);
        p->setFont(icons);
        p->setPen(ui::secondaryTextColor());
        p->drawText(QRect(x, r.top(), 24, r.height()), Qt::AlignCenter,
                    QString(QChar(it.collapsed ? ui::icon::chevronRight : boq_icon::expandMore)));
        x += 28;
        // Right end first, so the title can be elided to what is left.
        const QString subtotal = formatMoney(it.subtotal, currency);
        const QFont bold = withWeight(base, QFont::Bold);
        const QFont small = withWeight(base, QFont::Normal, 0.9);
        const int subtotalW = QFontMetrics(bold).horizontalAdvance(subtotal);
        const QString caption = t ? t->tr(QStringLiteral("subtotalBeforeMargin")) + QLatin1Char(' ') : QString();
        const int captionW = QFontMetrics(small).horizontalAdvance(caption);
        int right = r.right() - kPad - 4;
        p->setFont(bold);
        p->setPen(ui::primaryTextColor());
        p->drawText(QRect(right - subtotalW, r.top(), subtotalW, r.height()), Qt::AlignRight | Qt::AlignVCenter,
                    subtotal);
        right -= subtotalW;
        QString count = t ? t->tr(QStringLiteral("nLines")) : QString();
        count.replace(QStringLiteral("{n}"), QString::number(it.count));
        const int countW = QFontMetrics(small).horizontalAdvance(count) + 12;
        QString code;
        if (!row.sectionName.trimmed().isEmpty())
            code = itemCategoryShortCode(parseItemCategory(row.sectionName));
        const int codeW = code.isEmpty() ? 0 : QFontMetrics(small).horizontalAdvance(code) + 12;
        const QFont titleFont = withWeight(base, QFont::Bold, 1.05);
        // The caption goes first when the title would not fit whole.
        const int titleNeed = QFontMetrics(titleFont).horizontalAdvance(model->sectionTitle(it.listed));
        if (right - captionW > x + std::max(160, titleNeed + countW + codeW + 16)) {
            p->setFont(small);
            p->setPen(ui::secondaryTextColor());
            p->drawText(QRect(right - captionW, r.top(), captionW, r.height()), Qt::AlignRight | Qt::AlignVCenter,
                        caption);
            right -= captionW;
        }
        const int titleRoom = std::max(40, right - x - countW - codeW - 16);
        const QString title = QFontMetrics(titleFont).elidedText(model->sectionTitle(it.listed), Qt::ElideRight,
                                                                   titleRoom);
        p->setFont(titleFont);
        p->setPen(ui::primaryTextColor());
        const int titleW = QFontMetrics(titleFont).horizontalAdvance(title);
        p->drawText(QRect(x, r.top(), titleW + 2, r.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
        x += titleW + 8;
        if (!code.isEmpty()) {
            const QRect badge(x, r.center().y() - 10, codeW, 20);
            QColor fill = primaryBlue();
            fill.setAlphaF(0.12);
            p->setPen(Qt::NoPen);
            p->setBrush(fill);
            p->drawRoundedRect(badge, 6, 6);
            p->setFont(withWeight(base, QFont::DemiBold, 0.85));
            p->setPen(blueText());
            p->drawText(badge, Qt::AlignCenter, code);
            x += codeW + 8;
        }
        p->setFont(small);
        p->setPen(ui::secondaryTextColor());
        p->drawText(QRect(x, r.top(), countW, r.height()), Qt::AlignLeft | Qt::AlignVCenter, count);
        p->restore();
        return;
    }

    if (it.kind == GridItem::Category) {
        QColor fill = ui::highlightColor();
        fill.setAlphaF(0.6);
        const QRect band(r.left() + 60, r.top() + 2, r.width() - 60 - kPad, r.height() - 4);
        p->setPen(Qt::NoPen);
        p->setBrush(fill);
        p->drawRoundedRect(band, 4, 4);
        const QString label = (t ? categoryLabel(*t, row.category).toUpper() : QString()) + QStringLiteral(" · ")
            + QString::number(it.count);
        p->setFont(withWeight(base, QFont::Bold, 0.85));
        p->setPen(blueText());
        p->drawText(band.adjusted(10, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter, label);
        p->setFont(withWeight(base, QFont::DemiBold, 0.9));
        p->setPen(ui::primaryTextColor());
        p->drawText(band.adjusted(10, 0, -10, 0), Qt::AlignRight | Qt::AlignVCenter,
                    formatCurrencyAmount(currency, it.subtotal).trimmed());
        p->restore();
        return;
    }

    // Row tile.
    const bool selected = row.id == model->selectedRowId();
    p->fillRect(r, selected ? ui::highlightColor() : ui::surfaceColor());
    if (selected)
        p->fillRect(QRect(r.left(), r.top(), 3, r.height()), primaryBlue());
    p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), ui::borderColor());
    const QFont figures = withWeight(base, QFont::Normal);
    if (model->multiSelect()) {
        QFont box(ui::iconFontFamily());
        box.setPixelSize(22);
        p->setFont(box);
        const bool ticked = model->isTicked(row.id);
        p->setPen(ticked ? blueText() : ui::secondaryTextColor());
        p->drawText(QRect(r.left() + 4, r.top(), kNumberWidth - 8, r.height()), Qt::AlignCenter,
                    QString(QChar(ticked ? char16_t(0xE834) : char16_t(0xE835))));
    } else {
        p->setFont(withWeight(base, QFont::DemiBold));
        p->setPen(selected ? blueText() : ui::secondaryTextColor());
        p->drawText(QRect(r.left() + 4, r.top(), kNumberWidth - 8, r.height()), Qt::AlignCenter,
                    QString::number(model->numberOf(it.listed)));
    }

    const GridColumns& columns = model->columns();
    int right = r.right() - kPad;
    auto cell = [&](int width, const QString& text, Qt::Alignment align, const QFont& font) {
        p->setFont(font);
        p->drawText(QRect(right - width, r.top(), width, r.height()), align | Qt::AlignVCenter, text);
        right -= width;
    };
    p->setPen(ui::primaryTextColor());
    cell(columns.total, formatCurrencyAmount(currency, gridLineTotal(row)).trimmed(), Qt::AlignRight,
         withWeight(base, QFont::Bold));
    if (columns.price > 0)
        cell(columns.price, formatCurrencyAmount(currency, row.unitPrice).trimmed(), Qt::AlignRight, figures);
    right -= 4;
    p->setPen(ui::secondaryTextColor());
    cell(columns.unit - 4, unitLabel(row.rowUnitType), Qt::AlignLeft, figures);
    right -= columns.gap;
    p->setPen(ui::primaryTextColor());
    cell(columns.quantity, formatAmount(computeRowQuantity(row)), Qt::AlignRight, figures);
    right -= kDescriptionGap;

    int left = r.left() + kNumberWidth;
    // Trailing icons after the description.
    QFont icons(ui::iconFontFamily());
    icons.setPixelSize(16);
    QString trailing;
    if (row.fromListing)
        trailing += QChar(boq_icon::lock);
    if (!row.notes.isEmpty())
        trailing += QChar(boq_icon::notes);
    const int iconsW = trailing.size() * 20;
    const bool empty = row.description.trimmed().isEmpty();
    p->setFont(base);
    p->setPen(empty ? ui::mutedTextColor() : ui::primaryTextColor());
    const QRect textRect(left, r.top() + 4, std::max(20, right - left - iconsW), r.height() - 8);
    const QFontMetrics fm(base);
    // Two lines fit a fixed-height tile; the second is elided.
    const int maxW = textRect.width();
    const QStringList lines =
        gridDescriptionLines(empty ? QStringLiteral("—") : row.description, fm, maxW);
    const QString& first = lines.first();
    const QString second = lines.value(1);
    if (second.isEmpty()) {
        p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, first);
    } else {
        p->drawText(QRect(textRect.left(), textRect.top(), maxW, textRect.height() / 2),
                    Qt::AlignLeft | Qt::AlignBottom, first);
        p->drawText(QRect(textRect.left(), textRect.center().y(), maxW, textRect.height() / 2),
                    Qt::AlignLeft | Qt::AlignTop, second);
    }
    if (!trailing.isEmpty()) {
        const int textW = std::min(maxW, fm.horizontalAdvance(second.isEmpty() ? first : second));
        p->setFont(icons);
        p->setPen(ui::secondaryTextColor());
        // Beside the line it follows: centred on the tile, it would cover the
        // end of the first of two lines.
        const QRect line = second.isEmpty()
                               ? QRect(left + textW + 4, r.top(), iconsW, r.height())
                               : QRect(left + textW + 4, textRect.center().y(), iconsW, fm.height());
        p->drawText(line, Qt::AlignLeft | Qt::AlignVCenter, trailing);
    }
    p->restore();
}

// ---- view --------------------------------------------------------------------

ComputationGridView::ComputationGridView(ComputationGrid& grid, QWidget* parent) : QListView(parent), m_grid(grid)
{
    setObjectName(QStringLiteral("gridList"));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setViewportMargins(0, 0, 0, 8);
}

void ComputationGridView::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    if (m_indicatorY < 0)
        return;
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing, true);
    QColor glow = ui::tealAccentColor();
    glow.setAlphaF(0.25);
    const int top = std::max(0, m_indicatorY - 3);
    const QRectF bar(8, top, viewport()->width() - 16, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawRoundedRect(bar.adjusted(-2, -2, 2, 2), 5, 5);
    p.setBrush(ui::tealAccentColor());
    p.drawRoundedRect(bar, 3, 3);
}

void ComputationGridView::mousePressEvent(QMouseEvent* event)
{
    m_pressListed = -1;
    m_reordering = false;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !index.isValid())
        return;
    const int kind = index.data(ComputationGridModel::KindRole).toInt();
    if (kind == GridItem::Row && event->position().x() < ComputationGridDelegate::kNumberWidth && !m_grid.readOnly()
        && !m_grid.multiSelect())
        m_pressListed = index.data(ComputationGridModel::ListedRole).toInt();
}

void ComputationGridView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex hover = indexAt(pos);
    const bool overHandle = hover.isValid() && !m_grid.multiSelect() && pos.x() < ComputationGridDelegate::kNumberWidth
        && hover.data(ComputationGridModel::KindRole).toInt() == GridItem::Row;
    viewport()->setCursor(m_reordering ? Qt::ClosedHandCursor : overHandle ? Qt::OpenHandCursor : Qt::ArrowCursor);
    if (m_pressListed < 0 || !(event->buttons() & Qt::LeftButton))
        return;
    if (!m_reordering) {
        const QModelIndex pressed = model()->index(m_grid.model().lineOfListed(m_pressListed), 0);
        if (qAbs(pos.y() - visualRect(pressed).center().y()) < QApplication::startDragDistance())
            return;
        m_reordering = true;
    }
    int y = -1;
    m_grid.dropIndexAt(pos, &y);
    setIndicatorY(y);
}

void ComputationGridView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_reordering) {
        const int from = m_pressListed;
        m_reordering = false;
        m_pressListed = -1;
        setIndicatorY(-1);
        viewport()->setCursor(Qt::ArrowCursor);
        m_grid.onReorder(from, m_grid.dropIndexAt(pos));
        return;
    }
    m_pressListed = -1;
    const QModelIndex index = indexAt(pos);
    if (event->button() != Qt::LeftButton || !index.isValid())
        return;
    const int listed = index.data(ComputationGridModel::ListedRole).toInt();
    switch (index.data(ComputationGridModel::KindRole).toInt()) {
    case GridItem::Section:
        m_grid.toggleSection(normalizeSectionName(m_grid.model().listedRow(listed).sectionName));
        break;
    case GridItem::Row:
        if (m_grid.multiSelect() && pos.x() < ComputationGridDelegate::kNumberWidth) {
            const QString id = m_grid.model().listedRow(listed).id;
            m_grid.setRowSelected(id, !m_grid.selectedRowIds().contains(id));
        } else {
            m_grid.onRowTap(listed);
        }
        break;
    default: break;
    }
}

void ComputationGridView::dragEnterEvent(QDragEnterEvent* event)
{
    if (m_grid.readOnly() || !catalogItemFromMime(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_grid.onArticleHover(event->position().toPoint());
}

void ComputationGridView::dragMoveEvent(QDragMoveEvent* event)
{
    if (m_grid.readOnly() || !event->mimeData()->hasFormat(QString::fromLatin1(kCatalogItemMime))) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_grid.onArticleHover(event->position().toPoint());
}

void ComputationGridView::dragLeaveEvent(QDragLeaveEvent*)
{
    m_grid.onArticleLeave();
}

void ComputationGridView::dropEvent(QDropEvent* event)
{
    const auto item = catalogItemFromMime(event->mimeData());
    if (!item || m_grid.readOnly()) {
        m_grid.onArticleLeave();
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_grid.onArticleHover(event->position().toPoint());
    m_grid.onArticleDropped(*item);
}

// ---- grid --------------------------------------------------------------------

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
    header->setContentsMargins(0, 6, kPad, 6);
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
    connect(&m_currency, &StateHolderBase::changed, this, [this] { rebuild(); });
    connect(&m_autoGroup, &StateHolderBase::changed, this, [this] { rebuild(); });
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

ComputationGrid::~ComputationGrid()
{
    if (m_sheet)
        delete m_sheet;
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
    m_lastError = error;
    rebuild();
}

void ComputationGrid::rebuild()
{
    const ComputationRowsState& state = m_rows.state();
    m_estimate = gridEstimateRows(state.rows);
    onRowCountChanged(int(m_estimate.size()));

    m_zoneFilter = validZoneFilter(m_zoneFilter, m_estimate);
    bool someWithout = false;
    const QStringList zones = zoneNamesOf(m_estimate, &someWithout);
    if (!zones.isEmpty()) {
        m_zones->clear();
        m_zones->addItem(tr().tr(QStringLiteral("allZones")));
        for (const QString& z : zones)
            m_zones->addItem(z, z);
        if (someWithout)
            m_zones->addItem(tr().tr(QStringLiteral("noZone")), QString());
        m_zones->setCurrentIndex(m_zoneFilter ? std::max(0, m_zones->findData(*m_zoneFilter)) : 0);
    }

    ListedRows listed = listRows(m_estimate, {m_search->text(), m_zoneFilter});
    QVector<GridItem> items = buildGridItems(listed.rows, m_autoGroup.state(), m_collapsed);
    m_model->setContent(std::move(listed), std::move(items), m_currency.state(), m_autoGroup.state());
    m_model->setMultiSelect(m_multiSelect, m_selectedRowIds);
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
        bool found = false;
        for (const ComputationRow& r : listed.rows) {
            if (r.id == m_selectedRowId) {
                found = true;
                break;
            }
        }
        if (!found)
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
    if (m_sheet && m_sheet->isVisible()) {
        // The sheet follows its row; a row that is gone leaves it empty.
        const int at = estimateNumber(m_sheetRowId) - 1;
        if (at < 0) {
            if (m_sheetEditor)
                delete m_sheetEditor.data();
        } else if (m_sheetEditor) {
            m_sheetEditor->setRow(m_estimate[at]);
            m_sheetEditor->setNumber(at + 1);
            m_sheetEditor->setCurrency(m_currency.state());
        }
    }
}

int ComputationGrid::estimateNumber(const QString& rowId) const
{
    for (int i = 0; i < m_estimate.size(); ++i) {
        if (m_estimate[i].id == rowId)
            return i + 1;
    }
    return 0;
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
    const ComputationRow& row = m_estimate[number - 1];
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
            before = m_estimate[at];
        onRowChanged(before, edited);
    });
    connect(editor, &RowEditor::duplicateRequested, this, [this, editor] { duplicateRow(editor->state().row()); });
    connect(editor, &RowEditor::deleteRequested, this, [this, editor] {
        const int at = estimateNumber(editor->rowId()) - 1;
        if (at >= 0)
            deleteRowWithUndo(m_estimate[at]);
    });
}

void ComputationGrid::onRowChanged(const ComputationRow& before, const ComputationRow& edited)
{
    m_rows.updateRow(edited);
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
    QWidget* host = window();
    if (!m_sheet) {
        m_sheet = new QFrame(host);
        m_sheet->setObjectName(QStringLiteral("gridRowSheet"));
        // A surface without the card's outer margin: the row card inside
        // keeps the width of a narrow window.
        ui::setKind(m_sheet, ui::kind::dialog);
        auto* layout = new QVBoxLayout(m_sheet);
        layout->setContentsMargins(0, 4, 0, 0);
        auto* close = new QToolButton(m_sheet);
        close->setObjectName(QStringLiteral("gridSheetClose"));
        ui::setKind(close, ui::kind::text);
        close->setIcon(ui::materialIcon(ui::icon::close, ui::secondaryTextColor()));
        layout->addWidget(close, 0, Qt::AlignRight);
        connect(close, &QToolButton::clicked, this, [this] { closeSheet(); });
    }
    if (m_sheetEditor)
        delete m_sheetEditor.data();
    m_sheetRowId = rowId;
    const int number = estimateNumber(rowId);
    if (number > 0) {
        m_sheetEditor = makeEditor(m_estimate[number - 1], number, m_sheet);
        m_sheetEditor->setObjectName(QStringLiteral("gridSheetEditor"));
        static_cast<QVBoxLayout*>(m_sheet->layout())->addWidget(m_sheetEditor, 1);
    }
    const int h = int(host->height() * 0.85);
    m_sheet->setGeometry(0, host->height() - h, host->width(), h);
    m_sheet->show();
    m_sheet->raise();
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
        text.replace(QStringLiteral("{travaux}"), sectionTitleOf(&tr(), *result.movedToSection));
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
    try {
        m_rows.autoGroupBySection(false);
    } catch (const std::exception& e) {
        publishOrderError(e);
    }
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
