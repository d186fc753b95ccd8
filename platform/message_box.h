#pragma once

#include <QString>

class QWidget;

// Modal message boxes with the Portuguese titles and buttons. A CR inside a
// message is a line break. A line wider than the screen wraps at its words,
// and a text taller than the screen scrolls inside the box, so its buttons
// always stay reachable.
namespace MessageBox {

// Each takes its text by value: one handed over whole (a notice of megabytes)
// has its line ends turned in place.

// "Informação", information icon, "OK".
void information(QWidget* parent, QString text);
// "Erro", error icon, "OK".
void error(QWidget* parent, QString text);
// "Confirmação", question icon, "&Sim" (default) and "&Não" (Escape, close).
// True only for "&Sim".
bool confirm(QWidget* parent, QString text);
// The same with "&Não" the default button as well.
bool confirmNoByDefault(QWidget* parent, QString text);

enum class Answer { Yes,
                    No,
                    Cancel };
// "Confirmação", question icon, "&Sim" (default), "&Não" and "Cancelar"
// (Escape, close): a question the user may also leave unanswered.
Answer confirmOrCancel(QWidget* parent, QString text);

// The text as it is shown: CR LF, and a CR or LF alone, become one line break.
QString displayText(QString text);

} // namespace MessageBox
