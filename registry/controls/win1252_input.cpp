/*
 * Keeps a line edit's text within Windows-1252. install() hangs a Win1252Validator on the edit,
 * whose validate() cuts refused characters with filtered().
 */
#include "registry/controls/win1252_input.h"

#include "platform/win1252.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace Win1252Input {

QString filtered(const QString& text)
{
    if (Win1252::canEncode(text))
        return text;
    QString kept;
    kept.reserve(text.size());
    for (QChar c : text) {
        if (Win1252::canEncode(c))
            kept.append(c);
    }
    return kept;
}

bool refusesKey(const QKeyEvent* event)
{
    // Keys without text, such as arrows, pass.
    return !event->text().isEmpty() && !Win1252::canEncode(event->text());
}

void install(QLineEdit* edit)
{
    edit->setValidator(new Win1252Validator(edit));
}

} // namespace Win1252Input

QValidator::State Win1252Validator::validate(QString& input, int& pos) const
{
    if (Win1252::canEncode(input))
        return Acceptable;
    // Drop the refused characters and keep the cursor after what stays of
    // the text before it.
    const QString before = Win1252Input::filtered(input.left(pos));
    input = Win1252Input::filtered(input);
    // "aЖb" with the cursor at 2 becomes "ab" with the cursor at 1.
    pos = int(before.size());
    return Acceptable;
}
