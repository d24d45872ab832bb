// The measure-line table of the row card: its model over the editor state
// and its view with the transient cell editors.

#include "boq/measure_line_table.h"

#include "boq/card_icons.h"
#include "boq/decimal_field.h"
#include "core/format.h"
#include "core/ui/colors.h"
#include "core/ui/icons.h"
#include "core/ui/style.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <numeric>
#include <optional>

namespace qd {

namespace {

enum Role { highlightRole = Qt::UserRole + 1, mutedRole, hintRole, footRole };

// Taken off the density's box and its editor, added to its wanted width, and used as the click
// area for the presets; these uses must agree.
constexpr int kPresetArrowWidth = 22;

bool isNumberColumn(int column)
{
    return column == MeasureLineModel::count || column == MeasureLineModel::length
           || column == MeasureLineModel::width || column == MeasureLineModel::height
           || column == MeasureLineModel::density;
}

// The kind handed to the state's focus formatting. Density falls under dimension here, but
// reformat returns before asking for it.
FormatType formatOf(int column)
{
    return column == MeasureLineModel::count ? FormatType::multiplier : FormatType::dimension;
}

// A number cell's text sits 6 in from the box's left and 4 from its right;
// the density's box leaves room for the presets' arrow.
constexpr int kCellTextLeft = 6;
constexpr int kCellTextRight = 4;

// Used for painting only. updateEditorGeometry takes off the same arrow width, so an open density
// editor covers the box and leaves the arrow reachable.
QRect numberBox(const QRect& cell, int column)
{
    QRect box = cell;
    if (column == MeasureLineModel::density)
        box.setRight(box.right() - kPresetArrowWidth);
    return box;
}

// The font the cells are painted with, from the table's.
QFont cellFont(QFont font)
{
    // fitColumns measures with this font too, so a change of size here moves the column widths
    // along with the painted text.
    font.setPointSize(10);
    return font;
}

} // namespace

// The table is indexed by column, so a new column needs an entry here and in minimumColumnWidth.
// The gap belongs to the column's width, and painting leaves it free on the right.
int MeasureLineModel::columnWidth(int column)
{
    static constexpr int widths[] = {26, 72, 44, 54, 54, 54, 84, 84, 30};
    return widths[column] + kGap;
}

int MeasureLineModel::minimumColumnWidth(int column)
{
    // A formula abbreviation, "-12" and "12,45" whole; the delete button
    // a little tighter.
    static constexpr int widths[] = {24, 58, 34, 46, 46, 46, 70, 0, 24};
    // The quantity's entry is 0 because fitColumns replaces it with the measured need in the
    // one-row layout and hides the column in the other.
    return widths[column] + kGap;
}

MeasureLineModel::MeasureLineModel(RowEditorState& state, QObject* parent)
    : QAbstractTableModel(parent), m_state(state) {}

void MeasureLineModel::setTranslations(const Translations& translations)
{
    m_tr = translations;
    // This emits only when a painted cell changed. Header texts are not part of that comparison,
    // so they get their own signal below.
    refreshFigures();
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount_ - 1);
}

int MeasureLineModel::rowCount(const QModelIndex& parent) const
{
    // Three lines make 3 view rows, or 6 in the two-row layout, where a foot row follows the cells
    // of its line.
    return parent.isValid() ? 0 : lineCount() * (m_twoLine ? 2 : 1);
}

void MeasureLineModel::setTwoLine(bool twoLine)
{
    // fitColumns calls this on every layout pass; without the early return each pass would reset
    // the model and close any open editor.
    if (twoLine == m_twoLine)
        return;
    beginResetModel();
    m_twoLine = twoLine;
    // The snapshot has to match the new row count, or the next refreshFigures would report a
    // change that the reset already covers.
    m_painted = paintedData();
    endResetModel();
}

QString MeasureLineModel::quantityText(int line) const
{
    const double q = line == 0 ? m_state.editorQuantity() : m_state.lineQuantity(line - 1);
    return QStringLiteral("= ") + formatAmount(q);
}

int MeasureLineModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

// Valid for existing lines only: the list is read at line - 1 without a bounds check of its own.
CalcMode MeasureLineModel::modeOf(int line) const
{
    return line == 0 ? m_state.calcMode : m_state.lines.at(line - 1).mode;
}

// Decides whether a line's formula uses a number column. Painting, editability and the preset
// arrow's clicks follow it: a weight line has a live density cell, any other mode a muted one, and
// the count is live in every mode.
bool MeasureLineModel::reads(int line, int column) const
{
    const DimensionMarks marks = calcModeDimensions(modeOf(line));
    switch (column) {
    case length: return marks.length;
    case width: return marks.width;
    case height: return marks.height;
    case density: return modeOf(line) == CalcMode::weight;
    case count: return true;
    default: return false;
    }
}

// The one lookup from a cell to its stored text, used for reading and writing. It yields null for
// a column without a number and for a line past the end. The pointer leads into the state, so it
// must not be kept across a change of the lines list.
QString* MeasureLineModel::textOf(int line, int column)
{
    auto pick = [column](QString& n, QString& l, QString& w, QString& h, QString& d) -> QString* {
        switch (column) {
        case count: return &n;
        case length: return &l;
        case width: return &w;
        case height: return &h;
        case density: return &d;
        default: return nullptr;
        }
    };
    if (line == 0)
        return pick(m_state.count, m_state.length, m_state.width, m_state.height, m_state.density);
    if (line - 1 >= m_state.lines.size())
        return nullptr;
    LineTexts& t = m_state.lines[line - 1];
    return pick(t.count, t.length, t.width, t.height, t.density);
}

QString MeasureLineModel::cellText(int line, int column) const
{
    // The cast only borrows the lookup above; nothing is written through the pointer.
    const QString* t = const_cast<MeasureLineModel*>(this)->textOf(line, column);
    return t ? *t : QString();
}

QVariant MeasureLineModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = lineOf(index.row());
    const int column = index.column();
    if (m_twoLine) {
        // The foot row: the quantity across the row, then the delete button;
        // the cells' row has neither.
        const bool foot = isFoot(index.row());
        // The foot's figure lives in the label column, which placeRows spans across to the
        // quantity column. The extra role tells the delegate to paint it as a foot.
        if (foot && column == MeasureLineModel::label)
            return role == Qt::DisplayRole ? QVariant(quantityText(row)) : role == footRole ? QVariant(true) : QVariant();
        if (column == remove) {
            if (foot && row > 0 && !m_state.row().salId && role == Qt::ToolTipRole)
                return m_tr.tr(QStringLiteral("delete"));
            return {};
        }
        if (foot || column == quantity)
            return {};
    }
    const CalcMode mode = modeOf(row);
    const QString label = row == 0 ? m_state.lineNote : m_state.lines.at(row - 1).label;

    switch (column) {
    case MeasureLineModel::label:
        if (role == Qt::ToolTipRole)
            return label.isEmpty() ? m_tr.tr(QStringLiteral("lineTextTitle")) : label;
        if (role == highlightRole)
            return !label.isEmpty();
        return {};
    case formula:
        if (role == Qt::DisplayRole)
            return m_tr.tr(calcAbbrKey(storedKey(mode)));
        if (role == Qt::ToolTipRole)
            return m_tr.tr(QStringLiteral("formula")) + QStringLiteral(" : ") + m_tr.tr(calcKey(storedKey(mode)));
        if (role == highlightRole)
            return mode != CalcMode::volume;
        return {};
    case quantity:
        if (role == Qt::DisplayRole)
            return quantityText(row);
        return {};
    // The tooltip doubles as the mark of a deletable line: paint draws the bin and mousePressEvent
    // sends removeClicked only where it is valid.
    case remove:
        // A billed row's lines are kept as billed: no delete button.
        if (role == Qt::ToolTipRole && row > 0 && !m_state.row().salId)
            return m_tr.tr(QStringLiteral("delete"));
        return {};
    default:
        break;
    }
    // Number cells.
    if (!reads(row, column)) {
        // An unused density stays blank while the other unused number cells show a dash; all of
        // them are muted.
        if (role == Qt::DisplayRole && column != density)
            return QStringLiteral("—");
        if (role == mutedRole)
            return true;
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return cellText(row, column);
    // The hint is painted in an empty cell, serves as the editor's placeholder and counts in the
    // column's measured width. The length's hint turns to R for the round shapes, whose length
    // cell takes a radius.
    if (role == hintRole) {
        switch (column) {
        case count: return QStringLiteral("1");
        case length:
            return mode == CalcMode::circular || mode == CalcMode::cylinder ? QStringLiteral("R")
                                                                            : QStringLiteral("L");
        case width: return QStringLiteral("l/e");
        case height: return QStringLiteral("H/P");
        case density: return QStringLiteral("7850");
        default: return {};
        }
    }
    if (role == Qt::ToolTipRole && column == density)
        return m_tr.tr(QStringLiteral("density"));
    return {};
}

