#pragma once

#include <QString>
#include <QStringList>

// The host's command line. The password is deliberately not among the
// options: command lines are visible to every user of the machine.
struct HostOptions {
    QString database; // empty: not given
    QString user; // empty: not given
    QString open;
    QString screenshot;
    QString plugins;
    QString createDatabase;
    QString grant; // a user to give the fleet role
    // --backup DATABASE FILE and --restore FILE NEW_DATABASE: the option's
    // value and the one argument after it.
    QString backup;
    QString restore;
    QString target;
    QString closeCopy; // the copy at close, in a process of its own
    bool demo = false;
    bool help = false;
    bool version = false;

    // Set when the command line cannot be used; a Portuguese sentence.
    QString error;
};

HostOptions parseHostOptions(const QStringList& arguments);
QString hostHelpText();

// Whether argv holds the option `name` (with one or two dashes, with or
// without "=value"). For decisions taken before the application object
// exists, such as the platform plug-in.
bool hasRawOption(int argc, char** argv, const char* name);
