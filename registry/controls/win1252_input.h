#pragma once

#include <QString>
#include <QValidator>

class QKeyEvent;
class QLineEdit;

// Text crosses the database border as Windows-1252 bytes, so the form's
// controls take only characters that it can hold. Typed and pasted text is
// filtered alike.
namespace Win1252Input {

// `text` without the characters that Windows-1252 cannot hold.
QString filtered(const QString& text);

// True for a key whose text Windows-1252 cannot hold: the control drops it.
bool refusesKey(const QKeyEvent* event);

// Gives the edit a validator that drops what Windows-1252 cannot hold.
void install(QLineEdit* edit);

} // namespace Win1252Input

class Win1252Validator : public QValidator {
    Q_OBJECT

public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};
