// The projects dashboard's row: the avatar, the figures and the action
// buttons of one project, and the width its total column needs.

#include "projects/dashboard_table_row.h"

#include "core/format.h"
#include "core/guard.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/flow_layout.h"
#include "core/ui/icons.h"
#include "core/ui/style.h"
#include "projects/home_screen_parts.h"
#include "projects/project_actions.h"
#include "projects/project_icons.h"
#include "projects/project_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qd {

namespace {

// A small square tinted with the primary blue, with the initials.
class ProjectAvatar : public QWidget {
public:
    ProjectAvatar(const QString& initials, QWidget* parent) : QWidget(parent), m_initials(initials)
    {
        setObjectName(QStringLiteral("projectAvatar"));
        // A fixed square, so the titles start at the same x in every row whatever the initials
        // are.
        setFixedSize(36, 36);
    }
    QString initials() const { return m_initials; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor tint = QColor::fromRgba(ui::kPrimaryBlue);
        // A mostly transparent fill, so the row's background shows through while the initials are
        // drawn in full colour on top.
        tint.setAlphaF(0.12);
        // Without this the square would get an outline. The pen is set again further down because
        // drawText draws with it.
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(QRectF(rect()), 8, 8);
        QFont f = font();
        f.setPixelSize(13);
        f.setBold(true);
        p.setFont(f);
        p.setPen(ui::accentColor());
        p.drawText(rect(), Qt::AlignCenter, m_initials);
    }

private:
    QString m_initials;
};

// A width of 0 leaves the label at its natural size, so the caller can still fix it later, as the
// row does for its total.
QLabel* rowFigure(const QString& text, const char* name, Qt::Alignment align, bool bold, int width, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    ui::setKind(label, ui::kind::body);
    label->setAlignment(align | Qt::AlignVCenter);
    QFont f = label->font();
    f.setPixelSize(14);
    if (bold)
        f.setBold(true);
    label->setFont(f);
    if (width > 0)
        label->setFixedWidth(width);
    return label;
}

// Must match the size and weight that rowFigure gives a bold figure. The column is measured with
// this font, and a heavier or larger one on screen would cut the totals.
QFont totalFont(QFont f)
{
    f.setPixelSize(14);
    f.setBold(true);
    return f;
}

} // namespace

// Both the wide check and the table call this with all entries and the page font, so they agree on
// the width. An empty list gives the usual width; a widest text of 190 px gives 190 plus
// totalLead, if that is more than the usual width.
int dashboardTotalColumnWidth(const QList<DashboardEntry>& entries, const QFont& base)
{
    const QFontMetrics fm(totalFont(base));
    int width = dashboardcolumn::total;
    for (const DashboardEntry& entry : entries)
        width = std::max(width, fm.horizontalAdvance(formatMoney(entry.total, entry.draft.currency))
                                    + dashboardcolumn::totalLead);
    return width;
}

// --- row

