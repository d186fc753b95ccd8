#include "bench/fleet.h"
#include "bench/runner.h"
#include "bench/workloads.h"

#include "bench/bare_client.h"

#include "platform/win1252.h"
#include "registry/fleet/month_names.h"
#include "registry/fleet/vehicle_statements.h"

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <dlfcn.h>
#include <memory>
#include <stdexcept>

namespace bench {

namespace {

using CallProcFn = void (*)(const char*, uintptr_t, int32_t, int32_t, const char*, const char*, const char*,
                            const char*);

QString pluginPath()
{
    return QStringLiteral(FROTA_BIN_DIR "/libveiculos.so");
}

// The host: one parent window per opening, the plug-in loaded once.
class Host {
public:
    Host()
    {
        handle_ = dlopen(pluginPath().toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_)
            throw std::runtime_error(std::string("cannot load the plug-in: ") + dlerror());
        callProc_ = reinterpret_cast<CallProcFn>(dlsym(handle_, "CallProc"));
        if (!callProc_)
            throw std::runtime_error("the plug-in exports no CallProc");
        // The expiry notice waits for a user: it is answered as soon as it
        // has painted, and remembered.
        watchBoxes(&boxWatch_);
    }
    // The module stays loaded, as the host keeps it.

    void open(const QString& database)
    {
        parent_ = std::make_unique<QWidget>();
        parent_->resize(1024, 768);
        parent_->show();
        QCoreApplication::processEvents();
        const QByteArray caption = Win1252::encode(QStringLiteral("Veículos"));
        const QByteArray path = Win1252::encode(database);
        const QByteArray user = Win1252::encode(benchUser());
        const QByteArray version = pluginPath().toLocal8Bit();
        callProc_(caption.constData(), uintptr_t(parent_->winId()), 1, 0, path.constData(), user.constData(), "",
                  version.constData());
        // The first paint of the window with its first vehicle.
        QCoreApplication::processEvents();
    }

    // The plate the window shows; empty when the opening failed.
    QString shownPlate() const
    {
        auto* plate = parent_ ? parent_->findChild<QLineEdit*>(QStringLiteral("EPlaca")) : nullptr;
        return plate ? plate->text() : QString();
    }

    void close()
    {
        if (!parent_)
            return;
        for (QWidget* child : parent_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (QByteArrayView(child->metaObject()->className()) == "TFormPrincipal")
                child->close();
        parent_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    QStringList boxes;

private:
    void watchBoxes(QTimer* timer)
    {
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                // What the user would see first: the box painted.
                box->repaint();
                auto* text = box->findChild<QLabel*>(QStringLiteral("MessageText"));
                boxes << (text ? text->text() : box->windowTitle());
                box->accept();
            }
        });
        timer->start();
    }

    void* handle_ = nullptr;
    CallProcFn callProc_ = nullptr;
    std::unique_ptr<QWidget> parent_;
    QTimer boxWatch_;
};

} // namespace

