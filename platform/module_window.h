#pragma once

class QWidget;

// The module's window is a child of a window of the host, so
// QWidget::window() reaches the host's top-level window. The module's window
// marks itself, and a control that acts on "its window" (such as clicking the
// default buttons) looks no further than the nearest marked ancestor.
namespace ModuleWindow {

void mark(QWidget* window);

// The nearest marked ancestor of `control` (or `control` itself); without
// one, control->window().
QWidget* of(QWidget* control);

} // namespace ModuleWindow
