#pragma once

#include <QString>

// The folder whose libraries the host loads as modules: the one asked for on
// the command line; else, when installed, <prefix>/lib/frota/plugins beside
// <prefix>/bin; else the executable's own folder (the build tree, where
// libveiculos.so lands beside the host).
QString pluginFolder(const QString& executableFolder, const QString& requested = QString());
