/*
 * Times the photo path of the module against Qt, libjpeg and a bare memcpy, and writes sections 4a
 * and 4b of the report. The Base64 part proves its results equal to Qt's before timing them. The
 * JPEG part times decoders on one picture in memory, then the same picture with restart markers on
 * several threads, then clicks in the real window. Contenders run in alternating rounds and are
 * found again by their names, so a label and its lookup have to match. A contender that decodes to
 * nothing, or a window without a photo, throws and stops the run.
 */
#include "bench/fleet.h"
#include "bench/runner.h"
#include "bench/workloads.h"

#include "bench/open_window.h"

#include "registry/db/query.h"
#include "registry/window/form_principal.h"
#include "registry/photo/base64.h"
#include "registry/photo/file_bytes.h"
#include "registry/photo/jpeg_decoder.h"
#include "registry/photo/photo_image.h"
#include "registry/photo/photo_storage.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPushButton>
#include <QTabWidget>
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

// The fixed seed gives the same bytes in every run. The buffer is filled in words of four bytes,
// so size must be a multiple of 4; the one to three bytes left over otherwise would stay unset.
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
    // Left uninitialised so that the floor is one pass over the memory, not a fill followed by a
    // copy.
    QByteArray copy(bytes.size(), Qt::Uninitialized);
    std::memcpy(copy.data(), bytes.constData(), size_t(bytes.size()));
    return copy;
}

void base64Part(const Sizes& sizes, Report& report)
{
    const QByteArray file = randomBytes(sizes.base64Bytes);
    const QByteArray text = Base64::encode(file);
    // Both directions are compared with Qt before the clock runs, so a fast but wrong result
    // cannot reach the table. The text made here is also the input of the decode rounds.
    if (text != file.toBase64() || Base64::decode(text) != file)
        throw std::runtime_error("Base64 disagrees with Qt's");

    // Volatile, so the sizes have to be stored and the compiler cannot drop a contender's work as
    // unused.
    volatile qsizetype sink = 0;
    const QList<Timing> encode = alternate(
        {
            {QStringLiteral("ours, Base64::encode"), [&] { sink = Base64::encode(file).size(); }},
            {QStringLiteral("Qt, QByteArray::toBase64"), [&] { sink = file.toBase64().size(); }},
            {QStringLiteral("memcpy"), [&] { sink = copied(file).size(); }},
        },
        sizes.fastRounds);
    // The memcpy here copies the decoded bytes, not the text, which is a third longer: the floor
    // is the size of what a decoder has to write.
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
    // Bytes / 1000 / ms is millions of bytes per second: 3 000 000 bytes in 1.5 ms are 2000 MB/s.
    // The heading above divides by 1024 × 1024 instead.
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
    // Both directions have to win; a faster encode does not make up for a slower decode.
    report.goal(QStringLiteral("faster than Qt's"), ourEncode < qtEncode && ourDecode < qtDecode,
                QStringLiteral("Qt/ours: encode %1, decode %2").arg(ratio(qtEncode / ourEncode), ratio(qtDecode / ourDecode)));
    report.goal(QStringLiteral("within 4x of memcpy"), ourEncode <= 4 * encodeFloor && ourDecode <= 4 * decodeFloor,
                QStringLiteral("encode %1, decode %2").arg(ratio(ourEncode / encodeFloor), ratio(ourDecode / decodeFloor)));
}

// What any decode of a picture without restart markers must still do: its
// Huffman decoding, every coefficient of every block in order. libjpeg's
// skip of all scanlines does that and nothing more (no IDCT, no colour
// conversion, nothing stored).
int huffmanOnly(const QByteArray& jpeg)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr error;
    // The error manager must be in place before the decompressor is created. The standard one ends
    // the process on a fatal error, so this suits only pictures made by the benchmark itself.
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_decompress(&cinfo);
    // libjpeg reads from this memory and makes no copy, so the array has to live until the
    // decompressor is finished.
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.constData()), (unsigned long)jpeg.size());
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    // Skipping to the very end returns at once; skipping all but the last
    // row decodes the Huffman data of every row before it.
    jpeg_skip_scanlines(&cinfo, cinfo.output_height - 1);
    // The output size is known only after jpeg_start_decompress, so the row cannot be allocated
    // earlier.
    std::vector<JSAMPLE> row(size_t(cinfo.output_width) * size_t(cinfo.output_components));
    JSAMPROW rows[1] = {row.data()};
    // Besides ending the Huffman work, this brings the position to the full height.
    // jpeg_finish_decompress reports an error if rows are still missing.
    jpeg_read_scanlines(&cinfo, rows, 1);
    const int width = int(cinfo.output_width);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return width;
}

