#pragma once

#include <QString>

// The embedded engine keeps its lock and temporary files in one folder for
// the whole machine (/tmp/firebird); the first user who runs it owns it, and
// every other account then fails with "operating system directive access
// failed". Each user gets folders of their own instead.
namespace EngineFolders {

// Sets FIREBIRD_LOCK and FIREBIRD_TMP, each unless the user has set it, to
// private folders (mode 0700) under $XDG_RUNTIME_DIR/frota/firebird, or
// ~/.cache/frota/firebird where there is no runtime folder. Must run before
// the first attachment of the process: the engine reads them once.
void usePrivateFolders();

// The folder usePrivateFolders() puts them in.
QString privateRoot();

} // namespace EngineFolders
