/*
 * Builds the dialog cards of the project screens and turns their clicks into typed answers. An ask
 * function creates a card and hands it to ui::showOverlayDialog; a click calls
 * DialogSurface::answer, which finishes the overlay and resumes the waiting coroutine. The answer
 * travels as a QVariant, so the type an option stores has to suit the helper that reads it: bool
 * for askYesNo, int for askAttachment. Dismissal stays an empty optional all the way, distinct
 * from an explicit false. The project-specific classes supply just texts, icons and answers to
 * ConfirmDialog or ListDialog.
 */
#include "projects/project_dialogs.h"

#include "core/translations.h"
#include "core/ui/button_text.h"
#include "core/ui/colors.h"
#include "core/ui/icons.h"
#include "core/ui/overlay_dialog.h"
#include "core/ui/style.h"
#include "projects/project_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace qd {

namespace {
constexpr int kDialogWidth = 400;

// Body texts and option labels: 14 px.
QFont bodyFont(QFont f)
{
    f.setPixelSize(14);
    return f;
}

QLabel* makeLabel(const QString& objectName, const QString& text, QWidget* parent)
{
    return dialogLabel(objectName, text, ui::kind::body, parent);
}

QLabel* makeTitle(const QString& text, QWidget* parent)
{
    QLabel* title = makeLabel(QStringLiteral("dialogTitle"), text, parent);
    ui::setKind(title, ui::kind::dialogTitle);
    return title;
}

// Secondary text in the theme's secondary colour, given in the text itself
// (a dialog lives shorter than a theme switch).
QLabel* makeSecondaryLabel(const QString& objectName, const QString& text, QWidget* parent)
{
    QLabel* label = makeLabel(objectName, QString(), parent);
    label->setTextFormat(Qt::RichText);
    // The label renders rich text, so the text is escaped to keep characters such as "<" or "&"
    // literal. Both values go into one arg() call, which leaves a "%1" inside the text untouched;
    // chained calls would replace it.
    label->setText(QStringLiteral("<span style=\"color:%1\">%2</span>")
                       .arg(ui::secondaryTextColor().name(), text.toHtmlEscaped()));
    // Gives assistive tools the plain text instead of the markup.
    label->setAccessibleName(text);
    return label;
}

// Waits for the overlay and converts its answer to bool, keeping dismissal as none. It takes only
// pointers: callers build the card first, so their Translations reference need not survive the
// wait.
QCoro::Task<std::optional<bool>> askYesNo(QWidget* anchor, QWidget* content)
{
    const std::optional<QVariant> answer = co_await ui::showOverlayDialog(anchor, content);
    if (!answer)
        co_return std::nullopt;
    co_return answer->toBool();
}
} // namespace

QLabel* dialogLabel(const QString& objectName, const QString& text, const char* kind, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    ui::setKind(label, kind);
    return label;
}

QLabel* dialogIconLabel(char16_t glyph, const QColor& color, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(ui::materialIcon(glyph, color, size).pixmap(size, size));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

DialogSurface::DialogSurface(QWidget* parent) : QFrame(parent)
{
    // paintEvent draws the card itself, so no style sheet background is wanted behind the rounded
    // corners.
    setAttribute(Qt::WA_StyledBackground, false);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(24, 24, 24, 16);
    m_column->setSpacing(16);
}

// Works only while the overlay is the direct parent of this surface. With any other parent, or
// none, the value is dropped and nothing closes.
void DialogSurface::answer(const QVariant& value)
{
    if (auto* overlay = qobject_cast<ui::OverlayDialog*>(parentWidget()))
        overlay->finish(value);
}

QSize DialogSurface::sizeHint() const
{
    // Fixed width inside the window's margins; wrapped texts set the height.
    int width = kDialogWidth;
    // The card shrinks with a narrow window but not below 200 px: if the margins leave 320 px the
    // width is 320, if they leave 150 it is 200. Without a parent it stays 400.
    if (parentWidget())
        width = std::min(width, parentWidget()->width() - 2 * ui::kDialogWindowMargin);
    width = std::max(width, 200);
    // Wrapped labels grow taller as the card narrows, so the height has to be computed for the
    // width just chosen; the layout's plain size hint assumes a width of its own.
    const int height = m_column->hasHeightForWidth() ? m_column->totalHeightForWidth(width)
                                                     : m_column->totalSizeHint().height();
    return {width, height};
}

void DialogSurface::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ui::cardColor());
    p.drawRoundedRect(QRectF(rect()), 24, 24);
}

