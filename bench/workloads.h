#pragma once

#include "bench/report.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace bench {

// Sizes of one run: the full ones, or tiny ones for the smoke test.
struct Sizes {
    bool smoke = false;
    QList<int> browse; // vehicles
    int grid = 0;
    QList<int> startup;
    int photoBytes = 0; // the photo stored on one vehicle in ten
    int base64Bytes = 0;
    QSize largePhoto;
    QList<int> save; // vehicles
    bool large = false; // with the 1 000 000-vehicle databases
    int largeRounds = 0; // timed rounds at 1 000 000 vehicles
    int rounds = 0; // timed rounds of the slower workloads
    int fastRounds = 0; // of the quick ones

    static Sizes full();
    static Sizes tiny();
    // full() with 1 000 000 vehicles added to browse, save, start-up and grid.
    static Sizes withLarge();
};

// The databases of one run, made once and shared by the workloads. With a
// folder they are kept there for the next run (the fill takes a while).
class Fleets {
public:
    Fleets(const Sizes& sizes, const QString& keepFolder);
    // With dueSpread, the document months run through all twelve, so one
    // vehicle in six falls due this month or the next, as in a real fleet.
    QString database(int vehicles, bool dueSpread = false);
    // One vehicle in this many carries the photo.
    static int photoEvery(int vehicles);
    const QByteArray& photo() const { return photo_; }
    QString folder() const { return folder_; }

private:
    Sizes sizes_;
    std::unique_ptr<QTemporaryDir> temporary_;
    QString folder_;
    QByteArray photo_;
    QMap<QPair<int, bool>, QString> made_;
};

void browseWorkload(const Sizes& sizes, Fleets& fleets, Report& report);
void saveWorkload(const Sizes& sizes, Fleets& fleets, Report& report);
void startupWorkload(const Sizes& sizes, Fleets& fleets, Report& report);
void photoWorkload(const Sizes& sizes, Fleets& fleets, Report& report);
void gridWorkload(const Sizes& sizes, Fleets& fleets, Report& report);
void findWorkload(const Sizes& sizes, Fleets& fleets, Report& report);
void exportWorkload(const Sizes& sizes, Fleets& fleets, Report& report);

// The memory probe, run in a process of its own: walks the database with
// one contender and prints "baseline after peak" in kilobytes.
int memoryProbe(const QString& contender, const QString& database);

// VmRSS and VmHWM of this process, in kilobytes.
long residentKb();
long peakResidentKb();

} // namespace bench