QVariant MeasureLineModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    // The quantity heading is aligned right to stand over its right-aligned figures.
    if (role == Qt::TextAlignmentRole)
        return section == quantity ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case formula: return m_tr.tr(QStringLiteral("formula")).toUpper();
    case count: return QStringLiteral("n");
    case length: return QStringLiteral("L / R");
    case width: return QStringLiteral("l/e");
    case height: return QStringLiteral("H/P");
    case density: return QStringLiteral("ρ");
    case quantity: return m_tr.tr(QStringLiteral("qty")).toUpper();
    default: return QString();
    }
}

// Editable means a number cell outside a foot row, used by the line's formula, on an unbilled row.
// setData asks here again, so a write to any other cell is refused.
Qt::ItemFlags MeasureLineModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled;
    // A billed row's lines are read only.
    if (!isFoot(index.row()) && isNumberColumn(index.column()) && reads(lineOf(index.row()), index.column())
        && !m_state.row().salId)
        f |= Qt::ItemIsEditable | Qt::ItemIsSelectable;
    return f;
}

bool MeasureLineModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    QString* text = textOf(lineOf(index.row()), index.column());
    if (!text)
        return false;
    *text = value.toString();
    // No dataChanged is sent. The snapshot still holds the old text, so the next refreshFigures
    // sees the difference and repaints the cell together with the quantity that depends on it.
    Q_EMIT cellEdited(lineOf(index.row()));
    return true;
}

// Switches the own line's text between its editing form and its resting form. Other lines keep
// what was typed, as does the density. Nothing is signalled, because the text is only written
// differently and is no edit by the user.
void MeasureLineModel::reformat(const QModelIndex& index, bool entering)
{
    if (index.row() != 0 || index.column() == density)
        return; // view row 0 is the own line's cells in either layout
    QString* text = textOf(0, index.column());
    if (!text)
        return;
    const FormatType kind = formatOf(index.column());
    *text = entering ? m_state.textOnFocusIn(kind, *text) : m_state.textOnFocusOut(kind, *text);
}

// A flat copy of what the cells show, four values per cell in row, column and role order, for
// comparison by refreshFigures. Tooltips are left out since they are asked for on demand, and so
// is the foot mark, which changes only with a reset.
QList<QVariant> MeasureLineModel::paintedData() const
{
    static constexpr int roles[] = {Qt::DisplayRole, highlightRole, mutedRole, hintRole};
    QList<QVariant> painted;
    painted.reserve(rowCount() * columnCount_ * qsizetype(std::size(roles)));
    for (int row = 0; row < rowCount(); ++row) {
        for (int column = 0; column < columnCount_; ++column) {
            const QModelIndex at = index(row, column);
            for (const int role : roles)
                painted.append(data(at, role));
        }
    }
    return painted;
}

