#pragma once

#include <QString>
#include <QStringList>

// The backup made each time the host closes a local database, into the
// copies folder, keeping the last 7 and one per each of the last 4 weeks.
namespace CloseCopy {

// On unless switched off in the settings.
bool enabled();
void setEnabled(bool on);
// The copies folder of the settings, else BackupFiles::defaultFolder().
QString folder();
void setFolder(const QString& folder);

// At the host's exit: a copy of each local database in `databases`, each in
// a process of its own (`program --close-copy DATABASE`). Waits at most
// `waitMs` for them; beyond that they finish on their own.
void startAfterClose(const QStringList& databases, const QString& program, int waitMs = 3000);

// The work of that process: the backup, then the rotation. A failure goes
// to CloseCopyLog. Returns the exit code.
int run(const QString& database);

} // namespace CloseCopy
