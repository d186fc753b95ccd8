// A stored photo text read back from the database.
#include "registry/photo/base64.h"

#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

std::optional<QByteArray> decoded(QByteArrayView text)
{
    try {
        return Base64::decode(text);
    } catch (const EBase64Error&) {
        return std::nullopt;
    }
}

QByteArray withoutBlanks(QByteArrayView text)
{
    QByteArray compact;
    for (const char c : text)
        if (c != '\r' && c != '\n' && c != ' ' && c != '\t')
            compact.append(c);
    return compact;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QByteArray> bytes = decoded(input);
    if (bytes && decoded(Base64::encode(*bytes)) != bytes)
        std::abort();
    // Line breaks and blanks change nothing: the one-line text decodes alike.
    if (decoded(withoutBlanks(input)) != bytes)
        std::abort();

    // And the input as a picture file's bytes, stored on one line or wrapped
    // the way another program writes it.
    const QByteArray text = Base64::encode(input);
    if (text.size() != (qsizetype(size) + 2) / 3 * 4 || Base64::decode(text) != input)
        std::abort();
    QByteArray wrapped;
    for (qsizetype at = 0; at < text.size(); at += 76)
        wrapped += text.mid(at, 76) + "\r\n";
    if (Base64::decode(wrapped) != input)
        std::abort();
    return 0;
}
