// The allocator's settings are the application's, made once at start before
// any other thread runs: a document made on a worker leaves them alone, and
// they keep the PDF writer's page buffers from one page to the next.

#include "core/free_memory.h"
#include "documents/quote_pdf.h"
#include "tests/support/pdf_tools.h"

#include <QtTest>

#include <atomic>
#include <dlfcn.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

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

    // Qt's writer takes two 16 MiB buffers for each page it finishes and
    // frees them. Given back to the system at every page, they were mapped
    // and faulted in again for the next one, at a cost that grew with the
    // size of the process: a long quote took longer per page.
    void pageBuffersStayInTheHeapBetweenPages()
    {
#ifndef __GLIBC__
        QSKIP("The settings are those of the GNU allocator");
#else
        QuotePdfInput in;
        in.translations = Translations(LanguageType::fr);
        in.now = QDateTime(QDate(2026, 1, 5), QTime(14, 30));
        for (int i = 1; i <= 600; ++i)
            in.rows.append(test::printedRow(i, QStringLiteral("Enduit de façade, ligne %1").arg(i),
                                            QStringLiteral("Façade"), i, 12.5));
        // The heap as each page ends: the buffers of the page written
        // before it are free by then, and are kept for the next one.
        QList<std::size_t> heap;
        const QByteArray pdf = generateQuotePdf(in, [&](int, int) { heap.append(mallinfo2().arena); });
        QVERIFY(pdf.startsWith("%PDF"));
        QVERIFY2(heap.size() >= 5, qPrintable(QString::number(heap.size())));
        for (qsizetype i = 1; i < heap.size(); ++i)
            QVERIFY2(heap[i] >= heap[i - 1], qPrintable(QStringLiteral("page %1: %2 KiB after %3 KiB")
                                                            .arg(i + 1)
                                                            .arg(heap[i] / 1024)
                                                            .arg(heap[i - 1] / 1024)));
#endif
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
