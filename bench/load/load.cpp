// frota_load: many module windows, each in a process of its own
// (window_driver), save on one Firebird server for a fixed time. Each window
// stores a stream of new vehicles of its own and now and then edits one of a
// few vehicles that all windows share, answering the questions the save
// asks. Afterwards every save that a window believes committed is looked up:
// stored exactly once, whole, and no change of another window overwritten
// without a question. See docs/reliability.md.
//
//   frota_load [--windows 10,25,50] [--seconds 60] [--shared 5] [--shared-percent 20] [--out FILE]

#include "server/driver_client.h"
#include "server/firebird_server.h"
#include "server/server_test_helpers.h"
#include "support/db_session.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Set once from the command line and then only read, so the window threads share it by const
// reference without a lock. main keeps shared at 1 or more, because a window picks its vehicle
// with bounded(shared) and needs one to pick.
struct Config {
    int seconds = 60;
    int shared = 5;
    int sharedPercent = 20;
};

// One click on "Salvar", as the window saw it.
struct Save {
    int window = 0;
    // Decides how check() looks the save up: a vehicle of the window's own is searched in
    // VEICULOS, a shared one in HIST.
    bool shared = false;
    QString plate;
    // Window and sequence number, as in 3-17, so no two saves of a run have the same one. Standing
    // in two columns, it also shows a row that was written by halves: the two would differ.
    QString token; // written to PROPRIETARIO and RENAVAM
    QString seenOwner; // shared: PROPRIETARIO as the form showed it before the edit
    bool asked = false; // the question about another user's change
    bool answeredYes = false;
    bool committed = false; // what the window believes
    QString error;
    // The save click alone, from sending the command to its reply. Filling in the form is outside
    // it.
    double ms = 0;
    // Taken just before the click, so a save belongs to the part of the run it began in.
    double at = 0; // seconds since the start of the run
};

// Padded to four digits: k = 3 gives SHR-0003. runWindow and check() tell shared rows by the
// prefix SHR-, and own plates begin with W, so the two kinds cannot collide.
QString sharedPlate(int k)
{
    return QStringLiteral("SHR-%1").arg(k, 4, 10, QLatin1Char('0'));
}

// Window 27 and n = 5 give WBB-0005: 27 / 26 is 1, the letter B, and 27 % 26 is 1 again. Plates
// stay distinct for up to 676 windows and 10 000 own vehicles per window; beyond that they repeat,
// and check() counts on one row per plate.
QString ownPlate(int window, int n)
{
    const QChar letters[] = {QLatin1Char('W'), QChar(u'A' + window / 26 % 26), QChar(u'A' + window % 26)};
    return QString(letters, 3) + QStringLiteral("-%1").arg(n % 10000, 4, 10, QLatin1Char('0'));
}

// The windows open one after the other (a copy of the driver being written
// while another thread forks would make its exec fail with "text file
// busy"), then all start saving together.
struct Start {
    // Held from the making of the folder until the driver has answered the open command.
    std::mutex opening;
    // Windows that have finished opening, with or without success.
    std::atomic<int> ready{0};
    // Set after the clock has started. A window that sees it true may therefore read the clock.
    std::atomic<bool> go{false};
    // One clock for the whole run, started by runLoad. The windows only read it.
    QElapsedTimer clock;
};

// A reply that timed out does not count as done, even with ok set.
bool done(const DriverClient::Reply& reply)
{
    return reply.ok && !reply.timedOut;
}

