#pragma once

#include <QString>
#include <QStringList>

// A file made under a hidden name beside its place and moved there once
// whole, so that nobody takes half a file for a whole one. While it is made
// its maker holds a lock on a companion file; a sweep removes only the
// partial files whose maker is gone (killed, or its computer switched off),
// never one that another process is still writing.
class PartialFile {
public:
    enum class Kind { Backup,
                      Restore };

    // Claims a hidden name of its own beside `finalPath`.
    PartialFile(const QString& finalPath, Kind kind);
    // Removes the partial file unless it was moved into place, then lets go.
    ~PartialFile();
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    // 0 once the name is claimed, else the errno that the folder gave.
    int error() const { return error_; }
    const QString& path() const { return path_; }

    // Creates the partial file empty and readable by its owner alone, for a
    // writer that opens it by name. 0, or the errno.
    int createPrivate();
    // Moves the finished file to its place, over an existing file only with
    // `replace`. 0, or the errno (the partial file is then removed).
    int moveIntoPlace(bool replace);

    // Removes from `folder` the partial files that no running process holds;
    // gives the paths they were being made for.
    static QStringList removeOrphans(const QString& folder);

private:
    QString final_;
    QString path_;
    int lock_ = -1;
    int error_ = 0;
    bool moved_ = false;
};
