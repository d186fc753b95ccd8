#pragma once

#include <QDateTime>
#include <QString>

// The error log "DUVError.log" beside the host executable: Windows-1252 text,
// CR LF line ends, one record appended per logged exception.

// The folder of the running executable (the host's, not the module's)
// followed by "DUVError.log".
QString errorLogPath();

// The local date and time as the log writes it: the locale's short date,
// then, unless the time is exactly 00:00:00, a blank and the locale's long
// time without its time-zone part.
QString dateTimeText(const QDateTime& dateTime);

// Appends one record to the log at `logPath`, creating the file on first use.
// It never truncates, and a log that cannot be written changes nothing else:
// every failure is dropped.
void writeErrorLog(const QString& logPath, const QDateTime& now, const QString& message,
                   const QString& className, const QString& caption, const QString& focusName) noexcept;
