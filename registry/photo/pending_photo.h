#pragma once

#include <QString>

// The picture file chosen for the vehicle that the form shows and not yet
// stored. Module-wide: it lives as long as the library is loaded and carries
// over from one opening to the next.
namespace PendingPhoto {

QString path();
void set(const QString& path);
void clear();
// True when the pending path is blank.
bool isBlank();
// Empty, or only blanks and control characters (codes up to 32).
bool isBlank(const QString& path);

} // namespace PendingPhoto
