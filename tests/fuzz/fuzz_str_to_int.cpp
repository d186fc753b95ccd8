// The integer conversion of every typed year and tank capacity.
#include "platform/exception.h"
#include "platform/str_to_int.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const qint32 value = StrToInt(text);
        // Whatever was read, its decimal form reads back the same.
        if (StrToInt(QString::number(value)) != value)
            std::abort();
    } catch (const EConvertError& error) {
        if (!error.message().startsWith(QLatin1Char('\'')))
            std::abort();
    }
    return 0;
}
