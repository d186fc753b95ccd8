#pragma once

#include <QStringList>
#include <QAnyStringView>
#include <variant>

class QKeyEvent;
class QObject;
class QPainter;
class TFormPrincipal;

// The one table that turns a handler name of the window description into a
// member of the window.
namespace FormBindings {

using PlainHandler = void (TFormPrincipal::*)();
using PaintHandler = void (TFormPrincipal::*)(QPainter&);
// True when the key was consumed.
using KeyPressHandler = bool (TFormPrincipal::*)(QObject*, QKeyEvent*);
using Handler = std::variant<PlainHandler, PaintHandler, KeyPressHandler>;

// The member behind `name`; null for a name the table does not know.
const Handler* find(QAnyStringView name);
QStringList names();

} // namespace FormBindings
