#pragma once

// Small painted pieces of the follow-up panels: coloured bands and boxes,
// progress lines, and the glyphs they use.

#include <QColor>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QGridLayout;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace qd {

namespace followup_icon {
inline constexpr char16_t search = 0xE8B6;
inline constexpr char16_t copy = 0xE14D;
inline constexpr char16_t warning = 0xE002;
inline constexpr char16_t receipt = 0xE8B0;
inline constexpr char16_t pending = 0xE8B5; // a clock
inline constexpr char16_t verified = 0xE86C; // a ticked circle
inline constexpr char16_t event = 0xE878;
inline constexpr char16_t camera = 0xE3B0;
inline constexpr char16_t restore = 0xE8BA;
inline constexpr char16_t compare = 0xE915;
inline constexpr char16_t edit = 0xE3C9;
inline constexpr char16_t money = 0xE227;
} // namespace followup_icon

// A rounded box in one colour, with an optional border.
class FilledBox : public QFrame {
    Q_OBJECT
public:
    FilledBox(QColor fill, QWidget* parent = nullptr, int radius = 8);

    void setFill(QColor fill);
    void setBorder(std::optional<QColor> border);
    QColor fill() const { return m_fill; }
    std::optional<QColor> border() const { return m_border; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    std::optional<QColor> m_border;
    int m_radius;
};

// One line of text in a colour of its own (statuses, amounts on coloured
// bands), never cut: it asks for its whole width, or, when it may be
// elided, is drawn elided ("…") in a width too small for it.
class ColouredText : public QWidget {
    Q_OBJECT
public:
    explicit ColouredText(QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    void setAlignment(Qt::Alignment alignment);
    // Bold, and the pixel size when above 0.
    void setEmphasis(bool bold, int pixelSize = 0);
    // May be given less than its text's width (a figure in a list row);
    // the ellipsis then shows the cut.
    void setElidable(bool elidable);
    // The text as drawn at the present width.
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_color;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool m_elidable = false;
};

// Groups of figures (a caption over its values, e.g. a quantity and an
// amount): the groups side by side as columns (between rules, when asked)
// while the width holds them; else one group a line, its caption then its
// values; else every text under the other. Never wider than its widest
// text.
class FigureGrid : public QWidget {
    Q_OBJECT
public:
    enum class Arrangement { Columns, Lines, Stacked };

    explicit FigureGrid(QWidget* parent = nullptr, bool rules = true, int spacing = 8);

    // The caption first, then the values.
    void addGroup(const QList<QWidget*>& texts);
    Arrangement arrangement() const { return m_arrangement; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int columnsWidth() const;
    int linesWidth() const;
    void arrange(Arrangement arrangement);

    QGridLayout* m_grid;
    const bool m_withRules;
    QList<QList<QWidget*>> m_groups;
    QList<QWidget*> m_rules;
    Arrangement m_arrangement = Arrangement::Columns;
};

// A thin bar filled to a share of its width (0..1).
class ProgressLine : public QWidget {
    Q_OBJECT
public:
    ProgressLine(int height, QWidget* parent = nullptr);

    void setProgress(double share, QColor fill, QColor track);
    double share() const { return m_share; }
    QColor fillColor() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_share = 0;
    QColor m_fill;
    QColor m_track;
};

// A flat icon button with a tooltip that also names it for assistive
// technology.
QToolButton* iconButton(const QString& name, char16_t glyph, const QColor& colour, const QString& tip,
                        QWidget* parent);

// The badge "NP" of a new price: bold orange on light orange.
FilledBox* newPriceBadge(const QString& name, QWidget* parent);

// The colour at that opacity.
QColor withAlpha(QColor colour, double alpha);

// A named ColouredText in the colour, bold when asked.
ColouredText* colouredText(const QString& text, const QColor& colour, const QString& name, QWidget* parent,
                           bool bold = false);

// A list's empty view, centred in the list's column: a large muted icon
// over lines of text, each a label of its own name and kind.
struct EmptyViewLine {
    QString name;
    QString text;
    const char* kind;
};
QWidget* addEmptyView(QVBoxLayout* column, const QString& name, char16_t glyph, const QList<EmptyViewLine>& lines);
// A list's one secondary line when it is empty, centred in its column.
QLabel* addEmptyText(QVBoxLayout* column, const QString& name, const QString& text);

// The look of an outlined box: the border colour at half opacity.
QColor outlineColor();

// Calls rebuild once the theme has flipped between light and dark: the
// panels bake the theme's colours into their cards when they build them.
void rebuildOnThemeChange(QWidget* panel, std::function<void()> rebuild);

// A caption over its figure as one widget, both flush with `side` (none:
// the figure takes the cell's width), so that a ColumnsLayout can set
// figures side by side or one under the other. The figure is moved into it.
QWidget* captionedFigure(const QString& caption, QWidget* value, QWidget* parent,
                         Qt::Alignment side = Qt::Alignment());

// A list that scrolls vertically, without a frame; its foot never cuts a
// line of text.
QScrollArea* verticalList(const QString& name, QWidget* parent);
// A new content for the list with its column (no margins but the scroll
// bar's); the old content goes later, as a button on it may still be in
// its click.
QVBoxLayout* replaceListContent(QScrollArea* list, const QString& name, int spacing);

// Held while a list's content is replaced and filled: the new content is
// laid out at once and the list scrolled back to where the user left it
// (as near as the new content allows), not to its top.
class KeptListPlace {
public:
    explicit KeptListPlace(QScrollArea* list);
    ~KeptListPlace();
    KeptListPlace(const KeptListPlace&) = delete;
    KeptListPlace& operator=(const KeptListPlace&) = delete;

private:
    QPointer<QScrollArea> m_list;
    int m_place;
};

} // namespace qd
