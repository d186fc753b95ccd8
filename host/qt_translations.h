#pragma once

// Loads Qt's own Brazilian Portuguese texts (the file dialog's "Examinar",
// "Nome do arquivo", the buttons of its boxes) from Qt's translations folder
// and installs them for the application. False when they are not installed
// (the package qt6-translations-l10n).
bool installQtTranslations();
