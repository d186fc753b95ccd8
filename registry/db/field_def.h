#pragma once

#include <QList>
#include <QString>

enum class FieldKind { Text,
                       Integer,
                       Float,
                       Date,
                       Blob };

// A field that a query declares before it opens.
struct FieldDef {
    QString name;
    FieldKind kind = FieldKind::Text;
    int size = 0; // characters, for text
    QString displayLabel;
    QString displayFormat;
};
