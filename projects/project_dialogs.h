#pragma once

// The questions the project screens ask, shown as in-window overlays: a
// click outside or Esc answers none, which every caller treats as no.
//
// Two layouts serve them all: a confirmation (optional icon, title, text,
// "cancel" text button answering false and a filled button answering true,
// red for a deletion) and a list (title, optional question, one row of icon
// and label per option).

#include "core/enums.h"

#include <QAbstractButton>
#include <QFrame>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>
#include <qcoro/qcorotask.h>

class QColor;
class QLabel;
class QVBoxLayout;

namespace qd {

class Translations;

// A wrapped label of the dialogs, named and styled by its kind.
QLabel* dialogLabel(const QString& objectName, const QString& text, const char* kind, QWidget* parent);
// One glyph of the icon font, centred, as a label.
QLabel* dialogIconLabel(char16_t glyph, const QColor& color, int size, QWidget* parent);

// The dialog's card: a rounded surface in the card colour, 24 px inside.
class DialogSurface : public QFrame {
    Q_OBJECT
public:
    explicit DialogSurface(QWidget* parent = nullptr);

    QVBoxLayout* column() const { return m_column; }
    // Closes the overlay that shows this surface with an answer.
    void answer(const QVariant& value);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_column;
};

struct ConfirmDialogSpec {
    QString title;
    QString text;
    QString cancelLabel;
    QString confirmLabel;
    std::optional<char16_t> icon; // shown above the title
    bool danger = false;          // the confirm button white on the error red
};

// Children: "dialogIcon" (when given), "dialogTitle", "dialogText",
// "dialogCancel", "dialogConfirm".
class ConfirmDialog : public DialogSurface {
    Q_OBJECT
public:
    explicit ConfirmDialog(const ConfirmDialogSpec& spec, QWidget* parent = nullptr);
    // true (confirm), false (cancel) or none (dismissed).
    static QCoro::Task<std::optional<bool>> ask(QWidget* anchor, ConfirmDialogSpec spec);
};

struct ListDialogOption {
    QString objectName;
    char16_t icon;
    QString label;
    QVariant answer;
};

// One option of a list dialog: the icon and the label on a full-width row.
class DialogOptionRow : public QAbstractButton {
    Q_OBJECT
public:
    DialogOptionRow(char16_t icon, const QString& label, QWidget* parent = nullptr);
    // The label as shown; text() holds it with each "&" doubled, so that
    // a label from data makes no shortcut.
    const QString& label() const { return m_label; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    char16_t m_icon;
    QString m_label;
};

// Children: "dialogTitle", "dialogQuestion" (when given) and one
// DialogOptionRow per option, named by the option.
class ListDialog : public DialogSurface {
    Q_OBJECT
public:
    ListDialog(const QString& title, const std::optional<QString>& question,
               const QList<ListDialogOption>& options, QWidget* parent = nullptr);
    // The chosen option's answer, or none when dismissed.
    static QCoro::Task<std::optional<QVariant>> ask(QWidget* anchor, QString title, std::optional<QString> question,
                                                    QList<ListDialogOption> options);
};

// "loginRequired": true = sign in, false = cancel, none = dismissed.
class LoginRequiredDialog {
public:
    static ConfirmDialogSpec spec(const Translations& translations);
    static QCoro::Task<std::optional<bool>> ask(QWidget* anchor, const Translations& translations);
};

// "deleteProject": true = delete, false = cancel, none = dismissed.
class DeleteProjectDialog {
public:
    static ConfirmDialogSpec spec(const Translations& translations);
    static QCoro::Task<std::optional<bool>> ask(QWidget* anchor, const Translations& translations);
};

// "duplicateTitle": true = everything, false = the settings only, none =
// dismissed. Options "duplicateAll", "duplicateConfigOnly".
class DuplicateProjectDialog {
public:
    static QList<ListDialogOption> options(const Translations& translations);
    static QCoro::Task<std::optional<bool>> ask(QWidget* anchor, const Translations& translations);
};

// "sendAction": PDF, Excel or both, or none when dismissed. Options
// "sendPdf", "sendExcel", "sendBoth".
class EmailAttachmentTypeDialog {
public:
    static QList<ListDialogOption> options(const Translations& translations);
    static QCoro::Task<std::optional<EmailAttachmentType>> ask(QWidget* anchor, const Translations& translations);
};

// The attachment question that sending a project by e-mail starts with.
QCoro::Task<std::optional<EmailAttachmentType>> askEmailAttachmentKind(QWidget* screen,
                                                                       const Translations& translations);

} // namespace qd