// One window's run. Everything that goes wrong is recorded, nothing thrown.
void runWindow(int window, const QString& folder, const QString& url, const QString& user, const QString& password,
               const Config& config, Start& start, std::vector<Save>& saves, QStringList& problems)
{
    // Declared outside the try block so that it outlives the opening. A null client afterwards
    // means that the window did not open.
    std::unique_ptr<DriverClient> client;
    try {
        // The lock goes with the try block, on an exception too, so a window that fails to open
        // does not keep the next ones waiting.
        const std::lock_guard<std::mutex> lock(start.opening);
        QDir().mkpath(folder);
        client = std::make_unique<DriverClient>(folder, password);
        const DriverClient::Reply opened = client->open(url, user);
        // A command that went through but answered something other than "open" is a failure as
        // well.
        if (!done(opened) || opened.value != QLatin1String("open"))
            throw std::runtime_error("did not open: " + opened.value.toStdString());
    } catch (const std::exception& error) {
        // problems and saves belong to this thread alone until runLoad has joined it, so neither
        // needs a lock.
        problems << QStringLiteral("window %1: %2").arg(window).arg(QString::fromUtf8(error.what()));
        client.reset();
    }
    // Counted for a window that failed to open too. runLoad waits for the full number and would
    // otherwise never give the start.
    ++start.ready;
    if (!client)
        return;
    while (!start.go)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const QElapsedTimer& clock = start.clock;
    DriverClient& driver = *client;
    try {
        // The seed depends on the window number alone: a window makes the same sequence of draws
        // in every run, and different windows have different seeds (window 0 has 1, window 2 has
        // 15839).
        QRandomGenerator random(quint32(window * 7919 + 1));
        // For the steps around a save. A failure here throws and ends this window's run, since the
        // form is then in an unknown state.
        const auto run = [&](const QStringList& command) {
            const DriverClient::Reply reply = driver.command(command);
            if (!done(reply))
                throw std::runtime_error(command.join(QLatin1Char(' ')).toStdString() + ": " + reply.value.toStdString());
            return reply;
        };
        const auto set = [&](const char* control, const QString& text) {
            run({QStringLiteral("set"), QString::fromLatin1(control), text});
        };
        // own numbers the window's new vehicles, sequence every attempt, shared or not. A token is
        // used up even when the attempt is given up below, so none comes twice.
        int own = 0;
        int sequence = 0;
        // Looked at between saves only. One that began before the end is finished, so the run
        // lasts somewhat longer than config.seconds.
        while (clock.elapsed() < qint64(config.seconds) * 1000) {
            Save save;
            save.window = window;
            // bounded(100) draws 0 to 99, so 20 percent means the draws 0 to 19; 0 makes no save
            // shared and 100 makes every one shared.
            save.shared = random.bounded(100) < config.sharedPercent;
            save.token = QStringLiteral("%1-%2").arg(window).arg(sequence++);
            if (save.shared) {
                // The shared vehicles come first in the server's order.
                const int k = int(random.bounded(config.shared));
                // Back to the first vehicle before counting forward, wherever the last save left
                // the form. For k = 3 that is one click on BtPrimeiro and three on BtProximo.
                run({QStringLiteral("click"), QStringLiteral("BtPrimeiro")});
                for (int i = 0; i < k; ++i)
                    run({QStringLiteral("click"), QStringLiteral("BtProximo")});
                // Read from the form, not computed from k, so the record names the vehicle that is
                // really being edited.
                save.plate = run({QStringLiteral("text"), QStringLiteral("EPlaca")}).value;
                if (!save.plate.startsWith(QLatin1String("SHR-")))
                    continue; // not where the server's order was expected to put it
                // Must be read before EProprietario is set below. check() compares it with the
                // owner that the write replaced.
                save.seenOwner = run({QStringLiteral("text"), QStringLiteral("EProprietario")}).value;
                // Drawn before it is known whether the question will come, so about half of the
                // conflicts are declined and both ways out get used.
                save.answeredYes = random.bounded(2) == 0;
            } else {
                save.plate = ownPlate(window, own++);
                // check() expects these very values back: Carro, the description "Carro - 2010"
                // and a tank of 50. A change here needs the same change there.
                run({QStringLiteral("click"), QStringLiteral("Button3")});
                set("EPlaca", save.plate);
                set("EMarca", QStringLiteral("Carro"));
                set("EAnoFab", QStringLiteral("2010"));
                set("EAnoMod", QStringLiteral("2011"));
                set("ETanque", QStringLiteral("50"));
                // With yes as the answer, a new vehicle counts as committed unless an error is
                // reported.
                save.answeredYes = true;
            }
            // Sent before the click, because the save command returns with the boxes it met
            // already in its reply and leaves no moment to answer them.
            run({QStringLiteral("answer"), save.answeredYes ? QStringLiteral("ButtonYes") : QStringLiteral("ButtonNo")});
            set("EProprietario", save.token);
            set("ERenavam", save.token);

            save.at = double(clock.elapsed()) / 1000.0;
            QElapsedTimer timer;
            timer.start();
            // Not through run(): a failed or timed-out save is a result to record, and the window
            // goes on with its next one.
            const DriverClient::Reply reply = driver.command(clickSave(), 120000);
            save.ms = double(timer.nsecsElapsed()) / 1e6;
            bool failed = !done(reply);
            for (const QString& box : reply.boxes) {
                // Any other box is an error report (the module reports
                // errors in an information box).
                if (box.endsWith(kChangedBox) || box.endsWith(kDeletedBox)) {
                    save.asked = true;
                } else {
                    // With several error boxes the text of the last one is kept.
                    failed = true;
                    save.error = box;
                }
            }
            // If the command itself failed, its own message replaces the text of a box.
            if (!done(reply))
                save.error = reply.value;
            // Declining the question leaves the save uncommitted without making it an error. A
            // save that met no question counts as committed unless it failed, whatever answer was
            // prepared.
            save.committed = !failed && (!save.asked || save.answeredYes);
            // Reached only after the click has returned. A save cut short by an exception is not
            // in the list and shows as a problem text instead.
            saves.push_back(save);
        }
    } catch (const std::exception& error) {
        problems << QStringLiteral("window %1: %2").arg(window).arg(QString::fromUtf8(error.what()));
    }
}

