/*
 * Times opening the module's window on fleets of several sizes and sets the result against the
 * engine running the expiry notice's two statements alone. Each fleet supplies two contenders, an
 * opening and a fresh attachment, and all of them take turns in one call of alternate(). The
 * openings also record when the window painted and when the notice was up, in lists that match the
 * timings by fleet and round. Tables and goals are then worked out from these lists, with the
 * first size in sizes.startup as the base of the comparisons.
 */
#include "bench/fleet.h"
#include "bench/runner.h"
#include "bench/workloads.h"

#include "bench/bare_client.h"
#include "bench/plugin_host.h"

#include "platform/win1252.h"
#include "registry/fleet/month_names.h"
#include "registry/fleet/vehicle_statements.h"

#include <QDate>
#include <stdexcept>
#include <vector>

namespace bench {

void startupWorkload(const Sizes& sizes, Fleets& fleets, Report& report)
{
    // The notice's two statements as the engine runs them, with the month
    // names written into them.
    const int month = QDate::currentDate().month();
    // The statements are stored with next month first and the current month second. In June the
    // loop yields 7 and 6; in December it wraps round and yields 1 and 12.
    QList<QByteArray> noticeSql;
    for (int due : {month < 12 ? month + 1 : 1, month}) {
        QString sql = VehicleStatements::expiryNotice().join(QLatin1Char('\n'));
        // The month's name goes in as a quoted literal because walkAll() is given only the
        // statement's text and no parameter values.
        sql.replace(QStringLiteral(":XMES"), QStringLiteral("'%1'").arg(monthName(due)));
        noticeSql << Win1252::encode(sql);
    }
    // Returns the rows of both statements added together, which the last table shows as the
    // vehicles due. The texts are captured by copy, so the lambda does not depend on the list
    // outside.
    const auto bothStatements = [noticeSql](ObjectSession& object) {
        return object.walkAll(noticeSql[0].constData()) + object.walkAll(noticeSql[1].constData());
    };
    // One host serves all the openings. It is declared before the contenders because their lambdas
    // keep a reference to it.
    PluginHost host;
    QList<Contender> contenders;
    // Per fleet, when the window first painted and when the notice was up,
    // in each round (the warm-up's first).
    QList<std::vector<double>> painted(sizes.startup.size());
    QList<std::vector<double>> noticeUp(sizes.startup.size());
    // This and the two lists above get one slot per fleet up front, as the contenders write to
    // them by index. The count due is overwritten on each run, whereas the paint times are
    // appended.
    QList<int> due(sizes.startup.size());
    for (int i = 0; i < sizes.startup.size(); ++i) {
        const int vehicles = sizes.startup[i];
        const QString path = fleets.database(vehicles, true);
        // The index and the path are captured by value, since both end with this pass of the loop
        // while the contender runs later. Closing the window is a separate function, which keeps
        // it out of the timed part.
        contenders << Contender{QStringLiteral("%1 vehicles").arg(vehicles),
                                [&host, &painted, &noticeUp, i, path] {
                                    host.open(path, benchUser(), QString());
                                    // Nanoseconds become milliseconds, the unit of the timings
                                    // they are later divided by: 1 500 000 ns is stored as 1.5.
                                    painted[i].push_back(double(host.paintedNs()) / 1e6);
                                    noticeUp[i].push_back(double(host.firstBoxNs()) / 1e6);
                                    if (host.shownPlate() != plateOf(0))
                                        throw std::runtime_error("the window does not show the first vehicle");
                                },
                                [&host] { host.close(); }};
    }
    // What the engine alone takes for the notice's two statements, on the
    // object API with nothing kept: the part of the opening that grows with
    // the fleet. As at start-up, no other attachment keeps the engine's page
    // cache. Taking turns with the openings, so that both meet the same
    // machine.
    for (int i = 0; i < sizes.startup.size(); ++i) {
        const QString path = fleets.database(sizes.startup[i], true);
        // These are appended after all the openings, so with three fleets the openings take
        // positions 0 to 2 and the attachments 3 to 5 in the same order.
        contenders << Contender{QStringLiteral("fresh attachment"),
                                [&, i, path] {
                                    // The session is local to the lambda, so attaching and
                                    // detaching are both inside the timing and no cache passes
                                    // from one round to the next.
                                    ObjectSession object(path);
                                    due[i] = bothStatements(object);
                                },
                                [&host] { host.close(); }};
    }
    // The notice's goal is a few per cent, on a machine whose noise is about as much.
    const int rounds = sizes.rounds * 2;
    // The untimed warm-up makes each contender run rounds + 1 times. With 10 rounds and three
    // fleets the host must therefore have collected 33 boxes, which is checked below.
    const QList<Timing> all = alternate(contenders, rounds);
    host.close();
    // Splitting the list at the number of fleets gives two lists in which the same index means the
    // same fleet.
    const QList<Timing> t = all.mid(0, sizes.startup.size());
    const QList<Timing> fresh = all.mid(sizes.startup.size());
    // Every opening of every fleet lists its due vehicles: two of 10, a sixth of any other.
    if (host.boxes.size() != t.size() * (rounds + 1))
        throw std::runtime_error("an opening showed no expiry notice");

    report.heading(QStringLiteral("3. Start-up: CallProc until the window shows its first vehicle"));
    report.paragraph(QStringLiteral(
                         "The benchmark plays the host: a QApplication, a shown 1024 × 768 parent widget, libveiculos.so loaded "
                         "with dlopen once, CallProc called with the parent's window id and an embedded database. Timed from the "
                         "call until it returns and one pass of the event loop has painted the window (the window shows the "
                         "first vehicle, whose photo is a %1 KB JPEG). The fleets are real ones: the document months run "
                         "through all twelve, so one vehicle in six falls due this month or the next and the expiry notice "
                         "lists them (its two queries go through the schema's index on MES_VENCIMENTO_DOCUMENTO). The timing "
                         "includes the notice: the box is answered once its first paint is through, and the window paints "
                         "after it. The window is closed after each opening, outside the timing. Medians of %2 alternating "
                         "rounds, the openings taking turns with the statements alone below.")
                         .arg(fleets.photo().size() / 1024)
                         .arg(rounds));
    // The median of the first fleet is the base for the ratio column here and for the start-up
    // goals at the end.
    const double smallest = t.first().median();
    QList<QStringList> rows;
    for (const Timing& timing : t)
        rows << QStringList{timing.name, ms(timing.median()), ms(timing.min()), ratio(timing.median() / smallest),
                            percent(timing.spread())};
    report.table({QStringLiteral("database"), QStringLiteral("median ms"), QStringLiteral("min ms"),
                  QStringLiteral("vs %1").arg(t.first().name), QStringLiteral("spread")},
                 rows);

    // The same openings, seen by the user: when the window first painted,
    // and when the notice was up.
    QList<Timing> paintedTimings;
    QList<Timing> noticeTimings;
    QList<QStringList> seenRows;
    for (int i = 0; i < t.size(); ++i) {
        // The first entry is the warm-up, which the timings from alternate() do not contain.
        // Dropping it leaves the same number of entries, so that entry n here and in fresh[i].ms
        // come from the same round.
        paintedTimings << Timing{t[i].name, std::vector<double>(painted[i].begin() + 1, painted[i].end())};
        noticeTimings << Timing{t[i].name, std::vector<double>(noticeUp[i].begin() + 1, noticeUp[i].end())};
        // The last column divides the notice's median by a sum of two medians. A notice up at 130
        // ms, against 20 ms for the statements and 100 ms for the smallest fleet's painting, gives
        // 130 / 120, or about 1.08.
        seenRows << QStringList{t[i].name,
                                ms(paintedTimings[i].median()),
                                ms(paintedTimings[i].min()),
                                ratio(paintedTimings[i].median() / paintedTimings.first().median()),
                                ms(noticeTimings[i].median()),
                                ms(noticeTimings[i].min()),
                                ratio(noticeTimings[i].median()
                                      / (fresh[i].median() + paintedTimings.first().median()))};
    }
    // The notice's goal round by round: each opening against the floor timed
    // in the same round, so that a swing of the machine's load moves both.
    QList<Timing> noticeVsFloor;
    QList<QStringList> goalRows;
    for (int i = 0; i < t.size(); ++i) {
        Timing perRound{t[i].name, {}};
        // The ratio is formed within each round, and its minimum, median and maximum are taken
        // afterwards. This is not the ratio of medians in the table above, and the two can differ.
        for (size_t round = 0; round < fresh[i].ms.size(); ++round)
            perRound.ms.push_back(noticeTimings[i].ms[round]
                                  / (fresh[i].ms[round] + paintedTimings.first().ms[round]));
        goalRows << QStringList{t[i].name, ratio(perRound.min()), ratio(perRound.median()), ratio(perRound.max())};
        noticeVsFloor << perRound;
    }
    report.paragraph(QStringLiteral(
        "The same openings as the user sees them, timed from the call: *painted* when the module's window (or a "
        "widget in it) gets its first paint event, *notice up* when the expiry notice's box has painted; *vs the "
        "engine* sets that against the statements alone on a fresh attachment (below) plus the window painted at "
        "10 vehicles."));
    report.table({QStringLiteral("database"), QStringLiteral("painted, median ms"), QStringLiteral("min ms"),
                  QStringLiteral("vs %1").arg(t.first().name), QStringLiteral("notice up, median ms"),
                  QStringLiteral("min ms"), QStringLiteral("vs the engine")},
                 seenRows);

    report.paragraph(QStringLiteral(
        "The notice's goal, round by round: in each round, the notice up over the statements on a fresh "
        "attachment (below) plus the window painted at 10 vehicles, both timed in that round."));
    report.table({QStringLiteral("database"), QStringLiteral("notice up vs the floor, min"), QStringLiteral("median"),
                  QStringLiteral("max")},
                 goalRows);

    QList<QStringList> floorRows;
    for (int i = 0; i < sizes.startup.size(); ++i) {
        const QString path = fleets.database(sizes.startup[i], true);
        // Opened only now, after the openings and fresh attachments are done, because a session
        // held open would have kept the page cache alive for them. It stays open through all the
        // rounds of the one contender below.
        ObjectSession held(path);
        const QList<Timing> warm = alternate({{QStringLiteral("cache warm"), [&] { bothStatements(held); }}}, rounds);
        floorRows << QStringList{t[i].name,
                                 QString::number(due[i]),
                                 ms(fresh[i].median()),
                                 ms(fresh[i].min()),
                                 ms(warm.first().median()),
                                 ms(warm.first().min())};
    }
    report.paragraph(QStringLiteral(
        "The notice's two statements alone, as the engine runs them (object API, rows fetched into one buffer "
        "and dropped), on the same databases. *Fresh attachment*: attach, both statements, detach, with no other "
        "attachment open, so the engine's page cache starts empty as in a start-up; *cache warm*: both statements again on an "
        "attachment that stays open."));
    report.table({QStringLiteral("database"), QStringLiteral("vehicles due"), QStringLiteral("fresh attachment, median ms"),
                  QStringLiteral("min ms"),
                  QStringLiteral("cache warm, median ms"), QStringLiteral("min ms")},
                 floorRows);
    for (int i = 0; i < sizes.startup.size(); ++i) {
        const int vehicles = sizes.startup[i];
        // Fleets under 100 000 vehicles are too small for the goals and are skipped. A smoke run
        // still judges its last size, so that this part of the code is exercised.
        if (vehicles < 100000 && !(sizes.smoke && i == sizes.startup.size() - 1))
            continue;
        // A fleet of a million or more may take twice the base, any other 1.5 times. With a base
        // of 200 ms, 100 000 vehicles pass at up to 300 ms.
        const double limit = vehicles >= 1000000 ? 2.0 : 1.5;
        report.goal(QStringLiteral("start-up at %1, notice included, within %2x of %3")
                        .arg(t[i].name, QString::number(limit, 'f', 1), t.first().name),
                    t[i].median() <= limit * smallest, ratio(t[i].median() / smallest));
        const double paintRatio = paintedTimings[i].median() / paintedTimings.first().median();
        report.goal(QStringLiteral("the window painted at %1 within 1.2x of %2").arg(t[i].name, t.first().name),
                    paintRatio <= 1.2, ratio(paintRatio));
        // Both limits have to hold: a median of 1.05 still misses the goal if a single round
        // reaches 1.35.
        const Timing& noticeRatio = noticeVsFloor[i];
        report.goal(QStringLiteral("the notice up at %1 within 1.1x of the engine's two statements on a fresh "
                                   "attachment plus the window painted at %2, in the median round, and within "
                                   "1.3x in the worst")
                        .arg(t[i].name, t.first().name),
                    noticeRatio.median() <= 1.1 && noticeRatio.max() <= 1.3,
                    QStringLiteral("min %1, median %2, max %3")
                        .arg(ratio(noticeRatio.min()), ratio(noticeRatio.median()), ratio(noticeRatio.max())));
    }
}

} // namespace bench
