#include "registry/photo/photo_cache.h"

QImage PhotoCache::find(const QByteArray& key, QSize size)
{
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->key != key || it->picture.size() != size)
            continue;
        entries_.splice(entries_.begin(), entries_, it);
        return entries_.front().picture;
    }
    return QImage();
}

void PhotoCache::insert(const QByteArray& key, const QImage& picture)
{
    if (capacity_ <= 0 || picture.isNull())
        return;
    entries_.remove_if([&](const Entry& entry) { return entry.key == key; });
    entries_.push_front(Entry{key, picture});
    while (int(entries_.size()) > capacity_)
        entries_.pop_back();
}