void MeasureLineModel::refreshFigures()
{
    // The card refreshes at each keystroke in any of its fields: the table
    // repaints only when one of its cells would show something else.
    QList<QVariant> painted = paintedData();
    if (painted == m_painted)
        return;
    m_painted = std::move(painted);
    // The whole table is reported as one range. This tells the view nothing about added or removed
    // rows, so a change in the number of lines needs reset().
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount_ - 1));
}

// For a change of the lines themselves. The view drops its editors and, through modelReset, places
// the row heights and spans anew.
void MeasureLineModel::reset()
{
    beginResetModel();
    m_painted = paintedData();
    endResetModel();
}

// ---- delegate -----------------------------------------------------------------

QWidget* MeasureLineDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                           const QModelIndex& index) const
{
    auto* field = new DecimalField(index.column() == MeasureLineModel::count, parent);
    field->setObjectName(QStringLiteral("measureCellEditor"));
    field->setFrame(false);
    field->setPlaceholderText(index.data(hintRole).toString());
    auto* model = const_cast<QAbstractItemModel*>(index.model());
    // A plain index could point at another line after the rows change. The persistent one turns
    // invalid on a reset, and a late keystroke is then dropped.
    const QPersistentModelIndex where(index);
    // Every keystroke is a change of the row.
    connect(field, &QLineEdit::textEdited, field, [model, where](const QString& text) {
        if (where.isValid())
            model->setData(where, text, Qt::EditRole);
    });
    // The view fills the editor after this function returns, so reformatting now means that
    // setEditorData already reads the editing form.
    if (auto* m = qobject_cast<MeasureLineModel*>(model))
        m->reformat(index, true);
    return field;
}

void MeasureLineDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* field = static_cast<QLineEdit*>(editor);
    // A field being typed in is never overwritten.
    if (field->hasFocus() && field->isModified())
        return;
    const QString text = index.data(Qt::EditRole).toString();
    // Setting equal text would still move the cursor and clear the field's modified mark, so it is
    // left alone.
    if (field->text() != text) {
        field->setText(text);
        field->setCursorPosition(int(text.size()));
    }
}

void MeasureLineDelegate::setModelData(QWidget*, QAbstractItemModel* model, const QModelIndex& index) const
{
    // Leaving a cell reformats it without committing: the text is already
    // in the model, keystroke by keystroke.
    if (auto* m = qobject_cast<MeasureLineModel*>(model))
        m->reformat(index, false);
}

void MeasureLineDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                               const QModelIndex& index) const
{
    // The same insets as the painted cell, so the editor lies exactly over the box.
    QRect r = option.rect.adjusted(0, 4, -MeasureLineModel::kGap, -4);
    if (index.column() == MeasureLineModel::density)
        r.setRight(r.right() - kPresetArrowWidth);
    editor->setGeometry(r);
}

QSize MeasureLineDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    return {MeasureLineModel::columnWidth(index.column()), MeasureLineModel::kRowHeight};
}

void MeasureLineDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The table is the delegate's parent. With any other parent the cells are still painted, but
    // without dimming and without knowing of open editors.
    const auto* table = qobject_cast<const MeasureLineTable*>(parent());
    const auto* model = table ? table->lineModel() : nullptr;
    p->save();
    // The opacity holds for all that follows until restore, so an own line's foot is dimmed along
    // with its cells.
    if (model && model->lineOf(index.row()) == 0 && table->property("ownLineDimmed").toBool())
        p->setOpacity(0.35);
    p->setRenderHint(QPainter::Antialiasing);
    const QRect cell = option.rect.adjusted(0, 4, -MeasureLineModel::kGap, -4);
    const QColor blue = QColor::fromRgba(ui::kPrimaryBlue);
    const QColor text = ui::primaryTextColor();
    const QColor muted = ui::mutedTextColor();
    const QFont font = cellFont(option.font);
    p->setFont(font);

    auto pill = [&](const QRect& r, bool highlighted) {
        QPainterPath path;
        // The half-pixel inset puts the one-pixel outline on pixel centres, which keeps it sharp
        // and inside the rectangle.
        path.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        p->fillPath(path, highlighted ? ui::tintedSurfaceColor(ui::kBlueSwatch) : QColor(Qt::transparent));
        p->setPen(highlighted ? blue : ui::borderColor());
        p->drawPath(path);
    };
    auto glyph = [&](const QRect& r, char16_t g, const QColor& c, int size) {
        QFont iconFont(ui::iconFontFamily());
        iconFont.setPixelSize(size);
        p->setFont(iconFont);
        p->setPen(c);
        p->drawText(r, Qt::AlignCenter, QString(QChar(g)));
        // The cell font is put back, or text drawn after a glyph would come out in the icon font.
        p->setFont(font);
    };

    if (index.data(footRole).toBool()) {
        // The quantity of a line on its own row, under the line's cells.
        QFont bold = font;
        bold.setBold(true);
        p->setFont(bold);
        p->setPen(text);
        // The foot uses the full row height: the cells' insets of 4 above and below would be taken
        // from a row with a height of its own.
        p->drawText(option.rect.adjusted(0, 0, -MeasureLineModel::kGap, 0), Qt::AlignRight | Qt::AlignVCenter,
                    index.data(Qt::DisplayRole).toString());
        p->restore();
        return;
    }
    switch (index.column()) {
    case MeasureLineModel::label: {
        const bool on = index.data(highlightRole).toBool();
        const QRect square(cell.left(), cell.center().y() - 11, 22, 22);
        pill(square, on);
        glyph(square, boq_icon::label, on ? blue : muted, 14);
        break;
    }
    case MeasureLineModel::formula: {
        const bool on = index.data(highlightRole).toBool();
        pill(cell, on);
        // The 16 on the right are kept for the arrow drawn at the end of this case.
        const QRect textRect = cell.adjusted(5, 1, -16, -1);
        QFont small = font;
        small.setPointSize(8);
        p->setFont(small);
        p->setPen(on ? blue : text);
        const QFontMetrics fm(small);
        // At most two lines, the second cut with an ellipsis.
        const QString full = index.data(Qt::DisplayRole).toString();
        QString shown = full;
        // A name that is too wide breaks at its first space, and both parts are cut to the width
        // separately. A long single word stays on one line with an ellipsis.
        if (fm.horizontalAdvance(full) > textRect.width()) {
            const qsizetype space = full.indexOf(QLatin1Char(' '));
            if (space > 0)
                shown = fm.elidedText(full.left(space), Qt::ElideRight, textRect.width()) + QLatin1Char('\n')
                        + fm.elidedText(full.mid(space + 1), Qt::ElideRight, textRect.width());
            else
                shown = fm.elidedText(full, Qt::ElideRight, textRect.width());
        }
        p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, shown);
        p->setFont(font);
        glyph(QRect(cell.right() - 16, cell.top(), 16, cell.height()), boq_icon::dropDown, on ? blue : muted, 16);
        break;
    }
    case MeasureLineModel::quantity: {
        QFont bold = font;
        bold.setBold(true);
        p->setFont(bold);
        p->setPen(text);
        p->drawText(cell, Qt::AlignRight | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
        break;
    }
    case MeasureLineModel::remove:
        // Only where a line can be deleted (not the own line, not a billed row's).
        if (index.data(Qt::ToolTipRole).isValid())
            glyph(cell, ui::icon::deleteIcon, QColor::fromRgba(ui::kErrorRed), 18);
        break;
    default: {
        // Leaving here also skips the presets' arrow, so a density the formula does not use shows
        // neither box nor arrow.
        if (index.data(mutedRole).toBool()) {
            p->setPen(muted);
            p->drawText(cell, Qt::AlignCenter, index.data(Qt::DisplayRole).toString());
            break;
        }
        // The box is painted under an open editor but the figure is not, since it would show
        // through or stand out beside the typed text.
        const bool editing = table && table->indexWidget(index) != nullptr;
        const QRect box = numberBox(cell, index.column());
        QPainterPath path;
        path.addRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        p->fillPath(path, ui::surfaceColor());
        p->setPen(ui::borderColor());
        p->drawPath(path);
        if (!editing) {
            const QString value = index.data(Qt::DisplayRole).toString();
            p->setPen(value.isEmpty() ? muted : text);
            // A figure wider than its box ends in "…" rather than being
            // clipped: "1000000" cut to "1000" would read as another count.
            const QRect textRect = box.adjusted(kCellTextLeft, 0, -kCellTextRight, 0);
            const QString shown = value.isEmpty() ? index.data(hintRole).toString() : value;
            p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetrics(font).elidedText(shown, Qt::ElideRight, textRect.width()));
        }
        if (index.column() == MeasureLineModel::density)
            glyph(QRect(cell.right() - kPresetArrowWidth, cell.top(), kPresetArrowWidth, cell.height()),
                  boq_icon::dropDown, muted, 18);
        break;
    }
    }
    p->restore();
}

