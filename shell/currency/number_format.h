#pragma once

#include <QLocale>
#include <QString>
#include <QtGlobal>

#include <optional>

// Money amounts are a signed 64-bit count of ten-thousandths. Both directions
// work on the digits, never through binary floating point, so no amount picks
// up a representation error on its way to the screen and back.
namespace NumberFormat {

// Shows count / 10000 through a number-format pattern such as "0.00" or
// "R$ ,0.00;-R$ ,0.00": up to two sections (zero and positive; negative),
// "0" digit placeholders, "." the decimal point, "," anywhere switches on
// thousands grouping, every other character is shown as it stands. Halves
// are rounded away from zero. The separators are the locale's.
QString formatAmount(qint64 tenThousandths, const QString& pattern, const QLocale& locale = QLocale());

// Reads a typed amount. A "-" or "(" anywhere makes it negative; only the
// digits and the locale's decimal separator count, everything else is dropped.
// An empty reading is 0; beyond four decimals the count is rounded half to
// even. Empty when the text holds more than one decimal separator or the
// amount does not fit the count.
std::optional<qint64> readAmount(const QString& text, const QLocale& locale = QLocale());

} // namespace NumberFormat
