#pragma once

#include <QWidget>
#include <functional>

namespace qd::ui {

// Picks one of three page parts by the width it is given; only the chosen
// builder runs, and again only when the band changes. A builder that throws
// leaves the failure view in its place.
class ResponsiveLayout : public QWidget {
    Q_OBJECT
public:
    enum class Band { mobile, tablet, desktop };
    using Builder = std::function<QWidget*()>;

    ResponsiveLayout(Builder mobile, Builder tablet, Builder desktop, QWidget* parent = nullptr);

    static Band bandForWidth(int width); // 900 and more desktop, 600 and more tablet
    Band band() const { return m_band; }
    QWidget* current() const { return m_current; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild(Band band);
    Builder m_builders[3];
    Band m_band = Band::desktop;
    QWidget* m_current = nullptr;
};

} // namespace qd::ui
