#include "registry/photo/photo_cache.h"

QImage PhotoCache::find(const QByteArray& key, QSize target)
{
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->key != key || it->target != target)
            continue;
        entries_.splice(entries_.begin(), entries_, it);
        return entries_.front().picture;
    }
    return QImage();
}

void PhotoCache::insert(const QByteArray& key, QSize target, const QImage& picture)
{
    if (capacity_ <= 0 || picture.isNull())
        return;
    entries_.remove_if([&](const Entry& entry) { return entry.key == key && entry.target == target; });
    entries_.push_front(Entry{key, target, picture});
    while (int(entries_.size()) > capacity_)
        entries_.pop_back();
}
