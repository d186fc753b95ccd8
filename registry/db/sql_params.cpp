/*
 * Turns SQL with ':name' markers into text with '?' in their place and lists the names in the same
 * order. A single pass copies quoted text and comments whole, so a colon inside them is never
 * taken for a marker. Each skip helper returns an index past its start, which keeps the loop
 * moving even when the closing mark is absent.
 */
#include "registry/db/sql_params.h"

namespace fbdb {

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Index just past the quoted text, comment or marker that starts at i.
qsizetype skipQuoted(const QString& sql, qsizetype i, QChar quote)
{
    qsizetype j = i + 1;
    while (j < sql.size() && sql[j] != quote)
        ++j;
    return j < sql.size() ? j + 1 : j; // a doubled quote simply opens again
}

qsizetype skipLineComment(const QString& sql, qsizetype i)
{
    const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
    return end < 0 ? sql.size() : end;
}

qsizetype skipBlockComment(const QString& sql, qsizetype i)
{
    const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
    return end < 0 ? sql.size() : end + 2;
}

} // namespace

ParsedStatement parseStatement(const QString& sql)
{
    ParsedStatement parsed;
    parsed.text.reserve(sql.size());
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql[i];
        const QChar next = i + 1 < sql.size() ? sql[i + 1] : QChar();
        qsizetype end = i + 1;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            end = skipQuoted(sql, i, c);
        else if (c == QLatin1Char('-') && next == QLatin1Char('-'))
            end = skipLineComment(sql, i);
        else if (c == QLatin1Char('/') && next == QLatin1Char('*'))
            end = skipBlockComment(sql, i);
        else if (c == QLatin1Char(':') && isNameChar(next)) {
            while (end < sql.size() && isNameChar(sql[end]))
                ++end;
            // In "a = :id", i is 4 and end is 7, so mid(5, 2) gives "id"; a repeated name is
            // listed again, one per '?'.
            parsed.names << sql.mid(i + 1, end - i - 1);
            parsed.text += QLatin1Char('?');
            i = end;
            continue;
        }
        parsed.text += QStringView(sql).mid(i, end - i);
        i = end;
    }
    return parsed;
}

} // namespace fbdb
