/*
 * Gives the whole application its light or dark look. applyAppTheme drives it: it records the
 * theme, installs one AppStyle over Fusion, then sets a palette and a style sheet built from the
 * same colour set. The sheet is a template in which %NAME% marks are replaced by colours, and its
 * rules pick widgets by the dynamic properties "kind", "tone" and a few more. The box of a line
 * edit is painted by AppStyle instead, which reads the recorded theme at each paint. AppStyle also
 * decides which widgets take the focus on a click.
 */
#include "core/app/app_theme.h"

#include "core/ui/colors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStyleFactory>
#include <QStyleOption>

namespace qd {

namespace {

QString css(const QColor& c)
{
    // The short form has no place for the alpha, so it serves opaque colours only.
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    // QString::number ignores the user's locale and writes a decimal point. A decimal comma would
    // read as one more argument of rgba().
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(QString::number(c.alphaF(), 'f', 3));
}

// Sets the opacity, from 0 to 1, in place of the one the colour had; it does not multiply the two.
// The colour is a copy, so the caller's stays unchanged.
QColor alpha(QColor c, qreal a)
{
    c.setAlphaF(float(a));
    return c;
}

// The sheet, with %NAME% placeholders for the colours.
const char* const kSheet = R"(
QWidget { color: %TEXT%; }
QToolTip { background: %TOOLTIP%; color: %TOOLTIPTEXT%; border: none; border-radius: 8px;
  padding: 4px 8px; font-size: 12px; }
QMenu { background: %CARD%; color: %TEXT%; border: 1px solid %BORDER%; border-radius: 12px; font-size: 13px;
  padding: 4px 0; menu-scrollable: 1; }
QMenu::item { padding: 8px 16px; background: transparent; }
QMenu::item:selected { background: %HIGHLIGHT%; }
QScrollArea { background: transparent; border: none; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 4px 2px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px 4px; }
QScrollBar::handle { background: %SCROLL%; border-radius: 3px; }
QScrollBar::handle:hover { background: %SCROLLHOVER%; }
QScrollBar::handle:vertical { min-height: 32px; }
QScrollBar::handle:horizontal { min-width: 32px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QScrollArea[tone="onColor"] QScrollBar::handle { background: %WHITE35%; }
QScrollArea[tone="onColor"] QScrollBar::handle:hover { background: %WHITE55%; }

QLineEdit { color: %TEXT%; padding: 12px 11px; font-size: 14px;
  selection-background-color: %BLUE%; selection-color: white; }
QTextEdit, QPlainTextEdit, QSpinBox, QDoubleSpinBox, QComboBox, QDateEdit {
  background: %FILL%; color: %TEXT%; border: 1px solid %BORDER%; border-radius: 12px;
  padding: 13px 12px; font-size: 14px; selection-background-color: %BLUE%; selection-color: white; }
QTextEdit:focus, QPlainTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus, QComboBox:focus, QDateEdit:focus {
  border: 1px solid %BLUE%; }
QTextEdit[invalid="true"], QPlainTextEdit[invalid="true"] { border: 1px solid %RED%; }
QLineEdit QToolButton { background: transparent; border: none; padding: 0; }
QDateEdit QLineEdit { padding: 0; background: transparent; }
QCalendarWidget QSpinBox { padding: 0 4px; border-radius: 6px; font-size: 14px; }
QCalendarWidget QSpinBox::up-button, QCalendarWidget QSpinBox::down-button { width: 0; border: none; }
QTableView[kind="embeddedTable"] { background: transparent; border: none; }
QTableView[kind="embeddedTable"] QHeaderView::section { background: transparent; border: none; padding: 0;
  color: %HINT%; }
QTableView[kind="embeddedTable"] QLineEdit { padding: 0 5px; }

QPushButton, QToolButton[kind="filled"] {
  background: %BLUE%; color: white; border: none; border-radius: 12px;
  font-size: 15px; font-weight: 600; padding: 14px 24px; }
QPushButton:hover, QToolButton[kind="filled"]:hover { background: %BLUEHOVER%; }
QPushButton:pressed, QToolButton[kind="filled"]:pressed { background: %BLUEPRESSED%; }
QPushButton:disabled, QToolButton[kind="filled"]:disabled { background: %BLUEDISABLED%; color: %WHITE80%; }
QPushButton[kind="filled"][tone="success"], QToolButton[kind="filled"][tone="success"] { background: %GREEN%; }
QPushButton[kind="filled"][tone="success"]:hover, QToolButton[kind="filled"][tone="success"]:hover { background: %GREENHOVER%; }
QPushButton[kind="filled"][tone="success"]:pressed, QToolButton[kind="filled"][tone="success"]:pressed { background: %GREENPRESSED%; }
QPushButton[kind="filled"][tone="success"]:disabled, QToolButton[kind="filled"][tone="success"]:disabled { background: %GREENDISABLED%; }
QPushButton[kind="filled"][tone="danger"], QToolButton[kind="filled"][tone="danger"] { background: %RED%; }
QPushButton[kind="filled"][tone="danger"]:hover, QToolButton[kind="filled"][tone="danger"]:hover { background: %REDHOVER%; }
QPushButton[kind="filled"][tone="danger"]:pressed, QToolButton[kind="filled"][tone="danger"]:pressed { background: %REDPRESSED%; }
QPushButton[kind="filled"][tone="danger"]:disabled, QToolButton[kind="filled"][tone="danger"]:disabled { background: %REDDISABLED%; }
QPushButton[kind="filled"][tone="onColor"], QToolButton[kind="filled"][tone="onColor"] { background: %WHITE15%; color: white; }
QPushButton[kind="filled"][tone="onColor"]:hover, QToolButton[kind="filled"][tone="onColor"]:hover { background: %WHITE25%; }
QPushButton[kind="filled"][tone="onColor"]:pressed, QToolButton[kind="filled"][tone="onColor"]:pressed { background: %WHITE35%; }
QPushButton[kind="filled"][dense="true"], QToolButton[kind="filled"][dense="true"] { padding: 5px 12px; font-size: 13px; }
QPushButton[kind="outlined"], QToolButton[kind="outlined"] {
  background: transparent; color: %LINK%; border: 1px solid %BORDER%; border-radius: 12px;
  font-size: 15px; font-weight: 600; padding: 14px 16px; }
QPushButton[kind="outlined"]:hover, QToolButton[kind="outlined"]:hover { background: %BLUE06%; }
QPushButton[kind="outlined"]:pressed, QToolButton[kind="outlined"]:pressed { background: %BLUE12%; }
QPushButton[kind="outlined"]:disabled, QToolButton[kind="outlined"]:disabled { background: transparent; color: %HINT%; }
QPushButton[kind="outlined"][tone="danger"], QToolButton[kind="outlined"][tone="danger"] { color: %RED%; border-color: %RED%; }
QPushButton[kind="outlined"][tone="danger"]:hover, QToolButton[kind="outlined"][tone="danger"]:hover { background: %RED06%; }
QPushButton[kind="outlined"][tone="danger"]:disabled, QToolButton[kind="outlined"][tone="danger"]:disabled {
  background: transparent; color: %HINT%; border-color: %BORDER%; }
QPushButton[kind="outlined"][dense="true"], QToolButton[kind="outlined"][dense="true"] { padding: 8px 14px; }
QPushButton[kind="text"], QToolButton[kind="text"], QPushButton[flat="true"] {
  background: transparent; color: %LINK%; border: none; border-radius: 8px;
  font-size: 13px; font-weight: 500; padding: 8px 12px; }
QPushButton[kind="text"]:hover, QToolButton[kind="text"]:hover, QPushButton[flat="true"]:hover { background: %BLUE08%; }
QPushButton[kind="text"]:pressed, QToolButton[kind="text"]:pressed { background: %BLUE12%; }
QPushButton[kind="text"]:disabled, QToolButton[kind="text"]:disabled { background: transparent; color: %HINT%; }
QPushButton[kind="text"][dense="true"], QToolButton[kind="text"][dense="true"] { padding: 2px 4px; }
QPushButton[kind="text"][tone="danger"], QToolButton[kind="text"][tone="danger"] { color: %RED%; }
QPushButton[kind="text"][tone="danger"]:disabled, QToolButton[kind="text"][tone="danger"]:disabled { color: %HINT%; }
QPushButton[kind="text"][tone="onColor"], QToolButton[kind="text"][tone="onColor"] {
  color: white; font-size: 14px; font-weight: 600; }
QPushButton[kind="text"][tone="onColor"]:hover, QToolButton[kind="text"][tone="onColor"]:hover { background: %WHITE12%; }
QPushButton[kind="text"][tone="onColor"]:pressed, QToolButton[kind="text"][tone="onColor"]:pressed { background: %WHITE15%; }

QFrame[kind="card"], QWidget[kind="card"] { background: %CARD%; border: 1px solid %BORDER%; border-radius: 16px;
  margin: 4px 8px; }
QFrame[kind="dialog"], QWidget[kind="dialog"] { background: %CARD%; border: none; border-radius: 16px; }
QFrame[kind="banner"], QWidget[kind="banner"] { background: %SURFACE%; border: 1px solid %BORDER%; border-radius: 12px; }
QFrame[kind="banner"][tone="danger"], QWidget[kind="banner"][tone="danger"] { background: %REDTINT%; border: 1px solid %RED35%; }
QFrame[kind="banner"][tone="danger"] QLabel, QWidget[kind="banner"][tone="danger"] QLabel {
  color: %BANNERTEXT%; font-size: 13px; background: transparent; border: none; }
QFrame[kind="banner"][tone="success"], QWidget[kind="banner"][tone="success"] { background: %GREENTINT%; border: 1px solid %GREEN35%; }
QFrame[kind="banner"][tone="warning"], QWidget[kind="banner"][tone="warning"] { background: %ORANGETINT%; border: 1px solid %ORANGE35%; }
QFrame[kind="banner"][tone="success"] QLabel, QWidget[kind="banner"][tone="success"] QLabel {
  color: %GREENTEXT%; font-size: 13px; background: transparent; border: none; }
QFrame[kind="banner"][tone="warning"] QLabel, QWidget[kind="banner"][tone="warning"] QLabel {
  color: %ORANGETEXT%; font-size: 13px; background: transparent; border: none; }
QFrame[kind="divider"], QWidget[kind="divider"] { border: none; min-height: 24px; max-height: 24px;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 transparent, stop:0.4583 transparent,
    stop:0.4584 %DIVIDER%, stop:0.4999 %DIVIDER%, stop:0.5 transparent, stop:1 transparent); }
QFrame[kind="messageBar"], QWidget[kind="messageBar"] { border: none; border-radius: 8px; }
QFrame[kind="messageBar"] QLabel, QWidget[kind="messageBar"] QLabel { color: white; font-size: 14px; background: transparent; }
QFrame[kind="messageBar"] QPushButton, QWidget[kind="messageBar"] QPushButton {
  color: #90CAF9; background: transparent; border: none; font-weight: 600; padding: 4px 8px; }
QFrame[kind="appBar"], QWidget[kind="appBar"] { background: %APPBAR%; border: none; }
QFrame[kind="appBar"] QToolButton, QWidget[kind="appBar"] QToolButton { border-radius: 16px; }
QFrame[kind="appBar"] QToolButton:hover, QWidget[kind="appBar"] QToolButton:hover { background: %HOVER%; }
QLabel[kind="appBarTitle"] { color: %APPBARTEXT%; font-size: 16px; font-weight: 600; background: transparent; }
QLabel[kind="badge"], QFrame[kind="badge"] { background: white; border-radius: 18px; }
QLabel[kind="badge"][tone="onColor"], QFrame[kind="badge"][tone="onColor"] { background: %WHITE15%; color: white; }
QLabel[kind="numberBadge"] { background: %BLUE%; color: white; font-weight: 700; border-radius: 6px; padding: 2px 7px; }

QLabel[kind="headline"] { font-size: 28px; font-weight: 700; background: transparent; }
QLabel[kind="title"] { font-size: 20px; font-weight: 600; background: transparent; }
QLabel[kind="dialogTitle"] { color: %TEXT%; font-size: 16px; font-weight: 600; background: transparent; }
QLabel[kind="body"] { font-size: 14px; background: transparent; }
QLabel[kind="secondary"] { color: %SECONDARY%; font-size: 13px; background: transparent; }
QLabel[kind="hint"] { color: %HINT%; font-size: 13px; background: transparent; }
QLabel[kind="caption"] { color: %SECONDARY%; font-size: 11px; font-weight: 700; background: transparent; }
QLabel[kind="fieldLabel"] { font-size: 13px; font-weight: 500; background: transparent; }
QLabel[kind="fieldError"] { color: %RED%; font-size: 12px; background: transparent; padding: 4px 0 0 12px; }
QLabel[kind="chip"], QFrame[kind="chip"], QPushButton[kind="chip"], QToolButton[kind="chip"] {
  background: %SURFACE%; color: %TEXT%; border: 1px solid %BORDER%; border-radius: 10px; padding: 2px 8px;
  font-size: 12px; font-weight: 400; }
QPushButton[kind="chip"]:hover, QToolButton[kind="chip"]:hover { background: %HIGHLIGHT%; }
QPushButton[kind="chip"]:checked, QToolButton[kind="chip"]:checked { background: %BLUE%; color: white; border-color: %BLUE%; }
QPushButton[kind="chip"][selected="true"], QToolButton[kind="chip"][selected="true"] {
  background: %BLUE08%; color: %LINK%; border-color: %BLUE35%; }
QLabel[tone="onColor"] { color: %WHITE85%; background: transparent; }
QLabel[kind="headline"][tone="onColor"], QLabel[kind="title"][tone="onColor"] { color: white; }

QLabel#errorPlaceholderText { color: #6B7280; font-size: 14px; background: transparent; }
)";

} // namespace

// The palette reaches what the sheet leaves open, such as the placeholder text of a field and
// widgets without a rule of their own. Both come from themeColours, so a colour changed there
// moves in both; a colour changed in only one of them would make styled and unstyled widgets
// differ.
QPalette buildAppPalette(bool dark)
{
    const ui::ThemeColours c = ui::themeColours(dark);
    QPalette p;
    p.setColor(QPalette::Window, c.background);
    p.setColor(QPalette::WindowText, c.primaryText);
    p.setColor(QPalette::Base, c.inputFill);
    p.setColor(QPalette::AlternateBase, c.surface);
    p.setColor(QPalette::Text, c.primaryText);
    p.setColor(QPalette::PlaceholderText, c.mutedText);
    p.setColor(QPalette::Button, c.card);
    p.setColor(QPalette::ButtonText, c.primaryText);
    p.setColor(QPalette::ToolTipBase, c.tooltip);
    p.setColor(QPalette::ToolTipText, c.tooltipText);
    // The selection is white on blue in both themes, as the sheet's selection colours for the
    // input fields are.
    p.setColor(QPalette::Highlight, QColor::fromRgba(ui::kPrimaryBlue));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, c.link);
    // Mid and Dark are roles from which styles draw frames and bevels. Giving both the border
    // colour keeps such lines in tone with the borders of the sheet.
    p.setColor(QPalette::Mid, c.border);
    p.setColor(QPalette::Dark, c.border);
    // The calls above name no colour group and so set the role for all of them, the disabled one
    // included. These three must therefore come last, or the muted text would be overwritten by
    // the normal one.
    p.setColor(QPalette::Disabled, QPalette::Text, c.mutedText);
    p.setColor(QPalette::Disabled, QPalette::WindowText, c.mutedText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, c.mutedText);
    return p;
}

