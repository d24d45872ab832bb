#pragma once

// Sending a project's quote PDF, its Excel workbook or both by e-mail: the
// attachments are written into the outbox below the export folder, the
// dialog proposes a subject and a message built from the project, checks
// the recipient and hands everything to the mail program.

#include "core/enums.h"
#include "documents/quote_pdf.h"
#include "projects/project_dialogs.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace qd {

class KnownFolders;
class Translations;

// The export folder, then "Quorel Devis", then "Envois"; created with its
// missing parents. Throws KnownFolderError or std::runtime_error.
QString ensureOutboxFolder(const KnownFolders& folders);

// "Devis_" + the client's name as file names take it + "_" + yyyyMMdd +
// "." + extension.
QString emailAttachmentFileName(const ProjectConfig& config, const QDate& today, const QString& extension);

// tr("exportDocTitle") + " — " + the client's name.
QString emailSubjectText(const ProjectConfig& config, const Translations& translations);
// The title, the client, the place, the project date and the technician,
// line by line.
QString emailMessageText(const ProjectConfig& config, const Translations& translations);

// tr("emailRequired") for a blank text, tr("emailInvalid") when the trimmed
// text is not one "@" between non-blank parts with a dot after it; none when
// it is acceptable.
std::optional<QString> validateEmailAddress(const QString& text, const Translations& translations);

// "12.5 KB" up to 1,048,576 bytes, "1.0 MB" above.
QString attachmentSizeText(qint64 bytes);

// Writes the attachments of the kind into the outbox: the quote PDF first,
// then the workbook, each replacing a file of its name. Answers their paths
// (outbox + "/" + name). Throws on the first failure.
QCoro::Task<QStringList> prepareEmailAttachments(EmailAttachmentType kind, QuotePdfInput input, QString outbox);

// Hands the message over (recipient, subject, body, attachment paths).
using EmailHandOff = std::function<QCoro::Task<MailHandoffMode>(QString, QString, QString, QStringList)>;
// The outbox folder, asked when the attachments are written.
using OutboxFolder = std::function<QString()>;

// The dialog's card. Children: "emailRecipient", "emailRecipientError",
// "emailSubject", "emailMessage", "emailAttachments" (the box) holding
// "emailGenerating", or "emailPrepareError" and "emailErrorText", or
// "emailAttachmentsTitle" and one "emailAttachment" row per file (labels
// "emailAttachmentName" and "emailAttachmentSize"); the buttons
// "emailClose", "emailCancel" and "emailSendButton". It answers the
// MailHandoffMode (as an int) once the message was handed over.
class EmailDialog : public DialogSurface {
    Q_OBJECT
public:
    EmailDialog(EmailAttachmentType kind, const QuotePdfInput& input, OutboxFolder outbox, EmailHandOff handOff,
                QWidget* parent = nullptr);

    // What the documents are made from.
    const QuotePdfInput& input() const { return m_input; }
    bool isPreparing() const { return m_preparing; }
    const QStringList& attachments() const { return m_attachments; }
    const std::optional<QString>& error() const { return m_error; }

    QSize sizeHint() const override;

Q_SIGNALS:
    // The attachments are written, or failed.
    void prepared();

private:
    QCoro::Task<> prepareAttachments();
    QCoro::Task<> send();
    void showAttachments();
    void showRecipientError(const std::optional<QString>& error);

    EmailAttachmentType m_kind;
    QuotePdfInput m_input;
    OutboxFolder m_outbox;
    EmailHandOff m_handOff;
    bool m_preparing = false;
    QStringList m_attachments;
    std::optional<QString> m_error;

    QLineEdit* m_recipient;
    QLabel* m_recipientError;
    QLineEdit* m_subject;
    QPlainTextEdit* m_message;
    QWidget* m_box;
    QPushButton* m_sendButton;
};

// Shows the dialog over the screen's window; a click beside it does not
// close it. Answers how the message was handed over, or none when the user
// closed it without sending.
QCoro::Task<std::optional<MailHandoffMode>> showEmailDialog(QWidget* screen, EmailAttachmentType kind,
                                                            QuotePdfInput input, OutboxFolder outbox,
                                                            EmailHandOff handOff);

} // namespace qd
