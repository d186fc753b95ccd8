#pragma once

#include "registry/db/database_error.h"

#include <QString>
#include <optional>
#include <sys/types.h>

// The database file was deleted or another file put in its place while an
// attachment had it open: the engine goes on writing into the file it opened,
// which nobody will find again.
FROTA_DECLARE_EXCEPTION(EDatabaseFileReplaced, EDatabaseError)

// The file that a local attachment opened, known by its device and inode, so
// that a later look at the path tells whether it still names that file.
class DatabaseFileIdentity {
public:
    // Taken right after attaching. Nothing for a database that is not a file
    // this process has open (a server's database, an alias).
    static std::optional<DatabaseFileIdentity> ofAttachedFile(const QString& path);

    // Raises EDatabaseFileReplaced when the path is gone or names another
    // file. A path that cannot be looked at for another reason passes.
    void check() const;

    const QString& path() const { return path_; }

private:
    DatabaseFileIdentity(QString path, dev_t device, ino_t inode);

    QString path_;
    dev_t device_;
    ino_t inode_;
};

// Whether two local paths name one file, whatever symbolic links, hard links,
// ".." or bind mounts lie between them: the same device and inode, or for a
// name not made yet the same folder (by device and inode) and the same name.
bool namesSameFile(const QString& first, const QString& second);
