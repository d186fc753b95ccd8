// The module's actions over a delayed link: each action through the real
// window, timed, with the round trips it made counted from a capture of the
// link. scripts/run-benchmarks.sh --wan builds the link and the server.

#include "bench/fleet.h"
#include "bench/link_capture.h"
#include "bench/plugin_host.h"
#include "bench/runner.h"
#include "bench/workloads.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QShortcut>
#include <QThread>
#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <optional>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace bench {

namespace {

// One timed action of one round.
struct Sample {
    // Together with action this is the key by which the samples are gathered into rows later; the
    // round itself is not stored.
    int vehicles = 0;
    QString action;
    // Measured with QElapsedTimer rather than taken from the two stamps below, except for the
    // notice, whose time comes from the host.
    double ms = 0;
    // Wall-clock microseconds, unlike ms, because these two bound the stretch of the capture that
    // belongs to the action.
    qint64 fromUs = 0;
    qint64 toUs = 0;
};

// The server's "host/port" as an IPv4 address and port.
struct Endpoint {
    // The port is stored twice: inside the address in network byte order for connect, and below in
    // host order for reading the capture.
    sockaddr_in address{};
    quint16 port = 0;
};

// Accepts a numeric IPv4 address with an optional port after a slash; anything but exactly two
// parts gets port 3050. A host name is refused because inet_pton does not resolve names. toUShort
// gives 0 for text that is no number or does not fit, such as 70000, and port 0 is refused too.
Endpoint endpointOf(const QString& server)
{
    const QStringList parts = server.split(QLatin1Char('/'));
    Endpoint e;
    e.port = parts.size() == 2 ? parts[1].toUShort() : 3050;
    e.address.sin_family = AF_INET;
    e.address.sin_port = htons(e.port);
    if (inet_pton(AF_INET, parts[0].toLatin1().constData(), &e.address.sin_addr) != 1 || e.port == 0)
        throw std::runtime_error("the server must be given as IPV4-ADDRESS/PORT");
    return e;
}

// The link's round trip: the median time of a TCP handshake with the
// server's port (SYN out, SYN-ACK back), over a few tries.
double measureRttMs(const Endpoint& server)
{
    std::vector<double> times;
    // An odd number of tries leaves one middle value, so the median is a handshake that was really
    // measured.
    for (int i = 0; i < 7; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            throw std::runtime_error("no socket");
        QElapsedTimer timer;
        timer.start();
        // A blocking connect returns when the server's answer to the SYN arrives, so its duration
        // is about one round trip. No data is sent, and the server program adds no work of its own
        // to the figure.
        const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&server.address), sizeof server.address) == 0;
        const double elapsed = double(timer.nsecsElapsed()) / 1e6;
        ::close(fd);
        // Checked after the close, so the descriptor is released on the failing path as well.
        if (!ok)
            throw std::runtime_error("the server does not take connections");
        times.push_back(elapsed);
        // A short pause between tries, outside the timed part.
        QThread::msleep(20);
    }
    std::sort(times.begin(), times.end());
    // With seven values this is index 3, the fourth smallest. Up to three slow handshakes cannot
    // pull it above the slowest of the others.
    return times[times.size() / 2];
}

// Finds a child of the given type by its object name, at any depth. A null window and a missing
// child end in the same exception, so callers can use the result without a check.
template <class T>
T* control(QWidget* window, const char* name)
{
    T* found = window ? window->findChild<T*>(QLatin1String(name)) : nullptr;
    if (!found)
        throw std::runtime_error(std::string("the window has no ") + name);
    return found;
}

// Emits the shortcut's signal directly instead of sending a key event, so the result does not
// depend on which widget has the focus. It stops at the first shortcut bound to F5.
void pressF5(QWidget* window)
{
    for (QShortcut* shortcut : window->findChildren<QShortcut*>())
        if (shortcut->key() == QKeySequence(Qt::Key_F5)) {
            emit shortcut->activated();
            return;
        }
    throw std::runtime_error("the window has no F5");
}

