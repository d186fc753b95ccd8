#pragma once

#include "bench/fleet.h"
#include "bench/report.h"

#include <QByteArray>
#include <QList>
#include <QSet>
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
    QList<int> wan; // vehicles, over the delayed link
    int wanRounds = 0;
    QList<int> wanStartup; // vehicles, openings alone over the link; the first is the measure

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
    // A due-spread fleet in which the third vehicle of every ten has no notes
    // (NULL), for the actions over the delayed link.
    QString wanDatabase(int vehicles);
    // One vehicle in this many carries the photo.
    static int photoEvery(int vehicles);
    const QByteArray& photo() const { return photo_; }
    QString folder() const { return folder_; }

private:
    Sizes sizes_;
    std::unique_ptr<QTemporaryDir> temporary_;
    QString folder_;
    QByteArray photo_;
    QString made(const FleetPlan& plan, const QString& suffix);

    QSet<QString> made_;
};

void browseWorkload(const Sizes& sizes, Fleets& fleets, Report& report);
void saveWorkload(const Sizes& sizes, Fleets& fleets, Report& report);
void startupWorkload(const Sizes& sizes, Fleets& fleets, Report& report);
void photoWorkload(const Sizes& sizes, Fleets& fleets, Report& report);
void gridWorkload(const Sizes& sizes, Fleets& fleets, Report& report);
void findWorkload(const Sizes& sizes, Fleets& fleets, Report& report);
void exportWorkload(const Sizes& sizes, Fleets& fleets, Report& report);

// The delayed link's far end: "host/port" of a Firebird server that serves
// the fleets' files by their paths, and the capture of the link. Empty
// server: the embedded engine, nothing counted (the smoke run).
struct WanLink {
    QString server;
    QString capture;
    QString user;
    QString password;
};
void wanWorkload(const Sizes& sizes, Fleets& fleets, Report& report, const WanLink& link);

// The memory probe, run in a process of its own: walks the database with
// one contender and prints "baseline after peak" in kilobytes.
int memoryProbe(const QString& contender, const QString& database);

// VmRSS and VmHWM of this process, in kilobytes.
long residentKb();
long peakResidentKb();

} // namespace bench
