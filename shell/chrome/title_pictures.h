#pragma once

#include <QImage>

// The title bar buttons' 16 × 16 pictures, 24 bits per pixel, on the magenta
// (255, 0, 255) that the buttons draw as transparent.

// An open door: the close button.
QImage doorPicture();
// A horizontal red-orange bar: the minimise button.
QImage minimizeBarPicture();
