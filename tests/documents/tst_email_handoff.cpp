// Handing a message to the mail program: the exact programs, arguments and
// environment given to the process runner (read by a fake), the fallback
// "mailto:" link and its encoding, the outbox shown in Explorer, the
// time-out of the Outlook script, the URL-launching plug-in lookup, and a
// hand-off whose container goes while a program runs.

#include "core/app_container.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/process_runner.h"
#include "core/platform/url_launcher.h"
#include "documents/email_handoff.h"
#include "tests/core/auth_test_helpers.h"
#include "tests/documents/mail_fakes.h"

#include <QDir>
#include <QTimer>
#include <QtTest>

#include <qcoro/qcorosignal.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>

using namespace qd;
using namespace qd::test;

namespace {

// Drives a mail hand-off from the registry check through the PowerShell script to the fallback
// link and folder display, comparing what was started, what was opened and the outcome returned.
// Most tests use a rig whose fake runner and link lambda record their input and give back answers
// set beforehand, so a test sets those answers before it calls handOff. The tests about lifetime
// put a runner and a link launcher into an AppContainer instead, start the coroutine without
// waiting for it, and destroy the container midway. What those tests read afterwards lives outside
// the container, in shared pointers or in locals of the test.
const QString kReg = QStringLiteral("C:\\Windows\\System32\\reg.exe");
const QString kPowerShell = QStringLiteral("C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
const QString kExplorer = QStringLiteral("C:\\Windows\\explorer.exe");

// Answers Outlook's two programs with success unless a test says otherwise.
struct OutlookRunner : FakeMailRunner {
    OutlookRunner()
    {
        // The fields are, in order: started, exit code, a value left empty throughout these tests,
        // and timed out. Success is therefore a program that started and ended with 0 in time.
        results[kReg] = {true, 0, {}, false};
        results[kPowerShell] = {true, 0, {}, false};
    }
    // Refers to the stored entry, so a test can change one field, such as exitCode, and keep the
    // rest of the success answer.
    platform::ProcessResult& reg() { return results[kReg]; }
    platform::ProcessResult& powershell() { return results[kPowerShell]; }
};

// The handoff is built from the runner and from a lambda holding this rig's address. The runner is
// therefore declared first, so it is built before the handoff and destroyed after it, and a rig
// has to stay where it was created: the lambda of a copy would still write into the first rig.
struct HandoffRig {
    OutlookRunner runner;
    QList<QByteArray> opened; // links as handed over, encoded
    std::optional<QString> launcherFailure;
    QList<bool> launcherAnswers; // in order; true once they run out
    MailHandoff handoff;

    // Passing MailPrograms{} instead of the default gives a rig without any program paths, which
    // stands for a system without the Windows tools.
    explicit HandoffRig(MailPrograms programs = {kReg, kPowerShell, kExplorer})
        : handoff(runner, std::move(programs), [this](const QUrl& url) {
              // Recorded before the failure or the answer is looked at, so a link that is refused
              // or throws still counts as handed over. The encoded form keeps the percent escapes
              // for a comparison byte by byte.
              opened << url.toEncoded();
              if (launcherFailure)
                  throw std::runtime_error(launcherFailure->toStdString());
              // Answers are used up in call order. With {true, false} and no Windows programs, the
              // mail link opens and the folder link that follows is refused.
              return launcherAnswers.isEmpty() ? true : launcherAnswers.takeFirst();
          })
    {
    }

    // Returns once the coroutine has ended. An exception thrown on the way comes back in the
    // outcome's error field, so a test checks ok() before it reads value.
    Outcome<MailHandoffOutcome> handOff(const QString& to, const QString& subject, const QString& body,
                                     const QStringList& paths)
    {
        return await(handoff.handOffEmail(to, subject, body, paths));
    }
};

// Answers at once, except one program, which runs until the test's gate
// fires. What was started is kept where the test reads it after the runner
// has gone with its container.
class HeldRunner final : public platform::ProcessRunner {
public:
    // The gate is borrowed and has to outlive the wait, since the runner itself may be destroyed
    // during it. It may be null if no started program equals held, because it is awaited on a
    // match alone.
    HeldRunner(QString held, QTimer* gate, std::shared_ptr<QStringList> started)
        : m_held(std::move(held)), m_gate(gate), m_started(std::move(started))
    {
    }
    // A program without an entry here answers as started with exit code 1. For the registry check
    // or the script that means failure, while for Explorer it still counts as a folder shown.
    QHash<QString, platform::ProcessResult> results;

    // Passes through the other overload, so a program is recorded once and held in the same way
    // whichever of the two the hand-off calls.
    QCoro::Task<platform::ProcessResult> run(QString program, QStringList arguments) override
    {
        return runWithOptions(std::move(program), std::move(arguments), {});
    }
    QCoro::Task<platform::ProcessResult> runWithOptions(QString program, QStringList,
                                                        platform::ProcessOptions) override
    {
        // Noted before the wait, so a test can tell which program is running while the coroutine
        // is still suspended. The list is shared and can be read after the runner is gone.
        m_started->append(program);
        // Nothing of this object is read after the wait.
        const platform::ProcessResult result = results.value(program, platform::ProcessResult{true, 1, {}, false});
        // The gate pointer is read from the member before the coroutine suspends. After that, the
        // coroutine needs only its own frame, where the result was copied beforehand.
        if (program == m_held)
            co_await qCoro(m_gate, &QTimer::timeout);
        // Comes from the coroutine's frame, so the answer arrives even if the runner was destroyed
        // during the wait.
        co_return result;
    }

private:
    QString m_held;
    QTimer* m_gate;
    std::shared_ptr<QStringList> m_started;
};

// A link launcher that keeps the event loop turning while the program it
// starts answers, as a shell launch does.
class TurningUrlLauncher final : public UrlLauncher {
public:
    QList<QByteArray> opened;
    std::function<void()> whileOpening;
    bool launchUrl(const QUrl& url) override
    {
        // Recorded ahead of the callback, so the link counts as handed over whatever happens while
        // the event loop turns.
        opened << url.toEncoded();
        if (whileOpening)
            whileOpening();
        return true;
    }
};

// A container in memory of the test's own, filled with garbage once it has
// gone: whatever is read through it afterwards is not a lucky leftover.
class PoisonedContainer {
public:
    // Placement new builds the container inside the member buffer rather than on the heap. That
    // keeps the memory readable after destruction, so it can be overwritten; freed heap memory
    // could not be touched.
    PoisonedContainer() : m_container(new (m_memory) AppContainer) {}
    ~PoisonedContainer() { destroy(); }
    // A copy would hold a pointer into the first object's buffer, and both destructors would then
    // end the same container.
    PoisonedContainer(const PoisonedContainer&) = delete;
    PoisonedContainer& operator=(const PoisonedContainer&) = delete;

    AppContainer& operator*() { return *m_container; }
    AppContainer* operator->() { return m_container; }
    bool gone() const { return !m_container; }
    // Can be called more than once: the test calls it midway and the destructor calls it again,
    // when the null pointer makes it return at once.
    void destroy()
    {
        if (!m_container)
            return;
        // Called by hand because the object was made with placement new; delete would try to free
        // a buffer that is a plain member.
        m_container->~AppContainer();
        m_container = nullptr;
        // Covers the bytes of the container object itself, not what it pointed to. A pointer read
        // from it later has the pattern 0xA5A5..., which shows up as a failure instead of passing
        // by luck on old contents.
        std::memset(m_memory, 0xA5, sizeof m_memory);
    }

private:
    // A plain byte array has an alignment of 1, so alignas is needed before an AppContainer may be
    // built in it.
    alignas(AppContainer) std::byte m_memory[sizeof(AppContainer)];
    AppContainer* m_container;
};

// Returns the first match. The "<unset>" marker keeps a variable that was left out apart from one
// passed with an empty value, which a returned empty string would hide.
QString environmentValue(const platform::ProcessOptions& options, const QString& name)
{
    for (const auto& [key, value] : options.extraEnvironment)
        if (key == name)
            return value;
    return QStringLiteral("<unset>");
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table first, and the
// slot of the same name then runs once for each row, reading its columns by name with QFETCH.
class TestEmailHandoff : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scriptIsFixedAndReadsOnlyTheEnvironment()
    {
        const QString script = outlookComposeScript();
        // The full length is pinned as well, so a change in one of the lines not compared below
        // still fails the test, unless it leaves the length the same.
        QCOMPARE(script.size(), 274);
        QVERIFY(script.endsWith(QLatin1Char('\n')));
        const QStringList lines = script.split(QLatin1Char('\n'));
        // Eight line feeds split the text into nine parts, the last of them empty.
        QCOMPARE(lines.size(), 9); // eight lines, each ended
        QCOMPARE(lines.at(0), QStringLiteral("$ErrorActionPreference = 'Stop'"));
        QCOMPARE(lines.at(3), QStringLiteral("$m.To = $env:QR_TO"));
        // The bar is escaped because -split takes a regular expression, in which a bare bar means
        // "or" and would match the empty string. The test on $f skips empty parts, so an empty
        // QR_FILES attaches nothing.
        QCOMPARE(lines.at(6), QStringLiteral("foreach ($f in ($env:QR_FILES -split '\\|')) "
                                             "{ if ($f) { [void]$m.Attachments.Add($f) } }"));
        // Display opens the message in a window for the user to send; the script ends there
        // without sending it.
        QCOMPARE(lines.at(7), QStringLiteral("$m.Display()"));
    }

    void uriComponentEncoding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("encoded");
        // These are the characters left as they are; the other rows show text turned into UTF-8
        // and written as one %XX for each byte.
        QTest::newRow("unreserved marks stay") << "AZaz09-_.!~*'()" << QByteArray("AZaz09-_.!~*'()");
        QTest::newRow("blank and line feed") << "a b\nc" << QByteArray("a%20b%0Ac");
        QTest::newRow("carriage return") << "a\r\nb" << QByteArray("a%0D%0Ab");
        QTest::newRow("accented letter as UTF-8") << "é" << QByteArray("%C3%A9");
        QTest::newRow("euro sign, three bytes") << "€" << QByteArray("%E2%82%AC");
        QTest::newRow("no-break space") << QString(QChar(0x00A0)) << QByteArray("%C2%A0");
        // The percent sign is encoded too, so text that already looks encoded survives: "%20"
        // would become "%2520" and decode back to "%20".
        QTest::newRow("link syntax is encoded") << "?&=#%/+:;,@" << QByteArray("%3F%26%3D%23%25%2F%2B%3A%3B%2C%40");
        QTest::newRow("quotes and brackets") << "\"<>[]{}|\\^`$" << QByteArray("%22%3C%3E%5B%5D%7B%7D%7C%5C%5E%60%24");
        QTest::newRow("empty") << "" << QByteArray("");
    }
    void uriComponentEncoding()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, encoded);
        QCOMPARE(encodeUriComponent(text), encoded);
    }

    void mailtoLinks_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QByteArray>("link");
        QTest::newRow("plus stays encoded, at sign readable")
            << "a+b@x.fr" << "Devis" << "Bonjour" << QByteArray("mailto:a%2Bb@x.fr?subject=Devis&body=Bonjour");
        QTest::newRow("lines, blanks and accents")
            << "jean@exemple.fr" << QString::fromUtf8("DEVIS QUANTITATIF — Société")
            << "Ligne 1\nLigne 2 é"
            << QByteArray("mailto:jean@exemple.fr?subject=DEVIS%20QUANTITATIF%20%E2%80%94%20Soci%C3%A9t%C3%A9"
                          "&body=Ligne%201%0ALigne%202%20%C3%A9");
        // The "&" and "=" of the subject become %26 and %3D, so "A&body=x" stays one value. The
        // link's own body field still follows, here empty.
        QTest::newRow("ampersand in the subject cannot start a field")
            << "a@b.c" << "A&body=x" << "" << QByteArray("mailto:a@b.c?subject=A%26body%3Dx&body=");
        QTest::newRow("a second at sign is readable too")
            << "a@b@c.d" << "" << "" << QByteArray("mailto:a@b@c.d?subject=&body=");
    }
    void mailtoLinks()
    {
        QFETCH(QString, to);
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QFETCH(QByteArray, link);
        QCOMPARE(mailtoLink(to, subject, body), link);

        // Without Outlook the launcher gets the link exactly as built: the
        // URL type neither decodes nor encodes it again.
        HandoffRig rig;
        // Exit code 1 from the registry query means Outlook is not registered, so the script is
        // skipped and the link is used.
        rig.runner.reg().exitCode = 1;
        const auto out = rig.handOff(to, subject, body, {});
        QVERIFY(out.ok());
        // Comparing the whole list also shows that no folder link follows when there are no
        // attachments.
        QCOMPARE(rig.opened, QList<QByteArray>{link});
    }

    // Blanks, quotes, PowerShell syntax and non-ASCII text travel in the
    // environment, unchanged; the command line is always the same.
    void outlookGetsValuesOnlyThroughTheEnvironment()
    {
        HandoffRig rig;
        const QString to = QStringLiteral("o'brien+devis@exemple.fr");
        const QString subject = QString::fromUtf8("DEVIS — \"Dupont & Fils\"; $(Remove-Item C:\\) 'é'");
        const QString body = QString::fromUtf8("Bonjour,\n\nCi-joint le devis: 1 234,50 €\n`$env:PATH` ; exit 1");
        // The path mixes both kinds of slash and holds a blank, quotes and accents, so that both
        // the change of separators and the untouched passing of the rest are tested.
        const QStringList paths{QString::fromUtf8("C:\\Users\\Zoé Müller\\Documents\\Quorel Devis\\Envois/Devis_O'Brien \"X\"_20260105.pdf"),
                                QString::fromUtf8("D:\\Dossier spécial\\Devis_Société_20260105.xlsx")};
        const auto out = rig.handOff(to, subject, body, paths);
        QVERIFY(out.ok());
        QCOMPARE(out.value->mode, MailHandoffMode::outlook);
        // Explorer is absent from the list: once the script succeeds, no folder is shown.
        QCOMPARE(rig.runner.programs(), (QStringList{kReg, kPowerShell}));
        QCOMPARE(rig.runner.calls.at(0).arguments,
                 (QStringList{QStringLiteral("query"), QStringLiteral("HKCR\\Outlook.Application\\CLSID")}));
        const ProcessCall& ps = rig.runner.calls.at(1);
        // The script travels as one argument after -Command and equals the fixed text, which
        // proves that none of the message's values were pasted into it.
        QCOMPARE(ps.arguments, (QStringList{QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"),
                                            QStringLiteral("-ExecutionPolicy"), QStringLiteral("Bypass"),
                                            QStringLiteral("-Command"), outlookComposeScript()}));
        // The exact count catches an extra variable that the lookups by name below would not
        // notice.
        QCOMPARE(ps.options.extraEnvironment.size(), 4);
        QCOMPARE(environmentValue(ps.options, QStringLiteral("QR_TO")), to);
        QCOMPARE(environmentValue(ps.options, QStringLiteral("QR_SUBJECT")), subject);
        QCOMPARE(environmentValue(ps.options, QStringLiteral("QR_BODY")), body);
        // The paths are joined with a bar, the character the script splits on and one that Windows
        // does not allow in file names. toNativeSeparators changes slashes on Windows alone, so
        // the expected text is computed with it and holds on other systems too.
        QCOMPARE(environmentValue(ps.options, QStringLiteral("QR_FILES")),
                 QDir::toNativeSeparators(paths.at(0)) + QLatin1Char('|') + QDir::toNativeSeparators(paths.at(1)));
        // The script gets 45 seconds; a result marked as timed out leads to the fallback tested
        // below.
        QCOMPARE(ps.options.timeoutMs, 45000);
        QVERIFY(rig.opened.isEmpty());
    }

    // Every way Outlook can fail ends in the mail program's link and the
    // first attachment shown in Explorer.
    void fallbackToTheMailProgram_data()
    {
        QTest::addColumn<int>("regExit");
        QTest::addColumn<bool>("psStarts");
        QTest::addColumn<int>("psExit");
        QTest::addColumn<bool>("psTimedOut");
        QTest::addColumn<bool>("psThrows");
        QTest::addColumn<QStringList>("programs");
        // The script's columns hold success values here but play no part, since a failed registry
        // check ends the Outlook attempt before PowerShell is started.
        QTest::newRow("Outlook not registered") << 1 << true << 0 << false << false << QStringList{kReg, kExplorer};
        QTest::newRow("script fails") << 0 << true << 1 << false << false
                                      << QStringList{kReg, kPowerShell, kExplorer};
        QTest::newRow("PowerShell cannot start") << 0 << false << -1 << false << false
                                                 << QStringList{kReg, kPowerShell, kExplorer};
        // Differs from the row above in that the program did start; the time-out flag and exit
        // code -1 report the failure.
        QTest::newRow("script ended after the time allowed") << 0 << true << -1 << true << false
                                                             << QStringList{kReg, kPowerShell, kExplorer};
        // The prepared result is a success, but the runner throws instead of returning it. The
        // hand-off has to catch that and go on to the link rather than pass the exception to the
        // caller.
        QTest::newRow("runner throws") << 0 << true << 0 << false << true
                                       << QStringList{kReg, kPowerShell, kExplorer};
    }
    void fallbackToTheMailProgram()
    {
        QFETCH(int, regExit);
        QFETCH(bool, psStarts);
        QFETCH(int, psExit);
        QFETCH(bool, psTimedOut);
        QFETCH(bool, psThrows);
        QFETCH(QStringList, programs);
        HandoffRig rig;
        rig.runner.reg().exitCode = regExit;
        // Replaces the whole answer, so nothing is left of the success set by the runner's
        // constructor.
        rig.runner.powershell() = {psStarts, psExit, {}, psTimedOut};
        if (psThrows)
            rig.runner.throwsFor = kPowerShell;
        const QString first = QString::fromUtf8("C:\\Users\\Zoé\\Envois/Devis_A B_20260105.pdf");
        const auto out = rig.handOff(QStringLiteral("a@b.fr"), QStringLiteral("S"), QStringLiteral("B"),
                                     {first, QStringLiteral("C:\\x.xlsx")});
        QVERIFY(out.ok());
        QCOMPARE(out.value->mode, MailHandoffMode::mailApp);
        QCOMPARE(rig.runner.programs(), programs);
        // Of the two attachments, the first alone is selected in Explorer. The switch with its
        // comma and the path are two separate arguments.
        QCOMPARE(rig.runner.calls.last().arguments,
                 (QStringList{QStringLiteral("/select,"), QDir::toNativeSeparators(first)}));
        QCOMPARE(rig.opened, QList<QByteArray>{QByteArray("mailto:a@b.fr?subject=S&body=B")});
    }

    void noAttachmentNoExplorer()
    {
        HandoffRig rig;
        rig.runner.powershell().exitCode = 1;
        const auto out = rig.handOff(QStringLiteral("a@b.fr"), QString(), QString(), {});
        QVERIFY(out.ok());
        QCOMPARE(out.value->mode, MailHandoffMode::mailApp);
        // The script failed and the link was used, yet Explorer was not started because there is
        // no file to select.
        QCOMPARE(rig.runner.programs(), (QStringList{kReg, kPowerShell}));
        // QCOMPARE treats a null and an empty QString as equal, so either form passes here.
        QCOMPARE(rig.runner.calls.at(1).options.extraEnvironment.last().second, QString());
    }

    void launcherErrorReachesTheCaller()
    {
        HandoffRig rig;
        rig.runner.reg().exitCode = 1;
        rig.launcherFailure = QStringLiteral("no mail program");
        const auto out = rig.handOff(QStringLiteral("a@b.fr"), QString(), QString(), {QStringLiteral("C:\\a.pdf")});
        // A thrown error still finishes the coroutine; finished is checked apart from the error to
        // tell a failure from a hand-off that hangs.
        QVERIFY(out.finished);
        QVERIFY(out.error);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, std::rethrow_exception(out.error));
        QCOMPARE(rig.runner.programs(), QStringList{kReg}); // no folder shown for a message that never opened
    }

    void explorerFailureIsIgnored()
    {
        HandoffRig rig;
        rig.runner.reg().exitCode = 1;
        // Explorer did not start at all. The hand-off still succeeds, because the message was
        // already handed over by then.
        rig.runner.results[kExplorer] = {false, -1, {}, false};
        const auto out = rig.handOff(QStringLiteral("a@b.fr"), QString(), QString(), {QStringLiteral("C:\\a.pdf")});
        QVERIFY(out.ok());
        QCOMPARE(out.value->mode, MailHandoffMode::mailApp);
    }

    // Where the Windows tools do not exist nothing is started: the link
    // opens and the outbox folder is shown by the system's file manager.
    void withoutWindowsProgramsOnlyLinksOpen()
    {
        HandoffRig rig(MailPrograms{});
        const auto out = rig.handOff(QStringLiteral("a@b.fr"), QStringLiteral("S"), QString(),
                                     {QStringLiteral("/home/zoé/Documents/Quorel Devis/Envois/Devis_A_20260105.pdf")});
        QVERIFY(out.ok());
        QCOMPARE(out.value->mode, MailHandoffMode::mailApp);
        QVERIFY(rig.runner.calls.isEmpty());
        // The launcher is called twice, for the mail link and then for the folder, in that order.
        QCOMPARE(rig.opened.size(), 2);
        QCOMPARE(rig.opened.at(0), QByteArray("mailto:a@b.fr?subject=S&body="));
        // Decoded back to a local path before comparing, so the test does not depend on how the
        // accent and the blanks are escaped in the file link. The folder is the parent of the
        // first attachment.
        QCOMPARE(QUrl::fromEncoded(rig.opened.at(1)).toLocalFile(),
                 QStringLiteral("/home/zoé/Documents/Quorel Devis/Envois"));
    }

    // What opened is what the user is told: a link no program took, or a
    // folder that did not open, is reported with the attachments' folder.
    void outcomeSaysWhatOpened_data()
    {
        QTest::addColumn<bool>("windows");
        QTest::addColumn<QList<bool>>("launcherAnswers");
        QTest::addColumn<bool>("explorerStarts");
        QTest::addColumn<bool>("mailOpened");
        QTest::addColumn<bool>("folderShown");
        QTest::addColumn<QString>("messageKey");
        QTest::newRow("all opened") << true << QList<bool>{true} << true << true << true << "emailAttachFiles";
        QTest::newRow("no mail program") << true << QList<bool>{false} << true << false << true << "emailMailAppFailed";
        // A refused link is not an error: the outcome says so, and the folder is still shown.
        QTest::newRow("Explorer cannot start") << true << QList<bool>{true} << false << true << false
                                               << "emailFolderFailed";
        // When both fail, the message is the one about the mail program, not the one about the
        // folder.
        QTest::newRow("nothing opened") << true << QList<bool>{false} << false << false << false
                                        << "emailMailAppFailed";
        // Without Windows programs both answers come from the launcher: the first goes to the mail
        // link, the second to the folder link. The explorerStarts column has no effect in this
        // row.
        QTest::newRow("no file manager") << false << QList<bool>{true, false} << true << true << false
                                         << "emailFolderFailed";
        QTest::newRow("no mail program, no file manager")
            << false << QList<bool>{false, false} << true << false << false << "emailMailAppFailed";
    }
    void outcomeSaysWhatOpened()
    {
        QFETCH(bool, windows);
        QFETCH(QList<bool>, launcherAnswers);
        QFETCH(bool, explorerStarts);
        QFETCH(bool, mailOpened);
        QFETCH(bool, folderShown);
        QFETCH(QString, messageKey);
        HandoffRig rig(windows ? MailPrograms{kReg, kPowerShell, kExplorer} : MailPrograms{});
        rig.runner.reg().exitCode = 1;
        // Explorer ends with 1 even where the row expects the folder to count as shown, so what
        // matters is whether it started, not its exit code.
        rig.runner.results[kExplorer] = {explorerStarts, explorerStarts ? 1 : -1, {}, false};
        rig.launcherAnswers = launcherAnswers;
        const QString first = QString::fromUtf8("/home/zoé/Documents/Quorel Devis/Envois/Devis_A_20260105.pdf");
        const auto out = rig.handOff(QStringLiteral("a@b.fr"), QStringLiteral("S"), QString(),
                                     {first, QStringLiteral("/x/Devis_A_20260105.xlsx")});
        QVERIFY(out.ok());
        const QString folder = QDir::toNativeSeparators(QString::fromUtf8("/home/zoé/Documents/Quorel Devis/Envois"));
        // The folder is that of the first attachment; the second one lies in /x and does not
        // change it.
        QCOMPARE(*out.value, (MailHandoffOutcome{MailHandoffMode::mailApp, mailOpened, folderShown, folder}));
        // The folder is shown even when no mail program opened: the files
        // can still be attached by hand.
        QCOMPARE(rig.opened.first(), QByteArray("mailto:a@b.fr?subject=S&body="));
        // With Windows programs the total is one link, the registry query and Explorer, so 3.
        // Without them it is the mail link and the folder link, so 2.
        QCOMPARE(rig.opened.size() + rig.runner.calls.size(), windows ? 3 : 2);

        for (const LanguageType language : {LanguageType::fr, LanguageType::en, LanguageType::it}) {
            const Translations t(language);
            const QString message = emailOutcomeMessage(t, *out.value);
            // The expected text is built from the translation itself, so rewording a message does
            // not break the test while a wrong key or an unfilled {folder} does.
            QCOMPARE(message, t.tr(messageKey).replace(QStringLiteral("{folder}"), folder));
            // The path appears in the two failure messages, where the user needs it to find the
            // files, and not in the message for full success.
            QCOMPARE(message.contains(folder), messageKey != QLatin1String("emailAttachFiles"));
        }
    }

    void outlookOutcome()
    {
        HandoffRig rig;
        const auto out = rig.handOff(QStringLiteral("a@b.fr"), QString(), QString(), {QStringLiteral("/o/a.pdf")});
        QVERIFY(out.ok());
        // Both flags are true although neither a link nor Explorer was used: with Outlook they
        // mean that nothing failed. The folder is filled in all the same.
        QCOMPARE(*out.value, (MailHandoffOutcome{MailHandoffMode::outlook, true, true, QDir::toNativeSeparators(QStringLiteral("/o"))}));
        const Translations t(LanguageType::fr);
        QCOMPARE(emailOutcomeMessage(t, *out.value), t.tr(QStringLiteral("emailOutlookReady")));
    }

    // The window, and the container with the hand-off, its runner and its
    // plug-in registry, go while a program runs: once it ends, nothing more
    // is started or opened, nothing of them is touched, and the program that
    // was running still gives its answer.
    void containerGoneWhileAProgramRuns_data()
    {
        QTest::addColumn<QString>("held");
        QTest::addColumn<int>("regExit");
        QTest::addColumn<QStringList>("started");
        QTest::addColumn<int>("links");
        QTest::addColumn<bool>("mailOpened");
        QTest::addColumn<bool>("folderShown");
        // Outlook is registered here, yet the script is not started and the mode is still mailApp:
        // once the container is gone, the answer of the check no longer decides anything.
        QTest::newRow("the Outlook check, registered") << kReg << 0 << QStringList{kReg} << 0 << false << false;
        QTest::newRow("the Outlook check, not registered") << kReg << 1 << QStringList{kReg} << 0 << false << false;
        // With the container alive, a failing script would lead to the link. Here the expected
        // number of links is 0.
        QTest::newRow("the Outlook script, failing")
            << kPowerShell << 0 << QStringList{kReg, kPowerShell} << 0 << false << false;
        // The link is handed over before Explorer starts, so it counts. Explorer's own answer
        // still arrives after the container has gone, hence folderShown is true.
        QTest::newRow("Explorer") << kExplorer << 1 << QStringList{kReg, kExplorer} << 1 << true << true;
    }
    void containerGoneWhileAProgramRuns()
    {
        QFETCH(QString, held);
        QFETCH(int, regExit);
        QFETCH(QStringList, started);
        QFETCH(int, links);
        QFETCH(bool, mailOpened);
        QFETCH(bool, folderShown);
        // Declared in the test, outside the container, because the held coroutine still waits on
        // it after the runner is destroyed.
        QTimer gate;
        gate.setSingleShot(true);
        auto programs = std::make_shared<QStringList>();
        FakeUrlLauncher launcher;
        auto container = std::make_unique<AppContainer>();
        auto runner = std::make_unique<HeldRunner>(held, &gate, programs);
        runner->results[kReg] = {true, regExit, {}, false};
        runner->results[kPowerShell] = {true, 1, {}, false};
        container->set<platform::ProcessRunner>(std::move(runner));
        auto plugins = std::make_unique<PluginRegistry>();
        plugins->registerPlugin(UrlLauncher::kInterfaceId, &launcher);
        container->set<PluginRegistry>(std::move(plugins));
        registerMailHandoff(*container, MailPrograms{kReg, kPowerShell, kExplorer});

        auto out = std::make_shared<Outcome<MailHandoffOutcome>>();
        // Starts the coroutine and returns at its first real wait. The other programs answer
        // without suspending, so on return the held program is already running, which the next two
        // checks confirm.
        detail::capture(container->get<MailHandoff>().handOffEmail(QStringLiteral("a@b.fr"), QStringLiteral("S"),
                                                                   QString(), {QStringLiteral("/o/a.pdf")}),
                        out);
        QCOMPARE(programs->last(), held);
        QVERIFY(!out->finished);
        // Destroys the hand-off, its runner and its registry while their coroutines are suspended.
        container.reset();
        // Started after the destruction, so the program cannot answer before the container has
        // gone. The time-out is delivered by the event loop that QTRY_VERIFY turns.
        gate.start(0);
        QTRY_VERIFY(out->finished);
        QVERIFY(out->ok());
        QCOMPARE(*programs, started);
        QCOMPARE(launcher.opened.size(), links);
        QCOMPARE(*out->value, (MailHandoffOutcome{MailHandoffMode::mailApp, mailOpened, folderShown,
                                                  QDir::toNativeSeparators(QStringLiteral("/o"))}));
    }

    // The mail program's start keeps the event loop turning and the window
    // closes meanwhile: the link was handed over, and nothing of the
    // container is read after it, the attachments' folder included.
    void containerGoneWhileTheMailProgramStarts_data()
    {
        QTest::addColumn<QString>("explorer");
        // Two rows, because the folder can be shown in two ways after the link: through the
        // runner, or through the launcher when the Explorer path is empty.
        QTest::newRow("Explorer would show the folder") << kExplorer;
        QTest::newRow("the file manager would show the folder") << QString();
    }
    void containerGoneWhileTheMailProgramStarts()
    {
        QFETCH(QString, explorer);
        auto started = std::make_shared<QStringList>();
        TurningUrlLauncher launcher;
        PoisonedContainer container;
        // With an empty held name and no gate, the registry query answers at once and its failure
        // leads straight to the link.
        auto runner = std::make_unique<HeldRunner>(QString(), nullptr, started);
        runner->results[kReg] = {true, 1, {}, false};
        container->set<platform::ProcessRunner>(std::move(runner));
        auto plugins = std::make_unique<PluginRegistry>();
        plugins->registerPlugin(UrlLauncher::kInterfaceId, &launcher);
        container->set<PluginRegistry>(std::move(plugins));
        registerMailHandoff(*container, MailPrograms{kReg, kPowerShell, explorer});
        launcher.whileOpening = [&container] {
            // Destruction is queued as a zero timer and run by processEvents, so it comes from the
            // event loop as the closing of a window would, while launchUrl is still on the stack
            // and the hand-off waits for its answer.
            QTimer::singleShot(0, [&container] { container.destroy(); });
            QCoreApplication::processEvents();
        };

        auto out = std::make_shared<Outcome<MailHandoffOutcome>>();
        detail::capture(container->get<MailHandoff>().handOffEmail(QStringLiteral("a@b.fr"), QStringLiteral("S"),
                                                                   QString(), {QStringLiteral("/o/a.pdf")}),
                        out);
        QTRY_VERIFY(out->finished);
        QVERIFY(container.gone());
        QVERIFY(out->ok());
        // The registry check remains the one program started, so Explorer was not run after the
        // container had gone.
        QCOMPARE(*started, QStringList{kReg});
        // A single link also covers the second row, where showing the folder would have added a
        // file link.
        QCOMPARE(launcher.opened, QList<QByteArray>{QByteArray("mailto:a@b.fr?subject=S&body=")});
        // The launcher returned true, so the mail counts as opened, but the folder does not count
        // as shown. Its path is still reported, so it cannot be read from the destroyed container.
        QCOMPARE(*out->value, (MailHandoffOutcome{MailHandoffMode::mailApp, true, false,
                                                  QDir::toNativeSeparators(QStringLiteral("/o"))}));
    }

    // The application's hand-off opens links through the runner's plug-in.
    void registeredHandoffUsesTheUrlPlugin()
    {
        AppContainer container;
        auto runner = std::make_unique<FakeMailRunner>();
        container.set<platform::ProcessRunner>(std::move(runner));
        auto plugins = std::make_unique<PluginRegistry>();
        FakeUrlLauncher launcher;
        plugins->registerPlugin(UrlLauncher::kInterfaceId, &launcher);
        container.set<PluginRegistry>(std::move(plugins));
        // Registers with the default programs rather than a list from the test, so the checks
        // below look at the mode and the link and not at which programs were started.
        registerMailHandoff(container);
        const auto out = await(container.get<MailHandoff>().handOffEmail(QStringLiteral("a@b.fr"),
                                                                         QStringLiteral("é"), QString(), {}));
        QVERIFY(out.ok());
        QCOMPARE(out.value->mode, MailHandoffMode::mailApp);
        QCOMPARE(launcher.opened, QList<QByteArray>{QByteArray("mailto:a@b.fr?subject=%C3%A9&body=")});
    }
};

// Creates the application object before the tests run; the timers and the waits with QTRY_VERIFY
// need its event loop.
QTEST_MAIN(TestEmailHandoff)
#include "tst_email_handoff.moc"
