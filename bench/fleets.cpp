/*
 * Sets how much work each bench run does and hands out the databases it runs on. A Fleets object
 * chooses its folder and makes one photo when constructed; database and wanDatabase then turn a
 * vehicle count into a plan, and made finds or builds the file for it. A file is filled on first
 * request and its path is returned from then on.
 */
#include "bench/fleet.h"
#include "bench/workloads.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>
#include <stdexcept>

namespace bench {

Sizes Sizes::full()
{
    Sizes s;
    s.browse = {10000, 100000};
    s.save = {100000};
    s.grid = 100000;
    s.startup = {10, 10000, 100000};
    s.photoBytes = 200 * 1024;
    s.base64Bytes = 10 * 1024 * 1024;
    s.largePhoto = QSize(4000, 3000);
    s.rounds = 7;
    s.largeRounds = 3;
    s.fastRounds = 21;
    s.wan = {1000, 10000};
    s.wanRounds = 5;
    s.wanStartup = {10, 100000};
    return s;
}

// Appends the million-row size to the lists of full() but replaces its grid size, so the grid runs
// on the million rows alone. The rounds stay those of full().
Sizes Sizes::withLarge()
{
    Sizes s = full();
    s.large = true;
    s.browse << 1000000;
    s.save << 1000000;
    s.startup << 1000000;
    s.wanStartup << 1000000;
    s.grid = 1000000;
    return s;
}

int Fleets::photoEvery(int vehicles)
{
    // 100 000 photos of 268 KB would make a 27 GB database.
    return vehicles >= 1000000 ? 1000 : 10;
}

// Small enough to show that the workloads run; the smoke flag also holds the grid workload to one
// scroll.
Sizes Sizes::tiny()
{
    Sizes s;
    s.smoke = true;
    s.browse = {100};
    s.save = {100};
    s.grid = 300;
    s.startup = {10, 100};
    s.photoBytes = 8 * 1024;
    s.base64Bytes = 64 * 1024;
    s.largePhoto = QSize(640, 480);
    s.rounds = 1;
    s.largeRounds = 1;
    s.fastRounds = 2;
    s.wan = {100};
    s.wanRounds = 1;
    s.wanStartup = {10, 100};
    return s;
}

// Without keepFolder the databases live in a temporary folder that goes away with this object, so
// paths from database() must not outlive it. A kept folder is made absolute, so a later change of
// working directory does not matter.
Fleets::Fleets(const Sizes& sizes, const QString& keepFolder)
    : sizes_(sizes)
{
    if (keepFolder.isEmpty()) {
        temporary_ = std::make_unique<QTemporaryDir>();
        if (!temporary_->isValid())
            throw std::runtime_error("no temporary folder for the databases");
        folder_ = temporary_->path();
    } else {
        if (!QDir().mkpath(keepFolder))
            throw std::runtime_error("cannot make the database folder");
        folder_ = QFileInfo(keepFolder).absoluteFilePath();
    }
    photo_ = photoJpeg(sizes.photoBytes);
}

QString Fleets::database(int vehicles, bool dueSpread)
{
    return made(FleetPlan{vehicles, photoEvery(vehicles), photo_, 8, dueSpread},
                dueSpread ? QStringLiteral("-due-spread") : QString());
}

// Differs from database() with dueSpread in its NULL notes, and needs its own suffix because the
// numbers in the file name would be the same.
QString Fleets::wanDatabase(int vehicles)
{
    FleetPlan plan{vehicles, photoEvery(vehicles), photo_, 8, true};
    plan.someWithoutNotes = true;
    return made(plan, QStringLiteral("-due-spread-some-without-notes"));
}

// With 100 vehicles and a photo of 8192 to 9215 bytes, a spread fleet is named
// "fleet-100-photo8k-every10-due-spread.fdb". A plan field that changes the contents has to show
// in this name.
QString Fleets::made(const FleetPlan& plan, const QString& suffix)
{
    // The name says what is inside, so a kept database is reused only when
    // it holds the same fleet.
    const QString path = QDir(folder_).filePath(QStringLiteral("fleet-%1-photo%2k-every%3%4.fdb")
                                                    .arg(plan.vehicles)
                                                    .arg(photo_.size() / 1024)
                                                    .arg(plan.photoEvery)
                                                    .arg(suffix));
    if (made_.contains(path))
        return path;
    if (!QFileInfo::exists(path)) {
        QElapsedTimer timer;
        timer.start();
        // Filled under another name and renamed once complete, so an interrupted run cannot leave
        // a half-filled database under the final name. The remove clears what such a run left
        // behind.
        const QString partial = path + QStringLiteral(".part");
        QFile::remove(partial);
        createFleet(partial, plan);
        if (!QFile::rename(partial, path))
            throw std::runtime_error("cannot name the database");
        std::fprintf(stderr, "filled %d vehicles in %.1f s\n", plan.vehicles, double(timer.elapsed()) / 1000);
    }
    made_.insert(path);
    return path;
}

} // namespace bench