// Returns the complete sheet for one theme. It reads nothing but its argument and the colour
// tables, so the text can be built without an application or an installed style.
QString buildAppStyleSheet(bool dark)
{
    const ui::ThemeColours c = ui::themeColours(dark);
    // The accent colours are the same in both themes. What changes with the theme comes from the
    // colour set above or from the dark tests in the table.
    const QColor blue = QColor::fromRgba(ui::kPrimaryBlue);
    const QColor red = QColor::fromRgba(ui::kErrorRed);
    const QColor green = QColor::fromRgba(ui::kSuccessGreen);
    const QColor white(Qt::white);
    // Each name stands for one mark of the sheet, and a new mark needs an entry here, or it stays
    // in the text as it is and spoils its rule. Hover and pressed shades are derived: lighter(110)
    // raises the brightness by a tenth, darker(110) divides it by 1.1. Banner tints are an opaque
    // pale shade in the light theme but the main shade at 14 % in the dark one, where the
    // background shows through, and their texts turn to a paler colour there.
    const std::pair<const char*, QColor> values[] = {
        {"TEXT", c.primaryText},
        {"SECONDARY", c.secondaryText},
        {"HINT", c.mutedText},
        {"FILL", c.inputFill},
        {"BORDER", c.border},
        {"DIVIDER", c.surface},
        {"SURFACE", c.surface},
        {"CARD", c.card},
        {"HIGHLIGHT", c.highlight},
        {"APPBARTEXT", c.appBarText},
        {"APPBAR", c.appBar},
        {"TOOLTIPTEXT", c.tooltipText},
        {"TOOLTIP", c.tooltip},
        {"LINK", c.link},
        {"HOVER", alpha(c.primaryText, 0.08)},
        {"BLUEHOVER", blue.lighter(110)},
        {"BLUEPRESSED", blue.darker(110)},
        {"BLUEDISABLED", alpha(blue, 0.6)},
        {"BLUE06", alpha(blue, 0.06)},
        {"BLUE08", alpha(blue, 0.08)},
        {"BLUE12", alpha(blue, 0.12)},
        {"BLUE35", alpha(blue, 0.35)},
        {"BLUE", blue},
        {"GREENHOVER", green.lighter(110)},
        {"GREENPRESSED", green.darker(110)},
        {"GREENDISABLED", alpha(green, 0.6)},
        {"GREEN", green},
        {"RED06", alpha(red, 0.06)},
        {"REDHOVER", red.lighter(110)},
        {"REDPRESSED", red.darker(110)},
        {"REDDISABLED", alpha(red, 0.6)},
        {"REDTINT", dark ? alpha(QColor::fromRgba(ui::kRedSwatch.main), 0.14) : QColor::fromRgba(ui::kRedSwatch.shade50)},
        {"RED35", alpha(red, 0.35)},
        {"RED", red},
        {"BANNERTEXT", dark ? QColor(0xFFEF9A9A) : red},
        {"GREENTINT", dark ? alpha(QColor::fromRgba(ui::kGreenSwatch.main), 0.14) : QColor::fromRgba(ui::kGreenSwatch.shade50)},
        {"GREEN35", alpha(green, 0.35)},
        {"GREENTEXT", dark ? QColor(0xFFA5D6A7) : green},
        {"ORANGETINT", dark ? alpha(QColor::fromRgba(ui::kOrangeSwatch.main), 0.14) : QColor::fromRgba(ui::kOrangeSwatch.shade50)},
        {"ORANGE35", alpha(QColor::fromRgba(ui::kOrange), 0.35)},
        {"ORANGETEXT", dark ? QColor(0xFFFFCC80) : QColor::fromRgba(ui::kDeepOrange)},
        {"WHITE80", alpha(white, 0.8)},
        {"WHITE85", alpha(white, 0.85)},
        {"WHITE12", alpha(white, 0.12)},
        {"WHITE15", alpha(white, 0.15)},
        {"WHITE25", alpha(white, 0.25)},
        {"WHITE35", alpha(white, 0.35)},
        {"WHITE55", alpha(white, 0.55)},
        {"SCROLL", alpha(c.primaryText, 0.25)},
        {"SCROLLHOVER", alpha(c.primaryText, 0.4)},
    };
    // A push button without a "kind" gets the filled blue look, while a tool button must ask for
    // it with kind "filled". The kind rules follow the general ones because, of two rules of equal
    // weight, the later wins. The divider is 24 px high and its gradient is coloured from 0.4584
    // to 0.4999 of that, from about 11 to 12 px, which leaves a line one pixel thick.
    QString s = QString::fromLatin1(kSheet);
    // The percent signs on both sides are part of what is searched, so "BLUE" does not touch
    // "%BLUE06%" and the order of the table does not matter. The colours put in contain no percent
    // sign, so no replacement creates a new mark.
    for (const auto& [name, colour] : values)
        s.replace(QLatin1Char('%') + QLatin1String(name) + QLatin1Char('%'), css(colour));
    return s;
}

