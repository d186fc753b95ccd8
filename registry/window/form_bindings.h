#pragma once

#include <variant>

class QKeyEvent;
class QObject;
class QPainter;
class TFormPrincipal;

// The kinds of member of the window that an event of the description calls.
namespace FormBindings {

using PlainHandler = void (TFormPrincipal::*)();
using PaintHandler = void (TFormPrincipal::*)(QPainter&);
// True when the key was consumed.
using KeyPressHandler = bool (TFormPrincipal::*)(QObject*, QKeyEvent*);
using Handler = std::variant<PlainHandler, PaintHandler, KeyPressHandler>;

} // namespace FormBindings
