// A stored photo text read back from the database.
#include "registry/photo/base64.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const QByteArray bytes = Base64::decode(input);
        if (Base64::decode(Base64::encode(bytes)) != bytes)
            std::abort();
    } catch (const EBase64Error&) {
    }
    // And the input as a picture file's bytes.
    const QByteArray text = Base64::encode(input);
    if (text.size() != qsizetype((size + 2) / 3 * 4) || Base64::decode(text) != input)
        std::abort();
    return 0;
}
