#pragma once

// Shared by the benchmarks: the reference project (10 000 rows in 40
// sections with 3 measure lines each) and the timing and printing helpers.

#include "core/enums.h"
#include "core/free_memory.h"
#include "store/rows/computation_row.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <functional>
#include <unistd.h>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace qd::bench {

inline constexpr int kRows = 10000;
inline constexpr int kSections = 40;

// The row count a benchmark measures: its first argument, else 10 000, so
// that 10 000 and 50 000 rows can be compared.
inline int rowCountFromArgs(int argc, char** argv)
{
    return argc > 1 ? std::max(1, std::atoi(argv[1])) : kRows;
}

// Descriptions as people write them: 40 to 160 characters, accents and ";"
// (which a CSV must quote), so that texts wrap, get shaped and get escaped
// as in real projects.
inline QString referenceDescription(int i)
{
    static const char* const kWork[] = {
        "Fourniture et pose de cloisons en plaques de plâtre BA13 sur ossature métallique",
        "Démolition de maçonnerie existante ; évacuation des gravats en décharge agréée",
        "Béton armé pour semelles filantes ; dosage 350 kg/m³, coffrage et ferraillage compris",
        "Peinture acrylique mate sur murs intérieurs, deux couches après impression",
        "Carrelage grès cérame 60x60 posé collé",
        "Étanchéité de toiture-terrasse par membrane bitumineuse bicouche avec relevés ; protection gravillons",
        "Menuiserie extérieure aluminium à rupture de pont thermique, double vitrage 4/16/4 argon",
        "Enduit de façade hydraulique, finition grattée",
    };
    static const char* const kPlace[] = {"", " — façade nord, niveau R+1", " ; reprise des abouts selon plan A-102",
                                         " — pièces humides, y compris traitement des angles et joints"};
    const QString text = QString::fromUtf8(kWork[std::size_t(i) % std::size(kWork)])
        + QString::fromUtf8(kPlace[std::size_t(i / 8) % std::size(kPlace)]);
    return QStringLiteral("%1 (art. %2)").arg(text).arg(i);
}

inline QList<ComputationRow> referenceRows(const QString& projectId, int count = kRows)
{
    QList<ComputationRow> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        ComputationRow row;
        row.id = QStringLiteral("row-%1").arg(i, 5, 10, QLatin1Char('0'));
        row.projectId = projectId;
        row.orderNumber = i + 1;
        row.description = referenceDescription(i);
        // Sections interleaved, so that loading and grouping have work to do.
        row.sectionName = storedKey(kItemCategories[std::size_t(i % kSections)]);
        row.category = kCategoryTypes[std::size_t(i % 3)];
        row.unitPrice = 10 + (i % 97);
        row.laborPercent = 35;
        row.materialPercent = 65;
        for (int l = 0; l < 3; ++l) {
            row.measureLines.append(MeasureLine{.count = double(l + 1),
                                                .length = 2.5 + l,
                                                .width = 0.2,
                                                .height = 3,
                                                .label = QStringLiteral("Mur %1").arg(l + 1)});
        }
        rows.append(row);
    }
    return rows;
}

inline double msOf(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

inline void print(const char* name, double value)
{
    std::printf("%s %.2f\n", name, value);
}

// The fastest of several runs of the same work. What else the host does
// only ever adds time, and it adds a lot: the same floor read 1.3 s and
// 2.2 s in two runs seconds apart, so a middle run can land on either side.
// The fastest run is what the work itself costs.
inline double fastest(const std::vector<double>& runs)
{
    return runs.empty() ? 0 : *std::min_element(runs.begin(), runs.end());
}

// The fastest of `runs` runs of `work`.
inline double fastestMs(const std::function<void()>& work, int runs)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i)
        ms.push_back(msOf(work));
    return fastest(ms);
}

// The middle one of several readings (an even count: the two middle ones'
// mean), for what is not a cost, such as the longest stall of a job.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A piece of work timed several times beside its floor, the two taking
// turns; printed "name ms raw ms ratio r", the fastest run of each.
struct Pair {
    std::vector<double> product;
    std::vector<double> raw;
};

inline void print(const char* name, const Pair& pair)
{
    const double p = fastest(pair.product);
    const double r = fastest(pair.raw);
    std::printf("%s %.2f raw %.2f ratio %.2f\n", name, p, r, p / r);
}

// The longest wait of the event loop while it runs: a ticker asks to be
// woken every millisecond and keeps the longest gap between two wakes.
class StallMeter {
public:
    StallMeter()
    {
        m_clock.start();
        m_last = m_clock.nsecsElapsed();
        m_ticks.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_ticks, &QTimer::timeout, [this] { note(); });
        m_ticks.start(1);
    }
    double longestMs() const { return double(m_longest) / 1e6; }

    // Counts afresh from now on.
    void start()
    {
        m_last = m_clock.nsecsElapsed();
        m_longest = 0;
        m_ticks.start(1);
    }
    // The longest gap, the one up to now included; the ticks stop.
    double stop()
    {
        note();
        m_ticks.stop();
        return longestMs();
    }

private:
    void note()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }

    QElapsedTimer m_clock;
    QTimer m_ticks;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// Resident memory in MiB, or a negative value where /proc is not there.
inline double residentMib()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return -1;
    return double(fields.at(1).toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Bytes the allocator hands out at the moment, in MiB (what resident memory
// would be without the allocator's own free pieces), or a negative value
// where the allocator cannot tell.
inline double heapInUseMib()
{
#ifdef __GLIBC__
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
#else
    return -1;
#endif
}

} // namespace qd::bench