ConfirmDialog::ConfirmDialog(const ConfirmDialogSpec& spec, QWidget* parent) : DialogSurface(parent)
{
    setObjectName(QStringLiteral("confirmDialog"));
    // Tests whether a glyph was given, not its value. With an icon the title is centred too, to
    // line up beneath it.
    if (spec.icon) {
        auto* icon = new QLabel(this);
        icon->setObjectName(QStringLiteral("dialogIcon"));
        icon->setPixmap(ui::materialIcon(*spec.icon, ui::secondaryTextColor(), 32).pixmap(32, 32));
        column()->addWidget(icon, 0, Qt::AlignHCenter);
    }
    QLabel* title = makeTitle(spec.title, this);
    if (spec.icon)
        title->setAlignment(Qt::AlignHCenter);
    column()->addWidget(title);
    column()->addWidget(makeLabel(QStringLiteral("dialogText"), spec.text, this));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(spec.cancelLabel, this);
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    ui::setKind(cancel, ui::kind::text);
    auto* confirm = new QPushButton(spec.confirmLabel, this);
    confirm->setObjectName(QStringLiteral("dialogConfirm"));
    ui::setKind(confirm, ui::kind::filled);
    if (spec.danger) {
        confirm->setProperty("danger", true);
        ui::setTone(confirm, ui::tone::danger);
    }
    for (QPushButton* b : {cancel, confirm}) {
        b->setCursor(Qt::PointingHandCursor);
        // Keeps a button from becoming a dialog's default just by receiving focus, so Enter does
        // not pick an answer that way.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    column()->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, [this] { answer(false); });
    connect(confirm, &QPushButton::clicked, this, [this] { answer(true); });
}

QCoro::Task<std::optional<bool>> ConfirmDialog::ask(QWidget* anchor, ConfirmDialogSpec spec)
{
    return askYesNo(anchor, new ConfirmDialog(spec));
}

DialogOptionRow::DialogOptionRow(char16_t icon, const QString& label, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_label(label)
{
    // The base class text is what creates a shortcut from "&", so it gets the converted label.
    // Painting, measuring and the accessible name use the label as given.
    setText(ui::literalButtonText(label));
    setAccessibleName(label);
    setFont(bodyFont(font()));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
}

QSize DialogOptionRow::sizeHint() const
{
    const QFontMetrics fm(font());
    // Icon, gap, text and 32 px of side space: a 100 px label asks for 172. paintEvent starts the
    // text at 8 + 24 + 16 = 48 and gives it 172 - 56 = 116 px, ending 8 px before the edge. Change
    // both places together.
    return {24 + 16 + fm.horizontalAdvance(m_label) + 32, std::max(48, fm.height() + 16)};
}

void DialogOptionRow::enterEvent(QEnterEvent* event)
{
    // The highlight depends on underMouse(), so crossing the edge must trigger a repaint;
    // leaveEvent does the same to remove it.
    update();
    QAbstractButton::enterEvent(event);
}

void DialogOptionRow::leaveEvent(QEvent* event)
{
    update();
    QAbstractButton::leaveEvent(event);
}

void DialogOptionRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Focus counts as well as hover and press, so keyboard users can see which row they are on.
    if (underMouse() || isDown() || hasFocus()) {
        p.setPen(Qt::NoPen);
        p.setBrush(ui::highlightColor());
        p.drawRoundedRect(QRectF(rect()), 12, 12);
    }
    const int iconSize = 24;
    const int x = 8;
    ui::materialIcon(m_icon, ui::secondaryTextColor(), iconSize)
        .paint(&p, QRect(x, (height() - iconSize) / 2, iconSize, iconSize));
    p.setPen(ui::primaryTextColor());
    p.setFont(font());
    // Without Qt::TextShowMnemonic an "&" is drawn as it stands, which is why m_label needs no
    // doubling here.
    p.drawText(QRect(x + iconSize + 16, 0, width() - x - iconSize - 24, height()),
               Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, m_label);
}

ListDialog::ListDialog(const QString& title, const std::optional<QString>& question,
                       const QList<ListDialogOption>& options, QWidget* parent)
    : DialogSurface(parent)
{
    setObjectName(QStringLiteral("listDialog"));
    column()->addWidget(makeTitle(title, this));
    if (question) {
        column()->addWidget(makeSecondaryLabel(QStringLiteral("dialogQuestion"), *question, this));
    }
    auto* rows = new QVBoxLayout;
    rows->setSpacing(0);
    for (const ListDialogOption& option : options) {
        auto* row = new DialogOptionRow(option.icon, option.label, this);
        row->setObjectName(option.objectName);
        // Copied for the lambda, because the option belongs to the caller's list and may be gone
        // by the time the row is clicked.
        const QVariant value = option.answer;
        connect(row, &QAbstractButton::clicked, this, [this, value] { answer(value); });
        rows->addWidget(row);
    }
    column()->addLayout(rows);
}

QCoro::Task<std::optional<QVariant>> ListDialog::ask(QWidget* anchor, QString title, std::optional<QString> question,
                                                     QList<ListDialogOption> options)
{
    return ui::showOverlayDialog(anchor, new ListDialog(title, question, options));
}

ConfirmDialogSpec LoginRequiredDialog::spec(const Translations& t)
{
    // The values follow the field order of ConfirmDialogSpec: title, text, cancel, confirm, icon,
    // danger. The two label strings share a type, so swapping them would compile.
    return {t.tr(QStringLiteral("loginRequired")), t.tr(QStringLiteral("loginToAccessProject")),
            t.tr(QStringLiteral("cancel")),        t.tr(QStringLiteral("signIn")),
            projecticon::lock,                     false};
}

QCoro::Task<std::optional<bool>> LoginRequiredDialog::ask(QWidget* anchor, const Translations& translations)
{
    return ConfirmDialog::ask(anchor, spec(translations));
}

ConfirmDialogSpec DeleteProjectDialog::spec(const Translations& t)
{
    return {t.tr(QStringLiteral("deleteProject")), t.tr(QStringLiteral("deleteProjectConfirm")),
            t.tr(QStringLiteral("cancel")),        t.tr(QStringLiteral("delete")),
            std::nullopt,                          true};
}

QCoro::Task<std::optional<bool>> DeleteProjectDialog::ask(QWidget* anchor, const Translations& translations)
{
    return ConfirmDialog::ask(anchor, spec(translations));
}

QList<ListDialogOption> DuplicateProjectDialog::options(const Translations& t)
{
    // The answers must stay bool, since ask reads them through askYesNo. The object names equal
    // the translation keys here, but the two are used independently.
    return {
        {QStringLiteral("duplicateAll"), projecticon::libraryAdd, t.tr(QStringLiteral("duplicateAll")), true},
        {QStringLiteral("duplicateConfigOnly"), projecticon::settings, t.tr(QStringLiteral("duplicateConfigOnly")),
         false},
    };
}

QCoro::Task<std::optional<bool>> DuplicateProjectDialog::ask(QWidget* anchor, const Translations& t)
{
    return askYesNo(anchor, new ListDialog(t.tr(QStringLiteral("duplicateTitle")),
                                           t.tr(QStringLiteral("duplicateQuestion")), options(t)));
}

QList<ListDialogOption> EmailAttachmentTypeDialog::options(const Translations& t)
{
    // Each enum value is stored as an int so that askAttachment can read it with toInt() and cast
    // it back.
    return {
        {QStringLiteral("sendPdf"), projecticon::pictureAsPdf, t.tr(QStringLiteral("sendPdfByEmail")),
         int(EmailAttachmentType::pdf)},
        {QStringLiteral("sendExcel"), projecticon::tableChart, t.tr(QStringLiteral("sendExcelByEmail")),
         int(EmailAttachmentType::excel)},
        {QStringLiteral("sendBoth"), projecticon::attachEmail, t.tr(QStringLiteral("sendBothByEmail")),
         int(EmailAttachmentType::both)},
    };
}

namespace {
// The attachment counterpart of askYesNo. The cast does no range check and relies on the card
// offering answers made from EmailAttachmentType values.
QCoro::Task<std::optional<EmailAttachmentType>> askAttachment(QWidget* anchor, QWidget* content)
{
    const std::optional<QVariant> answer = co_await ui::showOverlayDialog(anchor, content);
    if (!answer)
        co_return std::nullopt;
    co_return EmailAttachmentType(answer->toInt());
}
} // namespace

QCoro::Task<std::optional<EmailAttachmentType>> EmailAttachmentTypeDialog::ask(QWidget* anchor,
                                                                               const Translations& t)
{
    return askAttachment(anchor, new ListDialog(t.tr(QStringLiteral("sendAction")), std::nullopt, options(t)));
}

QCoro::Task<std::optional<EmailAttachmentType>> askEmailAttachmentKind(QWidget* screen,
                                                                       const Translations& translations)
{
    return EmailAttachmentTypeDialog::ask(screen, translations);
}

} // namespace qd
