#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <list>
#include <optional>

// The pictures last shown in one image, as decoded for the image's size (at
// the smallest DCT scale that fills it: 0.75 MB for a 12-megapixel photo in
// the form's image): moving back to a vehicle shows its photo without
// reading and decoding a picture of many megapixels again.
//
// An entry keeps the stored text it was made from (shared, not copied) and is
// found only for an equal text; a name of the stored version it came from
// finds it without reading the text at all. Bounded by entries and by bytes,
// pictures and texts together (64 MB by default: about six 12-megapixel
// photos, whose 4.9 MB of Base64 take 9.8 MB as a QString); the least
// recently shown goes first, and an entry larger than the whole budget is
// not kept.
class PhotoCache {
public:
    static constexpr qint64 kDefaultByteLimit = qint64(64) << 20;

    explicit PhotoCache(int capacity = 8, qint64 byteLimit = kDefaultByteLimit)
        : capacity_(capacity),
          byteLimit_(byteLimit) { }

    // The picture shown for this stored text at this size; a null image when
    // there is none. A non-empty `version` then names the entry too (an
    // entry keeps the last 16 names given to it).
    QImage findText(const QString& text, QSize target, const QByteArray& version = {});
    void insertText(const QString& text, QSize target, const QImage& picture, const QByteArray& version = {});

    struct Shown {
        QImage picture;
        QString text;
    };
    // The entry that `version` names at this size, without its text read.
    std::optional<Shown> findVersion(const QByteArray& version, QSize target);
    // Version names hold within one scope (a database as one attachment sees
    // it); a new scope forgets them, keeping the pictures and texts.
    void setVersionScope(quint64 scope);
    void forgetVersions();

    void clear();
    int count() const { return int(entries_.size()); }
    int capacity() const { return capacity_; }
    qint64 bytes() const { return bytes_; }
    qint64 byteLimit() const { return byteLimit_; }

private:
    struct Entry {
        QSize target;
        QImage picture;
        QString text;
        QList<QByteArray> versions; // most recently named first
        qint64 bytes = 0;
    };
    using Entries = std::list<Entry>;

    static bool holds(const Entry& entry, const QString& text, QSize target);
    Entries::iterator findEntry(const QString& text, QSize target);
    void add(Entry entry);
    void name(Entry& entry, const QByteArray& version);
    static constexpr int kNamesPerEntry = 16;

    int capacity_;
    qint64 byteLimit_;
    qint64 bytes_ = 0;
    std::optional<quint64> versionScope_;
    Entries entries_; // most recently shown first
};
