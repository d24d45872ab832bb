#pragma once

// The pieces the home screen is made of: the cards and shortcut buttons of
// its blue side panel, and the header and cards of its recent list. Each
// draws itself from the colour helpers, so a theme switch shows at the next
// repaint.

#include "projects/project_entries.h"

#include <QAbstractButton>
#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace qd {

class ProjectStatusChip;

// The side panel's colour, the same in both themes.
inline constexpr QRgb kHomePanelBlue = 0xFF0D47A1;

// Breaks text into at most maxLines lines of the given width; the last line
// kept ends with an ellipsis when text was left over.
QStringList elidedLines(const QString& text, const QFont& font, int width, int maxLines);

// A text of at most a few lines, cut with an ellipsis, in its own colour
// (the application's sheet gives every label one colour).
class ElidedText : public QWidget {
    Q_OBJECT
public:
    ElidedText(const QString& text, const QColor& color, int maxLines, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    QStringList shownLines() const { return elidedLines(m_text, font(), width(), m_maxLines); }
    void setAlignment(Qt::Alignment alignment) { m_alignment = alignment; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_color;
    int m_maxLines;
    Qt::Alignment m_alignment = Qt::AlignLeft;
};

// A card of the side panel, tappable as a whole: icon, title, an optional
// subtitle of at most two lines and a chevron. Highlighted it is white with
// the icon and title in the panel blue; otherwise transparent with a thin
// white outline and white text. The change between the two is animated.
class HomeActionCard : public QAbstractButton {
    Q_OBJECT
public:
    HomeActionCard(char16_t icon, const QString& title, const std::optional<QString>& subtitle, bool highlighted,
                   std::function<void()> onTap, QWidget* parent = nullptr);

    QString title() const { return text(); }
    std::optional<QString> subtitle() const { return m_subtitle; }
    void setSubtitle(const std::optional<QString>& subtitle);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    // 0 = plain, 1 = highlighted; between the two while the change runs.
    double highlightProgress() const { return m_progress; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont titleFont() const;
    QFont subtitleFont() const;
    int textWidth(int width) const;

    char16_t m_icon;
    std::optional<QString> m_subtitle;
    bool m_highlighted;
    double m_progress;
    QPointer<QVariantAnimation> m_animation;
};

// A low button on a faint white background: icon, a label of at most two
// lines and, when given, a small white pill with a badge text.
class HomeShortcutButton : public QAbstractButton {
    Q_OBJECT
public:
    HomeShortcutButton(char16_t icon, const QString& label, const std::optional<QString>& badge,
                       std::function<void()> onTap, QWidget* parent = nullptr);

    std::optional<QString> badge() const { return m_badge; }
    void setBadge(const std::optional<QString>& badge);
    void setIcon(char16_t icon);
    // The label as shown; it may come from data (an account's name), so it
    // is never read as a shortcut mark.
    QString label() const { return m_label; }
    void setLabel(const QString& label);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont labelFont() const;
    QFont badgeFont() const;
    int badgeWidth() const;

    char16_t m_icon;
    QString m_label;
    std::optional<QString> m_badge;
};

// The widths of the recent list's columns in table layout.
namespace recentcolumn {
inline constexpr int rows = 110;
inline constexpr int total = 150;
inline constexpr int gap = 16;
inline constexpr int status = 120;
inline constexpr int modified = 120;
inline constexpr int menu = 40;
inline constexpr int cardPadding = 16; // inside the card, each side
// What the first column keeps at the 760 px threshold.
inline constexpr int title = 90;
// Kept clear in front of the widest total, so that it never runs into the
// row count.
inline constexpr int totalLead = 16;
} // namespace recentcolumn

// The total column's width for these entries: its 150 px, or more when a
// total needs more (13 digits and a currency).
int recentTotalColumnWidth(const QList<RecentProjectEntry>& entries, const QFont& base);
// The first column title's longest word ("COMMITTENTE"): the title wraps
// at its blanks, never narrower than that.
int recentTitleColumnWidth(const Translations& t, const QFont& base);

// The column titles above the recent table, upper case, in the secondary
// text colour, at the widths of the cards' columns.
class RecentProjectsTableHeader : public QWidget {
    Q_OBJECT
public:
    explicit RecentProjectsTableHeader(const Translations& translations, int totalWidth = recentcolumn::total,
                                       QWidget* parent = nullptr);
};

// One project of the recent list. A tap anywhere opens it; the menu button
// offers the list actions by key ("send", "copy", "save", "archive",
// "delete"; the first and fourth not for an archived project).
class RecentProjectCard : public QAbstractButton {
    Q_OBJECT
public:
    RecentProjectCard(const RecentProjectEntry& entry, bool table, bool locked, bool last,
                      const Translations& translations, const QDateTime& now, std::function<void()> onTap,
                      std::function<void(const QString& key)> onMenu, int totalWidth = recentcolumn::total,
                      QWidget* parent = nullptr);

    const RecentProjectEntry& entry() const { return m_entry; }
    bool isTable() const { return m_table; }
    bool isLocked() const { return m_locked; }
    bool isLast() const { return m_last; }
    // The menu the menu button opens (built at the first press).
    QMenu* menu() const { return m_menu; }

    static QStringList menuKeys(const ConfigDraft& draft);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void showMenu(QWidget* anchor, const Translations& translations);

    RecentProjectEntry m_entry;
    bool m_table;
    bool m_locked;
    bool m_last;
    std::function<void(const QString&)> m_onMenu;
    QPointer<QMenu> m_menu;
};

} // namespace qd