// Picks an existing value by rounded rank and does not interpolate. For ten values and p = 0.5 the
// rank is 4.5, rounded to 5, which is the sixth smallest. The list is taken by value because it
// gets sorted; an empty one gives 0.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(std::lround(p * double(values.size() - 1))));
    return values[index];
}

// Filled in two steps: runLoad sets the counts and times from the windows' records, then check()
// adds the rows and the faults found in the database.
struct Outcome {
    int windows = 0;
    int clicks = 0;
    int committed = 0;
    int asked = 0;
    // A part of asked: the questions answered with no.
    int declined = 0;
    int failed = 0;
    double savesPerSecond = 0;
    // Early and Late are the medians of the saves begun in the first and the last fifth of the
    // run; a gap between them shows saving getting slower as the run goes on.
    double p50 = 0, p99 = 0, p50Early = 0, p50Late = 0;
    int rows = 0;
    // The checks.
    int ownNotStoredOnce = 0;
    // Raised by rows of VEICULOS and by writes in HIST alike, so one bad shared write can count in
    // both.
    int notWhole = 0;
    int silentOverwrites = 0;
    // Shared saves the window holds for not committed, by a no or by an error, whose token is in
    // HIST all the same.
    int declinedButStored = 0;
    // Shared vehicles whose stored owner is not the one that HIST recorded last.
    int lastNotStanding = 0;
    QStringList problems;
    QStringList header; // gstat -h at the end of the run
};