// Called after the steps that move to another vehicle, so a click that did nothing, or went
// elsewhere, ends the run instead of giving a wrong time. The text in after only serves the
// message.
void expectPlate(PluginHost& host, const QString& plate, const char* after)
{
    if (host.shownPlate() != plate)
        throw std::runtime_error(std::string("after ") + after + " the window shows " + host.shownPlate().toStdString()
                                 + ", not " + plate.toStdString());
}

// The actions in the order one round runs them, with what each is measured
// against. Limit: the most round trips the goal allows (by time over the
// round trip for the opening), or none.
struct Action {
    // More than a label: samples are matched to their action by this text, so it must be unique. A
    // name that begins with "open" also has its goal judged by elapsed time instead of counted
    // round trips.
    const char* name;
    // Inclusive, and 0 is a real limit that allows no round trip at all. Only an empty value
    // leaves the action out of the goals.
    std::optional<double> limit;
    const char* goal;
};

// wanActions refers to these entries by index, from timed(1) to timed(11), with entry 0 derived
// from the opening. Adding or moving an entry means renumbering those calls.
const Action kActions[] = {
    {"open the module, until the notice is up", 15, "at most 15 round trips of elapsed time"},
    {"open the module, until the first vehicle shows", std::nullopt, ""},
    {"`>` to a vehicle with notes, no photo", 2, "its notes only (2)"},
    {"`>` to a vehicle with NULL notes, no photo", 0, "nothing (0)"},
    {"`<` to a vehicle with notes, no photo", 2, "its notes only (2)"},
    {"`<` to a vehicle with notes and a photo shown before", 2, "its notes only (2); 0 for the photo"},
    {"F5", 4, "held at 4"},
    {"save, update (notes and photo unchanged)", 8, "at most 8"},
    {"save, update (notes unchanged, no photo)", 8, "at most 8"},
    {"save, new vehicle", 8, "at most 8"},
    {"delete, with its confirmation", 7, "at most 7"},
    {"first `>>`", std::nullopt, ""},
};

QString actionName(int index)
{
    return QString::fromUtf8(kActions[index].name);
}

