#pragma once

#include <QString>
#include <optional>

class QWidget;

// The database refuses an empty required column with a message such as
//   validation error for column "VEICULOS"."PLACA", value "*** null ***"
// The column name is what stands between the two phrases, exactly as the
// database wrote it (quotes included), cut to 255 characters. Nullopt when
// the text holds no null marker; an empty name when the marker is there but
// the phrases around the name are not where they should be.
std::optional<QString> nullValidationColumn(const QString& text);

// Shows "O campo <name> não pode ficar nulo." as an error box and returns
// true for such a message; returns false and does nothing otherwise.
bool TranslateNullValidation(QWidget* parent, const QString& text);
