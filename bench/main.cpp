// frota_bench: the module's workloads against Qt's own code and the bare
// client library, written as a Markdown report. See docs/performance.md.

#include "bench/report.h"
#include "bench/workloads.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <cstdio>
#include <exception>
#include <memory>

namespace {

using namespace bench;

// The name is what --only is matched against and what the progress line shows.
struct Workload {
    const char* name;
    void (*run)(const Sizes&, Fleets&, Report&);
};

// The delayed link of a --wan run, empty otherwise.
WanLink wanLink;

// Gives the delayed-link workload the same signature as the others. It reads wanLink when it is
// called, so main has to fill that in before the loop over the workloads.
void wanOverLink(const Sizes& sizes, Fleets& fleets, Report& report)
{
    wanWorkload(sizes, fleets, report, wanLink);
}

// The order here is the order of running and of the report, whatever order --only lists the names
// in. The help text of --only repeats the names and has to follow a change.
const Workload kWorkloads[] = {
    {"browse", browseWorkload},
    {"save", saveWorkload},
    {"startup", startupWorkload},
    {"photo", photoWorkload},
    {"grid", gridWorkload},
    {"find", findWorkload},
    {"export", exportWorkload},
    {"wan", wanOverLink},
};

// Paths inside the folder the run started in are shown relative to it, so the
// document names no one's checkout.
QString shownCommand(const QStringList& argv)
{
    // Started in /work, the argument /work/out.md is shown as out.md. For /tmp/out.md the relative
    // path would begin with "..", so it stays as given, as does an argument that is no absolute
    // path.
    const QDir here = QDir::current();
    QStringList shown;
    for (const QString& arg : argv) {
        const QString relative = here.relativeFilePath(arg);
        shown << (QDir::isAbsolutePath(arg) && !relative.startsWith(QLatin1String("..")) ? relative : arg);
    }
    return shown.join(QLatin1Char(' '));
}

QString header(const Sizes& sizes, const QStringList& argv)
{
    // One arg() call with all the texts replaces the markers in a single pass, so a %1 inside the
    // command line is left alone. Chained calls would fill it in.
    return QStringLiteral("Run of %1, %2.\n\nMachine: %3.\n\nCommand: `%4`%5\n")
        .arg(QDateTime::currentDateTime().toString(Qt::ISODate),
             sizes.smoke   ? QStringLiteral("smoke sizes (figures mean nothing)")
             : sizes.large ? QStringLiteral("full sizes and 1 000 000 vehicles")
                           : QStringLiteral("full sizes"),
             machineDescription(), shownCommand(argv),
#ifdef NDEBUG
             QString()
#else
             QStringLiteral(" (an unoptimised build: figures are not representative)")
#endif
        );
}

} // namespace

