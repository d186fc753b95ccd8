#include "shell/chrome/title_pictures.h"

#include <QColor>
#include <array>

namespace {

constexpr int kSize = 16;
using PixelMap = std::array<const char*, kSize>;

struct Ink {
    char key;
    QColor colour;
};

// One character per pixel; '.' is the transparent magenta.
QImage pictureOf(const PixelMap& rows, std::initializer_list<Ink> inks)
{
    QImage image(kSize, kSize, QImage::Format_RGB888);
    image.fill(QColor(255, 0, 255));
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            for (const Ink& ink : inks) {
                if (ink.key == rows[y][x])
                    image.setPixelColor(x, y, ink.colour);
            }
        }
    }
    return image;
}

} // namespace

QImage doorPicture()
{
    // The leaf swings out towards the viewer from its hinge on the frame's
    // left post, so its far edge stands taller.
    static const PixelMap rows = {
        "D...............",
        "DD...FFFFFFFFFF.",
        "DdD..FooooooooF.",
        "DhdD.FooooooooF.",
        "DhddDFooooooooF.",
        "DhddDFooooooooF.",
        "DhddDFooooooooF.",
        "DhKdDFooooooooF.",
        "DhKdDFooooooooF.",
        "DhddDFooooooooF.",
        "DhddDFooooooooF.",
        "DhddDFooooooooF.",
        "DhdD.FooooooooF.",
        "DdD..FooooooooF.",
        "DD...FFFFFFFFFF.",
        "D...............",
    };
    return pictureOf(rows, {
                               {'F', QColor(139, 84, 40)}, // frame
                               {'o', QColor(255, 236, 160)}, // light through the doorway
                               {'D', QColor(96, 52, 16)}, // leaf edge
                               {'d', QColor(176, 112, 52)}, // leaf
                               {'h', QColor(214, 152, 86)}, // light on the leaf
                               {'K', QColor(255, 215, 0)}, // knob
                           });
}

QImage minimizeBarPicture()
{
    static const PixelMap rows = {
        "................",
        "................",
        "................",
        "................",
        "................",
        "................",
        "................",
        "................",
        "................",
        "................",
        "..hhhhhhhhhhhh..",
        "..rrrrrrrrrrrr..",
        "..rrrrrrrrrrrr..",
        "..ssssssssssss..",
        "................",
        "................",
    };
    return pictureOf(rows, {
                               {'h', QColor(255, 128, 64)}, // lit top edge
                               {'r', QColor(255, 69, 0)}, // red-orange
                               {'s', QColor(184, 40, 0)}, // shaded bottom edge
                           });
}
