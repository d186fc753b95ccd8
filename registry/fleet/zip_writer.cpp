/*
 * Writes the archive as a header, deflated bytes and a descriptor for each member, then the
 * directory that lists them. begin() opens a member in members_, write() feeds it through
 * deflateInput(), and end() closes it with its checksum and sizes. The bytes go out through put(),
 * whose running count written_ supplies the offsets kept in the directory. begin() has to come
 * before the first write(), and finish() last, since the destructor writes no directory.
 */
#include "registry/fleet/zip_writer.h"

#include "registry/fleet/fleet_export.h"

#include <QDateTime>
#include <limits>

namespace {

// The room for deflated output, and so the most that goes to the file at once from deflateInput().
constexpr qsizetype kChunk = 256 * 1024;
// The plain format's sizes and offsets: past them a member would need the
// 64-bit extension, which a sheet of Excel's million rows never reaches.
constexpr quint64 kMost = std::numeric_limits<quint32>::max();
// Sizes follow each member (its bytes are not known before), names in UTF-8.
constexpr quint16 kFlags = 0x0008 | 0x0800;
constexpr quint16 kVersion = 20;
constexpr quint16 kDeflated = 8;

// Low byte first: 0x0102 goes out as 02 01.
void add16(QByteArray& bytes, quint16 value)
{
    bytes += char(value & 0xFF);
    bytes += char(value >> 8);
}

// Takes 64 bits but writes the low 32, so sizes and offsets are checked against kMost before their
// bytes reach the file.
void add32(QByteArray& bytes, quint64 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes += char((value >> shift) & 0xFF);
}

} // namespace

ZipWriter::ZipWriter(const QString& path, const QString& shownPath)
    : file_(path),
      shownPath_(shownPath)
{
    if (!file_.open(QIODevice::WriteOnly))
        fail(file_.errorString());
    const QDateTime now = QDateTime::currentDateTime();
    const QDate day = now.date();
    const QTime time = now.time();
    // The year counts from 1980, and an earlier clock is taken as 1980, since the field cannot
    // hold less.
    date_ = quint16(((std::max(day.year(), 1980) - 1980) << 9) | (day.month() << 5) | day.day());
    // Seconds are kept in steps of two: 13:45:31 gives 26624 + 1440 + 15 = 28079.
    time_ = quint16((time.hour() << 11) | (time.minute() << 5) | (time.second() / 2));
    out_.resize(kChunk);
}

ZipWriter::~ZipWriter()
{
    // True when a member was left unfinished, for instance after an exception; zlib's memory is
    // then still held.
    if (open_)
        deflateEnd(&stream_);
}

void ZipWriter::begin(const QByteArray& name)
{
    end();
    Member member;
    member.name = name;
    // Taken before the header is written, because the directory points at the header, not at the
    // data.
    member.offset = written_;
    member.crc = quint32(crc32(0, nullptr, 0));
    QByteArray header;
    add32(header, 0x04034b50);
    add16(header, kVersion);
    add16(header, kFlags);
    add16(header, kDeflated);
    add16(header, time_);
    add16(header, date_);
    // The places of the checksum and the two sizes, left zero here because they follow in the
    // descriptor.
    add32(header, 0);
    add32(header, 0);
    add32(header, 0);
    add16(header, quint16(name.size()));
    add16(header, 0);
    header += name;
    put(header);
    members_.append(member);

    // Cleared so that zlib uses its own allocator. The negative window bits below ask for bare
    // deflate data, without zlib's header and trailer, as a zip member needs.
    stream_ = {};
    // The fastest level: a sheet's XML repeats itself, so it packs well
    // anyway, and the writing was the slower half of an export.
    if (deflateInit2(&stream_, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        fail(QStringLiteral("memória insuficiente"));
    // Set only after the stream exists, so that the destructor does not end one that failed to
    // start.
    open_ = true;
}

void ZipWriter::write(const char* bytes, qsizetype size)
{
    Member& member = members_.last();
    // The checksum and size are of the bytes before deflating; deflateInput() counts the packed
    // ones.
    member.crc = quint32(crc32_z(member.crc, reinterpret_cast<const Bytef*>(bytes), size_t(size)));
    member.size += quint64(size);
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes));
    stream_.avail_in = uInt(size);
    deflateInput(Z_NO_FLUSH);
}

