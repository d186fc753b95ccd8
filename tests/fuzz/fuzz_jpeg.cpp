// A stored photo decoded for display, whatever bytes it holds.
#include "platform/exception.h"
#include "registry/photo/jpeg_decoder.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes pick a display size, as the image's size does.
    const QSize target(data[0], data[1]);
    const QByteArrayView bytes(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    try {
        const QImage image = decodeJpeg(bytes, target.isEmpty() ? QSize() : target);
        if (image.isNull() || image.format() != QImage::Format_RGB32)
            std::abort();
    } catch (const EInvalidGraphic&) {
        // EJPEG too: a damaged picture is refused, never a crash.
    }
    return 0;
}
