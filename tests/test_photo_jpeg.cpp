/*
 * Checks decodeJpeg and cutJpegIntoStrips against JPEGs made in memory. Qt writes the plain
 * pictures, libjpeg writes those with CMYK inks or restart markers, and patched bytes give damaged
 * headers. The tests decode from bytes or from a file and compare size, RGB32 format, colours or
 * the exception thrown. Colours get a tolerance because JPEG is lossy; the strip cases demand
 * equal pixels. initTestCase has to run first, as it fills the large picture that several tests
 * read.
 */
#include "platform/exception.h"
#include "registry/photo/jpeg_decoder.h"
#include "registry/photo/jpeg_strips.h"

#include <QBuffer>
#include <QImage>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <functional>

#include <cstdio>
#include <jpeglib.h>
#include <vector>
#include <jerror.h>

namespace {

QByteArray jpegOf(const QImage& image, int quality = 90)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", quality);
    return bytes;
}

// Left half red, right half blue.
QImage twoColours(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width / 2; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    return image;
}

// Channels may differ by at most 23, as JPEG shifts colours a little: red 232 passes for 255, 231
// does not. Alpha is not compared, so tests that care check it apart.
bool near(QRgb actual, QRgb expected)
{
    return qAbs(qRed(actual) - qRed(expected)) < 24 && qAbs(qGreen(actual) - qGreen(expected)) < 24
           && qAbs(qBlue(actual) - qBlue(expected)) < 24;
}

// A JPEG that libjpeg writes row by row: `fill` gives row y's samples, and
// `configure` sets what the defaults leave out.
QByteArray compressJpeg(int width, int height, int components, J_COLOR_SPACE space, int quality,
                        const std::function<void(jpeg_compress_struct&)>& configure,
                        const std::function<void(int, unsigned char*)>& fill)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    // With a null buffer libjpeg allocates the memory and grows it as needed. out and size are
    // final only after jpeg_finish_compress, and the memory is the caller's to free.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    // Needs in_color_space, from which it picks the file's colour space. It also resets the
    // restart settings, so configure has to come after it and before jpeg_start_compress.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    configure(cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(size_t(width) * size_t(components));
    while (cinfo.next_scanline < cinfo.image_height) {
        fill(int(cinfo.next_scanline), row.data());
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&cinfo, &line, 1);
    }
    jpeg_finish_compress(&cinfo);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    jpeg_destroy_compress(&cinfo);
    free(out);
    return bytes;
}

// Qt writes no CMYK JPEG, so libjpeg makes one: every pixel the given
// Adobe-style (inverted) ink values.
QByteArray cmykJpeg(int width, int height, const unsigned char ink[4])
{
    return compressJpeg(
        width, height, 4, JCS_CMYK, 95, [](jpeg_compress_struct&) {},
        [&](int, unsigned char* row) {
            for (int x = 0; x < width; ++x)
                std::memcpy(row + 4 * x, ink, 4);
        });
}

// A picture with restart markers, as some cameras write them: every
// `rows` MCU rows, or every `mcus` MCUs when that is given.
QByteArray restartJpeg(int width, int height, bool grey, int rows, int mcus = 0)
{
    const int components = grey ? 1 : 3;
    return compressJpeg(
        width, height, components, grey ? JCS_GRAYSCALE : JCS_RGB, 90,
        [&](jpeg_compress_struct& cinfo) {
            // libjpeg turns restart_in_rows into MCUs when compression starts: at 400 pixels and
            // 16-pixel MCUs one row is 25 MCUs. Both settings at 0 give a picture without markers.
            if (mcus > 0)
                cinfo.restart_interval = unsigned(mcus);
            else
                cinfo.restart_in_rows = rows;
        },
        [&](int y, unsigned char* row) {
            // Channel c switches between 20 and 230 every 5 + 3c rows (5, 8, 11) and adds 0 to 24
            // along x, so the highest value is 254 and no sample wraps. For y = 5, x = 30, c = 0:
            // 230 + 30 % 25 = 235.
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < components; ++c)
                    // Hard colour edges every few rows, some where strips meet.
                    row[x * components + c] = (unsigned char)(((y / (5 + 3 * c)) % 2 ? 230 : 20) + (x * (c + 1)) % 25);
        });
}

// Rewrites the frame header's size, leaving the rest of the picture as is.
QByteArray withFrameSize(QByteArray bytes, int width, int height)
{
    // Looks for the baseline frame marker FF C0; without one the result is empty. After the marker
    // come two length bytes and one precision byte, so height starts at +5 and width at +7, high
    // byte first: 60000 is EA 60. bytes is passed by value, so the caller's picture stays whole.
    const qsizetype sof = bytes.indexOf("\xff\xc0");
    if (sof < 0)
        return {};
    bytes[sof + 5] = char(height >> 8);
    bytes[sof + 6] = char(height & 0xff);
    bytes[sof + 7] = char(width >> 8);
    bytes[sof + 8] = char(width & 0xff);
    return bytes;
}

QString jpegError(int code)
{
    return QStringLiteral("JPEG error #%1").arg(code);
}

} // namespace

