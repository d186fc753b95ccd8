#pragma once

#include <QByteArray>
#include <QString>

// Whole-file reads and writes over open(2), so the errors carry the system's
// own reason and the path exactly as it was given (never trimmed).

// Reads a regular file whole. Throws EFOpenError ("Cannot open file "%s". %s")
// when it cannot be opened, EInOutError when it cannot be read.
QByteArray readFileBytes(const QString& path);

// Replaces the file `name` in `folder` by one that holds `bytes`, mode 0600,
// atomically: the bytes go to a new file of a temporary name in that folder,
// which is then renamed over `name`, so a reader sees the old file or the new
// one whole, never a part of either. The folder must be a directory that only
// the user can enter; a symbolic link at `name` is refused, never followed.
// Throws EFCreateError ("Cannot create file "%s". %s") and EInOutError, both
// naming the file's path.
void replaceFile(const QString& folder, const QString& name, const QByteArray& bytes);

// The system's text for an errno value.
QString systemReason(int error);
