#pragma once

#include <QRect>
#include <QSize>

// Where the host window first stands on a screen whose free area (the
// screen less its panels) is `available`: at its preferred size, centred,
// when that fits with room for the window manager's frame; otherwise
// maximised, and filling the free area should it be restored.
struct WindowPlacement {
    QRect geometry; // of the window's contents, without the frame
    bool maximised = false;
};

WindowPlacement firstPlacement(const QRect& available, const QSize& preferred);

// A remembered `geometry` (of the contents) moved onto the free area
// `available`, and shrunk where it is larger, so that the frame fits too.
QRect keptOnScreen(const QRect& available, const QRect& geometry);
