#pragma once

// The small marks of the project lists: the status pill and the square
// action button of the dashboard rows. Both draw themselves from the colour
// helpers, so a theme switch shows at the next repaint.

#include "projects/project_entries.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

namespace qd {

// The project's status text, semi-bold in the status colour, on a pill of
// that colour at 12 % opacity.
class ProjectStatusChip : public QWidget {
    Q_OBJECT
public:
    ProjectStatusChip(const ConfigDraft& draft, const Translations& translations, QWidget* parent = nullptr);

    void setStatus(const ConfigDraft& draft, const Translations& translations);
    QString text() const { return m_label.text; }
    QColor color() const { return m_label.color; }
    QColor background() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont chipFont() const;
    ProjectStatusLabel m_label;
};

// A 40 x 40 transparent icon button with a thin outline; with the danger
// flag the icon and the outline are red. Always enabled.
class ProjectActionButton : public QAbstractButton {
    Q_OBJECT
public:
    ProjectActionButton(char16_t glyph, const QString& tooltip, std::function<void()> onPressed,
                        bool danger = false, QWidget* parent = nullptr);

    bool isDanger() const { return m_danger; }
    QColor foreground() const;
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    char16_t m_glyph;
    bool m_danger;
};

} // namespace qd