// The opening alone, at fleets of many sizes: when the window first paints,
// and when the notice is up.
void wanStartup(const Sizes& sizes, Fleets& fleets, Report& report, const WanLink& link, double rtt)
{
    // With no server named, the path alone is opened in the embedded engine. The division by rtt
    // and the goals are then left out, since rtt is 0.
    const bool remote = !link.server.isEmpty();
    PluginHost host;
    // The fleets take turns, round by round, as in the local start-up.
    QList<Contender> contenders;
    // The lambdas keep references to these lists and an index, not a reference to an element,
    // because the lists still grow while the contenders are being built.
    QList<Timing> painted, noticeUp;
    for (int vehicles : sizes.wanStartup) {
        const QString path = fleets.database(vehicles, true);
        const QString database = remote ? link.server + QLatin1Char(':') + path : path;
        const QString name = QStringLiteral("%1 vehicles").arg(vehicles);
        // Read before the two appends, so it is the index of the entries they are about to add.
        const qsizetype i = painted.size();
        painted << Timing{name, {}};
        noticeUp << Timing{name, {}};
        // A negative time means the event did not happen. That is checked before either value is
        // stored, so both lists gain one entry per opening and stay in step.
        contenders << Contender{name, [&host, &painted, &noticeUp, i, database, &link] {
                                    host.open(database, link.user, link.password);
                                    if (host.paintedNs() < 0 || host.firstBoxNs() < 0)
                                        throw std::runtime_error("the opening painted nothing or showed no notice");
                                    expectPlate(host, plateOf(0), "the opening");
                                    painted[i].ms.push_back(double(host.paintedNs()) / 1e6);
                                    noticeUp[i].ms.push_back(double(host.firstBoxNs()) / 1e6); },
                                [&host] { host.close(); }};
    }
    // The timings it returns are not used. What counts here are the paint and notice times the
    // lambdas collect, one per round with the warm-up first.
    alternate(contenders, sizes.wanRounds * 2);
    host.close();
    // The warm-up round's figures go.
    for (QList<Timing>* timings : {&painted, &noticeUp})
        for (Timing& t : *timings)
            t.ms.erase(t.ms.begin());

    report.heading(QStringLiteral("7. Over a delayed link: the opening at any fleet size"));
    report.paragraph(QStringLiteral(
        "The same link and server. The module is opened and closed again on the start-up's fleets (the notice "
        "lists one vehicle in six), the fleets taking turns: one warm-up round, then twice as many timed rounds "
        "as above. *Painted*: from the call "
        "until the module's window (or a widget in it) gets its first paint event; *notice up*: until the expiry "
        "notice's box has painted."));
    // The third column compares with the first fleet, and the last one turns time into round
    // trips: a notice up after 900 ms on a link of 100 ms gives 9.0.
    QList<QStringList> rows;
    for (int i = 0; i < painted.size(); ++i) {
        rows << QStringList{painted[i].name,
                            ms(painted[i].median()),
                            ratio(painted[i].median() / painted.first().median()),
                            ms(noticeUp[i].median()),
                            remote ? QString::number(noticeUp[i].median() / rtt, 'f', 1) : QStringLiteral("—")};
    }
    report.table({QStringLiteral("fleet"), QStringLiteral("painted, median ms"), QStringLiteral("against the first"),
                  QStringLiteral("notice up, median ms"), QStringLiteral("notice up / RTT")},
                 rows);
    if (!remote)
        return;
    // Starts at 1 because the first fleet is the base and would only be compared with itself. With
    // a single size there is no goal here.
    for (int i = 1; i < painted.size(); ++i) {
        const double paintRatio = painted[i].median() / painted.first().median();
        report.goal(QStringLiteral("over the link, the window painted at %1 within 1.2x of %2")
                        .arg(painted[i].name, painted.first().name),
                    paintRatio <= 1.2, ratio(paintRatio));
    }
}

