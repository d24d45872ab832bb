#include "core/free_memory.h"

#include <QFile>
#include <QThreadPool>
#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

using namespace qd;

namespace {

// The process's resident anonymous memory (heaps and stacks), in MiB.
double residentAnonMib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

} // namespace

class TestFreeMemory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
#ifndef __GLIBC__
        QSKIP("The held memory is that of the GNU allocator");
#endif
        if (residentAnonMib() < 0)
            QSKIP("No resident memory figures here");
    }

    // A list of a big project's rows (13 MiB at 50 000 rows) made on a
    // worker is one block of that thread's heap, freed later by another
    // thread. Once a larger list had been freed, such a block was held:
    // followed by other blocks, until the next trim on the window's thread;
    // at the top of its heap, for good (no trim reaches there).
    void listMadeOnAWorkerIsGivenBackOnceFreed_data()
    {
        QTest::addColumn<bool>("followed");
        QTest::newRow("at the top of its heap") << false;
        QTest::newRow("followed by another block") << true;
    }
    void listMadeOnAWorkerIsGivenBackOnceFreed()
    {
        QFETCH(bool, followed);
        constexpr std::size_t kList = 13 * 1024 * 1024;
        {
            QByteArray larger(24 * 1024 * 1024, 1);
            QCOMPARE(larger.back(), 1);
        }
        // The worker that frees it is up first, with a heap of its own.
        QThreadPool::globalInstance()->start([] {});
        QThreadPool::globalInstance()->waitForDone();
        char* list = nullptr;
        std::unique_ptr<char[]> next;
        std::thread([&] {
            list = static_cast<char*>(std::malloc(kList));
            std::memset(list, 1, kList);
            if (followed)
                next = std::make_unique<char[]>(64);
        }).join();
        QVERIFY(list);
        const double held = residentAnonMib();

        freeAside(std::shared_ptr<char>(list, std::free));
        QThreadPool::globalInstance()->waitForDone();
        const double after = residentAnonMib();
        QVERIFY2(held - after > 10, qPrintable(QStringLiteral("%1 MiB held, %2 MiB after").arg(held).arg(after)));
    }
};

// Set up as the application does, before the test's own threads start.
int main(int argc, char** argv)
{
    configureAllocator();
    QCoreApplication app(argc, argv);
    TestFreeMemory test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_free_memory.moc"
