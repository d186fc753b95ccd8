#pragma once

#include <QString>
#include <QtGlobal>

// The platform's integer conversion: leading blanks (code 32 only) are
// skipped, then an optional "+" or "-", then decimal digits, or hexadecimal
// digits behind "$", "x", "X", "0x" or "0X". Anything else, an empty text, no
// digits, or a value outside the signed 32-bit range throws EConvertError
// "'%s' is not a valid integer value" with the text as given.
// Hexadecimal values follow the same range as decimal ones: "$FFFFFFFF" is
// refused rather than read as -1, so a typed tank capacity never turns
// negative.
qint32 StrToInt(const QString& text);