// The stored rows against what the windows believe.
void check(const FirebirdServer& server, const Config& config, const std::vector<Save>& saves, Outcome& outcome)
{
    // Runs after the window threads have ended, so the tables no longer change while they are
    // compared.
    DbSession session(server.databaseUrl(), server.user(), server.password());
    Query& q = session.query;

    QHash<QString, int> ownRows; // plate -> rows whole with its token
    // If a plate has several rows this keeps the owner read last; the count in ownRows fails the
    // save in that case anyway. Both maps hold the shared plates too, which the last loop needs.
    QHash<QString, QString> ownToken;
    q.addSql(QStringLiteral("SELECT PLACA, PROPRIETARIO, RENAVAM, MARCA_MODELO, DESCRICAO, TANQUE FROM VEICULOS"));
    q.open();
    while (!q.eof()) {
        ++outcome.rows;
        const QString plate = q.field(0).asString();
        ownRows[plate] += 1;
        // A shared row only has to agree with itself, as it was set up with another make. One that
        // nobody edited passes with "inicial" in both columns.
        const bool whole = q.field(1).asString() == q.field(2).asString()
                           && (plate.startsWith(QLatin1String("SHR-"))
                               || (q.field(3).asString() == QLatin1String("Carro")
                                   && q.field(4).asString() == QLatin1String("Carro - 2010")
                                   && q.field(5).asInteger() == 50));
        if (!whole)
            ++outcome.notWhole;
        ownToken[plate] = q.field(1).asString();
        q.next();
    }
    q.close();

    // Every committed write of a shared vehicle, in the order the row took them.
    struct Written {
        QString plate, oldOwner, newOwner, newRenavam;
    };
    // Keyed by the new owner, which is the token of the save. A second write of the same token
    // replaces the entry, so tokenCount keeps the number.
    QHash<QString, Written> byToken;
    QHash<QString, QString> lastOwner;
    QHash<QString, int> tokenCount;
    q.clearSql();
    q.addSql(QStringLiteral("SELECT PLACA, OLD_PROP, NEW_PROP, NEW_REN FROM HIST ORDER BY ID"));
    q.open();
    while (!q.eof()) {
        // The trigger writes to HIST within the transaction of the update, so a save that was
        // rolled back leaves nothing to read here.
        const Written w{q.field(0).asString(), q.field(1).asString(), q.field(2).asString(), q.field(3).asString()};
        byToken.insert(w.newOwner, w);
        tokenCount[w.newOwner] += 1;
        // The rows come in the order of ID, so the last assignment for a plate is its latest
        // write.
        lastOwner[w.plate] = w.newOwner;
        q.next();
    }
    session.transaction.commit();

    int ownCommitted = 0;
    for (const Save& save : saves) {
        if (!save.shared) {
            if (save.committed) {
                ++ownCommitted;
                // Fails for a lost row (0), a doubled one (2 or more) and a single one that
                // carries another save's token.
                if (ownRows.value(save.plate) != 1 || ownToken.value(save.plate) != save.token) {
                    ++outcome.ownNotStoredOnce;
                    // Limits the texts only; the counter above goes on.
                    if (outcome.problems.size() < 20)
                        outcome.problems << QStringLiteral("window %1: %2 (%3) stored %4 times, owner %5")
                                                .arg(save.window)
                                                .arg(save.plate, save.token)
                                                .arg(ownRows.value(save.plate))
                                                .arg(ownToken.value(save.plate));
                }
            }
            continue;
        }
        // Looked up in the history, not in the vehicle's row, since a later save may rightly have
        // replaced the token there.
        const auto found = byToken.constFind(save.token);
        if (!save.committed) {
            if (found != byToken.cend())
                ++outcome.declinedButStored;
            continue;
        }
        // A token found once but on another plate is a fault too: the save went to the wrong
        // vehicle.
        if (found == byToken.cend() || tokenCount.value(save.token) != 1 || found->plate != save.plate) {
            ++outcome.ownNotStoredOnce;
            if (outcome.problems.size() < 20)
                outcome.problems << QStringLiteral("window %1: shared %2 (%3) written %4 times")
                                        .arg(save.window)
                                        .arg(save.plate, save.token)
                                        .arg(tokenCount.value(save.token));
            continue;
        }
        if (found->newRenavam != save.token)
            ++outcome.notWhole;
        // Written without a question: it replaced the very version the
        // window had shown, or it overwrote someone's change silently.
        if (!save.asked && found->oldOwner != save.seenOwner)
            ++outcome.silentOverwrites;
    }
    // A vehicle that no window changed has no entry in HIST and is passed over.
    for (int k = 0; k < config.shared; ++k) {
        const QString plate = sharedPlate(k);
        if (lastOwner.contains(plate) && ownToken.value(plate) != lastOwner.value(plate))
            ++outcome.lastNotStanding;
    }
    // With 300 own saves committed and 5 shared vehicles, 305 rows must be there. This also
    // catches a row left by an own save that its window holds for failed, which the loop above
    // does not look up.
    if (outcome.rows != ownCommitted + config.shared)
        outcome.problems << QStringLiteral("%1 rows stored, %2 expected").arg(outcome.rows).arg(ownCommitted + config.shared);
}

