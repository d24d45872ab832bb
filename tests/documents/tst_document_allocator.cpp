// The allocator's settings are the application's, made once at start before
// any other thread runs: a document made on a worker leaves them alone.

#include "core/free_memory.h"
#include "documents/quote_pdf.h"
#include "tests/support/pdf_tools.h"

#include <QtTest>

#include <atomic>
#include <dlfcn.h>

using namespace qd;

namespace {

// Every change of the allocator's settings in this process, counted, then
// made as asked.
std::atomic<int> g_settingsChanged{0};

} // namespace

extern "C" int mallopt(int param, int value)
{
    ++g_settingsChanged;
    using Real = int (*)(int, int);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "mallopt"));
    return real ? real(param, value) : 0;
}

class TestDocumentAllocator : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aQuoteOnAWorkerChangesNoAllocatorSetting()
    {
#ifndef __GLIBC__
        QSKIP("The settings are those of the GNU allocator");
#endif
        // The counting is in place: the start's own settings are seen.
        const int atStart = g_settingsChanged;
        configureAllocator();
        QVERIFY(g_settingsChanged > atStart);

        QuotePdfInput in;
        in.translations = Translations(LanguageType::fr);
        in.now = QDateTime(QDate(2026, 1, 5), QTime(14, 30));
        for (int i = 1; i <= 400; ++i)
            in.rows.append(test::printedRow(i, QStringLiteral("Enduit de façade, ligne %1").arg(i),
                                            QStringLiteral("Façade"), i, 12.5));
        const int before = g_settingsChanged;
        QFuture<QByteArray> pdf = generateQuotePdfInBackground(in);
        pdf.waitForFinished();
        QVERIFY(pdf.result().startsWith("%PDF"));
        QCOMPARE(g_settingsChanged.load(), before);
    }
};

// Set up as the application does, before any thread of the test starts.
int main(int argc, char** argv)
{
    configureAllocator();
    QGuiApplication app(argc, argv);
    TestDocumentAllocator test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_document_allocator.moc"
