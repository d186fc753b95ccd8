/*
 * Keeps one path in a function-local static, built on first use.
 */
#include "registry/photo/pending_photo.h"

#include <algorithm>

namespace {

QString& pending()
{
    static QString path;
    return path;
}

} // namespace

namespace PendingPhoto {

QString path()
{
    return pending();
}

void set(const QString& path)
{
    pending() = path;
}

void clear()
{
    pending().clear();
}

bool isBlank()
{
    return isBlank(pending());
}

bool isBlank(const QString& path)
{
    // all_of holds for an empty range, so an empty path is blank.
    return std::all_of(path.cbegin(), path.cend(), [](QChar c) { return c.unicode() <= 32; });
}

} // namespace PendingPhoto
