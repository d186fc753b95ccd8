#pragma once

#include <QByteArray>
#include <QString>

// ELF files carry no version resource, so our binaries keep the same
// version-information block in a section of their own.
inline constexpr char FileVersionSectionName[] = ".fileversion";

// The "FileVersion" entry of the file's first translation, exactly as stored,
// or empty text when anything on the way is missing or damaged.
QString ReadFileVersion(const QString& path);

// The raw contents of the file's ".fileversion" section (at most 64 KiB, the
// most a version block can be), or empty bytes.
QByteArray readFileVersionSection(const QString& path);
