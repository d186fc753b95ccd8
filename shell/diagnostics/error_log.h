#pragma once

#include <QDateTime>
#include <QString>

// The error log "DUVError.log": Windows-1252 text, every line ended by CR LF,
// one record appended per logged exception.

// Where the log goes for a host whose executable lives in `executableFolder`:
// beside it when that folder can be written, otherwise in the user's state
// folder ($XDG_STATE_HOME/frota, by default ~/.local/state/frota), which is
// made, readable by its user alone, on the way. Empty when neither will do.
QString errorLogPath(const QString& executableFolder);

// errorLogPath() for the running executable (the host's, not the module's).
QString errorLogPath();

// The log's place in the user's state folder; nothing is created.
QString stateFolderLogPath();

// The local date and time as the log writes it: the locale's short date,
// then, unless the time is exactly 00:00:00, a blank and the locale's long
// time without its time-zone part.
QString dateTimeText(const QDateTime& dateTime);

// Appends one record to the log at `logPath`, creating the file on first use,
// readable by its user alone. It never truncates, never follows a symbolic
// link at `logPath`, and a log that cannot be written changes nothing else:
// every failure is dropped. An existing log of the user's own that others
// may read or write is made 0600 first; one that another account owns, or
// that others may write and stays so, is left alone and the record goes to
// stateFolderLogPath() instead. A line break inside a value (CR, LF or CR LF)
// continues the value on the next line of the file.
void writeErrorLog(const QString& logPath, const QDateTime& now, const QString& message,
                   const QString& className, const QString& caption, const QString& focusName) noexcept;