// Each action of a round at each fleet size, with its round trips.
void wanActions(const Sizes& sizes, Fleets& fleets, Report& report, const WanLink& link, double rtt)
{
    const bool remote = !link.server.isEmpty();
    // Left empty for the embedded engine, where nothing reads it: its port is used only for the
    // capture, and that needs a remote server.
    const Endpoint server = remote ? endpointOf(link.server) : Endpoint();

    PluginHost host;
    QList<Sample> samples;
    // Runs on across rounds and fleets, so each new vehicle gets another plate until the counter
    // passes 9999 and starts again at 0.
    int newPlate = 0;
    for (int vehicles : sizes.wan) {
        const QString path = fleets.wanDatabase(vehicles);
        const QString database = remote ? link.server + QLatin1Char(':') + path : path;
        // The first round warms the server's page cache and is not kept.
        for (int round = -1; round < sizes.wanRounds; ++round) {
            // Runs one action and stores a sample, except in the warm-up round. The braces
            // evaluate their values from left to right, so the elapsed time is read before the
            // closing stamp. That stamp comes last, and the stretch searched in the capture
            // therefore covers the whole action, painting included.
            const auto timed = [&](int action, auto&& run) {
                const qint64 from = wallClockUs();
                QElapsedTimer timer;
                timer.start();
                run();
                // The window paints what the action changed.
                QCoreApplication::processEvents();
                if (round >= 0)
                    samples << Sample{vehicles, actionName(action), double(timer.nsecsElapsed()) / 1e6, from,
                                      wallClockUs()};
            };
            const qsizetype boxesBefore = host.boxes.size();
            timed(1, [&] { host.open(database, link.user, link.password); });
            // One opening yields two samples. The notice's is a copy of the opening's with an
            // earlier end: a first box after 700000000 ns gives 700 ms and an end 700000
            // microseconds after the start. It is put in before the opening's own sample, which
            // stays the last.
            if (round >= 0) {
                Sample notice = samples.last();
                notice.action = actionName(0);
                // Both conditions are needed: the time says that a box was painted, and the count
                // says that this opening added one to a list that still holds the earlier rounds'
                // boxes.
                if (host.firstBoxNs() < 0 || host.boxes.size() == boxesBefore)
                    throw std::runtime_error("the opening showed no expiry notice");
                notice.ms = double(host.firstBoxNs()) / 1e6;
                notice.toUs = notice.fromUs + host.firstBoxNs() / 1000;
                samples.insert(samples.size() - 1, notice);
            }
            expectPlate(host, plateOf(0), "the opening");
            // Fetched again in each round, since the host closes the window at the end of one. The
            // click lambda keeps this pointer, so it must not be used after that close.
            QWidget* window = host.window();
            const auto click = [window](const char* button) { control<QPushButton>(window, button)->click(); };

            // The steps go 0, 1, 2, 1, 0. The order gives each action its case: vehicle 2 has no
            // notes, and on the way back vehicle 0's photo has been shown once already.
            timed(2, [&] { click("BtProximo"); });
            expectPlate(host, plateOf(1), ">");
            timed(3, [&] { click("BtProximo"); });
            expectPlate(host, plateOf(2), ">");
            timed(4, [&] { click("BtAnterior"); });
            expectPlate(host, plateOf(1), "<");
            timed(5, [&] { click("BtAnterior"); });
            expectPlate(host, plateOf(0), "<");
            timed(6, [&] { pressF5(window); });

            // The three saves up to the new vehicle must add no box. One that asked something
            // would have its answer counted in its time, so the number is compared after the last
            // of them.
            const qsizetype boxesBeforeSaves = host.boxes.size();
            timed(7, [&] { click("Button5"); });
            // Not timed: it only brings up vehicle 1, which has no photo, for the second kind of
            // save.
            click("BtProximo");
            expectPlate(host, plateOf(1), ">");
            timed(8, [&] { click("Button5"); });

            click("Button3");
            // Padded to four digits, so a counter at 7 gives ZZZ-0007. Filling in the form happens
            // outside the timing, and only the save itself is measured.
            const QString plate = QStringLiteral("ZZZ-%1").arg(newPlate++ % 10000, 4, 10, QLatin1Char('0'));
            control<QLineEdit>(window, "EPlaca")->setText(plate);
            control<QLineEdit>(window, "EMarca")->setText(QStringLiteral("Carro"));
            control<QLineEdit>(window, "EAnoFab")->setText(QStringLiteral("2020"));
            control<QLineEdit>(window, "EAnoMod")->setText(QStringLiteral("2021"));
            control<QLineEdit>(window, "ETanque")->setText(QStringLiteral("50"));
            timed(9, [&] { click("Button5"); });
            if (host.boxes.size() != boxesBeforeSaves)
                throw std::runtime_error("a save asked a question: " + host.boxes.last().toStdString());
            // The new vehicle goes again, so every round finds the same fleet.
            timed(10, [&] { click("Button4"); });
            // Exactly one box more than before the saves, the confirmation. Without it the delete
            // was not carried out as a user would do it, and more than one would distort its time.
            if (host.boxes.size() != boxesBeforeSaves + 1)
                throw std::runtime_error("the delete did not ask once");
            expectPlate(host, plateOf(0), "the delete");

            // Comes after the delete because the last vehicle must again be the one numbered
            // vehicles - 1, which the next check expects.
            timed(11, [&] { click("BtUltimo"); });
            expectPlate(host, plateOf(vehicles - 1), ">>");
            host.close();
        }
    }

    // Stays empty without a server or a capture file. Reading it once after all rounds keeps that
    // work out of the timed actions.
    QList<LinkPacket> packets;
    if (remote && !link.capture.isEmpty()) {
        // Whatever the capture still holds in its buffers reaches the file.
        QThread::msleep(1500);
        packets = readCapture(link.capture, server.port);
    }
    // An empty capture is no error: the round trips show as a dash and their goals are left out,
    // while the times are still reported.
    const bool counted = !packets.isEmpty();
    // FROTA_WAN_TRACE=1: the packets of each action's first timed round, on stderr.
    if (counted && qEnvironmentVariableIntValue("FROTA_WAN_TRACE")) {
        // The samples are in the order of the rounds, so the first one met for a key is from the
        // first timed round. No action name begins with a digit, so size and name joined together
        // stay unambiguous.
        QSet<QString> traced;
        for (const Sample& s : std::as_const(samples)) {
            const QString key = QString::number(s.vehicles) + s.action;
            if (traced.contains(key))
                continue;
            traced.insert(key);
            std::fprintf(stderr, "%d vehicles, %s:\n%s", s.vehicles, qPrintable(s.action),
                         qPrintable(packetTrace(packets, s.fromUs, s.toUs)));
        }
    }

    report.heading(QStringLiteral("6. Over a delayed link: each action's time and round trips"));
    report.paragraph(
        QStringLiteral(
            "%1 Each action goes through the real window as a user does it (the buttons' clicks, F5's shortcut; the "
            "boxes answered with their default button once painted) and is timed until one pass of the event loop "
            "has painted what it changed. The fleets have the start-up's due months (the notice lists one vehicle "
            "in six), notes on every vehicle but those whose number ends in 2, and the 201 KB photo on one in ten "
            "(vehicle 0 has one). A round: open the module (the first vehicle, with its photo), `>` `>` `<` `<` "
            "(to vehicles 1, 2, 1, 0), F5, \"Salvar\" on vehicle 0 unchanged, `>` and \"Salvar\" on vehicle 1 "
            "unchanged, \"Novo\" with a new plate and \"Salvar\", \"Excluir\" of that new vehicle with its "
            "confirmation, `>>`; then the window is closed. One round warms up, then %2 are timed. *Round trips*: "
            "from a capture of the link (tcpdump on the client's side), a run of bytes from the client followed "
            "by a run from the server on one connection, summed over the connections; the median over the rounds, "
            "the range when it varied. *Time / RTT*: the median time over the link's round trip, the round trips "
            "of elapsed time.")
            .arg(remote ? QStringLiteral(
                              "The window runs in a network namespace whose only link to a private Firebird 3 server "
                              "(in a namespace of its own, on the same machine) goes through vde_switch and wirefilter "
                              "with 50 ms of delay each way; the link's round trip, the median of 7 TCP handshakes, "
                              "was %1 ms.")
                              .arg(rtt, 0, 'f', 1)
                        : QStringLiteral("Without the link (the embedded engine): nothing is counted and the times "
                                         "mean nothing; this run only checks that the actions still work."))
            .arg(sizes.wanRounds));

    // What one table row needs: the times, the round trips of each timed round, and the highest
    // number of connections seen in any of them.
    struct Figures {
        Timing timing;
        std::vector<int> turns;
        int connections = 0;
    };
    QList<QStringList> rows;
    // Keeps the figures of a row until the table is written, so the goals follow it without being
    // computed again. The pointer leads into kActions, which lives as long as the program.
    struct GoalFigures {
        const Action* action;
        int vehicles;
        Figures figures;
    };
    QList<GoalFigures> forGoals;
    for (int vehicles : sizes.wan) {
        for (int a = 0; a < int(std::size(kActions)); ++a) {
            Figures f;
            f.timing.name = actionName(a);
            for (const Sample& s : std::as_const(samples)) {
                // Picks this row's samples out of all rounds by size and name. Rows follow the
                // order of kActions, whatever the order of the samples.
                if (s.vehicles != vehicles || s.action != f.timing.name)
                    continue;
                f.timing.ms.push_back(s.ms);
                if (counted) {
                    // Counts only the packets between the action's two stamps, so traffic from the
                    // untimed steps in between does not reach any row.
                    const RoundTrips trips = roundTrips(packets, s.fromUs, s.toUs);
                    f.turns.push_back(trips.turns);
                    f.connections = std::max(f.connections, trips.connections);
                }
            }
            // Sorted so that the middle entry is the median and the two ends are the range. Counts
            // of 3, 2 and 2 show as "2 (2–3)", while three equal counts show as a single number.
            std::sort(f.turns.begin(), f.turns.end());
            QString trips = QStringLiteral("—");
            if (!f.turns.empty()) {
                trips = f.turns.front() == f.turns.back()
                            ? QString::number(f.turns.front())
                            : QStringLiteral("%1 (%2–%3)")
                                  .arg(f.turns[f.turns.size() / 2])
                                  .arg(f.turns.front())
                                  .arg(f.turns.back());
                if (f.connections > 1)
                    trips += QStringLiteral(", on %1 connections").arg(f.connections);
            }
            const QString perRtt = remote ? QString::number(f.timing.median() / rtt, 'f', 1) : QStringLiteral("—");
            rows << QStringList{QString::number(vehicles), f.timing.name, ms(f.timing.median()), ms(f.timing.min()),
                                trips, perRtt, QString::fromUtf8(kActions[a].goal)};
            // Tests whether a limit is present, not its value, so the action with the limit 0 is
            // kept as a goal too.
            if (kActions[a].limit)
                forGoals.append({&kActions[a], vehicles, f});
        }
    }
    report.table({QStringLiteral("vehicles"), QStringLiteral("action"), QStringLiteral("median ms"),
                  QStringLiteral("min ms"), QStringLiteral("round trips"), QStringLiteral("time / RTT"),
                  QStringLiteral("goal")},
                 rows);
    if (!remote)
        return;
    for (const GoalFigures& g : std::as_const(forGoals)) {
        // The opening's goal is in elapsed time, the others in round trips.
        const bool elapsed = QByteArrayView(g.action->name).startsWith("open");
        const Figures& f = g.figures;
        // Without a capture there is no count to judge, and the median below would read from an
        // empty vector. The opening is still judged, because it needs only the time and rtt.
        if (!elapsed && f.turns.empty())
            continue;
        // For an opening of 1450 ms on a link of 100 ms this is 14.5, within the limit of 15. For
        // the other actions it is the same middle entry that the table shows.
        const double figure = elapsed ? f.timing.median() / rtt : double(f.turns[f.turns.size() / 2]);
        report.goal(QStringLiteral("%1 at %2 vehicles: %3")
                        .arg(QString::fromUtf8(g.action->name))
                        .arg(g.vehicles)
                        .arg(QString::fromUtf8(g.action->goal)),
                    figure <= *g.action->limit,
                    elapsed ? QStringLiteral("%1 round trips of elapsed time, %2 ms")
                                  .arg(figure, 0, 'f', 1)
                                  .arg(ms(f.timing.median()))
                            : QStringLiteral("%1 round trips").arg(figure));
    }
}

} // namespace

// Runs both parts against one measured round trip. Without a server, both run on the embedded
// engine and report no goals.
void wanWorkload(const Sizes& sizes, Fleets& fleets, Report& report, const WanLink& link)
{
    // Measured before the actions start, so the handshakes neither compete with the module's
    // traffic nor fall within any sample's stretch of the capture.
    const double rtt = link.server.isEmpty() ? 0 : measureRttMs(endpointOf(link.server));
    if (rtt > 0)
        std::fprintf(stderr, "round trip of the link: %.1f ms\n", rtt);
    // The actions go first and read the capture before they return, so the many openings of the
    // second part do not add to the packets searched for round trips. The sections also come out
    // in the order of their numbers, 6 and then 7.
    wanActions(sizes, fleets, report, link, rtt);
    wanStartup(sizes, fleets, report, link, rtt);
}

} // namespace bench