// Fusion comes with Qt on each platform, so the metrics and drawing that AppStyle does not
// override do not depend on the system's native style. The proxy takes ownership of the style it
// is given.
AppStyle::AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

// Changes only the delay before a tooltip appears; all other hints are answered by Fusion.
int AppStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                        QStyleHintReturn* returnData) const
{
    if (hint == SH_ToolTip_WakeUpDelay)
        return kToolTipDelayMs;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

// Qt calls this for a widget when the style is applied to it, and may do so again. A second call
// changes nothing, since a policy already lowered no longer equals StrongFocus.
void AppStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    // StrongFocus means both Tab and click. Dropping the click half keeps the focus in the field
    // being edited when a button is pressed, while the keyboard still reaches the button. The
    // exact comparison leaves a button with another policy, such as NoFocus, as it was set.
    if (qobject_cast<QAbstractButton*>(widget) && widget->focusPolicy() == Qt::StrongFocus)
        widget->setFocusPolicy(Qt::TabFocus);
    // A page's scroll area would take the focus of any click inside it
    // that lands on nothing focusable (a button, empty space).
    if (qobject_cast<QScrollArea*>(widget) && widget->focusPolicy() == Qt::StrongFocus)
        widget->setFocusPolicy(Qt::NoFocus);
}

