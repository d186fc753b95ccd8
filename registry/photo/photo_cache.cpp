#include "registry/photo/photo_cache.h"

#include <algorithm>

// QString compares lengths first and stops at the first character that
// differs, so other photos are passed over without reading them through, and
// no digest of a text of megabytes is needed to skip them.
bool PhotoCache::holds(const Entry& entry, const QString& text, QSize target)
{
    return entry.target == target && entry.text == text;
}

PhotoCache::Entries::iterator PhotoCache::findEntry(const QString& text, QSize target)
{
    return std::find_if(entries_.begin(), entries_.end(),
                        [&](const Entry& entry) { return holds(entry, text, target); });
}

QImage PhotoCache::findText(const QString& text, QSize target, const QByteArray& version)
{
    // No photo (NULL) is never one shown; an empty text equals it as a QString.
    if (text.isNull())
        return QImage();
    const auto it = findEntry(text, target);
    if (it == entries_.end())
        return QImage();
    entries_.splice(entries_.begin(), entries_, it);
    name(*it, version);
    return it->picture;
}

void PhotoCache::insertText(const QString& text, QSize target, const QImage& picture, const QByteArray& version)
{
    if (text.isNull())
        return;
    Entry entry{target, picture, text, {}};
    name(entry, version);
    add(std::move(entry));
}

std::optional<PhotoCache::Shown> PhotoCache::findVersion(const QByteArray& version, QSize target)
{
    if (version.isEmpty())
        return std::nullopt;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->target != target || !it->versions.contains(version))
            continue;
        entries_.splice(entries_.begin(), entries_, it);
        return Shown{entries_.front().picture, entries_.front().text};
    }
    return std::nullopt;
}

void PhotoCache::setVersionScope(quint64 scope)
{
    if (versionScope_ != scope)
        forgetVersions();
    versionScope_ = scope;
}

void PhotoCache::name(Entry& named, const QByteArray& version)
{
    if (version.isEmpty() || named.versions.contains(version))
        return;
    // A name stands for one text at one size.
    for (Entry& entry : entries_) {
        if (entry.target == named.target)
            entry.versions.removeOne(version);
    }
    // Vehicles that share a photo name it each.
    named.versions.prepend(version);
    if (named.versions.size() > kNamesPerEntry)
        named.versions.removeLast();
}

void PhotoCache::forgetVersions()
{
    for (Entry& entry : entries_)
        entry.versions.clear();
}

void PhotoCache::clear()
{
    entries_.clear();
    bytes_ = 0;
}

void PhotoCache::add(Entry entry)
{
    if (capacity_ <= 0 || entry.picture.isNull())
        return;
    entry.bytes = entry.picture.sizeInBytes() + entry.text.size() * qint64(sizeof(QChar));
    if (const auto it = findEntry(entry.text, entry.target); it != entries_.end()) {
        bytes_ -= it->bytes;
        entries_.erase(it);
    }
    if (entry.bytes > byteLimit_)
        return;
    bytes_ += entry.bytes;
    entries_.push_front(std::move(entry));
    while (int(entries_.size()) > capacity_ || bytes_ > byteLimit_) {
        bytes_ -= entries_.back().bytes;
        entries_.pop_back();
    }
}
