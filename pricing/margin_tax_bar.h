#pragma once

// The totals bar that closes the computation grid: the grand total with the
// margin and the second tax, the button that opens their dialog, and the
// chips that show the total in another currency.

#include "core/enums.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <qcoro/qcorotask.h>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qd {

class AppContainer;
class DisplayCurrencyNotifier;
class MarginPercentNotifier;
class MarginTaxEditor;
class ProjectCurrencyProvider;
class ProjectPricingNotifier;
class RowsSubtotalProvider;
class SecondTaxPercentNotifier;
class TranslationsProvider;

namespace ui {
class CurrencySelector;
}

// A one-line text drawn as large as its space allows, bold, down to a
// smallest size.
class ShrinkToFitLabel : public QWidget {
    Q_OBJECT
public:
    explicit ShrinkToFitLabel(QWidget* parent = nullptr);
    QString text() const { return m_text; }
    void setText(const QString& text);
    // The pixel size the text is drawn at in the current width.
    int fittedPixelSize() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont fontAt(int pixelSize) const;
    QString m_text;
    QColor m_color = Qt::white;
};

// A one-line text cut with an ellipsis to the width it is given.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    QString fullText() const { return m_text; }
    // What fits in the current width.
    QString shownText() const;
    void setText(const QString& text);
    void setAlignment(Qt::Alignment alignment);
    void setColor(const QColor& color);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QColor m_color = Qt::white;
};

struct MarginTaxBarSources {
    const TranslationsProvider& translations;
    const ProjectCurrencyProvider& projectCurrency;
    DisplayCurrencyNotifier& displayCurrency;
    const RowsSubtotalProvider& rowsSubtotal;
    const MarginPercentNotifier& marginPercent;
    const SecondTaxPercentNotifier& secondTaxPercent;
    const ProjectPricingNotifier& pricing; // for its write failures
    MarginTaxEditor& editor;

    static MarginTaxBarSources from(AppContainer& container);
};

class MarginTaxBar : public QWidget {
    Q_OBJECT
public:
    // From 900 logical pixels of width the bar is one line, below it two.
    static constexpr int kOneLineWidth = 900;

    explicit MarginTaxBar(const MarginTaxBarSources& sources, QWidget* parent = nullptr);
    MarginTaxBar(AppContainer& container, QWidget* parent = nullptr);

    bool isOneLine() const { return m_oneLine; }
    // The picked chip's currency becomes the display currency, none for the
    // project's own.
    void selectDisplayCurrency(CurrencyType picked);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    // One line, or two with the currency chips on the first or, where the
    // title and the button leave them no room, on the second.
    void arrange(bool oneLine, bool chipsBelow = false);
    void arrangeForWidth(int width);
    void onSaveStateChanged();
    QCoro::Task<> editMarginTax();

    MarginTaxBarSources m_sources;
    QLabel* m_title;
    QPushButton* m_button;
    ElidedLabel* m_breakdown;
    ui::CurrencySelector* m_chips;
    ShrinkToFitLabel* m_total;
    bool m_oneLine = true;
    bool m_chipsBelow = false;
    bool m_arranged = false;
    bool m_hadSaveError = false;
};

// What the dialog answers: the two percents as read and clamped (0 / 0
// after "Clear all").
struct MarginTaxAnswer {
    double marginPercent = 0;
    double tax2Percent = 0;
};

// The margin and second-tax dialog over the context's window, prefilled with
// the stored percents exactly; none when dismissed.
QCoro::Task<std::optional<MarginTaxAnswer>> showMarginTaxDialog(QWidget* context, const TranslationsProvider& translations,
                                                               double marginPercent, double tax2Percent);

} // namespace qd
