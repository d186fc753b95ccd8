#pragma once

#include "platform/exception.h"

#include <QFont>

class QObject;

// The properties that a component publishes by name, as the scaling reads and
// writes them: "ParentFont", "Font", "Width", "Height", "Top" and "Left".
// Controls publish them, each kind of control unless it opts out; other
// components publish none.
//
// Width, Height, Top and Left are the geometry within the parent. ParentFont
// is true while the control shows its parent's font and follows it. Writing a
// font, or ParentFont false, gives the control a font of its own.

// Reading or writing a property that the component does not publish, or
// through the wrong type.
FROTA_DECLARE_EXCEPTION(EPropertyError, Exception)

// A control is a widget placed inside its parent. A dialog is a widget too,
// but a window of its own, and no control.
bool isControl(const QObject* component);

bool publishes(const QObject* component, const char* name);

bool readBool(const QObject* component, const char* name);
int readInt(const QObject* component, const char* name);
QFont readFont(const QObject* component, const char* name);

void writeBool(QObject* component, const char* name, bool value);
void writeInt(QObject* component, const char* name, int value);
void writeFont(QObject* component, const char* name, const QFont& value);

// A font's signed height: negative is the character height in pixels, positive
// the cell height. A font given in points reads as its pixel height.
int fontHeight(const QFont& font);
void setFontHeight(QFont& font, int height);
