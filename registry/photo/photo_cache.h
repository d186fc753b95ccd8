#pragma once

#include <QByteArray>
#include <QImage>
#include <list>

// The pictures last shown in one image, decoded at the image's size (about
// 0.5 MB each): moving back to a vehicle shows its photo without reading,
// decoding and scaling a picture of many megapixels again. Bounded; the
// least recently shown goes first.
class PhotoCache {
public:
    explicit PhotoCache(int capacity = 8) : capacity_(capacity) {}

    // The picture stored under `key` at `size`; a null image when there is none.
    QImage find(const QByteArray& key, QSize size);
    void insert(const QByteArray& key, const QImage& picture);
    void clear() { entries_.clear(); }
    int count() const { return int(entries_.size()); }
    int capacity() const { return capacity_; }

private:
    struct Entry {
        QByteArray key;
        QImage picture;
    };
    int capacity_;
    std::list<Entry> entries_; // most recently shown first
};
