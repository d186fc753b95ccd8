/*
 * Reads a column through its query, or a value the field holds itself when there is no query. The
 * getters share read(), whose flag says whether a blob's content is wanted, and keep no result
 * between calls.
 */
#include "registry/db/field.h"

#include "platform/win1252.h"
#include "registry/db/query.h"
#include "registry/db/value.h"

Field::Field(const Query* query, int column)
    : query_(query),
      column_(column)
{
}

Field Field::fromText(const QString& name, const QString& text)
{
    Field field;
    field.name_ = name;
    // Only a null QString becomes NULL; an empty one is still encoded as text.
    field.value_ = std::make_shared<const fbdb::Value>(text.isNull() ? fbdb::Value::null()
                                                                     : fbdb::Value::fromText(Win1252::encode(text)));
    return field;
}

QString Field::name() const
{
    return query_ ? query_->fieldDefAt(column_).name : name_;
}

QString Field::displayLabel() const
{
    return query_ ? query_->fieldDefAt(column_).displayLabel : name_;
}

FieldKind Field::kind() const
{
    return query_ ? query_->fieldDefAt(column_).kind : FieldKind::Text;
}

fbdb::Value Field::read(bool withBlob) const
{
    if (query_)
        return query_->currentValue(column_, withBlob);
    // A default Field, or one whose query was destroyed (the QPointer then clears itself), reads
    // as NULL.
    return value_ ? *value_ : fbdb::Value::null();
}

fbdb::Value Field::storedValue() const
{
    return read(false);
}

QString Field::asString() const
{
    return fbdb::valueToString(read(true));
}

std::optional<QString> Field::textOrNull() const
{
    const fbdb::Value value = read(true);
    if (value.isNull())
        return std::nullopt;
    return fbdb::valueToString(value);
}

qint32 Field::asInteger() const
{
    return fbdb::valueToInteger(read(true));
}

double Field::asFloat() const
{
    return fbdb::valueToFloat(read(true));
}

double Field::asDateTime() const
{
    return fbdb::valueToDateTime(read(true));
}

bool Field::isNull() const
{
    // A blob's id is enough to tell NULL, so its content is not asked for.
    return read(false).isNull();
}
