// A database message as the error handler receives it.
#include "shell/diagnostics/null_validation.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Latin-1 turns each byte into one character, so bytes that UTF-8 decoding would replace still
    // reach the parser.
    for (const QString& text : {QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)),
                                QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size))}) {
        const std::optional<QString> column = nullValidationColumn(text);
        if (column && column->size() > 255)
            std::abort();
        // A column is reported exactly when the quoted null marker occurs in the text.
        if (column.has_value() != text.contains(QLatin1String("\"*** null ***\"")))
            std::abort();
    }
    return 0;
}
