#include "bench/bare_client.h"
#include "bench/fleet.h"
#include "bench/runner.h"
#include "bench/workloads.h"

#include "registry/db/connection.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"
#include "registry/fleet/vehicle_fields.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>
#include <stdexcept>

namespace bench {

namespace {

const QString kSelect = QStringLiteral("SELECT * FROM VEICULOS");

// The browse query as the window declares it, on a connection of its own.
struct OurBrowse {
    explicit OurBrowse(const QString& path) : transaction(&connection), query(&connection, &transaction)
    {
        connection.setDatabaseName(path);
        connection.params() << QStringLiteral("user_name=") + benchUser();
        connection.open();
        query.addSql(kSelect);
        query.setFieldDefs(vehicleFieldDefs());
        for (int i = 0; i < query.fieldDefs().size(); ++i)
            if (query.fieldDefs()[i].kind != FieldKind::Blob)
                textColumns << i;
    }
    void open()
    {
        transaction.restart();
        query.close();
        query.open();
    }
    int walk()
    {
        open();
        int rows = 0;
        for (; !query.eof(); query.next())
            ++rows;
        return rows;
    }
    // What the grid reads of each row: every column but the blobs, as text.
    int walkReading()
    {
        open();
        int chars = 0;
        for (; !query.eof(); query.next())
            for (int column : std::as_const(textColumns))
                chars += int(query.textAt(query.recNo(), column).size());
        return chars;
    }

    Connection connection;
    Transaction transaction;
    Query query;
    QList<int> textColumns;
};

struct QtBrowse {
    explicit QtBrowse(const QString& path) : name(QStringLiteral("bench-%1").arg(quintptr(this)))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
        if (!db.isValid())
            throw std::runtime_error("Qt's QIBASE driver is not installed (libqt6sql6-ibase)");
        db.setDatabaseName(path);
        db.setUserName(benchUser());
        if (!db.open())
            throw std::runtime_error("QIBASE: " + db.lastError().text().toStdString());
    }
    ~QtBrowse() { QSqlDatabase::removeDatabase(name); }
    int walk()
    {
        QSqlQuery query(QSqlDatabase::database(name, false));
        query.setForwardOnly(true);
        if (!query.exec(kSelect))
            throw std::runtime_error("QIBASE: " + query.lastError().text().toStdString());
        int rows = 0;
        while (query.next())
            ++rows;
        return rows;
    }
    QString name;
};

struct Memory {
    long baseline = 0, after = 0, peak = 0;
    long grown() const { return after - baseline; }
};

Memory probeInChild(const QString& contender, const QString& path)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--memory-probe"), contender, path});
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        throw std::runtime_error("memory probe failed: " + child.readAllStandardError().toStdString());
    const QStringList parts = QString::fromLatin1(child.readAllStandardOutput()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 3)
        throw std::runtime_error("memory probe printed nothing");
    return Memory{parts[0].toLong(), parts[1].toLong(), parts[2].toLong()};
}

long statusKb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QRegularExpression re(QStringLiteral("^%1:\\s*(\\d+) kB").arg(QLatin1String(key)),
                                QRegularExpression::MultilineOption);
    return re.match(QString::fromLatin1(status.readAll())).captured(1).toLong();
}

} // namespace

long residentKb()
{
    return statusKb("VmRSS");
}

long peakResidentKb()
{
    return statusKb("VmHWM");
}

