#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <vector>

// Contenders of one workload run in turns (A B C A B C ...), so a noisy
// neighbour slows them all alike and the ratios between them hold.
namespace bench {

struct Contender {
    QString name;
    std::function<void()> run;
    // Untimed work before each run (a fresh query, a cleared cache).
    std::function<void()> prepare = {};
};

struct Timing {
    QString name;
    std::vector<double> ms; // one per round, warm-up excluded

    double median() const;
    double min() const;
    double max() const;
    // The fastest and slowest round apart, as a share of the median: the
    // noise of the run.
    double spread() const;
};

// One untimed warm-up round, then `rounds` timed ones.
QList<Timing> alternate(const QList<Contender>& contenders, int rounds);

const Timing& byName(const QList<Timing>& timings, const QString& name);

} // namespace bench