// ---- view ---------------------------------------------------------------------

MeasureLineTable::MeasureLineTable(MeasureLineModel* model, QWidget* parent)
    : QTableView(parent), m_model(model)
{
    setObjectName(QStringLiteral("measureTable"));
    ui::setKind(this, ui::kind::embeddedTable);
    setModel(model);
    setItemDelegate(new MeasureLineDelegate(this));
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    // CurrentChanged opens the editor as soon as a cell becomes current, so one click or a Tab is
    // enough to start typing.
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked
                    | QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(MeasureLineModel::kRowHeight);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setMinimumSectionSize(10);
    horizontalHeader()->setFixedHeight(22);
    QFont headerFont = horizontalHeader()->font();
    headerFont.setPointSize(8);
    headerFont.setBold(true);
    horizontalHeader()->setFont(headerFont);
    for (int c = 0; c < MeasureLineModel::columnCount_; ++c)
        setColumnWidth(c, MeasureLineModel::columnWidth(c));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Connected after setModel, so the view and its headers have handled a reset, and know the new
    // row count, by the time placeRows runs.
    connect(model, &QAbstractItemModel::modelReset, this, &MeasureLineTable::placeRows);
    placeRows();
}

void MeasureLineTable::placeRows()
{
    // Spans outlive a change of layout, so old ones are removed before the foot rows are found
    // again.
    clearSpans();
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const bool foot = m_model->isFoot(row);
        setRowHeight(row, foot ? MeasureLineModel::kFootHeight : MeasureLineModel::kRowHeight);
        // The span ends at the quantity column, which leaves the delete column as a cell of its
        // own in the foot row.
        if (foot)
            setSpan(row, MeasureLineModel::label, 1, MeasureLineModel::quantity - MeasureLineModel::label + 1);
    }
}