int main(int argc, char** argv)
{
    // The memory probe runs before any widget exists, in a process of its own.
    if (argc == 4 && QByteArrayView(argv[1]) == "--memory-probe") {
        // The window's probe needs widgets; the others not even a GUI.
        std::unique_ptr<QCoreApplication> app;
        if (QByteArrayView(argv[2]) == "window")
            app = std::make_unique<QApplication>(argc, argv);
        else
            app = std::make_unique<QCoreApplication>(argc, argv);
        // The probe's result is the exit status. Returning here keeps the parser and the
        // benchmark's own set-up out of the measured process.
        return memoryProbe(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }

    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // The photo temp file lives in the user's runtime folder; a machine
    // without one (CI, a container) gets a private one for the run.
    QTemporaryDir runtime;
    // The folder object is declared outside this block because it deletes the folder when it goes;
    // it has to last until main returns. A value that is already set is left as it is.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid()) {
        // A runtime folder is expected to be open to its owner alone.
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    }
    // Created after the environment is settled, so code that asks for the runtime folder from here
    // on sees the final value.
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Benchmarks of the vehicle module"));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("smoke"), QStringLiteral("Tiny sizes; checks that every workload still runs.")});
    parser.addOption({QStringLiteral("large"), QStringLiteral("Add 1 000 000 vehicles to browse, save, start-up and grid "
                                                              "(a 1.5 GB database, filled in some minutes).")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("Write the results (Markdown) to <file>."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("doc"), QStringLiteral("Put the results between the markers of <file>."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("keep-db"), QStringLiteral("Keep the filled databases in <folder> and reuse them."),
                      QStringLiteral("folder")});
    parser.addOption({QStringLiteral("only"),
                      QStringLiteral("Comma-separated workloads (browse,save,startup,photo,grid,find,export,wan)."),
                      QStringLiteral("list")});
    parser.addOption({QStringLiteral("wan"),
                      QStringLiteral("Run the actions over a delayed link against the Firebird server at <address/port>, "
                                     "which serves the fleets of --keep-db by their paths (see scripts/run-benchmarks.sh). "
                                     "The user and password come from FROTA_BENCH_USER and FROTA_BENCH_PASSWORD."),
                      QStringLiteral("address/port")});
    parser.addOption({QStringLiteral("wan-capture"), QStringLiteral("The link's capture (tcpdump -w) to count round trips in."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("wan-fleets"),
                      QStringLiteral("Only fill the fleets of the --wan run into --keep-db, then stop.")});
    parser.addOption({QStringLiteral("wan-sizes"),
                      QStringLiteral("The --wan run's fleets, comma-separated vehicle counts, and its timed rounds "
                                     "after a colon (1000:2): a quicker look at some sizes."),
                      QStringLiteral("list")});
    // Ends the program itself for --help and for an unknown option.
    parser.process(app);

    // With both options given, --smoke wins over --large.
    Sizes sizes = parser.isSet(QStringLiteral("smoke"))   ? Sizes::tiny()
                  : parser.isSet(QStringLiteral("large")) ? Sizes::withLarge()
                                                          : Sizes::full();
    // "1000,5000:2" means fleets of 1000 and 5000 vehicles with 2 timed rounds. Without a colon
    // the rounds stay those of the chosen sizes.
    if (parser.isSet(QStringLiteral("wan-sizes"))) {
        const QStringList parts = parser.value(QStringLiteral("wan-sizes")).split(QLatin1Char(':'));
        sizes.wan.clear();
        for (const QString& count : parts.first().split(QLatin1Char(','), Qt::SkipEmptyParts))
            sizes.wan << count.toInt();
        if (parts.size() > 1)
            sizes.wanRounds = parts.at(1).toInt();
        // toInt() gives 0 for text that is no number, so looking for 0 catches a typing error as
        // well as a real zero. Exit status 2 keeps wrong usage apart from a failed run, which
        // gives 1.
        if (sizes.wan.isEmpty() || sizes.wan.contains(0) || sizes.wanRounds < 1) {
            std::fprintf(stderr, "--wan-sizes wants vehicle counts, and rounds after a colon\n");
            return 2;
        }
    }
    QStringList only = parser.value(QStringLiteral("only")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    const bool overLink = parser.isSet(QStringLiteral("wan"));
    if (overLink) {
        wanLink.server = parser.value(QStringLiteral("wan"));
        wanLink.capture = parser.value(QStringLiteral("wan-capture"));
        // The user has a default, the password has none. It is not accepted as an option, and
        // header() copies the command line into the report, where it would then appear.
        wanLink.user = qEnvironmentVariable("FROTA_BENCH_USER", benchUser());
        wanLink.password = qEnvironmentVariable("FROTA_BENCH_PASSWORD");
        // A run over the link does that workload alone, unless --only asks for others.
        if (only.isEmpty())
            only = QStringList{QStringLiteral("wan")};
    }

    try {
        Fleets fleets(sizes, parser.value(QStringLiteral("keep-db")));
        // Prints one database path per line on stdout and stops before any workload, so a script
        // can read the paths.
        if (parser.isSet(QStringLiteral("wan-fleets"))) {
            for (int vehicles : sizes.wan)
                std::printf("%s\n", qPrintable(fleets.wanDatabase(vehicles)));
            return 0;
        }
        Report report;
        for (const Workload& w : kWorkloads) {
            if (!only.isEmpty() && !only.contains(QLatin1String(w.name)))
                continue;
            // Without the link the actions run only to be checked, in the smoke run.
            if (only.isEmpty() && QByteArrayView(w.name) == "wan" && !sizes.smoke)
                continue;
            std::fprintf(stderr, "== %s\n", w.name);
            w.run(sizes, fleets, report);
            // Shows what follows the last "### " heading of the report so far. Of a workload that
            // writes several sections, such as photo, that is the last one.
            std::fprintf(stderr, "%s", report.markdown().section(QStringLiteral("\n### "), -1).toLocal8Bit().constData());
        }
        // Put together after the last workload, so the date in the header is the end of the run,
        // and an exception in a workload leaves the --out and --doc files as they were.
        const QString results = header(sizes, app.arguments()) + report.markdown();
        if (parser.isSet(QStringLiteral("out"))) {
            QFile out(parser.value(QStringLiteral("out")));
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw std::runtime_error("cannot write the results file");
            out.write(results.toUtf8());
        }
        // A run over the link has markers of its own, so it does not replace the results of the
        // local workloads in the same document.
        if (parser.isSet(QStringLiteral("doc")))
            spliceIntoDocument(parser.value(QStringLiteral("doc")), results,
                               overLink ? QStringLiteral("wan-results") : QStringLiteral("results"));
        // With neither file asked for, the results go to stdout.
        if (!parser.isSet(QStringLiteral("out")) && !parser.isSet(QStringLiteral("doc")))
            std::printf("%s", results.toUtf8().constData());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "frota_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
