#include "bench/fleet.h"
#include "bench/runner.h"
#include "bench/workloads.h"

#include "registry/photo/base64.h"
#include "registry/photo/jpeg_decoder.h"
#include "registry/photo/photo_storage.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <stdexcept>
#include <vector>

namespace bench {

namespace {

// The shown image's size on the page "Foto".
const QSize kImageSize(334, 324);

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(2024);
    random.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// A copy into a new buffer, as every contender writes into a new one.
QByteArray copied(const QByteArray& bytes)
{
    QByteArray copy(bytes.size(), Qt::Uninitialized);
    std::memcpy(copy.data(), bytes.constData(), size_t(bytes.size()));
    return copy;
}

void base64Part(const Sizes& sizes, Report& report)
{
    const QByteArray file = randomBytes(sizes.base64Bytes);
    const QByteArray text = Base64::encode(file);
    if (text != file.toBase64() || Base64::decode(text) != file)
        throw std::runtime_error("Base64 disagrees with Qt's");

    volatile qsizetype sink = 0;
    const QList<Timing> encode = alternate(
        {
            {QStringLiteral("ours, Base64::encode"), [&] { sink = Base64::encode(file).size(); }},
            {QStringLiteral("Qt, QByteArray::toBase64"), [&] { sink = file.toBase64().size(); }},
            {QStringLiteral("memcpy"), [&] { sink = copied(file).size(); }},
        },
        sizes.fastRounds);
    const QList<Timing> decode = alternate(
        {
            {QStringLiteral("ours, Base64::decode"), [&] { sink = Base64::decode(text).size(); }},
            {QStringLiteral("Qt, QByteArray::fromBase64"), [&] { sink = QByteArray::fromBase64(text).size(); }},
            {QStringLiteral("memcpy"), [&] { sink = copied(file).size(); }},
        },
        sizes.fastRounds);

    report.heading(QStringLiteral("4a. Photo: Base64 of a %1 MB file").arg(double(sizes.base64Bytes) / (1024 * 1024), 0, 'f', 1));
    report.paragraph(QStringLiteral(
        "Random bytes (they compress as a JPEG does not at all), encoded to one unbroken line and decoded back. "
        "The floor is a memcpy of the %1 bytes of the file into a new buffer: each contender writes into a new "
        "buffer too, and pays its page faults. Medians of %2 alternating rounds.")
                         .arg(sizes.base64Bytes)
                         .arg(sizes.fastRounds));
    QList<QStringList> rows;
    const double encodeFloor = byName(encode, QStringLiteral("memcpy")).median();
    const double decodeFloor = byName(decode, QStringLiteral("memcpy")).median();
    for (const Timing& t : encode)
        rows << QStringList{QStringLiteral("encode"), t.name, ms(t.median()), ms(t.min()),
                            QStringLiteral("%1 MB/s").arg(double(sizes.base64Bytes) / 1e3 / t.median(), 0, 'f', 0),
                            ratio(t.median() / encodeFloor)};
    for (const Timing& t : decode)
        rows << QStringList{QStringLiteral("decode"), t.name, ms(t.median()), ms(t.min()),
                            QStringLiteral("%1 MB/s").arg(double(sizes.base64Bytes) / 1e3 / t.median(), 0, 'f', 0),
                            ratio(t.median() / decodeFloor)};
    report.table({QStringLiteral("step"), QStringLiteral("contender"), QStringLiteral("median ms"),
                  QStringLiteral("min ms"), QStringLiteral("file bytes/s"), QStringLiteral("vs memcpy")},
                 rows);
    const double ourEncode = byName(encode, QStringLiteral("ours, Base64::encode")).median();
    const double qtEncode = byName(encode, QStringLiteral("Qt, QByteArray::toBase64")).median();
    const double ourDecode = byName(decode, QStringLiteral("ours, Base64::decode")).median();
    const double qtDecode = byName(decode, QStringLiteral("Qt, QByteArray::fromBase64")).median();
    report.goal(QStringLiteral("faster than Qt's"), ourEncode < qtEncode && ourDecode < qtDecode,
                QStringLiteral("Qt/ours: encode %1, decode %2").arg(ratio(qtEncode / ourEncode), ratio(qtDecode / ourDecode)));
    report.goal(QStringLiteral("within 4x of memcpy"), ourEncode <= 4 * encodeFloor && ourDecode <= 4 * decodeFloor,
                QStringLiteral("encode %1, decode %2").arg(ratio(ourEncode / encodeFloor), ratio(ourDecode / decodeFloor)));
}

// What any DCT-scaled decode must still do: read every Huffman-coded
// coefficient of the picture. No IDCT, no colour conversion.
int entropyDecodeOnly(const QByteArray& jpeg)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.constData()), (unsigned long)jpeg.size());
    jpeg_read_header(&cinfo, TRUE);
    jpeg_read_coefficients(&cinfo);
    const int width = int(cinfo.image_width);
    jpeg_destroy_decompress(&cinfo);
    return width;
}

