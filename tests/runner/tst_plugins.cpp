/*
 * Checks the runner's plug-ins and the way the application reaches them, without opening a system
 * dialog or printing. Factory tables go through registerPlugins into a PluginRegistry, first with
 * plain objects and then with the system's own list, to check order, ownership and lookup. The
 * deep link and file drop plug-ins are driven directly, with argument lists and hand-made drag
 * events. Fake and fallback services give different answers, so a result shows whether
 * fileDialogsFrom and printServiceFrom used the registered plug-in or the fallback they were
 * given.
 */
#include "core/platform/camera.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/plugins.h"
#include "runner/plugins/deep_links_plugin.h"
#include "runner/plugins/file_drop_plugin.h"
#include "runner/plugins/register_plugins.h"
#include "runner/plugins/system_dialog_plugins.h"
#include "runner/plugins/url_launcher_plugin.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPagedPaintDevice>
#include <QWidget>
#include <QtTest>

using namespace qd;
using namespace qd::runner;

namespace {

// Answers in place of the system's dialogs and remembers what it was asked.
class FakeDialogsPlugin final : public FileDialogsPlugin {
public:
    using FileDialogsPlugin::FileDialogsPlugin;
    std::optional<QString> openFile(QWidget*, const QString& title, const QString& extension) override
    {
        asked << QStringLiteral("open:%1:%2").arg(title, extension);
        return QStringLiteral("/picked/in.csv");
    }
    std::optional<QString> saveFile(QWidget*, const QString& title, const QString& suggestedName,
                                    const QString& extension) override
    {
        asked << QStringLiteral("save:%1:%2:%3").arg(title, suggestedName, extension);
        // Answering with no path lets the test see that an empty result is handed on as it is, and
        // is not taken as a reason to use the fallback.
        return std::nullopt;
    }
    // One entry per call in call order, with the arguments joined by colons, as in
    // "open:Import:csv tsv".
    QStringList asked;
};

// Notes the job name and reports success without calling the layout. FallbackPrinting reports
// failure, so the returned value alone tells the two apart.
class FakePrintingPlugin final : public PrintingPlugin {
public:
    using PrintingPlugin::PrintingPlugin;
    bool printDocument(QWidget*, const QString& jobName, const Layout&) override
    {
        jobs << jobName;
        return true;
    }
    QStringList jobs;
};

// Both calls return the same word, which FakeDialogsPlugin never gives, so an answer of "fallback"
// can only come from here.
class FallbackDialogs final : public FileDialogs {
public:
    std::optional<QString> openFile(QWidget*, const QString&, const QString&) override
    {
        return QStringLiteral("fallback");
    }
    std::optional<QString> saveFile(QWidget*, const QString&, const QString&, const QString&) override
    {
        return QStringLiteral("fallback");
    }
};

class FallbackPrinting final : public PrintService {
public:
    bool printDocument(QWidget*, const QString&, const Layout&) override { return false; }
};

// The caller owns the result. Drag and drop events only point to their mime data, so the tests
// hold it in a unique_ptr that outlives the events.
QMimeData* mimeWithUrls(const QList<QUrl>& urls)
{
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

} // namespace

class TestPlugins : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void registeredInTableOrderUnderTheOwner()
    {
        const QList<QByteArray> order{"qd.deep_links", "qd.camera", "qd.file_drop",
                                      "qd.file_dialogs", "qd.printing", "qd.url_launcher"};
        QList<PluginFactory> table;
        QList<QByteArray> made;
        for (const QByteArray& id : order)
            table.append({id, [id, &made](QObject* parent) {
                              made << id;
                              auto* o = new QObject(parent);
                              o->setObjectName(QString::fromLatin1(id));
                              return o;
                          }});
        // Declared before the registry, so the plug-ins, which are its children, are still alive
        // when the registry is destroyed.
        QObject owner;
        PluginRegistry registry;
        registerPlugins(registry, table, &owner);

        // The order of creation and the order of registration are checked separately: made shows
        // the first, the registry's entries the second.
        QCOMPARE(made, order);
        QCOMPARE(registry.entries().size(), order.size());
        for (qsizetype i = 0; i < order.size(); ++i) {
            const auto& entry = registry.entries().at(i);
            QCOMPARE(entry.interfaceId, order.at(i));
            // The object's name was set from the id its factory captured, so this shows that each
            // id is paired with the object made for it.
            QCOMPARE(entry.plugin->objectName(), QString::fromLatin1(order.at(i)));
            QCOMPARE(entry.plugin->parent(), &owner);
        }
    }

    void pluginThatCannotBeMadeIsLeftOut()
    {
        QObject owner;
        QObject* last = nullptr;
        // Two of the four entries yield nothing, in different ways: the camera's factory returns
        // null, and the file drop entry has no factory at all. A good entry follows them, to show
        // that the gaps do not stop the loop.
        const QList<PluginFactory> table{
            {"qd.deep_links", [](QObject* parent) { return new QObject(parent); }},
            {"qd.camera", [](QObject*) -> QObject* { return nullptr; }},
            {"qd.file_drop", {}},
            {"qd.file_dialogs", [&last](QObject* parent) { return last = new QObject(parent); }},
        };
        PluginRegistry registry;
        registerPlugins(registry, table, &owner);
        // The two good entries close up: file_dialogs, fourth in the table, becomes the second
        // entry, and looking up the camera gives null.
        QCOMPARE(registry.entries().size(), 2);
        QCOMPARE(registry.entries().at(0).interfaceId, QByteArray("qd.deep_links"));
        QCOMPARE(registry.find("qd.file_dialogs"), last);
        QCOMPARE(registry.find("qd.camera"), nullptr);
    }