// The result has exactly the size asked for, without regard to the picture's proportions, which is
// why jpegPart can compare it with kImageSize. The buffer is declared before the reader because
// the reader uses it to the end.
QImage qtScaledRead(const QByteArray& jpeg)
{
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setScaledSize(kImageSize);
    return reader.read();
}

// The display's work done the plain way, with QImageReader as the decoder:
// the same Base64 decode and the same atomic replace of the photo temp file,
// one after the other, then the picture from the bytes in memory.
QImage qtFirstDisplay(const QString& stored)
{
    // The text goes back to Latin-1 bytes first. Base64 is plain ASCII, so nothing is lost.
    const QByteArray bytes = Base64::decode(stored.toLatin1());
    const QFileInfo file(photoTempFilePath());
    replaceFile(file.path(), file.fileName(), bytes);
    return qtScaledRead(bytes);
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
    // Set between the header, which fills in the defaults, and the start, which fixes the output
    // size. At 1/8 a picture of 4000 × 3000 comes out as 500 × 375.
    cinfo.scale_num = 1;
    cinfo.scale_denom = 8;
    cinfo.dct_method = JDCT_IFAST;
    cinfo.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&cinfo);
    std::vector<JSAMPLE> row(size_t(cinfo.output_width) * size_t(cinfo.output_components));
    JSAMPROW rows[1] = {row.data()};
    // Each call moves output_scanline on, and the one-row buffer is overwritten every time.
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
    const QString stored = QString::fromLatin1(Base64::encode(jpeg));

    const QString ourStep = QStringLiteral("ours, first display: showStoredPhoto (Base64, temp file, decodeJpeg)");
    const QString qtStep = QStringLiteral("Qt, the same first display (Base64, temp file, QImageReader)");
    const QString ourDecode = QStringLiteral("ours, decodeJpeg(bytes, 334×324)");
    const QString qtDecode = QStringLiteral("Qt, QImageReader(bytes) with setScaledSize(334×324)");
    // Filled in by the contenders as they run. Two of ours share ourSize and two of Qt's share
    // qtSize, so each holds the result of whichever ran last.
    QSize ourSize, qtSize, qtStepSize;
    const QList<Timing> t = alternate(
        {
            {ourStep, [&] { ourSize = showStoredPhoto(stored, kImageSize).size(); }},
            {qtStep, [&] { qtStepSize = qtFirstDisplay(stored).size(); }},
            {ourDecode, [&] { ourSize = decodeJpeg(QByteArrayView(jpeg), kImageSize).size(); }},
            {qtDecode, [&] { qtSize = qtScaledRead(jpeg).size(); }},
            {QStringLiteral("Qt, QImage::fromData(bytes).scaled(334×324)"),
             [&] { qtSize = QImage::fromData(jpeg).scaled(kImageSize).size(); }},
            {QStringLiteral("libjpeg, Huffman decoding only (jpeg_skip_scanlines, full size)"),
             [&] { huffmanOnly(jpeg); }},
            {QStringLiteral("libjpeg at 1/8, fast IDCT, no fancy upsampling, output thrown away"),
             [&] { fastestScaledDecode(jpeg); }},
        },
        sizes.fastRounds);
    // Ours is only tested for being empty: it decodes at a DCT scale not below the target, so it
    // may be larger than 334 × 324. Qt's contenders scale to the exact size.
    if (ourSize.isEmpty() || qtSize != kImageSize || qtStepSize != kImageSize)
        throw std::runtime_error("a contender decoded nothing");

    // The same picture with restart markers, decoded on 1, 4 and 8 threads.
    const QByteArray restarts = largeJpegWithRestarts(sizes.largePhoto);
    QSize stripSize;
    const QList<Timing> strips = alternate(
        {
            {QStringLiteral("1 thread"), [&] { stripSize = decodeJpeg(restarts, kImageSize, 1).size(); }},
            {QStringLiteral("4 threads"), [&] { stripSize = decodeJpeg(restarts, kImageSize, 4).size(); }},
            {QStringLiteral("8 threads"), [&] { stripSize = decodeJpeg(restarts, kImageSize, 8).size(); }},
        },
        sizes.fastRounds);
    if (stripSize.isEmpty())
        throw std::runtime_error("the picture with restart markers decoded to nothing");

    // Through the window: three vehicles carrying the picture, `>` and `<`
    // between the first two. With the image's cache cleared before each
    // click, every display is a first one.
    const QString photoFleet = QDir(fleets.folder()).filePath(QStringLiteral("photos-%1x%2.fdb").arg(sizes.largePhoto.width()).arg(sizes.largePhoto.height()));
    // Built only if it is missing; a fleet from an earlier run is used as it stands.
    if (!QFile::exists(photoFleet))
        createFleet(photoFleet, FleetPlan{3, 1, jpeg, 8, false});
    OpenWindow window(photoFleet);
    TFormPrincipal& form = *window.form;
    // The page is switched and its events are handled before the first round, so neither is part
    // of a click's time.
    form.PageControl1()->setCurrentIndex(1);
    QCoreApplication::processEvents();
    // Goes forward from record 0 and back from any other, so repeated clicks swing between the
    // first two vehicles. The picture is checked after every click, so a display that showed
    // nothing is never timed as a fast one.
    auto click = [&form] {
        (form.Qry_Veiculos()->recNo() == 0 ? form.BtProximo() : form.BtAnterior())->click();
        if (!form.Img1()->hasPicture())
            throw std::runtime_error("the window showed no photo");
    };
    // Each run is a round trip, `>` then `<`, so the two contenders do not
    // empty each other's cache between clicks.
    const QList<Timing> w = alternate(
        {
            {QStringLiteral("window, > or < to a vehicle shown before"), [&] { click(); click(); },
             [&] { click(); click(); }}, // both shown once, untimed
            {QStringLiteral("window, > or < with the image's cache cleared (a first display)"),
             [&] {
                 form.Img1()->shownPhotos().clear();
                 click();
                 form.Img1()->shownPhotos().clear();
                 click();
             }},
        },
        sizes.fastRounds);

    report.heading(QStringLiteral("4b. Photo: showing a stored %1 × %2 JPEG in the 334 × 324 image")
                       .arg(sizes.largePhoto.width())
                       .arg(sizes.largePhoto.height()));
    report.paragraph(QStringLiteral(
                         "The picture (%1 KB, made with QImage at set-up, no restart markers) as the photo step gets it: Base64 "
                         "text from FOTO, decoded in memory, written to the photo temp file (a new file renamed over it), and "
                         "decoded from the bytes in memory at the smallest DCT scale not below 334 × 324 "
                         "(the image stretches it when it paints, and keeps it so). Qt's first display does the same work "
                         "with QImageReader as its decoder: the same Base64 decode and the same replace of the temp file, one "
                         "after the other, then QImageReader with setScaledSize on the bytes in memory (the same DCT scaling, "
                         "then Qt's own scaling). The decode rows take the same bytes in memory, without Base64 or file; Qt's "
                         "full decode scaled down is there as before. The libjpeg rows are libjpeg alone: its Huffman decoding and nothing else "
                         "(jpeg_skip_scanlines over every row but the last, which is read), and a decode at 1/8 tuned for speed, writing nowhere. Medians "
                         "of %2 alternating rounds.")
                         .arg(jpeg.size() / 1024)
                         .arg(sizes.fastRounds));
    // The base of the ratio column: below 1 is faster than QImageReader on the same bytes, and its
    // own row shows 1.
    const double qtReader = byName(t, qtDecode).median();
    QList<QStringList> rows;
    for (const Timing& timing : t)
        rows << QStringList{timing.name, ms(timing.median()), ms(timing.min()), ratio(timing.median() / qtReader),
                            percent(timing.spread())};
    report.table({QStringLiteral("contender"), QStringLiteral("median ms"), QStringLiteral("min ms"),
                  QStringLiteral("vs QImageReader"), QStringLiteral("spread")},
                 rows);
    report.paragraph(QStringLiteral(
                         "The same picture written by libjpeg with a restart marker at every MCU row (%1 KB), decoded by "
                         "decodeJpeg(bytes, 334×324, threads): on more than one thread it is cut into strips at its markers, "
                         "each strip decoded on its own thread.")
                         .arg(restarts.size() / 1024));
    // The speed-up is the one-thread median divided by the row's: 40 ms against 10 ms gives 4.
    // Higher is better here, unlike in the ratio columns of the other tables.
    QList<QStringList> stripRows;
    for (const Timing& timing : strips)
        stripRows << QStringList{timing.name, ms(timing.median()), ms(timing.min()),
                                 ratio(strips.first().median() / timing.median()), percent(timing.spread())};
    report.table({QStringLiteral("decodeJpeg with restart markers"), QStringLiteral("median ms"),
                  QStringLiteral("min ms"), QStringLiteral("speed-up"), QStringLiteral("spread")},
                 stripRows);
    report.paragraph(QStringLiteral(
                         "Through the real window: three vehicles carrying that picture, `>` and `<` between the first two, each "
                         "click timed whole (it loads every control of the vehicle, then its photo); a round is the two clicks, "
                         "the table gives half of it. Medians of %1 alternating rounds.")
                         .arg(sizes.fastRounds));
    // A round is two clicks, so a round of 8 ms stands in the table as 4 ms. The spread is not
    // halved.
    QList<QStringList> windowRows;
    for (const Timing& timing : w)
        windowRows << QStringList{timing.name, ms(timing.median() / 2), ms(timing.min() / 2), percent(timing.spread())};
    report.table({QStringLiteral("contender"), QStringLiteral("median ms"), QStringLiteral("min ms"),
                  QStringLiteral("spread")},
                 windowRows);
    // Takes the first entry, the contender without clearing, so the order of the two in the list
    // above matters.
    const double again = w.first().median() / 2;
    report.goal(QStringLiteral("a photo shown before in this window shows again in under 5 ms"), again < 5,
                ms(again) + QStringLiteral(" ms a click"));
    const double decode = byName(t, ourDecode).median();
    report.goal(QStringLiteral("the first display's decode no slower than QImageReader with setScaledSize"),
                decode <= qtReader,
                QStringLiteral("ours / QImageReader %1 from the same bytes").arg(ratio(decode / qtReader)));
    // Compares like with like: both sides include the Base64 decode and the replacing of the temp
    // file. With 10 ms for Qt's, ours may take up to 11 ms.
    const double step = byName(t, ourStep).median();
    const double qtWhole = byName(t, qtStep).median();
    report.goal(QStringLiteral("the whole first display (Base64, temp file, decode) within 1.1x of the same work with "
                               "QImageReader and setScaledSize"),
                step <= 1.1 * qtWhole,
                QStringLiteral("ours / Qt's %1 (ours / QImageReader's decode alone %2)")
                    .arg(ratio(step / qtWhole), ratio(step / qtReader)));
    // Four threads have to beat one. Eight need only keep up, with 5 percent allowed for noise:
    // against 10 ms on four, 10.4 ms passes and 10.6 ms does not.
    const double four = byName(strips, QStringLiteral("4 threads")).median();
    const double eight = byName(strips, QStringLiteral("8 threads")).median();
    report.goal(QStringLiteral("a picture with restart markers decodes faster on more threads"),
                four < strips.first().median() && eight <= four * 1.05,
                QStringLiteral("%1 ms on 1 thread, %2 ms on 4, %3 ms on 8")
                    .arg(ms(strips.first().median()), ms(four), ms(eight)));
}

} // namespace

// Base64 goes first: its results are checked against Qt's there, and the JPEG part then relies on
// it for the stored text.
void photoWorkload(const Sizes& sizes, Fleets& fleets, Report& report)
{
    base64Part(sizes, report);
    jpegPart(sizes, fleets, report);
}

} // namespace bench
