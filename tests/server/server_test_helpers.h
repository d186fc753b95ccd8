#pragma once

#include "server/driver_client.h"
#include "server/firebird_server.h"

#include <QtTest>

// A vehicle typed into a window: the controls that a save reads and the
// server checks.
struct TypedVehicle {
    QString plate;
    QString make;
    QString year = QStringLiteral("2010");
};

// Fails the test (and returns false) unless the command went through.
inline bool succeeded(const DriverClient::Reply& reply, const char* what)
{
    if (reply.timedOut || !reply.ok) {
        qWarning("%s: %s", what, qPrintable(reply.value));
        return false;
    }
    return true;
}

inline bool typeVehicle(DriverClient& driver, const TypedVehicle& vehicle)
{
    return succeeded(driver.command({QStringLiteral("click"), QStringLiteral("Button3")}), "Novo")
           && succeeded(driver.command({QStringLiteral("set"), QStringLiteral("EPlaca"), vehicle.plate}), "EPlaca")
           && succeeded(driver.command({QStringLiteral("set"), QStringLiteral("EMarca"), vehicle.make}), "EMarca")
           && succeeded(driver.command({QStringLiteral("set"), QStringLiteral("EAnoFab"), vehicle.year}), "EAnoFab")
           && succeeded(driver.command({QStringLiteral("set"), QStringLiteral("EAnoMod"), vehicle.year}), "EAnoMod")
           && succeeded(driver.command({QStringLiteral("set"), QStringLiteral("ETanque"), QStringLiteral("50")}),
                        "ETanque");
}

// The question a save asks when another user changed the vehicle meanwhile.
inline const QString kChangedBox = QStringLiteral(
    "Este veículo foi alterado por outro usuário depois que você o abriu. Deseja gravar as suas alterações mesmo assim?");
// The question a save asks when a plate typed after "Novo" is stored.
inline QString replaceBox(const QString& plate)
{
    return QStringLiteral("Já existe um veículo com a placa %1. Deseja substituir os dados dele pelos desta tela?").arg(plate);
}
inline const QString kDeletedBox = QStringLiteral("Este veículo foi excluído por outro usuário. Deseja cadastrá-lo novamente?");

inline QStringList clickSave()
{
    return {QStringLiteral("click"), QStringLiteral("Button5")};
}

// An open window on the server's database, or a failed test.
#define OPEN_WINDOW(driver, server)                                                                 \
    do {                                                                                            \
        const DriverClient::Reply opened_ = (driver).open((server).databaseUrl(), (server).user()); \
        QVERIFY2(opened_.ok&& opened_.value == QLatin1String("open"), qPrintable(opened_.value));   \
        /* the expiry notice may show; the limited-resources message may not */                     \
        QVERIFY2(!opened_.boxes.join(QLatin1Char('\n')).contains(QLatin1String("limitados")),       \
                 qPrintable(opened_.boxes.join(QLatin1Char('\n'))));                                \
    } while (false)