    void systemPluginsInTheirOrderEachOfItsInterface()
    {
        QObject owner;
        PluginRegistry registry;
        // The link passed in here as a launch argument must come back from the deep links plug-in
        // as its initial link, checked further down.
        registerPlugins(registry, systemPlugins({QStringLiteral("quoreldevis://open?p=1")}), &owner);

        QList<QByteArray> ids;
        for (const auto& e : registry.entries())
            ids << e.interfaceId;
        QCOMPARE(ids, (QList<QByteArray>{"qd.deep_links", "qd.camera", "qd.file_drop", "qd.file_dialogs", "qd.printing",
                                         "qd.url_launcher"}));
        // What the application's lookup casts to is what is registered there.
        QVERIFY(dynamic_cast<DeepLinksPlugin*>(registry.find(DeepLinks::kInterfaceId)));
        // The registry hands back a QObject pointer, so the cast has to cross from there to the
        // interface. It gives null if the object registered under this id does not implement it.
        QVERIFY(dynamic_cast<CameraService*>(registry.find(CameraService::kInterfaceId)));
        QVERIFY(dynamic_cast<FileDropPlugin*>(registry.find(FileDropSource::kInterfaceId)));
        QVERIFY(dynamic_cast<FileDialogsSystemPlugin*>(registry.find(FileDialogsPlugin::kInterfaceId)));
        QVERIFY(dynamic_cast<PrintingSystemPlugin*>(registry.find(PrintingPlugin::kInterfaceId)));
        QVERIFY(dynamic_cast<UrlLauncherPlugin*>(registry.find<UrlLauncher>()));
        QCOMPARE(registry.find<DeepLinks>()->initialLink(), QUrl(QStringLiteral("quoreldevis://open?p=1")));
        for (const auto& e : registry.entries())
            QCOMPARE(e.plugin->parent(), &owner);
    }

