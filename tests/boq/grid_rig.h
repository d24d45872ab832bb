/*
 * Puts a ComputationGrid in a window on top of a rows fixture, so that a test can act on the
 * widget and read the effect in the rows holder or the database. The constructor registers the
 * services in the container, stores the rows, loads them into the holder and then creates the
 * grid, which thus finds its rows at once. Later calls go through accessors that look the objects
 * up in that same container, so test and grid share one state.
 */
#pragma once

// A computation grid offscreen over a real rows holder and database, for the
// tests of its controls, commands and price-list items.

#include "boq/grid.h"
#include "boq/row_editor.h"
#include "core/app/app_theme.h"
#include "core/preferences.h"
#include "core/translations.h"
#include "core/ui/page_route.h"
#include "core/ui/overlay_dialog.h"
#include "core/ui/snack.h"
#include "store/current_project.h"
#include "store/rows/computation_rows_notifier.h"
#include "tests/store/rows_test_fixture.h"
#include "tests/support/test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>
#include <QtTest>

namespace qd::test {

inline const QString kGridProject = QStringLiteral("p1");

// A null description keeps the text makeRow gives, while an empty but non-null one replaces it.
inline ComputationRow gridRow(const QString& id, int order, const QString& section = {}, double qty = 1,
                              double price = 10, const QString& description = {})
{
    ComputationRow r = makeRow(id, kGridProject, order, section);
    r.manualQuantity = qty;
    r.unitPrice = price;
    if (!description.isNull())
        r.description = description;
    return r;
}

// The order of the members matters: prefsPath is built from rows.dir, and window, which owns the
// grid, is destroyed before the container the grid works on.
struct GridRig {
    RowsFixture rows;
    QString prefsPath = rows.dir.filePath(QStringLiteral("prefs.json"));
    QWidget window;
    ComputationGrid* grid = nullptr;

    // `before` runs once the container holds the rows store and the
    // preferences, before the grid is built (fakes to register).
    // height: the grid's, the window's too.
    explicit GridRig(const QList<ComputationRow>& stored, int width = 1400, bool readOnly = false,
                     const std::function<void(AppContainer&)>& before = {}, int height = 800)
    {
        ui::setAnimationSpeedFactor(0.0);
        auto& c = rows.container;
        // The lambda reads prefsPath through this, so a rig must stay where it was built.
        c.set(std::make_unique<PreferencesFile>([this] { return prefsPath; }));
        // The notifier comes before the translations because they are built on it.
        c.set(std::make_unique<LanguageNotifier>());
        c.set(std::make_unique<TranslationsProvider>(c.get<LanguageNotifier>()));
        c.set(std::make_unique<AutoGroupSectionsNotifier>(c.get<PreferencesFile>()));
        c.set(std::make_unique<PanelFoldNotifiers>(c.get<PreferencesFile>()));
        c.set(std::make_unique<ProjectCurrencyProvider>());
        // A fixed language lets the tests compare with English texts.
        c.get<LanguageNotifier>().setLanguage(LanguageType::en);
        if (before)
            before(c);
        // The rows go to the database before the project is chosen and loaded, so the holder gets
        // them by reading, as for a saved project.
        for (const ComputationRow& r : stored)
            rows.store(r);
        rows.project().update(kGridProject);
        holder().loadRows();
        settle();
        window.resize(width, height);
        grid = new ComputationGrid(c, readOnly, nullptr, &window);
        grid->setGeometry(0, 0, width, height);
        window.show();
        settle();
    }

    AppContainer& container() { return rows.container; }
    ComputationRowsNotifier& holder() { return rows.container.get<ComputationRowsNotifier>(); }
    AutoGroupSectionsNotifier& autoGroup() { return rows.container.get<AutoGroupSectionsNotifier>(); }
    QString tr(const char* key) { return rows.container.get<TranslationsProvider>().state().tr(QLatin1String(key)); }

    // The ids in the holder's order, executed rows included, which the grid does not list.
    QStringList holderIds()
    {
        QStringList ids;
        for (const ComputationRow& r : holder().state().rows)
            ids << r.id;
        return ids;
    }
    QString snack() { return ui::currentSnackBar(&window) ? ui::currentSnackBar(&window)->text() : QString(); }
    void clearSnack()
    {
        if (auto* bar = ui::currentSnackBar(&window)) {
            bar->dismiss();
            settle();
        }
    }
    template <typename T = QWidget>
    T* child(const char* name)
    {
        return window.findChild<T*>(QString::fromLatin1(name));
    }
    // Answers the overlay dialog shown on the window ("dialogConfirm",
    // "dialogCancel"); false when none is shown.
    bool answerDialog(const char* button)
    {
        // Lets a dialog that was just requested appear before the button is looked up.
        settle();
        auto* b = child<QAbstractButton>(button);
        if (!b || !b->isVisible())
            return false;
        b->click();
        settle();
        return true;
    }
};

} // namespace qd::test
