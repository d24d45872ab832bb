/*
 * Shows a dialog that sends a quote by e-mail with a PDF, an Excel workbook or both attached, and
 * supplies the folder, file name, subject and message texts it uses. The attachments are made in
 * the background as soon as the dialog is built, then written to the outbox folder; only then can
 * the user send. Sending checks the address and passes the texts and file paths to a hand-off
 * function given by the caller, whose resulting mode becomes the dialog's answer. The attachment
 * box and the send button are both drawn from m_preparing, m_error and m_attachments, so
 * showAttachments() has to run after these change. Both coroutines can outlive the dialog and
 * check for that after each wait.
 */
#include "documents/email_dialog.h"

#include "core/format.h"
#include "core/platform/known_folders.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/icons.h"
#include "core/ui/overlay_dialog.h"
#include "core/ui/spinner.h"
#include "core/ui/style.h"
#include "documents/document_texts.h"
#include "documents/excel_workbook.h"
#include "documents/export_folder.h"
#include "projects/project_icons.h"

#include <QCoreApplication>
#include <QEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <stdexcept>

namespace qd {

namespace {

namespace glyph {
constexpr char16_t email = 0xE0BE;   // email
constexpr char16_t person = 0xE7FD;  // person
constexpr char16_t subject = 0xE8D2; // subject
} // namespace glyph

// The bounds serve twice: as the dialog's maximum size and as the size sizeHint() starts from
// before it shrinks to the parent.
constexpr int kMaxWidth = 550;
constexpr int kMaxHeight = 650;
constexpr int kErrorLines = 4;

// The text as it fits in `lines` lines of the width, the last one cut with
// an ellipsis when more would follow.
QString elidedToLines(const QString& text, const QFont& font, int width, int lines)
{
    // Lays the text out with the real font, so line breaks fall where Qt would wrap them. `lines`
    // must be at least 1, because the cut below works on the last line collected.
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList shown;
    // The position just past the last laid-out character. If it reaches the text's length, nothing
    // was left over and the text is returned unchanged, without inserted line breaks.
    int end = 0;
    while (shown.size() < lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width has to be set before textStart() and textLength() are read, since it decides
        // how many characters the line takes.
        line.setLineWidth(width);
        shown << text.mid(line.textStart(), line.textLength());
        end = line.textStart() + line.textLength();
    }
    layout.endLayout();
    if (end >= text.size())
        return text;
    const QFontMetrics metrics(font);
    // The ellipsis is added before eliding because the last line may itself fit the width even
    // though more text follows. If the line with the ellipsis is too wide, elidedText() drops
    // further characters from its end.
    shown.last() = metrics.elidedText(shown.last().trimmed() + QStringLiteral("…"), Qt::ElideRight, width);
    // Whatever form elidedText() returned, the cut text has to end in the ellipsis character, so
    // that the reader sees that something is missing.
    if (!shown.last().endsWith(u'…'))
        shown.last() += u'…';
    return shown.join(QLatin1Char('\n'));
}

// A text cut to a few lines of the width it is given, the whole text kept
// for when the width changes.
class ElidedLinesLabel final : public QLabel {
public:
    ElidedLinesLabel(QString text, int lines, QWidget* parent) : QLabel(parent), m_full(std::move(text)), m_lines(lines)
    {
        // With the horizontal policy Ignored the label takes the width its layout gives it, and
        // the text is then cut to that width. Otherwise the text's own width would influence the
        // layout that is meant to decide it.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Error messages can contain "<" or "&", which automatic format detection might take for
        // markup.
        setTextFormat(Qt::PlainText);
        // No layout has given the label a width yet, so a provisional 400 pixels provides a first
        // text and height; the first resize corrects it.
        refit(400);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        refit(contentsRect().width());
    }
    void changeEvent(QEvent* event) override
    {
        QLabel::changeEvent(event);
        // A new font or style changes how many characters fit into the same width, and no resize
        // event need follow.
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            refit(contentsRect().width());
    }

private:
    void refit(int width)
    {
        // Cuts from m_full, not from the shown text, so that words come back when the label grows
        // wider. The floor of 40 pixels keeps the layout usable while the label has no real width.
        const QString fitted = elidedToLines(m_full, font(), std::max(width, 40), m_lines);
        // A changed text can change the height and so cause another resize, which calls this
        // again. Doing nothing when the text is the same ends that cycle.
        if (fitted != text()) {
            setText(fitted);
            updateGeometry();
        }
    }

