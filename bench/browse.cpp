/*
 * Times several ways of reading the whole VEICULOS table and measures the memory that they hold
 * afterwards. browseWorkload runs the contenders in alternating rounds at each fleet size, checks
 * the row counts, and judges the medians as ratios. For memory it starts this same program again
 * per contender through probeInChild; memoryProbe is the other end, printing three figures that
 * the parent reads by position. Contender names and the order of those figures are therefore a
 * contract between the two functions.
 */
#include "bench/bare_client.h"
#include "bench/fleet.h"
#include "bench/runner.h"
#include "bench/workloads.h"

#include "bench/open_window.h"

#include "registry/db/connection.h"
#include "registry/db/query.h"
#include "registry/db/row_store.h"
#include "registry/db/transaction.h"
#include "registry/fleet/vehicle_fields.h"
#include "registry/window/form_principal.h"

#include <QPushButton>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>
#include <stdexcept>

namespace bench {

namespace {

const QString kSelect = QStringLiteral("SELECT * FROM VEICULOS");

// The same rows without the two blob columns: what a reader of every value
// that is not a blob asks for.
QString nonBlobSelect()
{
    // The columns keep the order of vehicleFieldDefs, and leaving out the blobs means that Qt's
    // driver has none to read for this statement.
    QStringList names;
    for (const FieldDef& def : vehicleFieldDefs())
        if (def.kind != FieldKind::Blob)
            names << def.name;
    return QStringLiteral("SELECT %1 FROM VEICULOS").arg(names.join(QStringLiteral(", ")));
}

// The browse query as the window declares it, on a connection of its own.
struct OurBrowse {
    // Opens the connection but not the query, so that preparing and executing the statement falls
    // inside each walk.
    explicit OurBrowse(const QString& path)
        : transaction(&connection),
          query(&connection, &transaction)
    {
        connection.setDatabaseName(path);
        connection.params() << QStringLiteral("user_name=") + benchUser();
        connection.open();
        query.addSql(kSelect);
        query.setFieldDefs(vehicleFieldDefs());
        // The column indexes are worked out once here, so the timed loop does not test field kinds
        // for each row.
        for (int i = 0; i < query.fieldDefs().size(); ++i)
            if (query.fieldDefs()[i].kind != FieldKind::Blob)
                textColumns << i;
    }
    // Restarts the transaction and reopens the query, so that a walk executes the statement again
    // instead of passing over rows already held.
    void open()
    {
        transaction.restart();
        query.close();
        query.open();
    }
    // Leaves the query open at its end. The rows stay held, which the memory probe relies on;
    // timed runs close it separately.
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
        // The sum of the text lengths gives each converted value a use, so the conversion is part
        // of what is timed.
        int chars = 0;
        for (; !query.eof(); query.next())
            for (int column : std::as_const(textColumns))
                chars += int(query.textAt(query.recNo(), column).size());
        return chars;
    }