// Chooses the layout and sets the column widths for the given room. It measures the texts, tries
// one row per line, and falls back to two when even the least widths are too wide.
void MeasureLineTable::fitColumns(int available)
{
    using M = MeasureLineModel;
    // The quantity column holds its widest figure whole.
    QFont bold = font();
    bold.setPointSize(10);
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    int quantityNeed = 0;
    for (int line = 0; line < m_model->lineCount(); ++line)
        quantityNeed = std::max(quantityNeed, metrics.horizontalAdvance(m_model->quantityText(line)));
    quantityNeed += M::kGap + 4;
    // The number columns widen, where there is room, to their widest text.
    const QFontMetrics cellMetrics(cellFont(font()));
    int numberNeed[M::columnCount_] = {};
    for (const int c : {M::count, M::length, M::width, M::height, M::density}) {
        int widest = 0;
        for (int line = 0; line < m_model->lineCount(); ++line) {
            const QModelIndex at = m_model->index(m_model->isTwoLine() ? line * 2 : line, c);
            const QString text = at.data(Qt::DisplayRole).toString();
            widest = std::max(widest, cellMetrics.horizontalAdvance(text.isEmpty() ? at.data(hintRole).toString() : text));
        }
        // Text, insets and gap together: a widest text of 60 asks for 70 plus the gap, which beats
        // a dimension column's preferred 54 plus the gap, while one of 40 changes nothing.
        numberNeed[c] = widest + kCellTextLeft + kCellTextRight + M::kGap
                        + (c == M::density ? kPresetArrowWidth : 0);
    }

    struct Widths {
        int of[M::columnCount_] = {};
        int sum() const { return std::accumulate(std::begin(of), std::end(of), 0); }
    };
    // The Part's widths where they hold, else every column narrowed alike
    // towards its least; none when even the least do not hold.
    auto fit = [&](bool twoLine, bool orLeast) -> std::optional<Widths> {
        Widths preferred;
        Widths least;
        for (int c = 0; c < M::columnCount_; ++c) {
            // A width of 0 stands for a hidden column; the loop at the end of fitColumns reads it
            // that way.
            const bool hidden = (c == M::density && !m_densityShown) || (c == M::quantity && twoLine);
            preferred.of[c] = hidden ? 0 : std::max(M::columnWidth(c), numberNeed[c]);
            least.of[c] = hidden ? 0 : M::minimumColumnWidth(c);
        }
        if (!twoLine) {
            preferred.of[M::quantity] = std::max(preferred.of[M::quantity], quantityNeed);
            // In the one-row layout the quantity never goes below its measured figure, so long
            // amounts push the table towards two rows.
            least.of[M::quantity] = quantityNeed;
        }
        const int wanted = preferred.sum();
        const int room = wanted - least.sum();
        // A width of 0 or less means none is known yet, and the preferred widths are used.
        if (available <= 0 || wanted <= available)
            return preferred;
        // With 600 wanted and a least sum of 480 there are 120 to give: 450 available would need
        // 150, so the caller gets the least widths or nothing.
        if (wanted - available > room)
            return orLeast ? std::optional<Widths>(least) : std::nullopt;
        const int cut = wanted - available;
        Widths narrowed = preferred;
        int taken = 0;
        // The label, formula and delete columns give first: the figures keep
        // their whole texts as long as they can.
        int figuresRoom = room;
        // At the fixed widths these give 14, 2 and 6. A cut of 60 takes all 22, and 38 remain for
        // the figures.
        for (const int c : {M::formula, M::label, M::remove}) {
            const int give = preferred.of[c] - least.of[c];
            const int more = std::min(cut - taken, give);
            narrowed.of[c] -= more;
            taken += more;
            figuresRoom -= give;
        }
        const int figuresCut = cut - taken;
        for (int c = 0; c < M::columnCount_ && figuresCut > 0; ++c) {
            if (c == M::formula || c == M::label || c == M::remove)
                continue;
            const int give = preferred.of[c] - least.of[c];
            // Shares follow what a column can give. With 38 to cut and 100 to give, a column with
            // 10 loses 3 and one with 14 loses 5, as the division rounds down.
            const int share = figuresRoom > 0 ? give * figuresCut / figuresRoom : 0;
            narrowed.of[c] -= share;
            taken += share;
        }
        // What the rounding left goes from the first columns that can give.
        for (int c = 0; c < M::columnCount_ && taken < cut; ++c) {
            const int more = std::min(cut - taken, narrowed.of[c] - least.of[c]);
            narrowed.of[c] -= more;
            taken += more;
        }
        return narrowed;
    };

    // A cell being typed in keeps its row: the layout changes when it closes.
    bool twoLine = m_model->isTwoLine();
    std::optional<Widths> widths;
    // Changing the layout resets the model, which would close the editor under the user's hands;
    // the widths are squeezed within the current layout instead.
    if (state() == QAbstractItemView::EditingState) {
        widths = fit(twoLine, true);
    } else {
        twoLine = false;
        widths = fit(false, false);
        if (!widths) {
            twoLine = true;
            // Asked with orLeast, fit gives widths even when they do not hold, so widths has a
            // value below.
            widths = fit(true, true);
        }
    }
    // A real change resets the model here, so placeRows has set the new row heights before
    // updateLayout adds them up.
    m_model->setTwoLine(twoLine);
    for (int c = 0; c < M::columnCount_; ++c) {
        setColumnHidden(c, widths->of[c] == 0);
        if (widths->of[c] > 0 && columnWidth(c) != widths->of[c])
            setColumnWidth(c, widths->of[c]);
    }
}