    QString m_full;
    int m_lines;
};

// Rethrows the stored exception, the only way to get at its type and message. The pointer must not
// be null; both callers test it first.
QString errorText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

QString ensureOutboxFolder(const KnownFolders& folders)
{
    const QString outbox = chooseExportFolder(folders) + QStringLiteral("/Quorel Devis/Envois");
    // mkpath() also succeeds when the folder already exists, so only a real failure throws. The
    // text is stored as UTF-8, which errorText() expects when it decodes what().
    if (!QDir().mkpath(outbox))
        throw std::runtime_error("Cannot create the folder " + QDir::toNativeSeparators(outbox).toStdString());
    return outbox;
}

QString emailAttachmentFileName(const ProjectConfig& config, const QDate& today, const QString& extension)
{
    // For the client "Dupont & Fils" on 2026-01-05 and "pdf" this gives
    // "Devis_Dupont__Fils_20260105.pdf": the "&" is dropped and both spaces become "_". Accented
    // letters are dropped too, so names are not unique: the same client name, day and extension
    // give the same file name.
    return exportFileName(QStringLiteral("Devis_"), config.clientDisplayName(), today, extension);
}

QString emailSubjectText(const ProjectConfig& config, const Translations& t)
{
    return t.tr(QStringLiteral("exportDocTitle")) + QStringLiteral(" — ") + config.clientDisplayName();
}

QString emailMessageText(const ProjectConfig& config, const Translations& t)
{
    const QChar nl(u'\n');
    QString m = t.tr(QStringLiteral("exportDocTitle")) + nl + nl;
    m += t.tr(QStringLiteral("client")) + QStringLiteral(": ") + config.clientDisplayName() + nl;
    m += config.city;
    if (!config.municipality.isEmpty())
        m += QStringLiteral(", ") + config.municipality;
    m += nl + config.country + nl;
    // With a date, one blank line stands on either side of it. Without one, the country and the
    // technician's name are separated by two blank lines.
    if (config.projectDate)
        m += nl + formatDateDdMmYyyy(config.projectDate->date()) + nl;
    else
        m += nl;
    m += nl + config.technicianFullName() + nl + config.technicianTitle + nl;
    if (!config.technicianRccm.isEmpty())
        m += QStringLiteral("RCCM: ") + config.technicianRccm + nl;
    return m;
}

std::optional<QString> validateEmailAddress(const QString& text, const Translations& t)
{
    // Surrounding blanks are tolerated here, so send() has to trim the address again before it
    // passes it on.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return t.tr(QStringLiteral("emailRequired"));
    // Any Unicode blank counts as white space, a no-break space included.
    static const QRegularExpression address(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    if (!address.match(trimmed).hasMatch())
        return t.tr(QStringLiteral("emailInvalid"));
    return std::nullopt;
}

QString attachmentSizeText(qint64 bytes)
{
    constexpr qint64 kMegabyte = 1024 * 1024;
    // The limit itself still counts as kilobytes: 1,048,576 bytes are shown as 1024 KB, and
    // megabytes start one byte later.
    if (bytes <= kMegabyte)
        return fixedDecimalText(double(bytes) / 1024, 1) + QStringLiteral(" KB");
    return fixedDecimalText(double(bytes) / kMegabyte, 1) + QStringLiteral(" MB");
}

// The parameters are taken by value so that they live in the coroutine's own frame: the dialog
// that started it may be gone before the files are finished.
QCoro::Task<QStringList> prepareEmailAttachments(EmailAttachmentType kind, QuotePdfInput input, QString outbox)
{
    QStringList paths;
    // Taken once from the input instead of the clock, so that both files carry the same date even
    // if midnight passes during the work.
    const QDate today = input.now.date();
    // The two tests exclude rather than select: a kind that is neither excel nor pdf passes both
    // and yields two files, the PDF first. If the workbook then fails, the exception discards the
    // list, but the PDF already written stays in the folder.
    if (kind != EmailAttachmentType::excel) {
        const QByteArray pdf = co_await generateQuotePdfInBackground(input);
        const QString path = outbox + QLatin1Char('/') + emailAttachmentFileName(input.config, today, QStringLiteral("pdf"));
        writeFileReplacing(path, pdf);
        paths << path;
    }
    if (kind != EmailAttachmentType::pdf) {
        const QByteArray workbook = co_await buildExcelWorkbookInBackground(
            input.config, input.rows, input.translations, input.marginPercent, input.tax2Percent, today);
        const QString path =
            outbox + QLatin1Char('/') + emailAttachmentFileName(input.config, today, QStringLiteral("xlsx"));
        writeFileReplacing(path, workbook);
        paths << path;
    }
    co_return paths;
}

EmailDialog::EmailDialog(EmailAttachmentType kind, const QuotePdfInput& input, OutboxFolder outbox,
                         EmailHandOff handOff, QWidget* parent)
    : DialogSurface(parent), m_kind(kind), m_input(input), m_outbox(std::move(outbox)),
      m_handOff(std::move(handOff))
{
    setObjectName(QStringLiteral("emailDialog"));
    setMaximumSize(kMaxWidth, kMaxHeight);
    const Translations& t = m_input.translations;
    const QColor iconColor = ui::secondaryTextColor();
    column()->setSpacing(10);

    auto* titleBar = new QHBoxLayout;
    titleBar->setSpacing(12);
    titleBar->addWidget(dialogIconLabel(glyph::email, QColor::fromRgba(ui::kPrimaryBlue), 24, this));
    titleBar->addWidget(dialogLabel(QStringLiteral("emailTitle"), t.tr(QStringLiteral("emailSend")),
                                  ui::kind::dialogTitle, this),
                        1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("emailClose"));
    close->setIcon(ui::materialIcon(ui::icon::close, iconColor, 22));
    // Uses the translation context of Qt's own standard buttons, so the word comes from Qt's
    // catalogue and not from the application's Translations.
    close->setToolTip(QCoreApplication::translate("QPlatformTheme", "Close"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, [this] { answer(QVariant()); });
    titleBar->addWidget(close);
    column()->addLayout(titleBar);

    auto* divider = new QFrame(this);
    ui::setKind(divider, ui::kind::divider);
    divider->setFixedHeight(1);
    column()->addWidget(divider);

    column()->addWidget(dialogLabel(QStringLiteral("emailToLabel"), t.tr(QStringLiteral("emailTo")),
                                  ui::kind::fieldLabel, this));
    m_recipient = new QLineEdit(this);
    m_recipient->setObjectName(QStringLiteral("emailRecipient"));
    m_recipient->setPlaceholderText(t.tr(QStringLiteral("emailHint")));
    // Only a hint for on-screen keyboards; it does not restrict what can be typed or pasted, so
    // send() still validates.
    m_recipient->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_recipient->addAction(ui::materialIcon(glyph::person, iconColor, 20), QLineEdit::LeadingPosition);
    column()->addWidget(m_recipient);
    m_recipientError = dialogLabel(QStringLiteral("emailRecipientError"), QString(), ui::kind::fieldError, this);
    m_recipientError->hide();
    column()->addWidget(m_recipientError);
    // A corrected address no longer shows the old complaint.
    connect(m_recipient, &QLineEdit::textEdited, this, [this] { showRecipientError(std::nullopt); });

    column()->addWidget(dialogLabel(QStringLiteral("emailSubjectLabel"), t.tr(QStringLiteral("emailSubject")),
                                  ui::kind::fieldLabel, this));
    m_subject = new QLineEdit(emailSubjectText(m_input.config, t), this);
    m_subject->setObjectName(QStringLiteral("emailSubject"));
    // Shows the start of a long subject; otherwise the cursor would sit at the end and scroll the
    // beginning out of view.
    m_subject->setCursorPosition(0);
    m_subject->addAction(ui::materialIcon(glyph::subject, iconColor, 20), QLineEdit::LeadingPosition);
    column()->addWidget(m_subject);

    column()->addWidget(dialogLabel(QStringLiteral("emailMessageLabel"), t.tr(QStringLiteral("emailMessage")),
                                  ui::kind::fieldLabel, this));
    m_message = new QPlainTextEdit(emailMessageText(m_input.config, t), this);
    m_message->setObjectName(QStringLiteral("emailMessage"));
    m_message->setMinimumHeight(80);
    column()->addWidget(m_message, 1);

    m_box = new QFrame(this);
    m_box->setObjectName(QStringLiteral("emailAttachments"));
    ui::setKind(m_box, ui::kind::banner);
    // showAttachments() casts this layout to QVBoxLayout without a check, so the type must stay
    // the same in both places.
    auto* boxLayout = new QVBoxLayout(m_box);
    boxLayout->setContentsMargins(12, 10, 12, 10);
    boxLayout->setSpacing(6);
    column()->addWidget(m_box);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(t.tr(QStringLiteral("cancel")), this);
    cancel->setObjectName(QStringLiteral("emailCancel"));
    ui::setKind(cancel, ui::kind::text);
    connect(cancel, &QPushButton::clicked, this, [this] { answer(QVariant()); });
    buttons->addWidget(cancel);
    m_sendButton = new QPushButton(ui::materialIcon(projecticon::send, Qt::white, 18), t.tr(QStringLiteral("emailSend")),
                                   this);
    m_sendButton->setObjectName(QStringLiteral("emailSendButton"));
    ui::setKind(m_sendButton, ui::kind::filled);
    connect(m_sendButton, &QPushButton::clicked, this, [this] { send(); });
    buttons->addWidget(m_sendButton);
    column()->addLayout(buttons);

    // Has to come last: the coroutine runs at once up to its first wait and already uses m_box and
    // m_sendButton.
    prepareAttachments();
}

QSize EmailDialog::sizeHint() const
{
    int width = kMaxWidth;
    int height = kMaxHeight;
    if (parentWidget()) {
        width = std::min(width, parentWidget()->width() - 2 * ui::kDialogWindowMargin);
        height = std::min(height, parentWidget()->height() - 2 * ui::kDialogWindowMargin);
    }
    // The lower bounds win over the parent's size: in a parent 250 pixels wide the hint is still
    // 280.
    return {std::max(width, 280), std::max(height, 360)};
}

QCoro::Task<> EmailDialog::prepareAttachments()
{
    // The dialog can be closed and deleted during the wait. The QPointer then turns null, and no
    // member may be touched after that.
    QPointer<EmailDialog> self(this);
    m_preparing = true;
    m_error.reset();
    showAttachments();
    std::exception_ptr failure;
    QStringList paths;
    try {
        const QString outbox = m_outbox();
        paths = co_await prepareEmailAttachments(m_kind, m_input, outbox);
    } catch (...) {
        // Only kept here, so that success and failure both pass the check on self before any
        // member is written. Nobody awaits this task, so an exception must not leave it either.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Must be reset before showAttachments(), which would otherwise draw the progress row again
    // and keep the send button disabled.
    m_preparing = false;
    if (failure)
        m_error = errorText(failure);
    else
        m_attachments = paths;
    showAttachments();
    Q_EMIT prepared();
}

QCoro::Task<> EmailDialog::send()
{
    // The same condition that disables the send button, repeated so that send() holds to it
    // however it is called.
    if (m_preparing || m_attachments.isEmpty())
        co_return;
    const std::optional<QString> invalid = validateEmailAddress(m_recipient->text(), m_input.translations);
    showRecipientError(invalid);
    if (invalid)
        co_return;
    QPointer<EmailDialog> self(this);
    // The texts are copied into the coroutine's frame before the wait, so edits made during the
    // hand-off do not alter what is being sent.
    const QString recipient = m_recipient->text().trimmed();
    const QString subject = m_subject->text().trimmed();
    const QString body = m_message->toPlainText().trimmed();
    std::optional<MailHandoffMode> mode;
    std::exception_ptr failure;
    try {
        mode = co_await m_handOff(recipient, subject, body, m_attachments);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // The dialog stays open with the typed texts and the attachments intact, so the user can try
    // again.
    if (failure) {
        m_error = errorText(failure);
        showAttachments();
        co_return;
    }
    // Without a failure the assignment above has completed, so mode can be read. It travels as an
    // int, which showEmailDialog() turns back into the enum.
    answer(int(*mode));
}

void EmailDialog::showRecipientError(const std::optional<QString>& error)
{
    // Passing no error clears the text, hides the label and removes the red marking in one go.
    m_recipientError->setText(error.value_or(QString()));
    m_recipientError->setVisible(error.has_value());
    ui::setStyleFlag(m_recipient, "invalid", error.has_value());
}

void EmailDialog::showAttachments()
{
    const Translations& t = m_input.translations;
    auto* layout = static_cast<QVBoxLayout*>(m_box->layout());
    // Empties the box before it is filled anew. takeAt() hands over the layout item but not its
    // widget, so each is released separately; deleteLater() leaves the widget alive until control
    // returns to the event loop.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        else if (QLayout* l = item->layout()) {
            while (QLayoutItem* inner = l->takeAt(0)) {
                if (inner->widget())
                    inner->widget()->deleteLater();
                delete inner;
            }
        }
        delete item;
    }
    // Removes the tooltip of an earlier error, which would otherwise remain over the progress row
    // or the file list.
    m_box->setToolTip(QString());
    // The box turns to the error red while it reports a failure.
    ui::setTone(m_box, m_error && !m_preparing ? ui::tone::danger : nullptr);

    // Preparation in progress takes precedence over an error, and an error over the file list.
    if (m_preparing) {
        auto* row = new QWidget(m_box);
        row->setObjectName(QStringLiteral("emailGenerating"));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(10);
        h->addWidget(new ui::Spinner(QColor::fromRgba(ui::kPrimaryBlue), 18, row));
        h->addWidget(dialogLabel(QStringLiteral("emailGeneratingText"), t.tr(QStringLiteral("generatingFiles")),
                               ui::kind::secondary, row),
                     1);
        layout->addWidget(row);
    } else if (m_error) {
        auto* title = dialogLabel(QStringLiteral("emailPrepareError"), t.tr(QStringLiteral("emailPrepareError")),
                                ui::kind::body, m_box);
        title->setWordWrap(true);
        layout->addWidget(title);
        auto* detail = new ElidedLinesLabel(*m_error, kErrorLines, m_box);
        detail->setObjectName(QStringLiteral("emailErrorText"));
        ui::setKind(detail, ui::kind::secondary);
        layout->addWidget(detail);
        // The label above shows at most kErrorLines lines; the tooltip holds the whole message.
        m_box->setToolTip(*m_error);
    } else {
        layout->addWidget(dialogLabel(QStringLiteral("emailAttachmentsTitle"),
                                    t.tr(QStringLiteral("attachments")) + QLatin1Char(':'), ui::kind::fieldLabel,
                                    m_box));
        for (const QString& path : m_attachments) {
            // The paths are joined with "/" on every platform. Without a slash lastIndexOf() gives
            // -1, and the whole path is taken as the name.
            const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
            const bool pdf = name.endsWith(QLatin1String(".pdf"));
            auto* row = new QWidget(m_box);
            row->setObjectName(QStringLiteral("emailAttachment"));
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(8);
            h->addWidget(pdf ? dialogIconLabel(projecticon::pictureAsPdf, QColor::fromRgba(ui::kErrorRed), 20, row)
                             : dialogIconLabel(projecticon::tableChart, QColor::fromRgba(ui::kSuccessGreen), 20, row));
            h->addWidget(dialogLabel(QStringLiteral("emailAttachmentName"), name, ui::kind::body, row), 1);
            h->addWidget(dialogLabel(QStringLiteral("emailAttachmentSize"), attachmentSizeText(QFileInfo(path).size()),
                                   ui::kind::secondary, row));
            layout->addWidget(row);
        }
    }
    // Depends on the attachments and not on m_error: after a failed hand-off the files are still
    // there and the button stays usable.
    m_sendButton->setEnabled(!m_preparing && !m_attachments.isEmpty());
}

QCoro::Task<std::optional<MailHandoffMode>> showEmailDialog(QWidget* screen, EmailAttachmentType kind,
                                                            QuotePdfInput input, OutboxFolder outbox,
                                                            EmailHandOff handOff)
{
    if (!screen)
        co_return std::nullopt;
    auto* dialog = new EmailDialog(kind, input, std::move(outbox), std::move(handOff));
    // A click beside the dialog does not close it, so a half-written message is not lost by
    // accident.
    const std::optional<QVariant> answer =
        co_await ui::showOverlayDialog(screen, dialog, ui::OverlayOptions{.closesOnOutsideClick = false});
    if (!answer)
        co_return std::nullopt;
    co_return MailHandoffMode(answer->toInt());
}

} // namespace qd
