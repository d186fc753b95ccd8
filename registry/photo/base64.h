#pragma once

#include "platform/exception.h"

#include <QByteArray>
#include <QByteArrayView>

// A stored text that is not Base64: a length that is not a multiple of 4, a
// character outside the alphabet or a misplaced "=".
FROTA_DECLARE_EXCEPTION(EBase64Error, Exception)

// The stored-photo form of Base64: the RFC 4648 alphabet, "=" fill, one line.
// Other programs write it wrapped at line breaks, so the reader skips those.
namespace Base64 {

// 4 * ceil(n / 3) characters.
QByteArray encode(QByteArrayView bytes);
// Line breaks (CR, LF) and blanks (space, tab) anywhere are skipped; the
// rest must be text that encode() can have produced, apart from non-zero
// fill bits in the last group, which are ignored. Throws EBase64Error
// otherwise, naming the first fault by its position in `text`. One unbroken
// line takes the fast path; only a text that fails it is looked at again.
QByteArray decode(QByteArrayView text);

} // namespace Base64
