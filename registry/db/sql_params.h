#pragma once

#include <QString>
#include <QStringList>

namespace fbdb {

// Statement text with its ':name' markers found: the names in order of
// appearance, and the text with each marker turned into '?' for the server.
struct ParsedStatement {
    QString text;
    QStringList names;
};

// A colon inside a quoted string or identifier, or inside a comment, is not
// a marker.
ParsedStatement parseStatement(const QString& sql);

} // namespace fbdb