int MeasureLineTable::contentWidth() const
{
    int w = 0;
    for (int c = 0; c < MeasureLineModel::columnCount_; ++c) {
        if (!isColumnHidden(c))
            w += columnWidth(c);
    }
    return w;
}

void MeasureLineTable::updateLayout(bool densityShown, bool ownLineDimmed, int available)
{
    const bool changed = densityShown != m_densityShown || ownLineDimmed != m_ownLineDimmed;
    m_densityShown = densityShown;
    m_ownLineDimmed = ownLineDimmed;
    // The delegate reads the dimming from this property while painting.
    setProperty("ownLineDimmed", ownLineDimmed);
    // A call without a width keeps the last known one, so the card can refresh the marks alone.
    if (available > 0)
        m_available = available;
    // This comes before the height is summed, because it may double the number of view rows.
    fitColumns(m_available);
    int height = horizontalHeader()->height();
    for (int row = 0; row < m_model->rowCount(); ++row)
        height += rowHeight(row);
    setFixedSize(contentWidth(), height);
    // Dimming is no part of the model's data, so no dataChanged would bring this repaint.
    if (changed)
        viewport()->update();
}

void MeasureLineTable::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The base goes first: it ends the editing state, so a layout pass started by the signal may
    // change the layout again. If Tab has opened the next cell in the meantime, that pass still
    // keeps the rows.
    QTableView::closeEditor(editor, hint);
    // The layout a typed figure asked for, kept while it was typed.
    Q_EMIT cellEditorClosed();
}

void MeasureLineTable::mousePressEvent(QMouseEvent* event)
{
    // The label, formula and delete columns answer with a signal and skip the base, so a click
    // there does not make the cell current. Number cells go on to the base, which opens their
    // editor.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid()) {
        QTableView::mousePressEvent(event);
        return;
    }
    const int line = m_model->lineOf(index.row());
    // A dimmed own line ignores the pointer.
    if (line == 0 && m_ownLineDimmed) {
        event->accept();
        return;
    }
    const QRect rect = visualRect(index);
    switch (index.column()) {
    case MeasureLineModel::label:
        // A click anywhere on a foot's spanned quantity arrives as the label column, so it has to
        // be told apart from the label button.
        if (!m_model->isFoot(index.row()))
            Q_EMIT labelClicked(line);
        return;
    case MeasureLineModel::formula:
        Q_EMIT formulaClicked(line, viewport()->mapToGlobal(rect.bottomLeft()));
        return;
    case MeasureLineModel::remove:
        if (index.data(Qt::ToolTipRole).isValid())
            Q_EMIT removeClicked(line);
        return;
    case MeasureLineModel::density:
        // The arrow's area is counted from the right edge with the gap included, matching where it
        // is painted. Further left, the click falls through and edits the density.
        if (m_model->reads(line, index.column())
            && event->position().x() >= rect.right() - MeasureLineModel::kGap - kPresetArrowWidth) {
            Q_EMIT densityPresetClicked(index.row(), viewport()->mapToGlobal(rect.bottomLeft()));
            return;
        }
        break;
    default:
        break;
    }
    QTableView::mousePressEvent(event);
}

} // namespace qd