// Line edits get a frame of 2 px whatever their state, so the text does not shift when the focus
// changes the thickness of the outline drawn in drawPrimitive. Other widgets and other metrics
// keep Fusion's values.
int AppStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    // The outline is drawn inside this frame width; the sheet's padding
    // adds the rest of the field's inner space.
    if (metric == PM_DefaultFrameWidth && qobject_cast<const QLineEdit*>(widget))
        return 2;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

// Paints the background and outline of a line edit, and passes on everything else. The sheet's
// general QLineEdit rule sets neither border nor background, which leaves this panel to the style;
// adding one there would make the sheet draw the box in place of this code.
void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const
{
    if (element != PE_PanelLineEdit || !qobject_cast<const QLineEdit*>(widget)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // The theme is looked up at each paint and not kept in the style, so the one AppStyle serves
    // both themes and a switch needs only a repaint.
    const ui::ThemeColours c = ui::themeColours(ui::isDarkTheme());
    const bool focused = option->state & State_HasFocus;
    // A line edit that never had the property gives an invalid QVariant, which reads as false. The
    // property is read at paint time only, so whoever changes it has to see that the field is
    // repainted.
    const bool invalid = widget->property("invalid").toBool();
    // The error colour goes before the focus colour: a field that is invalid and focused is
    // outlined in red. Its focus still shows in the width of the line, which depends on the focus
    // alone.
    QColor border = c.border;
    if (invalid)
        border = QColor::fromRgba(ui::kErrorRed);
    else if (focused)
        border = QColor::fromRgba(ui::kPrimaryBlue);
    const qreal width = focused ? kFocusedInputBorder : 1.0;
    // The painter is shared with whatever is drawn next, so its pen, brush and antialiasing are
    // put back at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(border, width));
    // A disabled field is filled with the surface colour, which sets it apart from one that can be
    // edited.
    painter->setBrush(option->state & State_Enabled ? c.inputFill : c.surface);
    // A pen is centred on its path, so half of the line would fall outside the widget and be cut
    // off. Moving each side in by half the width avoids this: with a width of 1, a 100 by 40 field
    // gives a path of 99 by 39 starting at 0.5, and the line's outer edge meets the field's edge.
    const QRectF r = QRectF(option->rect).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    // The path's radius is smaller by the same half width, so the outer edge of the line keeps the
    // radius kInputRadius whether the line is thin or thick.
    painter->drawRoundedRect(r, kInputRadius - width / 2, kInputRadius - width / 2);
    painter->restore();
}

// Can be called again to switch the theme: the style stays, while the palette and the sheet are
// built anew.
void applyAppTheme(bool dark)
{
    // Recorded before anything else, because the steps below cause repaints and AppStyle asks for
    // the current theme while painting.
    ui::setDarkTheme(dark);
    // The cast gives null when there is no application object yet or when it is one without
    // widgets. The theme is then recorded, but no style, palette or sheet is set.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    // Under a style sheet, style() answers the sheet's style, not ours.
    static QPointer<QStyle> installed;
    // QApplication owns the style and deletes it, and the guarded pointer turns null when that
    // happens. A later application object in the same process thus gets a new style and not a
    // dangling one.
    if (!installed) {
        installed = new AppStyle;
        QApplication::setStyle(installed);
    }
    QApplication::setPalette(buildAppPalette(dark));
    // Setting the sheet makes Qt style the existing widgets again, so open windows change along
    // with those created later.
    app->setStyleSheet(buildAppStyleSheet(dark));
}

} // namespace qd