// The order matters: the shared rows and HIST are ready before a window opens, the figures are
// taken after the last thread has ended, and check() comes last.
Outcome runLoad(int windows, const Config& config)
{
    Outcome outcome;
    outcome.windows = windows;
    FirebirdServer server;
    // Owner and RENAVAM start out equal, as the whole-row check asks, and "inicial" is the old
    // owner that the first edit should find.
    for (int k = 0; k < config.shared; ++k)
        server.execute(QStringLiteral("INSERT INTO VEICULOS (PLACA, MARCA_MODELO, ANO_FABRICACAO, ANO_MODELO, TANQUE, "
                                      "PROPRIETARIO, RENAVAM) VALUES ('%1', 'Comum', 2000, 2000, 40, 'inicial', 'inicial')")
                           .arg(sharedPlate(k)));
    // The history of the shared vehicles, in the order the rows took the writes.
    server.execute(QStringLiteral("CREATE TABLE HIST (ID INTEGER NOT NULL, PLACA VARCHAR(60), OLD_PROP VARCHAR(60), "
                                  "NEW_PROP VARCHAR(60), NEW_REN VARCHAR(60))"));
    // The table and the sequence have to exist before the trigger that names them.
    server.execute(QStringLiteral("CREATE SEQUENCE HIST_ID"));
    server.execute(QStringLiteral("CREATE TRIGGER HIST_AU FOR VEICULOS AFTER UPDATE AS BEGIN "
                                  "INSERT INTO HIST VALUES (NEXT VALUE FOR HIST_ID, OLD.PLACA, OLD.PROPRIETARIO, "
                                  "NEW.PROPRIETARIO, NEW.RENAVAM); END"));

    // One list for each window, made before the threads start. They hold references into these
    // vectors, so the vectors must not be resized until the threads are joined.
    std::vector<std::vector<Save>> saves(static_cast<size_t>(windows));
    std::vector<QStringList> problems(static_cast<size_t>(windows));
    Start start;
    std::vector<std::thread> threads;
    threads.reserve(size_t(windows));
    for (int w = 0; w < windows; ++w)
        threads.emplace_back(runWindow, w, QDir(server.folder()).filePath(QStringLiteral("w%1").arg(w)),
                             server.databaseUrl(), server.user(), server.password(), std::cref(config), std::ref(start),
                             std::ref(saves[size_t(w)]), std::ref(problems[size_t(w)]));
    while (start.ready < windows)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Started before go is set: the windows read the clock as soon as they see the flag.
    start.clock.start();
    start.go = true;
    for (std::thread& thread : threads)
        thread.join();
    // The measured time, not config.seconds, because the last saves run past the end.
    const double seconds = double(start.clock.elapsed()) / 1000.0;
    // Read before check(), whose own transaction would move these numbers.
    for (const char* name : {"Oldest transaction", "Oldest active", "Oldest snapshot", "Next transaction"})
        outcome.header << QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(server.headerValue(QLatin1String(name)));

    std::vector<Save> all;
    for (const auto& list : saves)
        all.insert(all.end(), list.begin(), list.end());
    for (const QStringList& list : problems)
        outcome.problems << list;
    std::vector<double> latency, early, late;
    for (const Save& save : all) {
        ++outcome.clicks;
        outcome.committed += save.committed;
        outcome.asked += save.asked;
        // Each condition adds 0 or 1.
        outcome.declined += save.asked && !save.answeredYes;
        outcome.failed += !save.error.isEmpty();
        if (!save.error.isEmpty() && outcome.problems.size() < 10)
            outcome.problems << QStringLiteral("window %1, %2: %3").arg(save.window).arg(save.plate, save.error);
        // Failed and declined clicks are timed as well, so the percentiles are over clicks, not
        // commits.
        latency.push_back(save.ms);
        // In a run of 60 s the first fifth ends at 12 s and the last begins at 48 s; a save
        // between them goes in neither list.
        if (save.at < 0.2 * config.seconds)
            early.push_back(save.ms);
        else if (save.at > 0.8 * config.seconds)
            late.push_back(save.ms);
    }
    outcome.savesPerSecond = double(outcome.committed) / seconds;
    outcome.p50 = percentile(latency, 0.5);
    outcome.p99 = percentile(latency, 0.99);
    outcome.p50Early = percentile(early, 0.5);
    outcome.p50Late = percentile(late, 0.5);
    check(server, config, all, outcome);
    return outcome;
}