int memoryProbe(const QString& contender, const QString& path)
{
    try {
        // The baseline: attached, the engine warmed up on an empty result,
        // no row of the table read yet.
        auto measure = [&](auto& walker, auto&& emptyRun) {
            emptyRun();
            const long baseline = residentKb();
            walker();
            std::printf("%ld %ld %ld\n", baseline, residentKb(), peakResidentKb());
        };
        if (contender == QLatin1String("ours")) {
            OurBrowse ours(path);
            // Rows stay held after the walk: that is what is measured.
            auto empty = [&] {
                ours.transaction.restart();
                Query probe(&ours.connection, &ours.transaction);
                probe.addSql(QStringLiteral("SELECT * FROM VEICULOS WHERE 1 = 0"));
                probe.open();
            };
            auto walk = [&] { ours.walk(); };
            measure(walk, empty);
        } else if (contender == QLatin1String("bare")) {
            BareSession bare(path);
            auto empty = [&] {
                isc_tr_handle tr = 0;
                bare.start(&tr);
                { BareSelect none(bare.db(), &tr, "SELECT * FROM VEICULOS WHERE 1 = 0"); none.fetch(); }
                bare.rollback(&tr);
            };
            auto walk = [&] { bare.walkAll(); };
            measure(walk, empty);
        } else if (contender == QLatin1String("qt")) {
            QtBrowse qt(path);
            auto empty = [&] {
                QSqlQuery none(QSqlDatabase::database(qt.name, false));
                none.exec(QStringLiteral("SELECT * FROM VEICULOS WHERE 1 = 0"));
                while (none.next()) {
                }
            };
            auto walk = [&] { qt.walk(); };
            measure(walk, empty);
        } else {
            throw std::runtime_error("unknown contender");
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}

void browseWorkload(const Sizes& sizes, Fleets& fleets, Report& report)
{
    report.heading(QStringLiteral("1. Browse: open \"SELECT * FROM VEICULOS\" and walk to the end"));
    report.paragraph(QStringLiteral(
        "One vehicle in ten carries a %1 KB JPEG photo as Base64 text in FOTO. *ours, walk*: Query::open, then "
        "next() until eof(), reading nothing. *ours, walk + read*: the same, reading every non-blob column of "
        "every row as text through Query::textAt, as the grid does. *Qt QIBASE*: QSqlQuery, forward-only, next() "
        "to the end (Qt's driver reads every blob of a row when it fetches it). *bare*: isc_dsql_fetch into one "
        "XSQLDA until status 100. Every contender prepares and executes the statement in its run. "
        "Medians of %2 alternating rounds.")
                         .arg(fleets.photo().size() / 1024)
                         .arg(sizes.rounds));

    QList<QStringList> rows;
    QList<double> ourRatios, qtRatios;
    for (int vehicles : sizes.browse) {
        const QString path = fleets.database(vehicles);
        OurBrowse ours(path);
        QtBrowse qt(path);
        BareSession bare(path);
        int walked[3] = {};
        const QList<Timing> t = alternate(
            {
                {QStringLiteral("ours, walk"), [&] { walked[0] = ours.walk(); }, [&] { ours.query.close(); }},
                {QStringLiteral("ours, walk + read"), [&] { ours.walkReading(); }, [&] { ours.query.close(); }},
                {QStringLiteral("Qt QIBASE"), [&] { walked[1] = qt.walk(); }},
                {QStringLiteral("bare"), [&] { walked[2] = bare.walkAll(); }},
            },
            sizes.rounds);
        ours.query.close();
        if (walked[0] != vehicles || walked[1] != vehicles || walked[2] != vehicles)
            throw std::runtime_error("a contender did not walk every row");
        const double floor = byName(t, QStringLiteral("bare")).median();
        for (const Timing& timing : t)
            rows << QStringList{QString::number(vehicles), timing.name, ms(timing.median()), ms(timing.min()),
                                ratio(timing.median() / floor)};
        ourRatios << byName(t, QStringLiteral("ours, walk")).median() / floor;
        qtRatios << byName(t, QStringLiteral("Qt QIBASE")).median() / byName(t, QStringLiteral("ours, walk")).median();
    }
    report.table({QStringLiteral("vehicles"), QStringLiteral("contender"), QStringLiteral("median ms"),
                  QStringLiteral("min ms"), QStringLiteral("vs bare")},
                 rows);

    const QString largest = fleets.database(sizes.browse.last());
    QList<QStringList> memoryRows;
    QMap<QString, Memory> memory;
    for (const QString& contender : {QStringLiteral("ours"), QStringLiteral("bare"), QStringLiteral("qt")}) {
        memory[contender] = probeInChild(contender, largest);
        memoryRows << QStringList{contender, megabytes(memory[contender].baseline), megabytes(memory[contender].after),
                                  megabytes(memory[contender].grown()), megabytes(memory[contender].peak)};
    }
    report.paragraph(QStringLiteral(
        "Memory after walking all %1 rows, each contender in a process of its own (VmRSS from /proc/self/status; "
        "the baseline is taken attached, after an empty SELECT, before any row is read). The bare loop keeps no "
        "row, so its growth is the engine's own page cache; ours minus bare is what our data layer holds.")
                         .arg(sizes.browse.last()));
    report.table({QStringLiteral("contender"), QStringLiteral("baseline"), QStringLiteral("after walk"),
                  QStringLiteral("growth"), QStringLiteral("peak (VmHWM)")},
                 memoryRows);

    QStringList ourFigures, qtFigures;
    bool ourMet = true, qtMet = true;
    for (int i = 0; i < sizes.browse.size(); ++i) {
        ourFigures << QStringLiteral("%1 at %2").arg(ratio(ourRatios[i])).arg(sizes.browse[i]);
        qtFigures << QStringLiteral("%1 at %2").arg(ratio(qtRatios[i])).arg(sizes.browse[i]);
        ourMet = ourMet && ourRatios[i] <= 1.2;
        qtMet = qtMet && qtRatios[i] >= 2;
    }
    report.goal(QStringLiteral("ours, walk within 1.2x of bare"), ourMet, ourFigures.join(QStringLiteral(", ")));
    report.goal(QStringLiteral("Qt QIBASE at least 2x slower than ours, walk"), qtMet, qtFigures.join(QStringLiteral(", ")));
    const double grown = double(memory[QStringLiteral("ours")].grown());
    report.goal(QStringLiteral("under 64 MB above the baseline after the walk"), grown < 64 * 1024,
                QStringLiteral("%1 grown; %2 of it held by the data layer")
                    .arg(megabytes(grown), megabytes(grown - double(memory[QStringLiteral("bare")].grown()))));
}

} // namespace bench
