// The plate edit given any stored plate, then typed into: only its public
// face (setText, text, typing, lettersFilled).
//
// Input: one byte of options (bit 1: cleared before typing; high nibble:
// the cursor's place), then the stored plate's bytes, read as Windows-1252
// as the database column is (UTF-8 from another program arrives that way
// too); after a NUL byte, keys to type (BS, TAB, CR, ESC, DEL, and ^A ^B ^F
// for Home, Left and Right, stand for those keys).
#include "platform/win1252.h"
#include "registry/controls/plate_edit.h"

#include <QApplication>
#include <QKeyEvent>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(int line)
{
    std::fprintf(stderr, "fuzz_plate_edit: the check at line %d failed\n", line);
    std::abort();
}
// A macro for the line: clang 14 has no std::source_location.
#define require(ok) ((ok) ? void() : fail(__LINE__))

// A plate the old mask takes as it is: three letters A to Z, the hyphen,
// then digits or blanks.
bool fitsTheMask(const QString& plate)
{
    if (plate.size() != 8 || plate.at(3) != u'-')
        return false;
    for (int i = 0; i < 3; ++i)
        if (!(plate.at(i) >= u'A' && plate.at(i) <= u'Z'))
            return false;
    for (int i = 4; i < 8; ++i)
        if (!plate.at(i).isDigit() && plate.at(i) != u' ')
            return false;
    return true;
}

// A key as the keyboard sends it for one character; a few control
// characters stand for the keys that edit.
void press(PlateEdit& edit, QChar c)
{
    int key = Qt::Key_unknown;
    QString text(c);
    switch (c.unicode()) {
    case '\b': key = Qt::Key_Backspace; break;
    case '\t': key = Qt::Key_Tab; break;
    case '\r': key = Qt::Key_Return; break;
    case 0x1b: key = Qt::Key_Escape; break;
    case 0x7f: key = Qt::Key_Delete; break;
    case 0x01:
        key = Qt::Key_Home;
        text.clear();
        break;
    case 0x02:
        key = Qt::Key_Left;
        text.clear();
        break;
    case 0x06:
        key = Qt::Key_Right;
        text.clear();
        break;
    default:
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
            key = c.toUpper().unicode();
    }
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(&edit, &event);
    }
}

// Never destroyed: the test library's input devices outlive it otherwise.
QApplication& application()
{
    static int argc = 1;
    static char name[] = "fuzz_plate_edit";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    application();
    if (size < 1)
        return 0;
    const uint8_t options = data[0];
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const qsizetype nul = rest.indexOf('\0');
    const QByteArray stored = nul < 0 ? rest : rest.left(nul);
    const QByteArray keys = nul < 0 ? QByteArray() : rest.mid(nul + 1).left(64);
    const QString plate = Win1252::decode(stored);

    PlateEdit edit;
    edit.setPlate(plate);
    const QString shown = edit.plate();
    edit.lettersFilled();
    if (fitsTheMask(plate))
        require(shown == plate);
    // Loaded, then loaded again from what it showed: nothing moves.
    edit.setPlate(shown);
    require(edit.plate() == shown);

    if (!keys.isEmpty()) {
        if (options & 2)
            edit.setPlate(QString());
        edit.setCursorPosition(int(options >> 4));
        for (const QChar c : Win1252::decode(keys))
            press(edit, c);
        const QString typed = edit.plate();
        edit.lettersFilled();
        edit.setPlate(typed);
        require(edit.plate() == typed);
    }
    return 0;
}
