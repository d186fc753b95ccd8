// The find panel's search attaches on threads of its own; closing the panel
// ends them, also while a server that stopped answering holds their attach.
#include "server/firebird_server.h"
#include "registry/fleet/vehicle_search.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QtTest>
#include <memory>

class ServerSearchCloseTest : public QObject {
    Q_OBJECT

private slots:
    void closingDoesNotWaitForAFrozenAttach()
    {
        // The close used to wait out the whole attach bound (30 s), the
        // window frozen meanwhile.
        std::unique_ptr<FirebirdServer> server;
        try {
            server = std::make_unique<FirebirdServer>();
        } catch (const std::exception& error) {
            QFAIL(error.what());
        }
        const QStringList params{QStringLiteral("user_name=") + server->user(),
                                 QStringLiteral("password=") + server->password()};
        server->freeze();
        const auto thawed = qScopeGuard([&] { server->thaw(); });
        auto search = std::make_unique<VehicleSearch>(server->databaseUrl(), params, 1, 30000);
        search->search(QStringLiteral("ABC"));
        QElapsedTimer clock;
        clock.start();
        search.reset();
        QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
    }
};

QTEST_GUILESS_MAIN(ServerSearchCloseTest)
#include "test_server_search_close.moc"
