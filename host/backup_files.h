#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Where backups go and what they are called, and which copies made at close
// are kept.
namespace BackupFiles {

// ${XDG_DATA_HOME:-~/.local/share}/frota/copias
QString defaultFolder();

// "frota-AAAA-MM-DD-HHMM.fbk" for `when`.
QString defaultName(const QDateTime& when);

// A copy made at close of `database`: its base name, "-ao-fechar-" and the
// time to the second, so that copies of several databases share a folder.
QString closeCopyName(const QString& database, const QDateTime& when);
// Whether `file` has such a name.
bool isCloseCopyName(const QString& file);

// The copies made at close of `database` in `folder` that go: all but the
// last 7, and the newest of each of the last 4 weeks. Copies of other
// databases and any other file stay.
QStringList copiesToRemove(const QString& folder, const QString& database, const QDateTime& now);

// "12,3 MB", "850 KB".
QString sizeText(qint64 bytes);

} // namespace BackupFiles
