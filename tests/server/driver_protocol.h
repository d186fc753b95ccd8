#pragma once

#include <QString>

// The window driver's line protocol: fields separated by tabs, and inside a
// field backslash, line feed, carriage return and tab escaped.
namespace DriverProtocol {

inline QString escaped(QString text)
{
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    text.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    return text;
}

inline QString unescaped(const QString& text)
{
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('\\') || i + 1 == text.size()) {
            plain += text[i];
            continue;
        }
        const QChar next = text[++i];
        plain += next == QLatin1Char('n')   ? QChar('\n')
                 : next == QLatin1Char('r') ? QChar('\r')
                 : next == QLatin1Char('t') ? QChar('\t')
                                            : next;
    }
    return plain;
}

} // namespace DriverProtocol
