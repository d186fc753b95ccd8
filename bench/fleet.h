#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

// Databases and pictures the workloads run on, made at set-up.
namespace bench {

// "AAA-0000", "AAA-0001", ... one plate per row number.
QString plateOf(int row);

// A JPEG of about `bytes` bytes (a noisy picture, as a camera makes them).
QByteArray photoJpeg(int bytes);
// A JPEG of the given size, a smooth picture with some detail.
QByteArray largeJpeg(QSize size);
// The same picture written by libjpeg with a restart marker at every MCU row.
QByteArray largeJpegWithRestarts(QSize size);

struct FleetPlan {
    int vehicles = 0;
    int photoEvery = 10; // one vehicle in this many carries the photo
    QByteArray photo; // file bytes; stored as Base64 text in FOTO
    int drivers = 8;
    // The document months run through all twelve (one vehicle in six due
    // this month or the next); otherwise none falls due in either.
    bool dueSpread = false;
    // The vehicles whose row number ends in 2 (of every ten) have NULL notes.
    bool someWithoutNotes = false;
};

// A fresh database under `path` (created with the module's schema, written
// without synchronous writes) holding `plan`'s fleet. Unless the plan spreads
// the months, every document month is one that is not due this month or the
// next, so opening the module shows no notice. Filled in one transaction
// through one prepared INSERT.
void createFleet(const QString& path, const FleetPlan& plan);

// The user the embedded engine is attached with.
inline QString benchUser()
{
    return QStringLiteral("SYSDBA");
}

} // namespace bench
