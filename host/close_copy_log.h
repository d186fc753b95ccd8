#pragma once

#include <QString>

// What became of the copies made at close: each copy and each failure in a
// log, and the last failure kept until the next start shows it.
namespace CloseCopyLog {

// Where each copy at close, and each failure, is written down.
QString path();

void write(const QString& line);

// Logged, and kept for the next start.
void recordFailure(const QString& failure);

// The failure of a copy since the last start, in Portuguese, or empty;
// taken only once.
QString takeLastFailure();

} // namespace CloseCopyLog
