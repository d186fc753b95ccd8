#pragma once

#include <QByteArray>
#include <QString>

// Texts cross the database, the error log and the plug-in interface as
// Windows-1252 bytes. The byte table is built once from glibc's iconv, then
// every conversion is a table lookup.
namespace Win1252 {

QString decode(const char* bytes, qsizetype length);
// The same into room for `length` characters.
void decodeInto(const char* bytes, qsizetype length, QChar* out);
inline QString decode(const QByteArray& bytes)
{
    return decode(bytes.constData(), bytes.size());
}

// Characters that Windows-1252 cannot hold become '?'.
QByteArray encode(const QString& text);

bool canEncode(QChar c);
bool canEncode(const QString& text);

} // namespace Win1252
