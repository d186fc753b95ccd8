#pragma once

#include <QByteArray>
#include <QImage>
#include <list>

// The pictures last shown in one image, as decoded for the image's size (at
// the smallest DCT scale that fills it: 0.75 MB for a 12-megapixel photo in
// the form's image): moving back to a vehicle shows its photo without
// reading and decoding a picture of many megapixels again. Bounded; the
// least recently shown goes first.
class PhotoCache {
public:
    explicit PhotoCache(int capacity = 8) : capacity_(capacity) {}

    // The picture stored under `key` for an image of `target` size; a null
    // image when there is none.
    QImage find(const QByteArray& key, QSize target);
    void insert(const QByteArray& key, QSize target, const QImage& picture);
    void clear() { entries_.clear(); }
    int count() const { return int(entries_.size()); }
    int capacity() const { return capacity_; }

private:
    struct Entry {
        QByteArray key;
        QSize target;
        QImage picture;
    };
    int capacity_;
    std::list<Entry> entries_; // most recently shown first
};
