#pragma once

#include <QIcon>

// Modules name their icons by number, in the host's numbering.
enum class HostIconKind {
    Default, // any number the host does not know
    Transport, // 24
    Folder, // 1: a plain category
    Document, // 2: a register or a form
};

HostIconKind hostIconKind(int number);

// The host's own icons, drawn in code or taken from the style.
QIcon hostIcon(int number);
QIcon hostIcon(HostIconKind kind);
