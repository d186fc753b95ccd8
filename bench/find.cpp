/*
 * Measures how fast a search answers a keystroke and how fast the whole fleet is exported, and
 * writes tables and goals into the report. Both workloads run on the database size that goalFleet
 * picks. The search is asynchronous, so searchMs turns one request into a blocking call with a
 * local event loop, and the search measurements are built on it. The export is timed for XLSX
 * alone, then the CSV export takes turns with writeCsvFloor and the two files are compared.
 */
#include "bench/csv_floor.h"
#include "bench/fleet.h"
#include "bench/runner.h"
#include "bench/workloads.h"

#include "registry/db/connection.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"
#include "registry/fleet/fleet_export.h"
#include "registry/fleet/vehicle_search.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <stdexcept>
#include <vector>

namespace bench {

namespace {

// Milliseconds from the keystroke to its result on the screen's thread.
double searchMs(VehicleSearch& search, const QString& typed, int* rows = nullptr)
{
    // The slots and the timeout are tied to this loop, so none of them can fire into a finished
    // call. With neither signal in 30 seconds the loop ends anyway, and the elapsed time is
    // returned with 0 rows.
    QEventLoop loop;
    bool failed = false;
    int shown = 0;
    const auto found = QObject::connect(&search, &VehicleSearch::found, &loop, [&](const VehicleSearchResult& result) {
        shown = int(result.vehicles.size());
        loop.quit();
    });
    const auto fail = QObject::connect(&search, &VehicleSearch::failed, &loop, [&] {
        failed = true;
        loop.quit();
    });
    QElapsedTimer timer;
    timer.start();
    search.search(typed);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    QObject::disconnect(found);
    QObject::disconnect(fail);
    if (failed)
        throw std::runtime_error("the search failed");
    if (rows)
        *rows = shown;
    return elapsed;
}

double median(std::vector<double> values)
{
    // Takes the upper of the two middle values for an even count, unlike Timing::median: 1, 2, 3,
    // 4 gives 3.
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The fleet the goals name, 100 000 vehicles: with --large the browse's
// largest is ten times that.
int goalFleet(const Sizes& sizes)
{
    // Starts from the first size, which is kept whatever it is, so the list must not be empty.
    // Sizes of 10 000, 100 000 and 1 000 000 give 100 000.
    int vehicles = sizes.browse.first();
    for (const int size : sizes.browse)
        if (size <= 100000)
            vehicles = std::max(vehicles, size);
    return vehicles;
}

} // namespace

// Runs four measurements in turn: fixed texts under two part counts, typing without waiting,
// typing with waiting, and a search after another attachment's save. Only the first, with the
// window's own part count, decides the goal at the end.
void findWorkload(const Sizes& sizes, Fleets& fleets, Report& report)
{
    const int vehicles = goalFleet(sizes);
    const QString database = fleets.database(vehicles);
    const QStringList params{QStringLiteral("user_name=") + benchUser()};

    report.heading(QStringLiteral("Find: one keystroke's results (%1 vehicles, embedded engine)").arg(vehicles));
    report.paragraph(QStringLiteral(
        "From `search()` to the `found()` signal on the window's thread, over the search's own attachments. One part "
        "(the window's, on the embedded engine) searches its copy of the fleet's searched columns, after asking the "
        "database whether any vehicle changed (one pass over the table that compares no text); four parts search in "
        "the engine, each a range of plates, for comparison. In the engine a text that few vehicles hold reads the "
        "whole fleet; one that many hold stops at the 201st."));

    // Texts that the fleet holds everywhere, in a few vehicles, and nowhere.
    const QStringList texts{QStringLiteral("b"), QStringLiteral("AAB"), QStringLiteral("aab0"),
                            QStringLiteral("bandeirantes"), QStringLiteral("gol"), QStringLiteral("9BW0000000004"),
                            QStringLiteral("1000000791"), QStringLiteral("joão"), QStringLiteral("ZZZZZ")};
    double worst = 0;
    QList<QStringList> rows;
    // The parts the window uses, and four for comparison.
    const int used = VehicleSearch::partsFor(database);
    // The second count is 1 when the window already uses 4, so that the same count is not measured
    // twice.
    for (const int parts : {used, used == 4 ? 1 : 4}) {
        VehicleSearch search(database, params, parts);
        searchMs(search, QStringLiteral("x")); // the attachments are made
        for (const QString& text : texts) {
            std::vector<double> times;
            times.reserve(size_t(sizes.fastRounds));
            int shown = 0;
            for (int round = 0; round < sizes.fastRounds; ++round) {
                // An unrelated text goes between the timed rounds, so that none of them repeats or
                // narrows the search just before it.
                searchMs(search, QStringLiteral("~~"));
                times.push_back(searchMs(search, text, &shown));
            }
            const double typical = median(times);
            // Needs at least one round, as max_element on an empty list has nothing to point to.
            const double slowest = *std::max_element(times.begin(), times.end());
            // The goal is judged on the slowest round of any text, not on a median.
            if (parts == used)
                worst = std::max(worst, slowest);
            rows.append({QString::number(parts), QStringLiteral("`%1`").arg(text), QString::number(shown), ms(typical), ms(slowest)});
        }
    }
    report.table({QStringLiteral("parts"), QStringLiteral("text"), QStringLiteral("rows"), QStringLiteral("median"),
                  QStringLiteral("slowest")},
                 rows);

    // Typing: one key every 40 ms; only the last one's result counts.
    VehicleSearch search(database, params);
    searchMs(search, QStringLiteral("x"));
    QElapsedTimer typing;
    typing.start();
    const QString word = QStringLiteral("bandeirantes");
    // Stops one short of the word: 11 prefixes from "b" to "bandeirante" are sent without waiting
    // for their results, and the twelfth key is the one timed below.
    for (int i = 1; i < word.size(); ++i) {
        search.search(word.left(i));
        // Waits in an event loop and not in a sleep, so that signals from the search are still
        // delivered.
        QEventLoop pause;
        QTimer::singleShot(40, &pause, &QEventLoop::quit);
        pause.exec();
    }
    const double lastKey = searchMs(search, word);
    report.paragraph(QStringLiteral("Typing \"%1\" a key every 40 ms: the last key's result after %2.").arg(word, ms(lastKey)));

    // Typing a chassis that one vehicle holds, waiting for each key's result:
    // once the list holds every match, the next keys look only among them.
    const QString chassis = QStringLiteral("9BW00000000004251");
    std::vector<double> keys;
    for (int i = 1; i <= chassis.size(); ++i)
        keys.push_back(searchMs(search, chassis.left(i)));
    const auto slow = std::count_if(keys.begin(), keys.end(), [](double t) { return t > 100; });
    report.paragraph(QStringLiteral("Typing the chassis \"%1\" key by key: median %2, slowest %3; %4 of %5 keys over 100 ms.")
                         .arg(chassis, ms(median(keys)), ms(*std::max_element(keys.begin(), keys.end())))
                         .arg(slow)
                         .arg(keys.size()));
    // Another user saves a vehicle between two keys: the copy is read again.
    {
        Connection other;
        other.setDatabaseName(database);
        other.params() = params;
        other.open();
        Transaction transaction(&other);
        Query update(&other, &transaction);
        update.addSql(QStringLiteral("UPDATE VEICULOS SET COR = :xCOR WHERE PLACA = :xPLACA"));
        std::vector<double> afterSave;
        for (int round = 0; round < sizes.fastRounds; ++round) {
            transaction.start();
            // The colour alternates so that every save after the first writes a different value
            // from the one before; the searched text alternates as well, so no key repeats the
            // last. The commit comes before the search, because the search's own attachments
            // cannot see the change until then.
            update.setParamText(0, round % 2 ? QStringLiteral("PRATA") : QStringLiteral("PRETO"));
            update.setParamText(1, plateOf(vehicles / 2));
            update.execSql();
            transaction.commit();
            afterSave.push_back(searchMs(search, round % 2 ? QStringLiteral("ZZZZZ") : QStringLiteral("ZZZZY")));
        }
        other.close();
        report.paragraph(QStringLiteral("The key after another attachment saved a vehicle (the copy read again): median %1, slowest %2.")
                             .arg(ms(median(afterSave)), ms(*std::max_element(afterSave.begin(), afterSave.end()))));
    }
    // A smoke run passes whatever its figures, which still appear in the report.
    report.goal(QStringLiteral("each keystroke's results within 100 ms at 100 000 vehicles"), sizes.smoke || worst <= 100,
                QStringLiteral("slowest %1 with %2 part(s)").arg(ms(worst)).arg(used));
}

void exportWorkload(const Sizes& sizes, Fleets& fleets, Report& report)
{
    const int vehicles = goalFleet(sizes);
    const QString database = fleets.database(vehicles);
    Connection connection;
    connection.setDatabaseName(database);
    connection.params() = {QStringLiteral("user_name=") + benchUser()};
    connection.open();
    // Its destructor deletes the folder together with the exported files.
    const QTemporaryDir folder;

    report.heading(QStringLiteral("Export: the whole fleet (%1 vehicles)").arg(vehicles));
    const QString xlsx = folder.filePath(QStringLiteral("frota.xlsx"));
    std::vector<double> times;
    // Half the rounds, but at least one: with rounds at 1 the division gives 0, and the slowest
    // time below needs a value.
    for (int round = 0; round < std::max(1, sizes.rounds / 2); ++round) {
        QElapsedTimer timer;
        timer.start();
        exportFleet(connection, xlsx, ExportFormat::Xlsx);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const double slowest = *std::max_element(times.begin(), times.end());
    // megabytes() takes kilobytes, hence the division of the byte size by 1024.
    report.table({QStringLiteral("format"), QStringLiteral("median"), QStringLiteral("file")},
                 {{QStringLiteral("xlsx"), ms(median(times)), megabytes(double(QFileInfo(xlsx).size()) / 1024)}});
    report.goal(QStringLiteral("100 000 vehicles exported in under 3 s"), sizes.smoke || slowest < 3000,
                QStringLiteral("slowest %1").arg(ms(slowest)));

    // The CSV against a bare writer of the same bytes, in turns.
    const QString csv = folder.filePath(QStringLiteral("frota.csv"));
    const QString bare = folder.filePath(QStringLiteral("bare.csv"));
    // The untimed first round of alternate() also pays for the byte table that writeCsvFloor
    // builds once per process.
    const QList<Timing> timings = alternate({{QStringLiteral("bare writer"), [&] { writeCsvFloor(database, bare); }},
                                             {QStringLiteral("CSV export"), [&] { exportFleet(connection, csv, ExportFormat::Csv); }}},
                                            std::max(1, sizes.rounds));
    connection.close();
    QFile a(csv);
    QFile b(bare);
    // A file that cannot be opened makes this false, and outside a smoke run the goal fails with
    // it. Both files are read whole into memory.
    const bool same = a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && a.readAll() == b.readAll();
    QList<QStringList> rows;
    for (const Timing& t : timings)
        rows.append({t.name, ms(t.min()), ms(t.median()), ms(t.max())});
    report.table({QStringLiteral("CSV, %1 rounds").arg(std::max(1, sizes.rounds)), QStringLiteral("min"), QStringLiteral("median"),
                  QStringLiteral("max")},
                 rows);
    // Medians of 600 ms and 500 ms give 1.2, which still meets the goal; a fast export whose bytes
    // differ does not.
    const double ratio = byName(timings, QStringLiteral("CSV export")).median() / byName(timings, QStringLiteral("bare writer")).median();
    report.paragraph(QStringLiteral("The files are %1 (%2).").arg(same ? QStringLiteral("byte for byte the same") : QStringLiteral("**different**"), megabytes(double(QFileInfo(csv).size()) / 1024)));
    report.goal(QStringLiteral("CSV export at most 1.2x a bare writer of the same bytes"), sizes.smoke || (same && ratio <= 1.2),
                QStringLiteral("%1x (medians)").arg(ratio, 0, 'f', 2));
}

} // namespace bench
