/*
 * Turns a command-line option into a configuration file for Qt's offscreen platform and names that
 * file in the environment. The folder must last until the application object has read it.
 */
#include "support/offscreen_screen.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>

QSize takeScreenOption(std::vector<char*>& args, const QTemporaryDir& folder)
{
    QByteArray size;
    for (auto it = args.begin(); it != args.end(); ++it) {
        // An option in last place has no value after it, so it stays in the arguments and no
        // screen is set.
        if (std::strcmp(*it, "--screen") == 0 && it + 1 != args.end()) {
            size = *(it + 1);
            args.erase(it, it + 2);
            break;
        }
    }
    if (size.isEmpty())
        return {};

    const QList<QByteArray> sides = size.split('x');
    // 1024x768 splits into two positive sides; 1024, 1024x0 and 1x2x3 each end the program here.
    if (sides.size() != 2 || sides[0].toInt() <= 0 || sides[1].toInt() <= 0)
        qFatal("--screen takes WIDTHxHEIGHT, not %s", size.constData());
    const QString path = folder.filePath(QStringLiteral("screen.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(R"({"screens":[{"name":"s","x":0,"y":0,"width":)" + sides[0] + R"(,"height":)" + sides[1]
               + R"(,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
    return QSize(sides[0].toInt(), sides[1].toInt());
}