    // The order of these members matters: transaction and query are built with pointers to the
    // members above them, and destruction runs in reverse, ending with the connection.
    Connection connection;
    Transaction transaction;
    Query query;
    QList<int> textColumns;
};

// Qt finds connections by name in a registry, so the object's address goes into the name to keep
// two live instances apart. The QSqlDatabase handle is a local of the constructor, so no copy of
// it remains when the destructor removes the connection.
struct QtBrowse {
    explicit QtBrowse(const QString& path)
        : name(QStringLiteral("bench-%1").arg(quintptr(this)))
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
    // With `read`, every value of every row is taken from the query (the
    // driver has converted it at fetch).
    int walk(const QString& sql = kSelect, bool forwardOnly = true, bool read = false)
    {
        // The false asks for the connection without opening it; the constructor has already done
        // that.
        QSqlQuery query(QSqlDatabase::database(name, false));
        // Has to be set before exec. Forward-only lets the result drop rows already passed, while
        // the other mode keeps them for going back.
        query.setForwardOnly(forwardOnly);
        if (!query.exec(sql))
            throw std::runtime_error("QIBASE: " + query.lastError().text().toStdString());
        int rows = 0;
        const int columns = query.record().count();
        // Adds up the type ids of the values so that reading them has a visible result. Type ids
        // are not negative, so the return below is the row count.
        qsizetype sink = 0;
        while (query.next()) {
            ++rows;
            if (read)
                for (int i = 0; i < columns; ++i)
                    sink += query.value(i).userType();
        }
        return sink < 0 ? -1 : rows;
    }
    QString name;
};

// Figures in kB, as /proc gives them. With a baseline of 52000 and 61000 after the walk, grown()
// is 9000.
struct Memory {
    long baseline = 0, after = 0, peak = 0;
    long grown() const { return after - baseline; }
};

// Runs one contender in a fresh process, because the peak figure covers a process's whole life and
// memory freed by one contender could be reused by the next. Blocks for up to ten minutes. A
// timeout, a nonzero exit code or anything but three fields becomes an exception, the first two
// with the child's stderr as their text.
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

// Picks one line out of /proc/self/status: "VmRSS:   5120 kB" gives 5120. A file that cannot be
// opened gives 0, and so does a missing key, whose empty capture converts to 0. Multiline mode
// lets ^ match at the start of each line.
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

// The highest resident size since the process started, so it also covers the attachment and the
// empty run, not the walk alone.
long peakResidentKb()
{
    return statusKb("VmHWM");
}

// The child's side of probeInChild. Results go to stdout and errors to stderr, and the return
// value is 0 or 1, so that a failure text cannot be taken for figures.
int memoryProbe(const QString& contender, const QString& path)
{
    try {
        // The baseline: attached, the engine warmed up on an empty result,
        // no row of the table read yet.
        auto measure = [&](auto& walker, auto&& emptyRun) {
            // The empty SELECT comes before the baseline, so what the engine loads for a first
            // statement is not counted as growth of the walk.
            emptyRun();
            const long baseline = residentKb();
            walker();
            // probeInChild takes these by position: baseline, after, peak. Nothing else may be
            // printed to stdout in this process.
            std::printf("%ld %ld %ld\n", baseline, residentKb(), peakResidentKb());
        };
        if (contender == QLatin1String("ours")) {
            OurBrowse ours(path);
            // Rows stay held after the walk: that is what is measured.
            auto empty = [&] {
                ours.transaction.restart();
                // A separate query on the same connection, gone when the lambda returns, so the
                // measured query has not been opened before the baseline.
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
                {
                    // The scope ends the cursor before the rollback below, as BareSession::walkAll
                    // does.
                    BareSelect none(bare.db(), &tr, "SELECT * FROM VEICULOS WHERE 1 = 0");
                    none.fetch();
                }
                bare.rollback(&tr);
            };
            auto walk = [&] { bare.walkAll(); };
            measure(walk, empty);
        } else if (contender == QLatin1String("window")) {
            // The real window opened on its first vehicle, then `>>`: every
            // row comes to the browse query, and the grid hears of them all.
            OpenWindow window(path);
            // The same empty result as the others, on the window's own
            // attachment: it fills the engine's page cache as theirs do, so
            // that the growth below is the window's rows, not that cache.
            auto empty = [&] {
                // Uses the form's own connection but a transaction of its own, so the form's
                // queries are left as they are.
                Transaction transaction(window.form->AIBDUV());
                transaction.restart();
                Query probe(window.form->AIBDUV(), &transaction);
                probe.addSql(QStringLiteral("SELECT * FROM VEICULOS WHERE 1 = 0"));
                probe.open();
            };
            auto last = [&] {
                // click() runs directly connected handlers before it returns; processEvents then
                // delivers what they queued, so that work is done before the memory is read.
                window.form->BtUltimo()->click();
                QCoreApplication::processEvents();
            };
            measure(last, empty);
        } else if (contender == QLatin1String("qt")) {
            QtBrowse qt(path);
            auto empty = [&] {
                QSqlQuery none(QSqlDatabase::database(qt.name, false));
                none.exec(QStringLiteral("SELECT * FROM VEICULOS WHERE 1 = 0"));
                // Stepping to the end completes the empty result, as the other contenders' empty
                // runs do with their single fetch or open.
                while (none.next()) {
                }
            };
            // The QSqlQuery is local to walk, so its result is already gone when the second figure
            // is taken.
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

// Produces two tables: times per fleet size, then memory at the last size. The goals are judged on
// medians, not on single runs. A contender that miscounts its rows throws, since its time would
// compare different work.
void browseWorkload(const Sizes& sizes, Fleets& fleets, Report& report)
{
    report.heading(QStringLiteral("1. Browse: open \"SELECT * FROM VEICULOS\" and walk to the end"));
    report.paragraph(QStringLiteral(
                         "One vehicle in %1 carries a %2 KB JPEG photo as Base64 text in FOTO (one in %3 at 1 000 000 vehicles, "
                         "to keep that database under a few GB). *ours, walk*: Query::open, then next() until eof(), reading "
                         "nothing; blobs stay ids; the rows go into the blocks that the last closed result left, as "
                         "when the window reads its list again after a save. *ours, walk, fresh memory*: the same with those "
                         "blocks given back first, so that every row is written into pages the kernel has still to map, as in a "
                         "first open in a process. *ours, walk + read*: the same, reading every non-blob column of every row as "
                         "text through Query::textAt, as the grid does. *Qt QIBASE, SELECT \\**: QSqlQuery, forward-only, next() "
                         "to the end; Qt's driver reads every blob of a row when it fetches it. *Qt QIBASE, 17 columns*: the "
                         "17 non-blob columns, every value taken with value(i) (the driver converts them at fetch), forward-only "
                         "and not. *bare*: isc_dsql_fetch into one XSQLDA until status 100. *floor, object API*: "
                         "IAttachment::prepare, IStatement::openCursor and IResultSet::fetchNext into one message buffer "
                         "(firebird/Interface.h), nothing kept. Every contender prepares and executes its statement in its run. "
                         "Medians of %4 alternating rounds (%5 at 1 000 000).")
                         .arg(Fleets::photoEvery(sizes.browse.first()))
                         .arg(fleets.photo().size() / 1024)
                         .arg(Fleets::photoEvery(1000000))
                         .arg(sizes.rounds)
                         .arg(sizes.largeRounds));

    const QString columns = nonBlobSelect();
    // Held in a variable because the object API walk takes a pointer into these bytes in each
    // round.
    const QByteArray star = kSelect.toLatin1();
    QList<QStringList> rows;
    QList<double> floorRatios, freshRatios, readRatios;
    // The four contenders attach to the same database for the whole iteration, so the cost of
    // attaching stays out of their runs, and they are closed before the next size starts.
    for (int vehicles : sizes.browse) {
        const QString path = fleets.database(vehicles);
        OurBrowse ours(path);
        QtBrowse qt(path);
        BareSession bare(path);
        ObjectSession object(path);
        // Starts at zero, so a contender that did not run fails the check below just like one that
        // stopped early.
        int walked[4] = {};
        const QList<Timing> t = alternate(
            {
                {QStringLiteral("ours, walk"), [&] { walked[0] = ours.walk(); }, [&] { ours.query.close(); }},
                {QStringLiteral("ours, walk, fresh memory"), [&] { ours.walk(); },
                 [&] {
                     // Closing comes first, because a result's blocks become spare only when it is
                     // closed; releasing before that would leave them to be reused by the next
                     // walk.
                     ours.query.close();
                     fbdb::RowStore::releaseSpareBlocks();
                 }},
                {QStringLiteral("ours, walk + read"), [&] { ours.walkReading(); }, [&] { ours.query.close(); }},
                {QStringLiteral("Qt QIBASE, SELECT *"), [&] { walked[1] = qt.walk(); }},
                {QStringLiteral("Qt QIBASE, 17 columns, forward-only"), [&] { qt.walk(columns, true, true); }},
                {QStringLiteral("Qt QIBASE, 17 columns, not forward-only"), [&] { qt.walk(columns, false, true); }},
                {QStringLiteral("bare"), [&] { walked[2] = bare.walkAll(); }},
                {QStringLiteral("floor, object API"), [&] { walked[3] = object.walkAll(star.constData()); }},
            },
            vehicles >= 1000000 ? sizes.largeRounds : sizes.rounds);
        ours.query.close();
        // Covers the four whole-row walks that store a count: ours, Qt with SELECT *, bare and the
        // object API. The runs that read values do not store one.
        for (int w : walked)
            if (w != vehicles)
                throw std::runtime_error("a contender did not walk every row");
        // These names must match the strings given to alternate above, letter for letter.
        const double bareMs = byName(t, QStringLiteral("bare")).median();
        const double floorMs = byName(t, QStringLiteral("floor, object API")).median();
        for (const Timing& timing : t)
            rows << QStringList{QString::number(vehicles), timing.name, ms(timing.median()), ms(timing.min()),
                                ratio(timing.median() / bareMs), ratio(timing.median() / floorMs), percent(timing.spread())};
        // Below 1 means faster than the floor: 220 ms against 200 ms gives 1.1, which just meets
        // the goal.
        floorRatios << byName(t, QStringLiteral("ours, walk")).median() / floorMs;
        freshRatios << byName(t, QStringLiteral("ours, walk, fresh memory")).median() / floorMs;
        // Turned the other way round from the two ratios above: Qt's time over ours, so larger is
        // better. 300 ms against 150 ms gives 2.0.
        readRatios << byName(t, QStringLiteral("Qt QIBASE, 17 columns, forward-only")).median()
                          / byName(t, QStringLiteral("ours, walk + read")).median();
    }
    report.table({QStringLiteral("vehicles"), QStringLiteral("contender"), QStringLiteral("median ms"),
                  QStringLiteral("min ms"), QStringLiteral("vs bare"), QStringLiteral("vs floor"),
                  QStringLiteral("spread")},
                 rows);

    QStringList floorFigures, freshFigures, readFigures;
    bool floorMet = true, readMet = true;
    for (int i = 0; i < sizes.browse.size(); ++i) {
        floorFigures << QStringLiteral("%1 at %2").arg(ratio(floorRatios[i])).arg(sizes.browse[i]);
        freshFigures << QStringLiteral("%1 at %2").arg(ratio(freshRatios[i])).arg(sizes.browse[i]);
        readFigures << QStringLiteral("%1 at %2").arg(ratio(readRatios[i])).arg(sizes.browse[i]);
        // Each size appears in the figures, but only those from 100 000 up decide the goal: a
        // ratio of 1.3 at 10 000 is shown and fails nothing. A smoke run lets its small sizes
        // decide. One size that misses is enough to turn the flag false for good.
        if (sizes.browse[i] >= 100000 || sizes.smoke) {
            floorMet = floorMet && floorRatios[i] <= 1.1;
            readMet = readMet && readRatios[i] >= 1.5;
        }
    }
    report.goal(QStringLiteral("ours, walk within 1.1x of the object-API floor at 100 000 vehicles and up"), floorMet,
                floorFigures.join(QStringLiteral(", "))
                    + QStringLiteral("; into fresh memory, as a first open in a process: ")
                    + freshFigures.join(QStringLiteral(", ")));
    report.goal(QStringLiteral("ours, walk + read at least 1.5x faster than Qt QIBASE on the 17 columns, forward-only"),
                readMet, QStringLiteral("QIBASE / ours: ") + readFigures.join(QStringLiteral(", ")));

    // Takes the last size for the largest, so sizes.browse has to be in ascending order.
    const QString largest = fleets.database(sizes.browse.last());
    QList<QStringList> memoryRows;
    QMap<QString, Memory> memory;
    for (const QString& contender :
         {QStringLiteral("ours"), QStringLiteral("window"), QStringLiteral("bare"), QStringLiteral("qt")}) {
        // The contenders run one after another, since probeInChild waits for its child, and the
        // connections of the timing loop are closed by now.
        memory[contender] = probeInChild(contender, largest);
        memoryRows << QStringList{contender, megabytes(memory[contender].baseline), megabytes(memory[contender].after),
                                  megabytes(memory[contender].grown()), megabytes(memory[contender].peak)};
    }
    report.paragraph(QStringLiteral(
                         "Memory after walking all %1 rows, each contender in a process of its own (VmRSS from /proc/self/status; "
                         "the baseline is taken attached, after an empty SELECT, before any row is read). *ours*: the data "
                         "layer's walk; *window*: the real window opened on its first vehicle, then `>>` (every row fetched "
                         "into the browse query and announced to the grid). The bare loop keeps no row, so its growth is the "
                         "engine's own page cache; ours minus bare is what our data layer holds.")
                         .arg(sizes.browse.last()));
    report.table({QStringLiteral("contender"), QStringLiteral("baseline"), QStringLiteral("after walk"),
                  QStringLiteral("growth"), QStringLiteral("peak (VmHWM)")},
                 memoryRows);

    // The bare walk keeps no row, so its growth stands for the engine and is subtracted from the
    // others. Bare 20000 kB, ours 120000 and window 160000 give held 100000 and windowHeld 140000;
    // the difference of 40000 is under half of held, so the goal is met. At 1 000 000 rows, held
    // is 100000 * 1024 / 1000000, about 102 bytes a row.
    const double engine = double(memory[QStringLiteral("bare")].grown());
    const double held = double(memory[QStringLiteral("ours")].grown()) - engine;
    const double windowHeld = double(memory[QStringLiteral("window")].grown()) - engine;
    const double rowsWalked = double(sizes.browse.last());
    // Rows held twice would show as the window holding about twice the walk.
    report.goal(QStringLiteral("each row held once: `>>` through the window holds less than half a row more than the walk"),
                windowHeld - held < held / 2,
                QStringLiteral("walk %1 (%2 bytes a row), window `>>` %3 (%4 bytes a row), beyond the engine's own")
                    .arg(megabytes(held))
                    .arg(qRound(held * 1024 / rowsWalked))
                    .arg(megabytes(windowHeld))
                    .arg(qRound(windowHeld * 1024 / rowsWalked)));
}

} // namespace bench