    void deepLinkFromArguments_data()
    {
        // An empty link column means that no link is expected.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("link");
        QTest::newRow("none") << QStringList{} << QString();
        // A drive letter followed by a colon reads like a URL scheme of one letter, so a Windows
        // path must be told apart from a link.
        QTest::newRow("project path, Windows") << QStringList{QStringLiteral("C:\\a b\\x.qrdevis")} << QString();
        QTest::newRow("project path, Linux") << QStringList{QStringLiteral("/home/a/x.qrdevis")} << QString();
        // This one does have a scheme, but it names a file and so counts as a path.
        QTest::newRow("file URL is a path") << QStringList{QStringLiteral("file:///home/a/x.qrdevis")} << QString();
        QTest::newRow("empty argument") << QStringList{QString("")} << QString();
        // A path does not end the search: the link in second place is still found.
        QTest::newRow("link after a path")
            << QStringList{QStringLiteral("C:\\x.qrdevis"), QStringLiteral("quoreldevis://project/42")}
            << QStringLiteral("quoreldevis://project/42");
        // Both arguments are links, and the earlier one wins.
        QTest::newRow("first of two links")
            << QStringList{QStringLiteral("quoreldevis://a"), QStringLiteral("https://example.org/b")}
            << QStringLiteral("quoreldevis://a");
    }
    void deepLinkFromArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, link);
        const std::optional<QUrl> found = linkFromArguments(arguments);
        // The absence of a link is a nullopt and not an empty QUrl, so it needs a check of its
        // own.
        if (link.isEmpty())
            QVERIFY2(!found, qPrintable(found ? found->toString() : QString()));
        else
            QCOMPARE(found, std::optional<QUrl>(QUrl(link)));
    }

    void droppedLocalFilesReachTheWatcher()
    {
        FileDropPlugin drops;
        QWidget target;
        QWidget other;
        QList<QStringList> received;
        drops.watch(&target, [&received](const QStringList& paths) { received << paths; });
        // Watching must also switch on acceptDrops, since Qt delivers no drags to a widget without
        // it.
        QVERIFY(target.acceptDrops());

        // Two local files with a web address between them, and a name with a space and an accent,
        // to check both the filtering and the decoding of paths.
        const std::unique_ptr<QMimeData> files(mimeWithUrls(
            {QUrl::fromLocalFile(QStringLiteral("/tmp/b.json")), QUrl(QStringLiteral("https://example.org/x.json")),
             QUrl::fromLocalFile(QStringLiteral("/tmp/a b/é.json"))}));
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, files.get(), Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers at once, so the event's accepted flag can be read on the next line.
        QCoreApplication::sendEvent(&target, &enter);
        QVERIFY(enter.isAccepted());

        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, files.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &drop);
        QVERIFY(drop.isAccepted());
        // One drop makes one call: the two local paths arrive together in their original order,
        // and the web address is left out.
        QCOMPARE(received, (QList<QStringList>{{QStringLiteral("/tmp/b.json"), QStringLiteral("/tmp/a b/é.json")}}));

        // Somewhere nobody watches, nothing arrives.
        QDropEvent elsewhere(QPointF(5, 5), Qt::CopyAction, files.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&other, &elsewhere);
        QCOMPARE(received.size(), 1);
    }

    void dragWithoutLocalFilesIsRefused()
    {
        FileDropPlugin drops;
        QWidget target;
        int calls = 0;
        drops.watch(&target, [&calls](const QStringList&) { ++calls; });
        const std::unique_ptr<QMimeData> web(mimeWithUrls({QUrl(QStringLiteral("https://example.org/x.json"))}));
        QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, web.get(), Qt::LeftButton, Qt::NoModifier);
        // Accepted beforehand, so that finding it not accepted afterwards proves the plug-in
        // turned it down.
        enter.accept();
        QCoreApplication::sendEvent(&target, &enter);
        QVERIFY(!enter.isAccepted());
        // A drop sent in spite of the refusal must not reach the callback either.
        QDropEvent drop(QPointF(1, 1), Qt::CopyAction, web.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &drop);
        QCOMPARE(calls, 0);
    }

    void watchedWidgetMayGoFirst()
    {
        FileDropPlugin drops;
        int calls = 0;
        {
            // Destroyed at the end of this block while still watched, so the plug-in outlives a
            // widget it was given.
            QWidget gone;
            drops.watch(&gone, [&calls](const QStringList&) { ++calls; });
        }
        // A new widget, possibly at the same address, is not watched.
        QWidget target;
        const std::unique_ptr<QMimeData> files(mimeWithUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.json"))}));
        QDropEvent drop(QPointF(1, 1), Qt::CopyAction, files.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &drop);
        QCOMPARE(calls, 0);
    }

    void servicesComeFromTheRunnersPlugins()
    {
        PluginRegistry registry;
        FakeDialogsPlugin dialogs;
        FakePrintingPlugin printing;
        registry.registerPlugin(FileDialogsPlugin::kInterfaceId, &dialogs);
        registry.registerPlugin(PrintingPlugin::kInterfaceId, &printing);

        // Shared by both fallback factories below. It must stay false to the end, which shows that
        // a fallback is not even built when the registry has the plug-in.
        bool fellBack = false;
        const auto files = fileDialogsFrom(registry, [&fellBack] {
            fellBack = true;
            return std::make_unique<FallbackDialogs>();
        });
        QCOMPARE(files->openFile(nullptr, QStringLiteral("Import"), QStringLiteral("csv tsv")),
                 std::optional<QString>(QStringLiteral("/picked/in.csv")));
        QCOMPARE(files->saveFile(nullptr, QStringLiteral("Save"), QStringLiteral("p.qrdevis"), QStringLiteral("qrdevis")),
                 std::nullopt);
        // Title, suggested name and extensions must reach the plug-in unchanged and in this order.
        QCOMPARE(dialogs.asked, (QStringList{QStringLiteral("open:Import:csv tsv"),
                                             QStringLiteral("save:Save:p.qrdevis:qrdevis")}));

        const auto print = printServiceFrom(registry, [&fellBack] {
            fellBack = true;
            return std::make_unique<FallbackPrinting>();
        });
        // The layout can be empty because the fake does not call it; only the job name and the
        // result matter here.
        QVERIFY(print->printDocument(nullptr, QStringLiteral("Devis"), [](QPagedPaintDevice&, const QPageLayout&) {}));
        QCOMPARE(printing.jobs, QStringList{QStringLiteral("Devis")});
        QVERIFY(!fellBack);
    }

    void servicesFallBackWithoutARunner()
    {
        // With nothing registered, both lookups must call the factory they are given.
        const PluginRegistry empty;
        const auto files = fileDialogsFrom(empty, [] { return std::make_unique<FallbackDialogs>(); });
        QCOMPARE(files->openFile(nullptr, {}, {}), std::optional<QString>(QStringLiteral("fallback")));
        const auto print = printServiceFrom(empty, [] { return std::make_unique<FallbackPrinting>(); });
        // False is the fallback's answer; the fake plug-in would have returned true.
        QVERIFY(!print->printDocument(nullptr, {}, {}));
    }

    void urlWithoutSchemeIsNotOpened()
    {
        UrlLauncherPlugin launcher;
        // Two ways to lack a scheme: an empty URL, and text that QUrl reads as a relative path.
        // Both must be reported as not opened.
        QVERIFY(!launcher.launchUrl(QUrl()));
        QVERIFY(!launcher.launchUrl(QUrl(QStringLiteral("no scheme here"))));
    }
};

// QTEST_MAIN creates the application object that the widgets in these tests need. The moc file is
// included because the test class, with its Q_OBJECT, is declared in a source file.
QTEST_MAIN(TestPlugins)
#include "tst_plugins.moc"
