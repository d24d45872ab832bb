#include "core/app/app_theme.h"

#include "core/ui/colors.h"

#include <QApplication>

namespace qd {

namespace {
QString hex(QColor c) { return c.name(c.alpha() < 255 ? QColor::HexArgb : QColor::HexRgb); }

struct ThemeColours {
    QColor background, text, appBar, appBarText, card, border, divider, inputFill, label, hint, tooltip, tooltipText;
};

ThemeColours coloursFor(bool dark)
{
    ui::setDarkTheme(dark);
    ThemeColours c;
    c.background = ui::backgroundColor();
    c.text = ui::primaryTextColor();
    c.appBar = QColor::fromRgba(dark ? 0xFF0D1B2A : 0xFFFFFFFF);
    c.appBarText = QColor::fromRgba(dark ? 0xFFFFFFFF : 0xFF1A1A2E);
    c.card = ui::cardColor();
    c.border = ui::borderColor();
    c.divider = ui::surfaceColor();
    c.inputFill = QColor::fromRgba(dark ? 0xFF252535 : 0xFFF9FAFB);
    c.label = ui::secondaryTextColor();
    c.hint = ui::mutedTextColor();
    c.tooltip = ui::primaryTextColor();
    c.tooltip.setAlphaF(0.9f);
    c.tooltipText = QColor::fromRgba(dark ? 0xFF121218 : 0xFFFFFFFF);
    return c;
}
} // namespace

QPalette buildAppPalette(bool dark)
{
    const bool was = ui::isDarkTheme();
    const ThemeColours c = coloursFor(dark);
    ui::setDarkTheme(was);
    QPalette p;
    p.setColor(QPalette::Window, c.background);
    p.setColor(QPalette::WindowText, c.text);
    p.setColor(QPalette::Base, c.inputFill);
    p.setColor(QPalette::AlternateBase, c.divider);
    p.setColor(QPalette::Text, c.text);
    p.setColor(QPalette::PlaceholderText, c.hint);
    p.setColor(QPalette::Button, c.card);
    p.setColor(QPalette::ButtonText, c.text);
    p.setColor(QPalette::ToolTipBase, c.tooltip);
    p.setColor(QPalette::ToolTipText, c.tooltipText);
    p.setColor(QPalette::Highlight, QColor::fromRgba(ui::kPrimaryBlue));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor::fromRgba(ui::kPrimaryBlue));
    p.setColor(QPalette::Mid, c.border);
    p.setColor(QPalette::Dark, c.border);
    p.setColor(QPalette::Disabled, QPalette::Text, c.hint);
    p.setColor(QPalette::Disabled, QPalette::WindowText, c.hint);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, c.hint);
    return p;
}

QString buildAppStyleSheet(bool dark)
{
    const bool was = ui::isDarkTheme();
    const ThemeColours c = coloursFor(dark);
    ui::setDarkTheme(was);
    const QString blue = hex(QColor::fromRgba(ui::kPrimaryBlue));
    const QString red = hex(QColor::fromRgba(ui::kErrorRed));
    QString s = QStringLiteral(R"(
QWidget { color: %TEXT%; }
QLineEdit, QTextEdit, QPlainTextEdit, QSpinBox, QDoubleSpinBox, QComboBox {
  background: %FILL%; border: 1px solid %BORDER%; border-radius: 12px; padding: 14px 12px;
  selection-background-color: %BLUE%;
}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus, QComboBox:focus {
  border: 1.5px solid %BLUE%;
}
QLineEdit[error="true"] { border: 1px solid %RED%; }
QPushButton { font-size: 15px; font-weight: 600; border-radius: 12px; padding: 14px 24px;
  background: %BLUE%; color: white; border: none; }
QPushButton:hover { background: %BLUEHOVER%; }
QPushButton:pressed { background: %BLUEPRESSED%; }
QPushButton:disabled { background: %BORDER%; color: %HINT%; }
QPushButton[flat="true"], QPushButton[kind="text"] { background: transparent; color: %BLUE%;
  font-size: 13px; font-weight: 500; padding: 8px 12px; }
QPushButton[kind="outlined"] { background: transparent; color: %TEXT%; border: 1px solid %BORDER%;
  padding: 14px 16px; }
QFrame[card="true"] { background: %CARD%; border: 1px solid %BORDER%; border-radius: 16px; }
QToolTip { background: %TOOLTIP%; color: %TOOLTIPTEXT%; border: none; border-radius: 8px;
  padding: 4px 8px; font-size: 12px; }
QMenu { background: %CARD%; border: 1px solid %BORDER%; border-radius: 12px; font-size: 13px; }
QScrollArea { background: transparent; border: none; }
#topNavigationBar, #appBar { background: %APPBAR%; }
#topBarTitle { color: %APPBARTEXT%; font-size: 16px; font-weight: 600; }
)");
    s.replace(QStringLiteral("%TEXT%"), hex(c.text));
    s.replace(QStringLiteral("%FILL%"), hex(c.inputFill));
    s.replace(QStringLiteral("%BORDER%"), hex(c.border));
    s.replace(QStringLiteral("%BLUEHOVER%"), hex(QColor::fromRgba(ui::kPrimaryBlue).lighter(110)));
    s.replace(QStringLiteral("%BLUEPRESSED%"), hex(QColor::fromRgba(ui::kPrimaryBlue).darker(110)));
    s.replace(QStringLiteral("%BLUE%"), blue);
    s.replace(QStringLiteral("%RED%"), red);
    s.replace(QStringLiteral("%HINT%"), hex(c.hint));
    s.replace(QStringLiteral("%CARD%"), hex(c.card));
    s.replace(QStringLiteral("%TOOLTIPTEXT%"), hex(c.tooltipText));
    s.replace(QStringLiteral("%TOOLTIP%"), hex(c.tooltip));
    s.replace(QStringLiteral("%APPBARTEXT%"), hex(c.appBarText));
    s.replace(QStringLiteral("%APPBAR%"), hex(c.appBar));
    return s;
}

void applyAppTheme(bool dark)
{
    ui::setDarkTheme(dark);
    QApplication::setPalette(buildAppPalette(dark));
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        app->setStyleSheet(buildAppStyleSheet(dark));
}

} // namespace qd