// libjpeg at its fastest for this size: 1/8 scale, the fast integer IDCT, no
// smoothing of the chroma, each row decoded into the same buffer.
int fastestScaledDecode(const QByteArray& jpeg)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.constData()), (unsigned long)jpeg.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.scale_num = 1;
    cinfo.scale_denom = 8;
    cinfo.dct_method = JDCT_IFAST;
    cinfo.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&cinfo);
    std::vector<JSAMPLE> row(size_t(cinfo.output_width) * size_t(cinfo.output_components));
    JSAMPROW rows[1] = {row.data()};
    while (cinfo.output_scanline < cinfo.output_height)
        jpeg_read_scanlines(&cinfo, rows, 1);
    const int width = int(cinfo.output_width);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return width;
}

void jpegPart(const Sizes& sizes, Fleets& fleets, Report& report)
{
    const QByteArray jpeg = largeJpeg(sizes.largePhoto);
    const QString path = QDir(fleets.folder()).filePath(QStringLiteral("large-%1x%2.jpg")
                                                             .arg(sizes.largePhoto.width())
                                                             .arg(sizes.largePhoto.height()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(jpeg) != jpeg.size())
        throw std::runtime_error("cannot write the large JPEG");
    file.close();
    const QString stored = QString::fromLatin1(Base64::encode(jpeg));

    QSize ourSize, qtSize;
    const QList<Timing> t = alternate(
        {
            {QStringLiteral("ours, showStoredPhoto (Base64 → temp file → scaled decode)"),
             [&] { ourSize = showStoredPhoto(stored, kImageSize).size(); }},
            {QStringLiteral("ours, decodeJpeg(file, 334×324)"), [&] { ourSize = decodeJpeg(path, kImageSize).size(); }},
            {QStringLiteral("Qt, QImage(file).scaled(334×324)"),
             [&] { qtSize = QImage(path).scaled(kImageSize).size(); }},
            {QStringLiteral("libjpeg, Huffman decoding only, into a coefficient buffer (jpeg_read_coefficients)"),
             [&] { entropyDecodeOnly(jpeg); }},
            {QStringLiteral("libjpeg at 1/8, fast IDCT, no fancy upsampling, output thrown away"),
             [&] { fastestScaledDecode(jpeg); }},
        },
        sizes.fastRounds);
    if (ourSize.isEmpty() || qtSize != kImageSize)
        throw std::runtime_error("a contender decoded nothing");

    report.heading(QStringLiteral("4b. Photo: showing a stored %1 × %2 JPEG in the 334 × 324 image")
                       .arg(sizes.largePhoto.width())
                       .arg(sizes.largePhoto.height()));
    report.paragraph(QStringLiteral(
        "The picture (%1 KB, made with QImage at set-up) as the photo step gets it: Base64 text from FOTO, "
        "decoded into the photo temp file and read at the smallest DCT scale not below 334 × 324 (here %2 × %3; "
        "the image widget stretches it). Qt's contender loads the same file at full size and scales it "
        "(QImage::scaled, its default fast transformation). The last two rows are libjpeg alone: reading "
        "the picture's Huffman-coded coefficients and nothing else (what every DCT-scaled decode must do), and "
        "decoding at 1/8 tuned for speed, writing nowhere. "
        "Medians of %4 alternating rounds.")
                         .arg(jpeg.size() / 1024)
                         .arg(ourSize.width())
                         .arg(ourSize.height())
                         .arg(sizes.fastRounds));
    const double qt = byName(t, QStringLiteral("Qt, QImage(file).scaled(334×324)")).median();
    QList<QStringList> rows;
    for (const Timing& timing : t)
        rows << QStringList{timing.name, ms(timing.median()), ms(timing.min()), ratio(qt / timing.median())};
    report.table({QStringLiteral("contender"), QStringLiteral("median ms"), QStringLiteral("min ms"),
                  QStringLiteral("speed-up over Qt")},
                 rows);
    const double step = byName(t, QStringLiteral("ours, showStoredPhoto (Base64 → temp file → scaled decode)")).median();
    report.goal(QStringLiteral("the photo step at least 5x faster than Qt"), qt >= 5 * step, ratio(qt / step));
}

} // namespace

void photoWorkload(const Sizes& sizes, Fleets& fleets, Report& report)
{
    base64Part(sizes, report);
    jpegPart(sizes, fleets, report);
}

} // namespace bench
