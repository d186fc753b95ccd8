/*
 * Decodes JPEG bytes into a 32-bit image, on several threads when the picture can be cut into
 * strips, otherwise on one. decodeJpeg() opens the whole picture first, which settles the output
 * size and scale, and decodeStrips() fills that image with one reader per strip. If a strip fails,
 * the main reader, opened but not yet read, decodes the picture over whatever the strips wrote,
 * and check() turns its status into an exception.
 */
#include "registry/photo/jpeg_decoder.h"

#include "platform/exception.h"
#include "registry/photo/file_bytes.h"
#include "registry/photo/jpeg_read.h"
#include "registry/photo/jpeg_strips.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct ReaderDeleter {
    void operator()(FrotaJpegReader* reader) const { frota_jpeg_destroy(reader); }
};
using Reader = std::unique_ptr<FrotaJpegReader, ReaderDeleter>;

[[noreturn]] void noMemory()
{
    throw EInvalidGraphic(QStringLiteral("Not enough memory to decode the JPEG image"));
}

// The size serves only the too-large message. A status without a case here is reported as lack of
// memory.
void check(int status, const FrotaJpegReader* reader, int width, int height)
{
    switch (status) {
    case FROTA_JPEG_OK:
        return;
    case FROTA_JPEG_LIBRARY_ERROR:
        throw EJPEG(QStringLiteral("JPEG error #%1").arg(frota_jpeg_message_code(reader)));
    case FROTA_JPEG_TOO_LARGE:
        throw EInvalidGraphic(QStringLiteral("JPEG image too large (%1 x %2 pixels)").arg(width).arg(height));
    default:
        noMemory();
    }
}

// An unset QSize has sides of -1; they reach the reader as 0.
int targetSide(int side)
{
    return side > 0 ? side : 0;
}

constexpr int kMaxThreads = 8;

// The strips decoded side by side into `image`, which the whole picture's
// opening sized at 1/denom. False when any strip failed: the caller then
// decodes on one thread and reports what is wrong.
bool decodeStrips(const std::vector<JpegStrip>& strips, int denom, QImage& image)
{
    std::atomic<bool> ok{true};
    auto decodeOne = [&](const JpegStrip& strip) {
        const Reader reader(frota_jpeg_create());
        int width = 0, height = 0;
        if (!reader
            || frota_jpeg_open_scaled(reader.get(), reinterpret_cast<const unsigned char*>(strip.jpeg.constData()),
                                      size_t(strip.jpeg.size()), denom, kMaxJpegPixels, &width, &height)
                   != FROTA_JPEG_OK
            || width != image.width()) {
            ok = false;
            return;
        }
        QImage part(width, height, QImage::Format_RGB32);
        if (part.isNull() || frota_jpeg_read(reader.get(), part.bits(), size_t(part.bytesPerLine())) != FROTA_JPEG_OK) {
            ok = false;
            return;
        }
        // At denom 8, a strip with firstRow 64 that owns 80 to 160 skips 10 - 8 = 2 rows and
        // copies 20 - 10 = 10, into image rows 10 to 19. Rounding ownedTo up keeps a last row made
        // from fewer than denom source rows.
        const int first = strip.ownedFrom / denom - strip.firstRow / denom;
        const int rows = std::min((strip.ownedTo + denom - 1) / denom, image.height()) - strip.ownedFrom / denom;
        if (first < 0 || first + rows > part.height()) {
            ok = false;
            return;
        }
        // Equal widths, checked above, give both images the same line length. No other QImage may
        // share these pixels, or scanLine() would detach inside the threads.
        for (int y = 0; y < rows; ++y)
            std::memcpy(image.scanLine(strip.ownedFrom / denom + y), part.constScanLine(first + y),
                        size_t(image.bytesPerLine()));
    };
    std::vector<std::thread> workers;
    for (size_t i = 1; i < strips.size(); ++i)
        workers.emplace_back(decodeOne, std::cref(strips[i]));
    // The calling thread takes the first strip, so the list must not be empty.
    decodeOne(strips[0]);
    // The threads hold references to locals and to the image, so they must end before the return.
    for (std::thread& worker : workers)
        worker.join();
    return ok;
}

} // namespace

QImage decodeJpeg(QByteArrayView bytes, QSize target, int threads)
{
    const Reader reader(frota_jpeg_create());
    if (!reader)
        noMemory();

    int width = 0;
    int height = 0;
    const int opened = frota_jpeg_open(reader.get(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<size_t>(bytes.size()), targetSide(target.width()),
                                       targetSide(target.height()), kMaxJpegPixels, &width, &height);
    check(opened, reader.get(), width, height);

    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        noMemory();
    // Only the automatic choice is capped: 16 cores give 8 threads. An unknown core count is
    // reported as 0 and leads to the single-threaded read.
    const int wanted = threads > 0 ? threads : int(std::min(unsigned(kMaxThreads), std::thread::hardware_concurrency()));
    if (wanted > 1) {
        const std::vector<JpegStrip> strips = cutJpegIntoStrips(bytes, wanted);
        if (!strips.empty() && decodeStrips(strips, frota_jpeg_scale_denom(reader.get()), image))
            return image;
    }
    const int read = frota_jpeg_read(reader.get(), image.bits(), static_cast<size_t>(image.bytesPerLine()));
    check(read, reader.get(), width, height);
    return image;
}

QImage decodeJpeg(const QString& path, QSize target)
{
    // The temporary byte array lives until the full expression ends, so the view stays valid
    // throughout the decode.
    return decodeJpeg(QByteArrayView(readFileBytes(path)), target);
}