ProjectTableRow::ProjectTableRow(const DashboardEntry& entry, bool wide, bool last, bool locked,
                                 const Translations& t, const QDateTime& now, Actions actions, int totalWidth,
                                 QWidget* parent)
    : QWidget(parent), m_entry(entry), m_wide(wide), m_last(last), m_actions(std::move(actions))
{
    using namespace dashboardcolumn;
    // The draft id tells the rows apart when a widget is looked up by its object name.
    setObjectName(QStringLiteral("projectRow_") + entry.draft.draftId);
    setCursor(Qt::PointingHandCursor);
    const ConfigDraft& d = entry.draft;
    const bool archived = d.status == ConfigStatus::archived;

    // Avatar and title block.
    auto* identity = new QHBoxLayout;
    // This layout has no parent yet; whichever branch below runs hands it over with addLayout.
    identity->setSpacing(12);
    identity->addWidget(new ProjectAvatar(projectInitials(d.clientDisplayName()), this), 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    // Together with the stretch at the end, this centres the texts against the avatar, with or
    // without a place line.
    titles->addStretch(1);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(4);
    if (locked) {
        auto* lock = new QLabel(this);
        lock->setObjectName(QStringLiteral("rowLock"));
        lock->setPixmap(ui::materialIcon(projecticon::lock, ui::secondaryTextColor(), 16).pixmap(16, 16));
        // Aligned to the top, so the lock stays beside the first line when the title is taller
        // than the icon.
        titleRow->addWidget(lock, 0, Qt::AlignTop);
    }
    auto* title = new ElidedText(projectTitle(d), ui::primaryTextColor(), 2, this);
    title->setObjectName(QStringLiteral("rowTitle"));
    QFont tf = title->font();
    tf.setPixelSize(14);
    tf.setWeight(QFont::DemiBold);
    title->setFont(tf);
    titleRow->addWidget(title, 1);
    titles->addLayout(titleRow);
    const QString place = projectLocationText(d);
    // An empty place adds no widget, so it leaves no blank line under the title.
    if (!place.isEmpty()) {
        auto* where = new ElidedText(place, ui::secondaryTextColor(), 2, this);
        where->setObjectName(QStringLiteral("rowPlace"));
        QFont pf = where->font();
        pf.setPixelSize(12);
        where->setFont(pf);
        titles->addWidget(where);
    }
    titles->addStretch(1);
    identity->addLayout(titles, 1);

    // The action buttons.
    auto* buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("rowActions"));
    auto* flow = new FlowLayout(buttons, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setAlignment(Qt::AlignRight);
    // The callback is taken by value and moved into the button, so each button owns its copy and
    // m_actions stays intact for the click on the row itself.
    auto add = [&](char16_t glyph, const char* key, const char* name, std::function<void()> run, bool danger) {
        auto* b = new ProjectActionButton(glyph, t.tr(QString::fromLatin1(key)), std::move(run), danger, buttons);
        b->setObjectName(QString::fromLatin1(name));
        flow->addWidget(b);
    };
    // Read from m_actions, because the parameter actions was already moved from in the initializer
    // list.
    add(projecticon::openInNew, "openAction", "openButton", m_actions.open, false);
    // An archived project has no send button; the other actions remain, with unarchive in place of
    // archive.
    if (!archived)
        add(projecticon::send, "sendAction", "sendButton", m_actions.send, false);
    add(projecticon::copy, "duplicate", "duplicateButton", m_actions.duplicate, false);
    if (archived)
        add(projecticon::unarchive, "unarchive", "unarchiveButton", m_actions.archive, false);
    else
        add(projecticon::archive, "archive", "archiveButton", m_actions.archive, false);
    add(ui::icon::deleteIcon, "delete", "deleteButton", m_actions.remove, true);

    auto* chip = new ProjectStatusChip(d, t, this);
    // Made without a fixed width because only the wide layout has a column to fit; in the narrow
    // one the total takes the room it needs.
    auto* total = rowFigure(formatMoney(entry.total, d.currency), "rowTotal", Qt::AlignRight, true, 0, this);
    const QString date = projectDateText(d, t, now);

    if (wide) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(0);
        row->addLayout(identity, 1);
        row->addWidget(rowFigure(QString::number(entry.rowCount), "rowCount", Qt::AlignRight, false, rows, this));
        // The caller's width, not the usual constant, since the header uses the same value and the
        // two must line up.
        total->setFixedWidth(totalWidth);
        row->addWidget(total);
        row->addSpacing(gap);
        // The cell holds the column's width while the chip inside keeps its own size at the left;
        // fixing the chip itself would stretch it across the column.
        auto* chipCell = new QWidget(this);
        chipCell->setFixedWidth(status);
        auto* chipRow = new QHBoxLayout(chipCell);
        chipRow->setContentsMargins(0, 0, 0, 0);
        chipRow->addWidget(chip, 0, Qt::AlignLeft | Qt::AlignVCenter);
        row->addWidget(chipCell);
        auto* when = new ElidedText(date, ui::secondaryTextColor(), 1, this);
        when->setObjectName(QStringLiteral("rowDate"));
        when->setFixedWidth(modified);
        row->addWidget(when, 0, Qt::AlignVCenter);
        // Written with its namespace because the constructor's parameter actions hides the
        // constant of that name.
        buttons->setFixedWidth(dashboardcolumn::actions);
        row->addWidget(buttons, 0, Qt::AlignVCenter);
    } else {
        // The narrow layout has no header above it, so the row count carries its own word and
        // shares one line with the date.
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 12, 16, 12);
        column->setSpacing(8);
        auto* top = new QHBoxLayout;
        top->setSpacing(12);
        top->addLayout(identity, 1);
        auto* figures = new QVBoxLayout;
        figures->setSpacing(4);
        figures->addWidget(total, 0, Qt::AlignRight);
        figures->addWidget(chip, 0, Qt::AlignRight);
        top->addLayout(figures);
        column->addLayout(top);
        auto* bottom = new QHBoxLayout;
        auto* facts = new ElidedText(QString::number(entry.rowCount) + QLatin1Char(' ') + t.tr(QStringLiteral("rows")) +
                                         QStringLiteral(" \u00B7 ") + date,
                                     ui::secondaryTextColor(), 1, this);
        facts->setObjectName(QStringLiteral("rowFacts"));
        bottom->addWidget(facts, 1, Qt::AlignVCenter);
        // Stretch 1 to 2: of 300 px, about 100 go to the facts and 200 to the buttons, as far as
        // their minimum sizes allow.
        bottom->addWidget(buttons, 2, Qt::AlignVCenter);
        column->addLayout(bottom);
    }
    setAccessibleName(projectAccessibleName(entry, t));
}

// Draws the line between rows on the bottom pixel row, inset by the 16 px of the side margins: at
// a width of 900 it is 868 px long. The last row has none.
void ProjectTableRow::paintEvent(QPaintEvent*)
{
    if (m_last)
        return;
    QPainter p(this);
    p.fillRect(QRect(16, height() - 1, width() - 32, 1), ui::borderColor());
}

void ProjectTableRow::mouseReleaseEvent(QMouseEvent* event)
{
    // The release comes to the widget where the press began, even if the pointer has left it, so
    // the position test lets a user cancel by dragging off the row. An empty open action is
    // skipped, since calling an empty std::function throws.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_actions.open)
        guarded(m_actions.open);
}

} // namespace qd
