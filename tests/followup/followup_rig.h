/*
 * Builds the follow-up screen for a test inside one process. The FollowupRig constructor registers
 * every provider in a single container, and show() builds a panel from that container inside the
 * rig's window. Rows go in through insert(), a project through open(), and the panel is then
 * driven and read by widget object names. open(), show() and click() finish by draining the event
 * queue; typeInto() does not, so posted effects of typing need a settleWidgets() call before they
 * are checked.
 */
#pragma once

// The follow-up panels over a real database and the real rows and billing
// holders, wired as the application wires them, with a fake clock.

#include "core/app/app_theme.h"
#include "core/preferences.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/overlay_dialog.h"
#include "core/ui/page_route.h"
#include "core/ui/snack.h"
#include "followup/followup_providers.h"
#include "followup/followup_widgets.h"
#include "pricing/margin_tax_bar.h"
#include "projects/home_screen_parts.h"
#include "followup/followup_wiring.h"
#include "store/billing/billing_notifiers.h"
#include "store/current_project.h"
#include "store/lists_wiring.h"
#include "store/project/project_config_notifier.h"
#include "store/rows/computation_row_record.h"
#include "store/rows/computation_rows_notifier.h"
#include "store/rows/rows_wiring.h"
#include "tests/store/lists_test_fixture.h"
#include "tests/store/tst_wiring_support.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

namespace qd::test {

inline const QString kNbsp(QChar(0x00A0));
// The digits are taken as given, with no grouping or rounding, so the caller writes them exactly
// as the panel formats them.
inline QString eur(const QString& digits)
{
    return digits + kNbsp + QStringLiteral(" EUR");
}

// What a named label of the follow-up panels shows, whatever its kind.
inline QString shownText(const QWidget* parent, const QString& name)
{
    QWidget* w = parent->findChild<QWidget*>(name);
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* elided = qobject_cast<ElidedLabel*>(w))
        return elided->fullText();
    if (auto* coloured = qobject_cast<ColouredText*>(w))
        return coloured->text();
    if (auto* elidedText = qobject_cast<ElidedText*>(w))
        return elidedText->text();
    // Reached both when no widget has the name and when it is of another kind, so a comparison
    // fails with the name in its message. The parent itself must not be null.
    return QStringLiteral("<missing %1>").arg(name);
}

// Replaces a named field's text by typing, as the user would.
inline void typeInto(const QWidget* parent, const QString& name, const QString& value)
{
    auto* field = parent ? parent->findChild<QLineEdit*>(name) : nullptr;
    // QVERIFY2 returns from this helper only; the calling test carries on with the failure
    // recorded.
    QVERIFY2(field, qPrintable(QStringLiteral("no field ") + name));
    field->selectAll();
    // Deleting the selection first means an empty value still clears the field, as keyClicks would
    // then send nothing.
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, value);
}

inline void settleWidgets()
{
    // Handling one event can post others, hence several rounds; the fixed count keeps a widget
    // that keeps posting from hanging the test. Deferred deletes are sent explicitly because
    // processEvents() alone may leave them waiting.
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

struct FollowupRig {
    StoreContainer store;
    // Declared after the store so that it is destroyed first: the panels in it go before the
    // container they were built from.
    QWidget window;

    explicit FollowupRig(bool dark = false)
    {
        ui::setAnimationSpeedFactor(0.0);
        applyAppTheme(dark);
        store.clock->set(QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::LocalTime));
        store.container.registerFactory<LanguageNotifier>([](AppContainer&) {
            auto language = std::make_unique<LanguageNotifier>();
            language->setLanguage(LanguageType::en);
            return language;
        });
        store.container.registerFactory<TranslationsProvider>(
            [](AppContainer& c) { return std::make_unique<TranslationsProvider>(c.get<LanguageNotifier>()); });
        registerRowsStore(store.container);
        registerListsAndBillingStore(store.container);
        registerFollowup(store.container);
        // The row editor the measurement book opens keeps its folds here.
        const QString prefs = store.tmp.filePath(QStringLiteral("AppData/prefs.json"));
        // Must follow the registrations above, so that a PreferencesFile they provide is kept.
        // Otherwise the path lies in the fixture's temporary folder, away from the user's own
        // settings.
        if (!store.container.canProvide<PreferencesFile>())
            store.container.registerFactory<PreferencesFile>(
                [prefs](AppContainer&) { return std::make_unique<PreferencesFile>([prefs] { return prefs; }); });
        store.container.registerFactory<PanelFoldNotifiers>(
            [](AppContainer& c) { return std::make_unique<PanelFoldNotifiers>(c.get<PreferencesFile>()); });
        window.resize(520, 860);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
    }

    template <typename T>
    T& get() { return store.get<T>(); }
    ComputationRowsNotifier& rows() { return store.get<ComputationRowsNotifier>(); }
    QString tr(const char* key) { return get<TranslationsProvider>().state().tr(QString::fromLatin1(key)); }

    void insert(const ComputationRow& row)
    {
        // Writes straight to the table, not through rows().
        store.db().insert(QStringLiteral("computation_rows"), ComputationRowRecord::fromRow(row).toMap());
    }
    // Opens project p1 (in euros unless told) and waits for its rows.
    void open(const QString& id = QStringLiteral("p1"), CurrencyType currency = CurrencyType::eur)
    {
        // Called only for its effect: the rows notifier is obtained before the project is saved.
        rows();
        store.get<ProjectConfigNotifier>().save(project(id, currency));
        settleWidgets();
    }
    // Shows the panel in the window.
    template <typename Panel>
    Panel* show()
    {
        auto* panel = new Panel(store.container, &window);
        // The window owns the panel, and a second show() adds another below the first.
        window.layout()->addWidget(panel);
        window.show();
        settleWidgets();
        return panel;
    }

    template <typename T = QWidget>
    T* find(const QString& name) const
    {
        return window.findChild<T*>(name);
    }
    QString snack() const
    {
        ui::SnackBar* s = ui::currentSnackBar(&window);
        return s ? s->text() : QString();
    }
    int snackMs() const
    {
        ui::SnackBar* s = ui::currentSnackBar(&window);
        // -1 means no bar is up, which snack() alone can't tell from a bar with empty text.
        return s ? s->durationMs() : -1;
    }
    ui::OverlayDialog* dialog() const { return window.findChild<ui::OverlayDialog*>(); }
    // Clicks a named button inside the widget and lets the screen settle.
    static void click(const QWidget* parent, const QString& name)
    {
        // A null parent counts as a missing button, so the result of dialog() can be passed in
        // unchecked.
        auto* button = parent ? parent->findChild<QAbstractButton*>(name) : nullptr;
        QVERIFY2(button, qPrintable(QStringLiteral("no button ") + name));
        QTest::mouseClick(button, Qt::LeftButton);
        settleWidgets();
    }

    qint64 liveRows(const QString& where = QStringLiteral("1"))
    {
        // `where` is raw SQL joined after AND, so a condition with OR needs its own parentheses;
        // the default "1" counts every row not marked deleted. COUNT(*) gives one integer even for
        // an empty table, which the dereference relies on.
        return *store.db()
                    .queryValue(QStringLiteral("SELECT COUNT(*) FROM computation_rows WHERE is_deleted = 0 AND ")
                                + where)
                    .integer();
    }
};

} // namespace qd::test
