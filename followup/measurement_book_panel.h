#pragma once

// The measurement book: the estimate against the executed quantities,
// description by description, with the actions that record or remove
// executed rows. Shown in the workspace's module panel or on a page of its
// own.

#include "followup/followup_values.h"
#include "followup/followup_widgets.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace qd {

class AppContainer;
class BudgetTotalProvider;
class Clock;
class ComputationRowsNotifier;
class ElidedLabel;
class ExecutedTotalProvider;
class MeasurementBookLinesProvider;
class ProjectCurrencyProvider;
class Translations;
class TranslationsProvider;

// One line: children "lineBadge" (new prices only), "lineDescription",
// "lineDelete", "lineCopy", "lineAdd", "lineProgress", "lineBudget",
// "lineExecuted", "linePercent" and "lineWarning" (over budget only).
class MeasurementBookLineCard : public FilledBox {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> add;
        std::function<void()> copy;
        std::function<void()> remove;
    };

    MeasurementBookLineCard(const MeasurementBookLine& line, const Translations& t, Actions actions,
                            QWidget* parent = nullptr);
    const MeasurementBookLine& line() const { return m_line; }

private:
    MeasurementBookLine m_line;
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

private:
    void setSearchText(const QString& text);
    void rebuildHeader();
    void rebuildTexts();
    void rebuildList();
    void confirmAdded(const QString& description);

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
    QScrollArea* m_scroll = nullptr;
};

// The measurement book on a page of its own, over the screen's navigator;
// false when the screen has none.
bool openMeasurementBookPage(AppContainer& container, QWidget* screen);

} // namespace qd
