#pragma once

// The settings page: interface language, default currency of new projects,
// theme, the way to the project history and the recycle bin (with its
// count), the version, and the sign-out of an account. Every change takes
// effect at once through the preference holders; the page stores nothing.

#include "core/ui/navigator.h"
#include "projects/list_page_kit.h"
#include "core/ui/page_route.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>

#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace qd {

class AppContainer;
class Translations;

inline constexpr const char* kAppVersion = "1.4.3";
inline constexpr const char* kAppMaker = "QUORELSOFT";
// The address of the rating, privacy and terms entries; empty, so they are
// not shown.
inline constexpr const char* kSettingsLinkAddress = "";

// "appTitle" 1.4.3 · QUORELSOFT
QString settingsFooterText(const Translations& translations);
// The recycle bin entry's value: nothing before the first count, "setBinEmpty"
// below 1, else the count.
QString binCountText(std::optional<int> count, const Translations& translations);

// One entry of the side index: the label, highlighted while selected.
class SettingsNavItem : public QAbstractButton {
    Q_OBJECT
public:
    SettingsNavItem(const QString& label, bool selected, QWidget* parent = nullptr);
    bool isSelected() const { return m_selected; }
    // The label as shown ("Data & Storage"); text() doubles its "&".
    const QString& label() const { return m_label; }
    void setSelected(bool selected);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;
    bool m_selected;
    QString m_label;
};

class SettingsScreen : public ListPage {
    Q_OBJECT
public:
    explicit SettingsScreen(AppContainer& container, QWidget* parent = nullptr);

    int selectedSection() const { return m_selectedSection; }
    std::optional<int> binCount() const { return m_binCount; }

    void loadBinCount();
    void scrollToSection(int index);
    // Pushes the page on the slide-from-the-right route, waits until it has
    // left, then counts the bin again.
    QCoro::Task<> openDataPage(ui::PageBuilder page);
    QCoro::Task<> signOutWithConfirmation();

    // The side index stands beside the sections from 700 px.
    static bool sideIndexBeside(int width) { return width >= 700; }

Q_SIGNALS:
    void binCountChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    QWidget* buildSections(QWidget* parent);
    QWidget* buildIndex(bool beside, QWidget* parent);
    void updateBinValue();

    int m_selectedSection = 0;
    std::optional<int> m_binCount;
    std::optional<bool> m_beside;
    QPointer<QScrollArea> m_scroll;
    QList<QPointer<QWidget>> m_sections;
    QList<QPointer<SettingsNavItem>> m_navItems;
    QPointer<QWidget> m_binValue;
};

} // namespace qd
