#include "platform/module_window.h"

#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace {

// Kept here rather than on the widget, so that nothing of it shows among the
// window's own properties.
std::vector<QPointer<QWidget>>& marked()
{
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}

bool isMarked(const QWidget* widget)
{
    const auto& windows = marked();
    return std::any_of(windows.begin(), windows.end(), [widget](const QPointer<QWidget>& w) { return w == widget; });
}

} // namespace

namespace ModuleWindow {

void mark(QWidget* window)
{
    auto& windows = marked();
    windows.erase(std::remove_if(windows.begin(), windows.end(), [](const QPointer<QWidget>& w) { return !w; }),
                  windows.end());
    if (window && !isMarked(window))
        windows.emplace_back(window);
}

QWidget* of(QWidget* control)
{
    for (QWidget* w = control; w; w = w->parentWidget()) {
        if (isMarked(w))
            return w;
    }
    return control ? control->window() : nullptr;
}

} // namespace ModuleWindow
