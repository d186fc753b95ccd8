#pragma once

#include <QtGlobal>

// Money is a signed count of ten-thousandths (the currency edit's Value); the
// database holds the amount itself as a double.
namespace Money {

// Rounds to the nearest ten-thousandth, halves to even. An amount whose count
// does not fit in 64 bits raises EConvertError ("Valor fora do intervalo").
qint64 fromAmount(double amount);
double toAmount(qint64 value);

} // namespace Money
