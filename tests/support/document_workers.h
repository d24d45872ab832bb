#pragma once

// For tests of work that outlives what started it: the user's folders that
// tell what was asked of them (from which thread, after they had gone), and
// a gate that holds the document workers until released.

#include "core/platform/known_folders.h"
#include "documents/pdf_layout.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <memory>

namespace qd::test {

// What was asked of WatchedFolders. Outlives them.
struct FolderWatch {
    std::atomic<int> askedOffTheWindowThread{0};
    std::atomic<int> askedAfterGone{0};
    std::atomic<bool> gone{false};
};

// Documents, Downloads and AppData under `root`, telling the watch when they
// are asked and when they go.
class WatchedFolders final : public KnownFolders {
public:
    WatchedFolders(std::shared_ptr<FolderWatch> watch, const QString& root)
        : m_watch(std::move(watch)), m_folders(root + QStringLiteral("/Documents"), root + QStringLiteral("/Downloads"),
                                               root + QStringLiteral("/AppData"))
    {
    }
    ~WatchedFolders() override { m_watch->gone = true; }
    QString documents() const override { return asked(), m_folders.documents(); }
    QString downloads() const override { return asked(), m_folders.downloads(); }
    QString roamingAppData() const override { return asked(), m_folders.roamingAppData(); }

private:
    void asked() const
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            ++m_watch->askedOffTheWindowThread;
        if (m_watch->gone)
            ++m_watch->askedAfterGone;
    }
    std::shared_ptr<FolderWatch> m_watch;
    FixedKnownFolders m_folders;
};

// Holds the document workers' only thread until released, so that what
// happens before their work starts can be seen.
class WorkerGate {
public:
    WorkerGate() : m_pool(&documentWorkers()), m_threads(m_pool->maxThreadCount())
    {
        m_pool->setMaxThreadCount(1);
        m_pool->start([this] { m_gate.acquire(); });
    }
    ~WorkerGate()
    {
        release();
        m_pool->waitForDone();
        m_pool->setMaxThreadCount(m_threads);
    }
    WorkerGate(const WorkerGate&) = delete;
    WorkerGate& operator=(const WorkerGate&) = delete;
    void release()
    {
        if (!m_released)
            m_gate.release();
        m_released = true;
    }

private:
    QThreadPool* m_pool;
    int m_threads;
    QSemaphore m_gate;
    bool m_released = false;
};

} // namespace qd::test
