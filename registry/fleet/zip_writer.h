#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <zlib.h>

// A zip archive written front to back, each member deflated as its bytes
// come, so that memory stays the same however large a member grows. Raises
// EExportError (naming `shownPath`) when the file cannot be written.
class ZipWriter {
public:
    ZipWriter(const QString& path, const QString& shownPath);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Ends the member being written, if any, and begins the next.
    void begin(const QByteArray& name);
    void write(const char* bytes, qsizetype size);
    void write(const QByteArray& bytes) { write(bytes.constData(), bytes.size()); }
    // Ends the last member and writes the archive's directory.
    void finish();

private:
    struct Member {
        QByteArray name;
        quint32 crc = 0;
        quint64 packed = 0;
        quint64 size = 0;
        quint64 offset = 0;
    };
    void end();
    void deflateInput(int flush);
    void put(const QByteArray& bytes);
    [[noreturn]] void fail(const QString& why) const;

    QFile file_;
    QString shownPath_;
    QList<Member> members_;
    bool open_ = false;
    z_stream stream_{};
    QByteArray out_;
    quint64 written_ = 0;
    quint16 time_ = 0;
    quint16 date_ = 0;
};
