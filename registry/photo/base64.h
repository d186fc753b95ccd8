#pragma once

#include "platform/exception.h"

#include <QByteArray>
#include <QByteArrayView>

// A stored text that is not Base64: a length that is not a multiple of 4, a
// character outside the alphabet (line breaks included) or a misplaced "=".
FROTA_DECLARE_EXCEPTION(EBase64Error, Exception)

// The stored-photo form of Base64: the RFC 4648 alphabet, "=" fill, one line.
namespace Base64 {

// 4 * ceil(n / 3) characters.
QByteArray encode(QByteArrayView bytes);
// Throws EBase64Error on any text that encode() cannot have produced, apart
// from non-zero fill bits in the last group, which are ignored.
QByteArray decode(QByteArrayView text);

} // namespace Base64