void ZipWriter::deflateInput(int flush)
{
    // Without a flush, the round ends once the input is used up and room is left in the buffer; a
    // full buffer may mean that more output waits. With Z_FINISH only Z_STREAM_END ends it.
    for (;;) {
        stream_.next_out = reinterpret_cast<Bytef*>(out_.data());
        stream_.avail_out = uInt(out_.size());
        const int result = deflate(&stream_, flush);
        const qsizetype produced = out_.size() - qsizetype(stream_.avail_out);
        if (produced > 0) {
            members_.last().packed += quint64(produced);
            put(out_.first(produced));
        }
        if (result == Z_STREAM_END || (flush == Z_NO_FLUSH && stream_.avail_in == 0 && stream_.avail_out > 0))
            return;
        // Z_BUF_ERROR only says that this call could make no progress, so it does not end the
        // writing.
        if (result != Z_OK && result != Z_BUF_ERROR)
            fail(QStringLiteral("falha ao compactar"));
    }
}

void ZipWriter::end()
{
    // begin() and finish() call this without knowing whether a member is open; before the first
    // one there is nothing to end.
    if (!open_)
        return;
    stream_.next_in = nullptr;
    stream_.avail_in = 0;
    deflateInput(Z_FINISH);
    deflateEnd(&stream_);
    // Cleared before the size check can raise, so that the destructor does not end the stream
    // twice.
    open_ = false;
    const Member& member = members_.last();
    if (member.size > kMost || member.packed > kMost)
        fail(QStringLiteral("a planilha é grande demais"));
    QByteArray descriptor;
    add32(descriptor, 0x08074b50);
    add32(descriptor, member.crc);
    add32(descriptor, member.packed);
    add32(descriptor, member.size);
    put(descriptor);
}

void ZipWriter::finish()
{
    end();
    // Read after end(), whose descriptor still belongs to the last member.
    const quint64 start = written_;
    QByteArray directory;
    for (const Member& member : members_) {
        add32(directory, 0x02014b50);
        add16(directory, kVersion);
        add16(directory, kVersion);
        add16(directory, kFlags);
        add16(directory, kDeflated);
        add16(directory, time_);
        add16(directory, date_);
        add32(directory, member.crc);
        add32(directory, member.packed);
        add32(directory, member.size);
        add16(directory, quint16(member.name.size()));
        add16(directory, 0);
        add16(directory, 0);
        add16(directory, 0);
        add16(directory, 0);
        add32(directory, 0);
        add32(directory, member.offset);
        directory += member.name;
    }
    // Taken before the closing record joins the same array, so it counts the entries alone.
    const auto size = quint64(directory.size());
    // The members' offsets all lie before start, so this check covers them as well.
    if (start + size > kMost)
        fail(QStringLiteral("a planilha é grande demais"));
    add32(directory, 0x06054b50);
    add16(directory, 0);
    add16(directory, 0);
    add16(directory, quint16(members_.size()));
    add16(directory, quint16(members_.size()));
    add32(directory, size);
    add32(directory, start);
    add16(directory, 0);
    put(directory);
    // QFile buffers what it is given, so a full disk may show only at this flush; close() returns
    // no result.
    if (!file_.flush() || file_.error() != QFileDevice::NoError)
        fail(file_.errorString());
    file_.close();
}

void ZipWriter::put(const QByteArray& bytes)
{
    if (file_.write(bytes) != bytes.size())
        fail(file_.errorString());
    written_ += quint64(bytes.size());
}

void ZipWriter::fail(const QString& why) const
{
    throw EExportError(cannotWriteMessage(shownPath_, why));
}
