#include "shell/currency/money.h"

#include "platform/exception.h"

#include <cmath>

namespace Money {

qint64 fromAmount(double amount)
{
    const double scaled = std::nearbyint(amount * 10000.0);
    // 2^63 itself does not fit; the cast of anything outside is undefined.
    if (!(std::fabs(scaled) < 9223372036854775808.0))
        throw EConvertError(QStringLiteral("Valor fora do intervalo: %1").arg(amount));
    return qint64(scaled);
}

double toAmount(qint64 value)
{
    return double(value) / 10000.0;
}

} // namespace Money
