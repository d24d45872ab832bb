#pragma once

// The project's cost summary as a full page: stat tiles, the amounts by work
// type and by section, the five largest lines, labour hours, safety costs
// and the cost by type. It holds no state: every figure is recomputed from
// the watched holders whenever one of them changes.

#include "core/state_holder.h"
#include "core/ui/navigator.h"
#include "pricing/summary_figures.h"
#include "pricing/summary_pdf_export.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace qd {

class AppContainer;
class ElidedLabel;
class MarginPercentNotifier;
class ProjectCurrencyProvider;
class SecondTaxPercentNotifier;
class TranslationsProvider;
struct ComputationRowsState;
struct ProjectConfigState;

// A tile: its label above the value, the currency's label after it in
// smaller type; the highlighted one is filled with the dark primary blue.
class SummaryStatTile : public QWidget {
    Q_OBJECT
public:
    SummaryStatTile(QString label, QString value, QString currency, bool highlighted, QWidget* parent = nullptr);
    QString label() const { return m_label; }
    QString value() const { return m_value; }
    QString currency() const { return m_currency; }
    bool isHighlighted() const { return m_highlighted; }
    // The value as drawn at the tile's width, and its type.
    QString shownValue() const;
    QFont valueFont() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int valueRoom() const;
    QString m_label, m_value, m_currency;
    bool m_highlighted;
};

// "label · detail" cut to one line, the value, the percent, and a thin bar
// filled to the percent under them.
class SummaryProgressLine : public QWidget {
    Q_OBJECT
public:
    SummaryProgressLine(QString label, QString detail, QString value, double percent, QWidget* parent = nullptr);
    QString label() const { return m_label; }
    QString detail() const { return m_detail; }
    QString value() const { return m_value; }
    QString percentText() const;
    // clamp(percent / 100, 0, 1)
    double fill() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label, m_detail, m_value;
    double m_percent;
};

// A ranked line: the rank in a tinted circle, the description on at most two
// lines, the amount; a rule below unless it is the last.
class SummaryRankRow : public QWidget {
    Q_OBJECT
public:
    SummaryRankRow(int rank, QString description, QString amount, bool last, QWidget* parent = nullptr);
    int rank() const { return m_rank; }
    QString description() const { return m_description; }
    QString amount() const { return m_amount; }
    bool isLast() const { return m_last; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_rank;
    QString m_description, m_amount;
    bool m_last;
};

// A label in a lighter colour at the left, its value at the right.
class SummaryValueRow : public QWidget {
    Q_OBJECT
public:
    SummaryValueRow(QString label, QString value, QWidget* parent = nullptr);
    QString label() const { return m_label; }
    QString value() const { return m_value; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label, m_value;
};

// The four costs as one strip of segments, with a legend line per segment.
class CostBreakdownBar : public QWidget {
    Q_OBJECT
public:
    CostBreakdownBar(double labour, double material, double equipment, double overhead, CurrencyType currency,
                     const Translations& translations, QWidget* parent = nullptr);
    const QList<CostSegment>& segments() const { return m_segments; }
    // The legend lines as read: label, share, money.
    QStringList legendTexts() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<CostSegment> m_segments;
    QStringList m_labels;
    QStringList m_money;
};

struct ProjectSummarySources {
    const TranslationsProvider& translations;
    const StateHolder<ComputationRowsState>& rows;
    const ProjectCurrencyProvider& projectCurrency;
    const MarginPercentNotifier& marginPercent;
    const SecondTaxPercentNotifier& secondTaxPercent;
    const StateHolder<ProjectConfigState>& projectConfig;

    static ProjectSummarySources from(AppContainer& container);
};

using SummaryPrintAction = std::function<void(QWidget* screen, const SummaryPdfRequest& request)>;

class ProjectSummaryPanel : public ui::Page {
    Q_OBJECT
public:
    // From this body width the tiles share one row and the two cards stand
    // side by side.
    static constexpr int kWideWidth = 900;
    static constexpr int kMaxContentWidth = 1100;

    ProjectSummaryPanel(const ProjectSummarySources& sources, SummaryPrintAction print, QWidget* parent = nullptr);

    bool isWide() const { return m_wide; }
    // What the print button hands to the export: the current inputs.
    SummaryPdfRequest printRequest() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    QWidget* buildContent(const SummaryFigures& f);
    void print();

    ProjectSummarySources m_sources;
    SummaryPrintAction m_print;
    QToolButton* m_back;
    QLabel* m_title;
    ElidedLabel* m_subtitle;
    QPushButton* m_printButton;
    QScrollArea* m_scroll;
    bool m_wide = true;
};

// Pushes the summary of the open project over the screen's navigator with
// the slide-up transition; its print button uses the container's
// SummaryPdfExport.
void openProjectSummary(AppContainer& container, QWidget* screen);

} // namespace qd
