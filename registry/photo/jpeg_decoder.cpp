#include "registry/photo/jpeg_decoder.h"

#include "platform/exception.h"
#include "registry/photo/file_bytes.h"
#include "registry/photo/jpeg_read.h"

#include <memory>

namespace {

struct ReaderDeleter {
    void operator()(FrotaJpegReader* reader) const { frota_jpeg_destroy(reader); }
};
using Reader = std::unique_ptr<FrotaJpegReader, ReaderDeleter>;

[[noreturn]] void noMemory()
{
    throw EInvalidGraphic(QStringLiteral("Not enough memory to decode the JPEG image"));
}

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

int targetSide(int side)
{
    return side > 0 ? side : 0;
}

} // namespace

QImage decodeJpeg(QByteArrayView bytes, QSize target)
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
    const int read = frota_jpeg_read(reader.get(), image.bits(), static_cast<size_t>(image.bytesPerLine()));
    check(read, reader.get(), width, height);
    return image;
}

QImage decodeJpeg(const QString& path, QSize target)
{
    return decodeJpeg(QByteArrayView(readFileBytes(path)), target);
}
