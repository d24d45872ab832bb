#pragma once

// The measurement book: the estimate against the executed quantities,
// description by description, with the actions that record or remove
// executed rows. Shown in the workspace's module panel or on a page of its
// own.

#include "core/enums.h"
#include "followup/followup_values.h"
#include "followup/followup_widgets.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QHBoxLayout;
class QLabel;
class QAction;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace qd {

class AppContainer;
class BudgetTotalProvider;
class Clock;
class ComputationRowsNotifier;
class ElidedLabel;
class ExecutedTotalProvider;
class MeasurementBookLinesProvider;
class ProjectCurrencyProvider;
class RowEditor;
class Translations;
class TranslationsProvider;

// One executed row of a line as its card lists it.
struct ExecutedRowEntry {
    QString rowId;
    std::optional<QDateTime> measuredAt;
    double quantity = 0;
    UnitType unit = UnitType::m2;

    friend bool operator==(const ExecutedRowEntry&, const ExecutedRowEntry&) = default;
};

// The executed rows of each description, in list order.
QHash<QString, QList<ExecutedRowEntry>> executedRowEntries(const QList<ComputationRow>& rows);

// One line: children "lineBadge" (new prices only), "lineDescription",
// "lineActions" with "lineDelete", "lineCopy", "lineAdd", "lineProgress",
// "lineBudget", "lineExecuted", "linePercent", "lineWarning" (over budget
// only) and one "executedRow" per executed row, each with "executedRowDate",
// "executedRowQuantity" and "executedRowOpen". The actions sit beside the
// description when the card is wide, under it when narrow, so the
// description keeps its width.
class MeasurementBookLineCard : public FilledBox {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> add;
        std::function<void()> copy;
        std::function<void()> remove;
        std::function<void(const QString& rowId)> open;
    };
    // Below this width the actions take a line of their own.
    static constexpr int kOneLineWidth = 640;

    MeasurementBookLineCard(const MeasurementBookLine& line, const QList<ExecutedRowEntry>& executed,
                            const Translations& t, Actions actions, QWidget* parent = nullptr);
    const MeasurementBookLine& line() const { return m_line; }
    bool actionsBesideDescription() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeActions();

    MeasurementBookLine m_line;
    QHBoxLayout* m_firstLine = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_actions = nullptr;
};

// Children: "bookHeader" (blue, red above 100 %) with "bookTitle",
// "bookPercent", "bookProgress", "bookBudget", "bookExecuted"; "bookSearch";
// one MeasurementBookLineCard per listed line, or "bookEmpty".
class MeasurementBookPanel : public QWidget {
    Q_OBJECT
public:
    explicit MeasurementBookPanel(AppContainer& container, QWidget* parent = nullptr);

    QString searchText() const { return m_search; }
    QList<MeasurementBookLineCard*> cards() const;

    // Asks, then soft-deletes the line's executed rows one by one.
    QCoro::Task<> deleteLineRows(MeasurementBookLine line);
    // An executed row copied from the line's first estimate row; nothing
    // when the line has none.
    void copyLine(const MeasurementBookLine& line);
    // An executed row with the line's description and unit price.
    void addLine(const MeasurementBookLine& line);
    // The executed row in the row editor, over the window; false when there
    // is no such executed row. Edits go to the rows holder as the grid's do.
    bool openExecutedRow(const QString& rowId);
    // The editor open over the window, if any.
    RowEditor* openEditor() const;

private:
    void setSearchText(const QString& text);
    void rebuildHeader();
    void rebuildTexts();
    void scheduleRebuildList();
    void rebuildList();
    void confirmAdded(const QString& description);
    void openAdded(const std::optional<ComputationRow>& added);

    AppContainer& m_container;
    const TranslationsProvider& m_translations;
    const ProjectCurrencyProvider& m_currency;
    ComputationRowsNotifier& m_rows;
    const BudgetTotalProvider& m_budget;
    const ExecutedTotalProvider& m_executed;
    const MeasurementBookLinesProvider& m_lines;
    const Clock& m_clock;

    QString m_search;
    FilledBox* m_header = nullptr;
    QLabel* m_title = nullptr;
    ColouredText* m_percent = nullptr;
    ProgressLine* m_progress = nullptr;
    QLabel* m_budgetText = nullptr;
    QLabel* m_executedText = nullptr;
    QLineEdit* m_searchField = nullptr;
    QAction* m_searchIcon = nullptr;
    QScrollArea* m_scroll = nullptr;
    QHash<QString, QList<ExecutedRowEntry>> m_entries;
    bool m_rebuildPending = false;
    QPointer<QWidget> m_editorDialog;
};

// The measurement book on a page of its own, over the screen's navigator;
// false when the screen has none.
bool openMeasurementBookPage(AppContainer& container, QWidget* screen);

} // namespace qd
