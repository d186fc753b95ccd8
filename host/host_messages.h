#pragma once

#include <QString>

class QWidget;

// The host's own messages. In batch mode (a screenshot run, the database
// commands) they go to stderr instead of a box that nobody would close.
namespace HostMessages {

void setBatchMode(bool batch);
bool batchMode();

// "frota: text" on stderr, whatever the mode.
void print(const QString& text);

void error(QWidget* parent, const QString& text);

// A folder that mkpath could not make, and what to do about it.
QString folderNotMadeText(const QString& folder);
void information(QWidget* parent, const QString& text);

} // namespace HostMessages
