/*
 * Builds the default names and folder for backups and decides which copies made at close have
 * outlived the rotation. The time in a close copy's name is the record of its age: closeCopyName
 * writes it, isCloseCopyName and copiesToRemove match it again, so the format has to change in all
 * three together. No file is removed here; copiesToRemove returns full paths and leaves the
 * deleting to its caller.
 */
#include "host/backup_files.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <set>

namespace BackupFiles {

namespace {

constexpr int kKeptLast = 7;
constexpr int kKeptWeeks = 4;

QString closeCopyPrefix(const QString& database)
{
    return QFileInfo(database).completeBaseName() + QStringLiteral("-ao-fechar-");
}

} // namespace

QString defaultFolder()
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(dataHome).filePath(QStringLiteral("frota/copias"));
}

QString defaultName(const QDateTime& when)
{
    return QStringLiteral("frota-%1.fbk").arg(when.toString(QStringLiteral("yyyy-MM-dd-HHmm")));
}

QString closeCopyName(const QString& database, const QDateTime& when)
{
    return closeCopyPrefix(database) + when.toString(QStringLiteral("yyyy-MM-dd-HHmmss")) + QStringLiteral(".fbk");
}

bool isCloseCopyName(const QString& file)
{
    static const QRegularExpression pattern(QStringLiteral("-ao-fechar-\\d{4}-\\d{2}-\\d{2}-\\d{6}\\.fbk$"));
    return pattern.match(QFileInfo(file).fileName()).hasMatch();
}

QStringList copiesToRemove(const QString& folder, const QString& database, const QDateTime& now)
{
    const QString prefix = closeCopyPrefix(database);
    const QRegularExpression pattern(QStringLiteral("^%1(\\d{4}-\\d{2}-\\d{2}-\\d{6})\\.fbk$")
                                         .arg(QRegularExpression::escape(prefix)));
    struct Copy {
        QString name;
        QDateTime made;
    };
    std::vector<Copy> copies;
    const QStringList names = QDir(folder).entryList({prefix + QStringLiteral("*.fbk")}, QDir::Files);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        // The digits can match the pattern and still spell an impossible date, such as month 13;
        // such a file is not listed for removal.
        const QDateTime made = QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd-HHmmss"));
        if (made.isValid())
            copies.push_back({name, made});
    }
    // Newest first: the first seven entries are then the last copies, and find_if below meets the
    // newest of a week first.
    std::sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) { return a.made > b.made; });

    std::set<QString> kept;
    for (int i = 0; i < int(copies.size()) && i < kKeptLast; ++i)
        kept.insert(copies[i].name);
    // Each window leaves out its older end, so a copy exactly 7 days old counts for the second
    // week. With one copy a day for a month, days 0 to 6 stay as the last seven, and days 7, 14
    // and 21 as the newest of their weeks.
    for (int week = 0; week < kKeptWeeks; ++week) {
        const QDateTime newest = now.addDays(-7 * week);
        const QDateTime oldest = now.addDays(-7 * (week + 1));
        const auto found = std::find_if(copies.begin(), copies.end(),
                                        [&](const Copy& c) { return c.made <= newest && c.made > oldest; });
        if (found != copies.end())
            kept.insert(found->name);
    }
    QStringList gone;
    for (const Copy& copy : copies)
        if (!kept.count(copy.name))
            gone << QDir(folder).filePath(copy.name);
    return gone;
}

QString sizeText(qint64 bytes)
{
    const QLocale locale;
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KB").arg(locale.toString(double(bytes) / 1024.0, 'f', 0));
    return QStringLiteral("%1 MB").arg(locale.toString(double(bytes) / (1024.0 * 1024.0), 'f', 1));
}

} // namespace BackupFiles
