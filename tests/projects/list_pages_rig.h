#pragma once

// The pages reached from the home screen (dashboard, history, recycle bin,
// settings) on the home screen's rig: each is pushed above the list screen
// stand-in and found by object name.

#include "core/app/app_theme.h"
#include "tests/projects/home_test_rig.h"
#include "tests/support/style_faults.h"

#include <QPushButton>

namespace qd::test {

struct ListPagesRig : HomeRig {
    using HomeRig::HomeRig;

    QPointer<QWidget> page;

    // Pushes the page and lets its first load finish.
    template <typename Page>
    Page* open(int width = 1100, int height = 760)
    {
        resizeTo(width, height);
        navigator->push(ui::AppPageRoute{[this]() -> QWidget* {
            page = new Page(container);
            return page;
        }});
        settle();
        QTest::qWait(1);
        settle();
        return qobject_cast<Page*>(page.data());
    }

    template <typename T = QWidget>
    T* on(const QString& name)
    {
        return page ? page->findChild<T*>(name) : nullptr;
    }
    template <typename T = QWidget>
    T* on(const char* name)
    {
        return on<T>(QString::fromLatin1(name));
    }
    bool shows(const char* name)
    {
        QWidget* w = on(name);
        return w && w->isVisibleTo(&window);
    }
    void click(QWidget* w)
    {
        QVERIFY(w);
        QVERIFY2(w->isVisibleTo(&window), qPrintable(w->objectName()));
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(qMin(8, w->width() / 2), w->height() / 2));
        settle();
        QTest::qWait(1);
        settle();
    }
    void click(const char* name) { click(on(name)); }

    // Saves the window as a PNG in QD_SHOTS_DIR when that is set; then
    // checks that every widget keeps to the one style sheet.
    void look(const QString& shot)
    {
        const QString folder = qEnvironmentVariable("QD_SHOTS_DIR");
        if (!folder.isEmpty())
            QVERIFY(window.grab().save(QStringLiteral("%1/%2.png").arg(folder, shot)));
        const QStringList faults = styleFaults(page);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }
};

} // namespace qd::test