class TestPhotoJpeg : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void decodesColourPicture();
    void decodesFromFile();
    void scalesToTarget_data();
    void scalesToTarget();
    void decodesGreyAndCmykAsRgb32_data();
    void decodesGreyAndCmykAsRgb32();
    void damagedPictureGivesLibraryCode_data();
    void damagedPictureGivesLibraryCode();
    void truncatedPictureShowsWhatWasRead();
    void refusesAbsurdSize();
    void missingFileIsAnOpenError();
    void stripsGiveTheSamePixels_data();
    void stripsGiveTheSamePixels();

private:
    QByteArray large_;
};

void TestPhotoJpeg::initTestCase()
{
    // Brazilian Portuguese groups thousands with a dot, so a number formatted by locale would read
    // 60.000 and miss the text refusesAbsurdSize looks for.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    large_ = jpegOf(twoColours(1600, 1200));
    QVERIFY(!large_.isEmpty());
}

void TestPhotoJpeg::decodesColourPicture()
{
    const QImage picture = decodeJpeg(QByteArrayView(jpegOf(twoColours(64, 48))));
    QCOMPARE(picture.size(), QSize(64, 48));
    QCOMPARE(picture.format(), QImage::Format_RGB32);
    QVERIFY(near(picture.pixel(8, 24), qRgb(255, 0, 0)));
    QVERIFY(near(picture.pixel(56, 24), qRgb(0, 0, 255)));
    // RGB32 wants an opaque alpha byte.
    QCOMPARE(qAlpha(picture.pixel(8, 24)), 255);
}

void TestPhotoJpeg::decodesFromFile()
{
    QTemporaryDir dir;
    QFile file(dir.filePath("foto.jpg"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(large_);
    file.close();
    QCOMPARE(decodeJpeg(file.fileName(), QSize(334, 324)).size(), QSize(800, 600));
}

void TestPhotoJpeg::scalesToTarget_data()
{
    // The decoded size is the smallest of 1/8, 1/4, 1/2 and full size that covers the target on
    // both sides. For 334 x 324, 400 x 300 is too low, so 800 x 600 follows; 600 x 450 at 3/8
    // would cover it, but is not a step. A target above full size gives full size, a tiny one
    // stops at 1/8.
    QTest::addColumn<QSize>("target");
    QTest::addColumn<QSize>("decoded");
    QTest::newRow("no target") << QSize() << QSize(1600, 1200);
    QTest::newRow("the form's image") << QSize(334, 324) << QSize(800, 600);
    QTest::newRow("exactly 1/8") << QSize(200, 150) << QSize(200, 150);
    QTest::newRow("one pixel above 1/8") << QSize(201, 150) << QSize(400, 300);
    QTest::newRow("height decides") << QSize(10, 301) << QSize(800, 600);
    QTest::newRow("exactly 1/2") << QSize(800, 600) << QSize(800, 600);
    QTest::newRow("full size") << QSize(1600, 1200) << QSize(1600, 1200);
    QTest::newRow("larger than the picture") << QSize(3000, 100) << QSize(1600, 1200);
    QTest::newRow("a tiny target") << QSize(1, 1) << QSize(200, 150);
}

void TestPhotoJpeg::scalesToTarget()
{
    QFETCH(QSize, target);
    QFETCH(QSize, decoded);
    const QImage picture = decodeJpeg(QByteArrayView(large_), target);
    QCOMPARE(picture.size(), decoded);
    // A quarter and three quarters of the width are the middles of the two halves at every scale:
    // 50 and 150 when the picture is 200 wide.
    QVERIFY(near(picture.pixel(picture.width() / 4, picture.height() / 2), qRgb(255, 0, 0)));
    QVERIFY(near(picture.pixel(picture.width() * 3 / 4, picture.height() / 2), qRgb(0, 0, 255)));
}

void TestPhotoJpeg::decodesGreyAndCmykAsRgb32_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QRgb>("colour");

    QImage grey(32, 16, QImage::Format_Grayscale8);
    grey.fill(QColor(100, 100, 100));
    QTest::newRow("grey") << jpegOf(grey) << qRgb(100, 100, 100);
    // Inverted inks: 255 is no ink, so no cyan and no black with full
    // magenta and yellow is red.
    const unsigned char red[4] = {255, 0, 0, 255};
    QTest::newRow("CMYK red") << cmykJpeg(32, 16, red) << qRgb(255, 0, 0);
    const unsigned char black[4] = {255, 255, 255, 0};
    QTest::newRow("CMYK black") << cmykJpeg(32, 16, black) << qRgb(0, 0, 0);
}

void TestPhotoJpeg::decodesGreyAndCmykAsRgb32()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QRgb, colour);
    // The second target is exactly 1/8 of 32 x 16, so the conversion is checked on a scaled decode
    // too. The pictures have one colour, hence pixel (1, 1) serves for both.
    for (const QSize target : {QSize(), QSize(4, 2)}) {
        const QImage picture = decodeJpeg(QByteArrayView(bytes), target);
        QCOMPARE(picture.format(), QImage::Format_RGB32);
        QCOMPARE(picture.size(), target.isValid() ? QSize(4, 2) : QSize(32, 16));
        QVERIFY2(near(picture.pixel(1, 1), colour), qPrintable(QString::number(picture.pixel(1, 1), 16)));
        QCOMPARE(qAlpha(picture.pixel(1, 1)), 255);
    }
}

