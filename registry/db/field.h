#pragma once

#include "registry/db/field_def.h"

#include <QPointer>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>

class Query;
namespace fbdb {
struct Value;
}

// A light handle to one column of a query's current row (it follows the row
// as the query moves), or a value on its own. Reading a blob column reads its
// content from the server at that moment.
class Field {
public:
    Field() = default;
    Field(const Query* query, int column);
    // A text value on its own; a null QString stands for NULL.
    static Field fromText(const QString& name, const QString& text);

    QString name() const;
    QString displayLabel() const;
    FieldKind kind() const;

    QString asString() const;
    // The text, or nothing when NULL, from one read of the value.
    std::optional<QString> textOrNull() const;
    qint32 asInteger() const;
    double asFloat() const;
    double asDateTime() const;
    bool isNull() const;

    // The value as stored: a blob as its id, its content unread.
    fbdb::Value storedValue() const;

private:
    fbdb::Value read(bool withBlob) const;

    QPointer<const Query> query_;
    int column_ = -1;
    QString name_;
    std::shared_ptr<const fbdb::Value> value_;
};
