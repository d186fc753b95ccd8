#pragma once

#include <exception>

class QWidget;

// What the application-wide handler does with an exception that escaped one
// of the window's event handlers: a refused empty column becomes a short
// error box; anything else is appended to the error log and then shown with
// a hint to call the administrator. It raises nothing of its own.
void reportException(QWidget* window, const std::exception& error) noexcept;
