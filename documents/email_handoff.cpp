#include "documents/email_handoff.h"

#include "core/app_container.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/process_runner.h"
#include "core/platform/url_launcher.h"

#include <QDir>
#include <QFileInfo>

namespace qd {

namespace {
const QLatin1String kOutlookClassKey("HKCR\\Outlook.Application\\CLSID");
} // namespace

MailPrograms MailPrograms::system()
{
    return {platform::systemProgramPath(QStringLiteral("reg.exe")),
            platform::systemProgramPath(QStringLiteral("WindowsPowerShell/v1.0/powershell.exe")),
            platform::windowsProgramPath(QStringLiteral("explorer.exe"))};
}

QString outlookComposeScript()
{
    return QStringLiteral("$ErrorActionPreference = 'Stop'\n"
                          "$o = New-Object -ComObject Outlook.Application\n"
                          "$m = $o.CreateItem(0)\n"
                          "$m.To = $env:QR_TO\n"
                          "$m.Subject = $env:QR_SUBJECT\n"
                          "$m.Body = $env:QR_BODY\n"
                          "foreach ($f in ($env:QR_FILES -split '\\|')) { if ($f) { [void]$m.Attachments.Add($f) } }\n"
                          "$m.Display()\n");
}

QByteArray encodeUriComponent(const QString& text)
{
    // QUrl also leaves "-._~" alone; the rest of the unreserved set is ours.
    return QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()"));
}

QByteArray mailtoLink(const QString& recipient, const QString& subject, const QString& body)
{
    return QByteArrayLiteral("mailto:") + encodeUriComponent(recipient).replace("%40", "@") +
           QByteArrayLiteral("?subject=") + encodeUriComponent(subject) + QByteArrayLiteral("&body=") +
           encodeUriComponent(body);
}

QString emailOutcomeMessage(const Translations& t, const MailHandoffOutcome& outcome)
{
    if (outcome.mode == MailHandoffMode::outlook)
        return t.tr(QStringLiteral("emailOutlookReady"));
    if (!outcome.mailProgramOpened)
        return t.tr(QStringLiteral("emailMailAppFailed")).replace(QStringLiteral("{folder}"), outcome.folder);
    if (!outcome.folderShown)
        return t.tr(QStringLiteral("emailFolderFailed")).replace(QStringLiteral("{folder}"), outcome.folder);
    return t.tr(QStringLiteral("emailAttachFiles"));
}

QCoro::Task<bool> MailHandoff::composeWithOutlook(QString recipient, QString subject, QString body,
                                                  QStringList paths)
{
    if (m_programs.reg.isEmpty() || m_programs.powershell.isEmpty())
        co_return false;
    const std::shared_ptr<const bool> alive = m_alive;
    try {
        const QStringList query{QStringLiteral("query"), kOutlookClassKey};
        const platform::ProcessResult registered = co_await m_runner.run(m_programs.reg, query);
        // Gone meanwhile: its runner and programs with it.
        if (!*alive || !registered.started || registered.exitCode != 0)
            co_return false;
        QStringList files;
        for (const QString& path : paths)
            files << QDir::toNativeSeparators(path);
        platform::ProcessOptions options;
        options.extraEnvironment = {{QStringLiteral("QR_TO"), recipient},
                                    {QStringLiteral("QR_SUBJECT"), subject},
                                    {QStringLiteral("QR_BODY"), body},
                                    {QStringLiteral("QR_FILES"), files.join(QLatin1Char('|'))}};
        options.timeoutMs = kOutlookTimeoutMs;
        const QStringList arguments{QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"),
                                    QStringLiteral("-ExecutionPolicy"), QStringLiteral("Bypass"),
                                    QStringLiteral("-Command"), outlookComposeScript()};
        const platform::ProcessResult composed =
            co_await m_runner.runWithOptions(m_programs.powershell, arguments, options);
        co_return composed.started && !composed.timedOut && composed.exitCode == 0;
    } catch (...) {
        // Whatever went wrong, the mail program's link still serves.
        co_return false;
    }
}

QCoro::Task<bool> MailHandoff::revealFileInExplorer(QString path)
{
    try {
        if (m_programs.explorer.isEmpty())
            co_return m_openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
        const QStringList arguments{QStringLiteral("/select,"), QDir::toNativeSeparators(path)};
        const platform::ProcessResult shown = co_await m_runner.run(m_programs.explorer, arguments);
        co_return shown.started;
    } catch (...) {
        // The caller tells the user where the files are.
        co_return false;
    }
}

QCoro::Task<MailHandoffOutcome> MailHandoff::handOffEmail(QString recipient, QString subject, QString body,
                                                          QStringList paths)
{
    // This object is read after a wait only while it exists.
    const std::shared_ptr<const bool> alive = m_alive;
    MailHandoffOutcome outcome;
    if (!paths.isEmpty())
        outcome.folder = QDir::toNativeSeparators(QFileInfo(paths.first()).absolutePath());
    if (co_await composeWithOutlook(recipient, subject, body, paths)) {
        outcome.mode = MailHandoffMode::outlook;
        co_return outcome;
    }
    if (!*alive) {
        // The application closed while Outlook was asked: no mail program
        // or folder opens after it.
        outcome.mailProgramOpened = false;
        outcome.folderShown = false;
        co_return outcome;
    }
    // No program for the link is a failure to report, not a mail program
    // that opened. Its start may turn the event loop (a shell launch waits
    // for the program) and the window close meanwhile: the call runs on a
    // copy, and nothing of this object is read after it once it has gone.
    const OpenUrl openUrl = m_openUrl;
    outcome.mailProgramOpened = openUrl(QUrl::fromEncoded(mailtoLink(recipient, subject, body), QUrl::StrictMode));
    if (paths.isEmpty())
        co_return outcome;
    if (!*alive) {
        outcome.folderShown = false;
        co_return outcome;
    }
    outcome.folderShown = co_await revealFileInExplorer(paths.first());
    co_return outcome;
}

void registerMailHandoff(AppContainer& container, std::optional<MailPrograms> programs)
{
    container.registerFactory<MailHandoff>([programs](AppContainer& c) {
        // The registry is looked up on every link: the runner's one takes
        // the place of the empty default once the application starts.
        AppContainer* context = &c;
        return std::make_unique<MailHandoff>(
            c.get<platform::ProcessRunner>(), programs.value_or(MailPrograms::system()),
            [context](const QUrl& url) { return launchUrl(context->get<PluginRegistry>(), url); });
    });
}

} // namespace qd
