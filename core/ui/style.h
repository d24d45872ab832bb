#pragma once

// The one style system of the screens. The application's style sheet (built
// by buildAppStyleSheet, installed by the root view) styles widgets by two
// dynamic properties; screens set them and never a style sheet of their own.
//
//   "kind"  the widget's role:
//     QPushButton / QToolButton  "filled" | "outlined" | "text"
//     QFrame / QWidget           "card" | "dialog" | "banner" | "divider" | "messageBar" | "appBar" | "badge"
//     QLabel                     "headline" | "title" | "dialogTitle" | "body" | "secondary" | "hint"
//                                | "caption" | "fieldLabel" | "fieldError" | "chip" | "appBarTitle"
//                                | "numberBadge" (a row's number, white bold on the primary blue)
//     QPushButton / QToolButton  also "chip": a checkable chip, primary blue while checked;
//                                with "selected" set, a chip that shows a chosen value
//     QTableView                 "embeddedTable": a table drawn on a card, plain header,
//                                compact cell editors
//   "tone"  an optional colour variant of a kind:
//     "danger"  (error red: destructive filled buttons, error banners)
//     "success" (green filled buttons, banners of a done step)
//     "warning" (orange banners: something to look at, nothing failed)
//     "onColor" (white text and translucent white fills on a coloured
//                background: filled and text buttons, labels, badges)
//
// A plain QPushButton is a filled one. A "text" button with the boolean
// property "dense" set drops most of its padding (a link beside a label);
// dense "filled" and "outlined" buttons are the compact ones of a toolbar or a card;
// a text field with "invalid" set shows the error border (setStyleFlag).
// A QScrollArea with tone "onColor" gets white scroll bars.
// Text inputs, tooltips, menus and scroll bars need no property. A property set before
// the widget is first shown needs nothing more; setKind/setTone also
// restyle a widget that is already shown, and setKind lets a plain QWidget
// draw the kind's background (with the bare property, use a QFrame).

#include <QString>

class QWidget;

namespace qd::ui {

inline constexpr const char* kKindProperty = "kind";
inline constexpr const char* kToneProperty = "tone";

namespace kind {
inline constexpr const char* filled = "filled";
inline constexpr const char* outlined = "outlined";
inline constexpr const char* text = "text";
inline constexpr const char* card = "card";
inline constexpr const char* dialog = "dialog";
inline constexpr const char* banner = "banner";
inline constexpr const char* divider = "divider";
inline constexpr const char* messageBar = "messageBar";
inline constexpr const char* appBar = "appBar";
inline constexpr const char* badge = "badge";
inline constexpr const char* headline = "headline";
inline constexpr const char* title = "title";
inline constexpr const char* dialogTitle = "dialogTitle";
inline constexpr const char* body = "body";
inline constexpr const char* secondary = "secondary";
inline constexpr const char* hint = "hint";
inline constexpr const char* fieldLabel = "fieldLabel";
inline constexpr const char* fieldError = "fieldError";
inline constexpr const char* chip = "chip";
inline constexpr const char* appBarTitle = "appBarTitle";
inline constexpr const char* caption = "caption";
inline constexpr const char* numberBadge = "numberBadge";
inline constexpr const char* embeddedTable = "embeddedTable";
} // namespace kind

namespace tone {
inline constexpr const char* danger = "danger";
inline constexpr const char* success = "success";
inline constexpr const char* warning = "warning";
inline constexpr const char* onColor = "onColor";
} // namespace tone

void setKind(QWidget* widget, const char* kind);
void setTone(QWidget* widget, const char* tone);
// Sets a boolean state property the sheet reads (e.g. "invalid" on a text
// field) and restyles the widget when it changed.
void setStyleFlag(QWidget* widget, const char* name, bool on);

// The rich text of a line that ends with a link: the text, a blank, then
// the link in the link colour of the current theme (or white on a colour).
QString textWithLink(const QString& text, const QString& linkText, const QString& href, bool onColor = false);

} // namespace qd::ui