// Uses the C locale by name, since main makes Brazilian Portuguese the default and that would
// write 1234.5 as 1.234,5.
QString number(double value, int decimals = 0)
{
    return QLocale::c().toString(value, 'f', decimals);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Many module windows saving on one Firebird server"));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("windows"), QStringLiteral("Comma-separated window counts."), QStringLiteral("list"),
                      QStringLiteral("10,25,50")});
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("Run time per count."), QStringLiteral("s"),
                      QStringLiteral("60")});
    parser.addOption({QStringLiteral("shared"), QStringLiteral("Vehicles that all windows edit."), QStringLiteral("n"),
                      QStringLiteral("5")});
    parser.addOption({QStringLiteral("shared-percent"), QStringLiteral("Share of the saves that edit a shared vehicle."),
                      QStringLiteral("p"), QStringLiteral("20")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("Also write the report (Markdown) to <file>."),
                      QStringLiteral("file")});
    parser.process(app);

    Config config;
    // Text that is not a number becomes 0. No window then saves, and the run fails for having
    // committed nothing.
    config.seconds = parser.value(QStringLiteral("seconds")).toInt();
    config.shared = std::max(1, parser.value(QStringLiteral("shared")).toInt());
    config.sharedPercent = parser.value(QStringLiteral("shared-percent")).toInt();

    QString report = QStringLiteral("Run of %1: %2 s per window count, %3 shared vehicles, %4% of the saves on them.\n\n")
                         .arg(QDateTime::currentDateTime().toString(Qt::ISODate))
                         .arg(config.seconds)
                         .arg(config.shared)
                         .arg(config.sharedPercent);
    report += QStringLiteral("| windows | clicks | committed | saves/s | p50 ms | p99 ms | p50 first/last fifth ms | "
                             "questions (declined) | errors | rows | not stored once | not whole | silent overwrites |\n"
                             "|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    // Once false it stays false, but the remaining window counts still run and are reported.
    bool sound = true;
    for (const QString& count : parser.value(QStringLiteral("windows")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        std::fprintf(stderr, "== %s windows\n", qPrintable(count));
        Outcome o;
        try {
            o = runLoad(count.toInt(), config);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "frota_load: %s\n", error.what());
            return 1;
        }
        // Two columns are sums: "not stored once" includes the shared vehicles whose last write
        // does not stand, and "silent overwrites" the declined saves that were stored.
        report += QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 / %8 | %9 (%10) | %11 | %12 | %13 | %14 | %15 |\n")
                      .arg(o.windows)
                      .arg(o.clicks)
                      .arg(o.committed)
                      .arg(number(o.savesPerSecond))
                      .arg(number(o.p50))
                      .arg(number(o.p99))
                      .arg(number(o.p50Early))
                      .arg(number(o.p50Late))
                      .arg(o.asked)
                      .arg(o.declined)
                      .arg(o.failed)
                      .arg(o.rows)
                      .arg(o.ownNotStoredOnce + o.lastNotStanding)
                      .arg(o.notWhole)
                      .arg(o.silentOverwrites + o.declinedButStored);
        std::fprintf(stderr, "  gstat -h: %s\n", qPrintable(o.header.join(QStringLiteral(", "))));
        for (const QString& problem : o.problems)
            std::fprintf(stderr, "  %s\n", qPrintable(problem));
        // Without the last condition, a run in which no window saved anything would pass with
        // every fault count at 0.
        sound = sound && o.problems.isEmpty() && o.failed == 0 && o.ownNotStoredOnce == 0 && o.lastNotStanding == 0
                && o.notWhole == 0 && o.silentOverwrites == 0 && o.declinedButStored == 0 && o.committed > 0;
    }
    // The report goes to stdout and progress to stderr, so redirecting the output gives a clean
    // Markdown file.
    std::printf("%s", report.toUtf8().constData());
    if (parser.isSet(QStringLiteral("out"))) {
        QFile out(parser.value(QStringLiteral("out")));
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(report.toUtf8());
    }
    // The checks are the point: a run that found a fault fails.
    return sound ? 0 : 1;
}