void TestPhotoJpeg::damagedPictureGivesLibraryCode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("code");
    QTest::newRow("empty") << QByteArray() << int(JERR_INPUT_EMPTY);
    QTest::newRow("not a JPEG") << QByteArray("BM this is a bitmap") << int(JERR_NO_SOI);
    QTest::newRow("no size") << withFrameSize(jpegOf(twoColours(16, 16)), 0, 16) << int(JERR_EMPTY_IMAGE);
    QByteArray badMarker = jpegOf(twoColours(16, 16));
    badMarker[badMarker.indexOf("\xff\xc4") + 1] = char(0xc3); // Huffman tables become a lossless frame
    // -1 leaves the number open, since libjpeg builds can answer such a frame differently; the
    // test then checks just the message's form.
    QTest::newRow("unsupported frame") << badMarker << -1;
}

void TestPhotoJpeg::damagedPictureGivesLibraryCode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, code);
    try {
        decodeJpeg(QByteArrayView(bytes));
        QFAIL("no error");
    } catch (const EJPEG& e) {
        QCOMPARE(e.className(), "EJPEG");
        if (code >= 0)
            QCOMPARE(e.message(), jpegError(code));
        else
            QVERIFY2(QRegularExpression("^JPEG error #[1-9][0-9]*$").match(e.message()).hasMatch(),
                     qPrintable(e.message()));
    }
}

void TestPhotoJpeg::truncatedPictureShowsWhatWasRead()
{
    // libjpeg fills the rest and only warns; the photo still shows.
    const QImage picture = decodeJpeg(QByteArrayView(large_.left(large_.size() / 2)));
    QCOMPARE(picture.size(), QSize(1600, 1200));
    // Rows are stored top to bottom, so pixel (10, 10) comes from the half that was kept.
    QVERIFY(near(picture.pixel(10, 10), qRgb(255, 0, 0)));
}

void TestPhotoJpeg::refusesAbsurdSize()
{
    // 60000 is below libjpeg's own limit of 65500 a side, so the refusal has to come from the
    // decoder's check. In RGB32 the picture would take 14.4 billion bytes.
    const QByteArray huge = withFrameSize(jpegOf(twoColours(16, 16)), 60000, 60000);
    try {
        decodeJpeg(QByteArrayView(huge));
        QFAIL("no error");
    } catch (const EInvalidGraphic& e) {
        QCOMPARE(e.className(), "EInvalidGraphic");
        QVERIFY2(e.message().contains("60000 x 60000"), qPrintable(e.message()));
    }
}

void TestPhotoJpeg::missingFileIsAnOpenError()
{
    QTemporaryDir dir;
    QVERIFY_THROWS_EXCEPTION(EFOpenError, decodeJpeg(dir.filePath("nada.jpg")));
}

void TestPhotoJpeg::stripsGiveTheSamePixels_data()
{
    // cut tells whether strips can be made: restart markers must end whole MCU rows. With 25 MCUs
    // a row, markers every 7 fall inside rows, so that picture gives an empty list.
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<QSize>("target");
    QTest::addColumn<bool>("cut");
    const QByteArray everyRow = restartJpeg(400, 300, false, 1);
    QTest::newRow("every MCU row, full size") << everyRow << QSize() << true;
    QTest::newRow("every MCU row, 1/2") << everyRow << QSize(200, 150) << true;
    QTest::newRow("every MCU row, 1/8") << everyRow << QSize(50, 37) << true;
    QTest::newRow("every 2 MCU rows, height not a whole MCU row")
        << restartJpeg(333, 251, false, 2) << QSize(84, 63) << true;
    QTest::newRow("grey, every MCU row") << restartJpeg(200, 203, true, 1) << QSize() << true;
    QTest::newRow("markers inside rows") << restartJpeg(400, 300, false, 0, 7) << QSize() << false;
    QTest::newRow("no markers") << restartJpeg(400, 300, false, 0) << QSize() << false;
}

void TestPhotoJpeg::stripsGiveTheSamePixels()
{
    QFETCH(QByteArray, jpeg);
    QFETCH(QSize, target);
    QFETCH(bool, cut);
    QCOMPARE(cutJpegIntoStrips(jpeg, 4).size(), size_t(cut ? 4 : 0));
    // A count of 1 gives the reference. The others must match it exactly, joins included, and when
    // the picture cannot be cut they must still give it whole.
    const QImage serial = decodeJpeg(jpeg, target, 1);
    // Two null images compare equal, so a failed decode must be ruled out first.
    QVERIFY(!serial.isNull());
    QCOMPARE(decodeJpeg(jpeg, target, 4), serial);
    QCOMPARE(decodeJpeg(jpeg, target, 3), serial);
}

QTEST_MAIN(TestPhotoJpeg)
#include "test_photo_jpeg.moc"
