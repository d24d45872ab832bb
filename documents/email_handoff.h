#pragma once

// Handing a prepared message (recipient, subject, body, attachment files)
// to the user's mail program: a new Outlook message with everything filled
// in when Outlook's automation is installed, else the default mail program
// through a "mailto:" link with the outbox shown beside it, so that the user
// drags the files in. The application never sends e-mail itself.

#include "core/enums.h"
#include "core/translations.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace qd {

class AppContainer;

namespace platform {
class ProcessRunner;
}

// The Windows programs the hand-off starts, by absolute path; an empty path
// is a program this system does not have.
struct MailPrograms {
    QString reg;
    QString powershell;
    QString explorer;

    // Those of the running Windows (reg.exe and PowerShell in the system
    // folder, explorer.exe in the Windows folder); all empty elsewhere.
    static MailPrograms system();
};

// The PowerShell script that opens the Outlook message. It reads every value
// from the environment (QR_TO, QR_SUBJECT, QR_BODY, QR_FILES with the paths
// joined by "|"), so nothing typed can change what it runs.
QString outlookComposeScript();

// Percent-encoding of a URI component: ASCII letters, digits and
// - _ . ! ~ * ' ( ) stay, everything else becomes the upper-case %XX of its
// UTF-8 bytes.
QByteArray encodeUriComponent(const QString& text);

// "mailto:" + recipient ("%40" back to "@") + "?subject=" + subject +
// "&body=" + body, each encoded as above.
QByteArray mailtoLink(const QString& recipient, const QString& subject, const QString& body);

// What a hand-off did: the way taken and, for the mail program's way,
// whether the link and the attachments' folder really opened.
struct MailHandoffOutcome {
    MailHandoffMode mode = MailHandoffMode::mailApp;
    bool mailProgramOpened = true; // a program took the "mailto:" link
    bool folderShown = true;       // the first attachment's folder opened
    QString folder;                // that folder, in the system's form ("" without attachments)
    friend bool operator==(const MailHandoffOutcome&, const MailHandoffOutcome&) = default;
};

// The message after the hand-off: Outlook ready, the mail program open
// beside the folder, or what could not be opened and the folder the
// attachments are in.
QString emailOutcomeMessage(const Translations& translations, const MailHandoffOutcome& outcome);

class MailHandoff {
public:
    // Opens a link; its answer is not used, what it throws reaches the
    // caller of handOffEmail.
    using OpenUrl = std::function<bool(const QUrl&)>;

    MailHandoff(platform::ProcessRunner& runner, MailPrograms programs, OpenUrl openUrl)
        : m_runner(runner), m_programs(std::move(programs)), m_openUrl(std::move(openUrl)) {}
    ~MailHandoff() { *m_alive = false; }
    MailHandoff(const MailHandoff&) = delete;
    MailHandoff& operator=(const MailHandoff&) = delete;

    static constexpr int kOutlookTimeoutMs = 45000;

    // Outlook when it took the message, else the mail program's link (and
    // the first attachment shown in its folder), saying what did not open.
    // Throws what opening the link throws. Once this object has gone (with
    // the container, when the window closes) while a program runs or the
    // link opens, nothing more is started or opened: the outcome says so.
    QCoro::Task<MailHandoffOutcome> handOffEmail(QString recipient, QString subject, QString body,
                                                 QStringList paths);

    // True when Outlook's automation is registered and the script ended with
    // 0 within the time allowed; false on any failure. A script still
    // running after the time allowed is ended first, so that no Outlook
    // window turns up beside the mail program's.
    QCoro::Task<bool> composeWithOutlook(QString recipient, QString subject, QString body, QStringList paths);

    // Shows the file selected in its folder; never throws. Without Explorer
    // the folder is opened with the system's file manager. Answers false
    // when nothing could be opened (Explorer's exit code says nothing: it
    // ends with 1 when it worked).
    QCoro::Task<bool> revealFileInExplorer(QString path);

private:
    platform::ProcessRunner& m_runner;
    MailPrograms m_programs;
    OpenUrl m_openUrl;
    // Shared with the hand-offs in flight, which resume after their programs
    // and must not touch this object (nor the runner and the plug-ins it
    // reaches) once it has gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Registers MailHandoff in the container: the container's process runner,
// the programs (the system's unless given) and the URL-launching plug-in.
void registerMailHandoff(AppContainer& container, std::optional<MailPrograms> programs = std::nullopt);

} // namespace qd
