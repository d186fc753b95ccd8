/*
 * Builds Markdown in memory and places it in a document on disk. Report only ever appends to its
 * text, so the order of calls is the order of the output. The free functions turn figures into
 * short strings for table cells and describe the machine, and spliceIntoDocument() writes the
 * finished text between two markers, where a later run can replace it.
 */
#include "bench/report.h"

#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>
#include <stdexcept>

namespace bench {

namespace {

QString firstMatch(const QString& file, const QString& pattern)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // Multiline mode lets ^ and $ match at each line rather than only at the ends of the file. The
    // first match wins, so a line repeated per CPU is read once.
    const QRegularExpression re(pattern, QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = re.match(QString::fromUtf8(f.readAll()));
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

} // namespace

void Report::heading(const QString& title)
{
    text_ += QStringLiteral("\n### %1\n\n").arg(title);
}

void Report::paragraph(const QString& text)
{
    text_ += text + QStringLiteral("\n\n");
}

void Report::table(const QStringList& header, const QList<QStringList>& rows)
{
    text_ += QStringLiteral("| %1 |\n|").arg(header.join(QStringLiteral(" | ")));
    // The first column keeps the default alignment and the others align right: three headers give
    // "| --- | ---: | ---: |".
    for (qsizetype i = 0; i < header.size(); ++i)
        text_ += i == 0 ? QStringLiteral(" --- |") : QStringLiteral(" ---: |");
    text_ += QLatin1Char('\n');
    for (const QStringList& row : rows)
        text_ += QStringLiteral("| %1 |\n").arg(row.join(QStringLiteral(" | ")));
    text_ += QLatin1Char('\n');
}

void Report::goal(const QString& what, bool met, const QString& figures)
{
    text_ += QStringLiteral("- Goal: %1 — **%2** (%3)\n").arg(what, met ? QStringLiteral("met") : QStringLiteral("NOT met"), figures);
}

QString ms(double value)
{
    // Decimals shrink as values grow: 0.4567 gives "0.457", 12.346 gives "12.35" and 250.4 gives
    // "250".
    return value < 1 ? QString::number(value, 'f', 3) : value < 100 ? QString::number(value, 'f', 2)
                                                                    : QString::number(value, 'f', 0);
}

QString ratio(double value)
{
    return QString::number(value, 'f', 2) + QStringLiteral("x");
}

QString percent(double share)
{
    return QString::number(share * 100, 'f', 0) + QLatin1Char('%');
}

QString megabytes(double kilobytes)
{
    return QString::number(kilobytes / 1024.0, 'f', 1) + QStringLiteral(" MB");
}

QString machineDescription()
{
    const QString cpu = firstMatch(QStringLiteral("/proc/cpuinfo"), QStringLiteral("^model name\\s*:(.*)$"));
    const QString memory = firstMatch(QStringLiteral("/proc/meminfo"), QStringLiteral("^MemTotal:(.*)$"));
    // The four strings go in through one arg() call, so a percent sign inside the CPU name is not
    // taken for a placeholder.
    return QStringLiteral("%1 logical CPUs (nproc), CPU \"%2\", memory %3, %4, kernel %5")
        .arg(QThread::idealThreadCount())
        .arg(cpu.isEmpty() ? QStringLiteral("unknown") : cpu, memory, QSysInfo::prettyProductName(),
             QSysInfo::kernelVersion());
}

void spliceIntoDocument(const QString& docPath, const QString& results, const QString& marker)
{
    const QString beginMarker = QStringLiteral("<!-- %1:begin -->").arg(marker);
    const QString endMarker = QStringLiteral("<!-- %1:end -->").arg(marker);
    QFile file(docPath);
    QString doc;
    if (file.open(QIODevice::ReadOnly)) {
        doc = QString::fromUtf8(file.readAll());
        file.close();
    }
    const QString block = beginMarker + QLatin1Char('\n') + results.trimmed() + QLatin1Char('\n') + endMarker;
    const qsizetype begin = doc.indexOf(beginMarker);
    const qsizetype end = doc.indexOf(endMarker);
    // The replaced span includes both markers, since block brings its own. With begin at 100, end
    // at 150 and an end marker of 20 characters, 70 are replaced. Markers that are missing or
    // reversed lead to an append.
    if (begin >= 0 && end > begin)
        doc.replace(begin, end + endMarker.size() - begin, block);
    else
        doc += QLatin1Char('\n') + block + QLatin1Char('\n');
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + docPath.toStdString());
    file.write(doc.toUtf8());
}

} // namespace bench
