/*
 * Recognises the database's refusal of an empty column in an exception's text and tells the user
 * which field it was. The parse alone decides the outcome: nullopt makes the translation return
 * false, and reportException() then goes on to log the exception.
 */
#include "shell/diagnostics/null_validation.h"

#include "platform/message_box.h"

namespace {

const QString NullMarker = QStringLiteral("\"*** null ***\"");
const QString ColumnPhrase = QStringLiteral("validation error for column");
// Built from NullMarker, so it must stay below it: these strings are initialised in order of
// definition.
const QString ValuePhrase = QStringLiteral(", value ") + NullMarker;
constexpr qsizetype MaxColumnName = 255;

} // namespace

std::optional<QString> nullValidationColumn(const QString& text)
{
    if (!text.contains(NullMarker))
        return std::nullopt;
    const qsizetype phrase = text.indexOf(ColumnPhrase);
    const qsizetype end = text.indexOf(ValuePhrase);
    if (phrase < 0 || end < 0)
        return QString();
    // The name starts after the phrase and the blank that follows it.
    const qsizetype start = phrase + ColumnPhrase.size() + 1;
    if (end < start)
        return QString();
    return text.mid(start, end - start).left(MaxColumnName);
}

bool TranslateNullValidation(QWidget* parent, const QString& text)
{
    const std::optional<QString> column = nullValidationColumn(text);
    if (!column)
        return false;
    MessageBox::error(parent, QStringLiteral("O campo ") + *column + QStringLiteral(" não pode ficar nulo."));
    return true;
}
