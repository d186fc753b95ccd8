#include "host/termination_signals.h"

#include "host/host_settings.h"
#include "host/host_window.h"
#include "platform/thread_reaper.h"
#include "registry/db/client_signals.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> Handled{SIGTERM, SIGINT, SIGHUP};
// A detach on a server that does not answer could hold the close for far
// longer; a logout does not wait that long.
constexpr std::chrono::milliseconds CloseBound(4500);
constexpr int CloseStepMs = 50;

std::array<bool, Handled.size()> ignoredAtStart{};
std::atomic<int> received{0};
std::atomic<int> firstSignal{0};
int wakeWrite = -1;

static_assert(std::atomic<int>::is_always_lock_free, "the handler touches these atomics");

void onSignal(int number)
{
    if (received.fetch_add(1) > 0) {
        // The second: the user means it. Ends as the signal ends any process.
        struct sigaction fallback { };
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        ::sigaction(number, &fallback, nullptr);
        ::raise(number);
        return;
    }
    const int savedErrno = errno;
    firstSignal.store(number);
    if (wakeWrite >= 0) {
        const char byte = char(number);
        while (::write(wakeWrite, &byte, 1) < 0 && errno == EINTR) {
        }
    }
    errno = savedErrno;
}

// Before anything of ours or of the client library's has changed them.
void noteStartingDispositions()
{
    static bool noted = false;
    if (noted)
        return;
    noted = true;
    for (size_t i = 0; i < Handled.size(); ++i) {
        struct sigaction current { };
        ::sigaction(Handled[i], nullptr, &current);
        ignoredAtStart[i] = !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN;
    }
}

// Ours in place of whatever stands there now, the client library's included.
void setHandlers()
{
    struct sigaction ours { };
    ours.sa_handler = onSignal;
    sigemptyset(&ours.sa_mask);
    for (int number : Handled)
        sigaddset(&ours.sa_mask, number);
    ours.sa_flags = SA_RESTART;
    struct sigaction ignore { };
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (size_t i = 0; i < Handled.size(); ++i) {
        const struct sigaction& wanted = ignoredAtStart[i] ? ignore : ours;
        struct sigaction current { };
        ::sigaction(Handled[i], nullptr, &current);
        if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != wanted.sa_handler)
            ::sigaction(Handled[i], &wanted, nullptr);
    }
}

void install()
{
    noteStartingDispositions();
    fbdb::letClientSetSignalHandlers();
    setHandlers();
}

// Ends the process after the bound unless the close has ended it first. A
// thread of its own: the main thread may be the one that waits. The reaper
// stops it at the exit.
void startCloseBound()
{
    const QByteArray note = QStringLiteral("frota: o fechamento não terminou em %L1 s; o programa termina sem esperar mais.\n")
                                .arg(double(CloseBound.count()) / 1000.0, 0, 'g', 2)
                                .toLocal8Bit();
    ThreadReaper::start([note](const std::stop_token& stop) {
        std::mutex mutex;
        std::condition_variable_any never;
        std::unique_lock lock(mutex);
        never.wait_for(lock, stop, CloseBound, [] { return false; });
        if (stop.stop_requested())
            return;
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, note.constData(), size_t(note.size()));
        ::_exit(0);
    });
}

// One step of the close, repeated until the process exits: a box still open
// is answered first, and its caller given the time to return, as a user
// would do before pressing the close button.
void closeStep(HostWindow& window)
{
    static bool closing = false;
    if (QWidget* box = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(box))
            dialog->reject();
        else
            box->close();
        return;
    }
    if (closing || QThread::currentThread()->loopLevel() > 1)
        return;
    // Nobody is there to answer a module's question about unsaved edits.
    closing = window.closeUnasked();
    if (closing)
        QCoreApplication::exit(0);
}

void beginClose(HostWindow& window)
{
    startCloseBound();
    // Saved again by the close; this time in case the close is cut short.
    HostSettings::rememberWindowGeometry(window.saveGeometry());
    auto* steps = new QTimer(&window);
    QObject::connect(steps, &QTimer::timeout, &window, [&window] { closeStep(window); });
    steps->start(CloseStepMs);
    closeStep(window);
}

} // namespace

namespace TerminationSignals {

void closeOnSignal(HostWindow& window)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    wakeWrite = ends[1];
    auto* notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window, notifier, readEnd = ends[0]] {
        char bytes[16];
        while (::read(readEnd, bytes, sizeof bytes) > 0) {
        }
        notifier->setEnabled(false);
        beginClose(window);
    });
    install();
    // Should a later attach bring the library's handlers back, ours return.
    QObject::connect(&window, &HostWindow::moduleOpened, &window, [] { setHandlers(); });
}

void stopOnSignal()
{
    install();
}

int requested() noexcept
{
    return firstSignal.load();
}

} // namespace TerminationSignals
