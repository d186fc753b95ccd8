/*
 * Runs contenders round by round and keeps each one's times in milliseconds, in the order the
 * contenders were given. alternate() fills the Timing records; their methods reduce them to single
 * figures and give 0 when there are no times.
 */
#include "bench/runner.h"

#include <QElapsedTimer>
#include <algorithm>
#include <stdexcept>

namespace bench {

double Timing::median() const
{
    if (ms.empty())
        return 0;
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    // An even count averages the two middle values: 1, 2, 3, 10 gives 2.5.
    return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

double Timing::min() const
{
    return ms.empty() ? 0 : *std::min_element(ms.begin(), ms.end());
}

double Timing::max() const
{
    return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
}

double Timing::spread() const
{
    if (ms.empty() || median() <= 0)
        return 0;
    return (max() - min()) / median();
}

QList<Timing> alternate(const QList<Contender>& contenders, int rounds)
{
    QList<Timing> timings;
    for (const Contender& c : contenders)
        timings.append(Timing{c.name, {}});
    // Round -1 is the warm-up: it runs in full, prepare included, but its time is dropped.
    for (int round = -1; round < rounds; ++round) {
        for (int i = 0; i < contenders.size(); ++i) {
            const Contender& c = contenders[i];
            if (c.prepare)
                c.prepare();
            QElapsedTimer timer;
            timer.start();
            c.run();
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            if (round >= 0)
                timings[i].ms.push_back(ms);
        }
    }
    return timings;
}

const Timing& byName(const QList<Timing>& timings, const QString& name)
{
    // The reference points into the caller's list, which has to outlive it.
    for (const Timing& t : timings)
        if (t.name == name)
            return t;
    throw std::logic_error("no such contender");
}

} // namespace bench