void startupWorkload(const Sizes& sizes, Fleets& fleets, Report& report)
{
    Host host;
    QList<Contender> contenders;
    for (int vehicles : sizes.startup) {
        const QString path = fleets.database(vehicles, true);
        contenders << Contender{QStringLiteral("%1 vehicles").arg(vehicles),
                                [&host, path] {
                                    host.open(path);
                                    if (host.shownPlate() != plateOf(0))
                                        throw std::runtime_error("the window does not show the first vehicle");
                                },
                                [&host] { host.close(); }};
    }
    const int rounds = sizes.large ? sizes.rounds : sizes.rounds * 2;
    const QList<Timing> t = alternate(contenders, rounds);
    host.close();
    // Every opening of every fleet lists its due vehicles: two of 10, a sixth of any other.
    if (host.boxes.size() != contenders.size() * (rounds + 1))
        throw std::runtime_error("an opening showed no expiry notice");

    report.heading(QStringLiteral("3. Start-up: CallProc until the window shows its first vehicle"));
    report.paragraph(QStringLiteral(
                         "The benchmark plays the host: a QApplication, a shown 1024 × 768 parent widget, libveiculos.so loaded "
                         "with dlopen once, CallProc called with the parent's window id and an embedded database. Timed from the "
                         "call until it returns and one pass of the event loop has painted the window (the window shows the "
                         "first vehicle, whose photo is a %1 KB JPEG). The fleets are real ones: the document months run "
                         "through all twelve, so one vehicle in six falls due this month or the next and the expiry notice "
                         "lists them (its two queries go through the schema's index on MES_VENCIMENTO_DOCUMENTO). The timing "
                         "includes the notice: the box is answered as soon as it has painted, and the window paints after it. "
                         "The window is closed after each opening, outside the timing. Medians of %2 alternating rounds.")
                         .arg(fleets.photo().size() / 1024)
                         .arg(rounds));
    const double smallest = t.first().median();
    QList<QStringList> rows;
    for (const Timing& timing : t)
        rows << QStringList{timing.name, ms(timing.median()), ms(timing.min()), ratio(timing.median() / smallest),
                            percent(timing.spread())};
    report.table({QStringLiteral("database"), QStringLiteral("median ms"), QStringLiteral("min ms"),
                  QStringLiteral("vs %1").arg(t.first().name), QStringLiteral("spread")},
                 rows);

    // What the engine alone takes for the notice's two statements, on the
    // object API with nothing kept: the part of the opening that grows with
    // the fleet.
    const int month = QDate::currentDate().month();
    QList<QByteArray> noticeSql;
    for (int due : {month < 12 ? month + 1 : 1, month}) {
        QString sql = VehicleStatements::expiryNotice().join(QLatin1Char('\n'));
        sql.replace(QStringLiteral(":XMES"), QStringLiteral("'%1'").arg(monthName(due)));
        noticeSql << Win1252::encode(sql);
    }
    QList<QStringList> floorRows;
    for (int vehicles : sizes.startup) {
        const QString path = fleets.database(vehicles, true);
        int due = 0;
        auto bothStatements = [&](ObjectSession& object) {
            due = object.walkAll(noticeSql[0].constData()) + object.walkAll(noticeSql[1].constData());
        };
        // As at start-up: no other attachment keeps the engine's page cache.
        const QList<Timing> fresh = alternate({{QStringLiteral("fresh attachment"),
                                                [&] {
                                                    ObjectSession object(path);
                                                    bothStatements(object);
                                                }}},
                                              rounds);
        ObjectSession held(path);
        const QList<Timing> warm = alternate({{QStringLiteral("cache warm"), [&] { bothStatements(held); }}}, rounds);
        floorRows << QStringList{QStringLiteral("%1 vehicles").arg(vehicles), QString::number(due),
                                 ms(fresh.first().median()), ms(fresh.first().min()), ms(warm.first().median()),
                                 ms(warm.first().min())};
    }
    report.paragraph(QStringLiteral(
        "The notice's two statements alone, as the engine runs them (object API, rows fetched into one buffer "
        "and dropped), on the same databases. *Fresh attachment*: attach, both statements, detach, with no other "
        "attachment open, so the engine's page cache starts empty as in a start-up; *cache warm*: both "
        "statements again on an attachment that stays open."));
    report.table({QStringLiteral("database"), QStringLiteral("vehicles due"), QStringLiteral("fresh attachment, median ms"),
                  QStringLiteral("min ms"), QStringLiteral("cache warm, median ms"), QStringLiteral("min ms")},
                 floorRows);
    for (int i = 0; i < sizes.startup.size(); ++i) {
        const int vehicles = sizes.startup[i];
        if (vehicles < 100000 && !(sizes.smoke && i == sizes.startup.size() - 1))
            continue;
        const double limit = vehicles >= 1000000 ? 2.0 : 1.5;
        report.goal(QStringLiteral("start-up at %1, notice included, within %2x of %3")
                        .arg(t[i].name, QString::number(limit, 'f', 1), t.first().name),
                    t[i].median() <= limit * smallest, ratio(t[i].median() / smallest));
    }
}

} // namespace bench
