#pragma once

#include <QPalette>
#include <QProxyStyle>
#include <QString>

namespace qd {

// The application's look for one brightness: a palette for the widgets that
// draw from it and the one style sheet of every screen (see core/ui/style.h
// for the roles it knows). Both are pure: they read no global state.
QPalette buildAppPalette(bool dark);
QString buildAppStyleSheet(bool dark);

// What a style sheet cannot say: the focused field's border of 1.5 pixels,
// tooltips after 500 ms, and buttons that
// take the focus from the keyboard only (scroll areas not at all), so that
// a click on one leaves the focus in the text field being edited.
class AppStyle : public QProxyStyle {
    Q_OBJECT
public:
    static constexpr int kToolTipDelayMs = 500;
    static constexpr qreal kInputRadius = 12;
    static constexpr qreal kFocusedInputBorder = 1.5;

    AppStyle();
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
    // Single-line fields: the rounded outline, 1.5 pixels wide while focused.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};

// Applies both to the whole application (with the AppStyle under them) and
// makes the colour helpers follow.
void applyAppTheme(bool dark);

} // namespace qd
