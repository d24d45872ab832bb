#pragma once

// The longest time the event loop goes without turning: a 1 ms timer notes
// the gaps between its turns, from start() to stop().

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace qd::bench {

class StallMeter {
public:
    StallMeter()
    {
        m_tick.setInterval(1);
        QObject::connect(&m_tick, &QTimer::timeout, [this] { note(); });
    }

    void start()
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_tick.start();
    }

    // The longest gap, the one up to now included.
    double stop()
    {
        note();
        m_tick.stop();
        return m_longest;
    }

private:
    void note()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, double(now - m_last) / 1e6);
        m_last = now;
    }

    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    double m_longest = 0;
};

} // namespace qd::bench
