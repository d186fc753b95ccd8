#include "bench/bare_client.h"
#include "bench/fleet.h"
#include "bench/open_window.h"
#include "bench/runner.h"
#include "bench/workloads.h"

#include "platform/win1252.h"
#include "registry/db/connection.h"
#include "registry/db/query.h"
#include "registry/db/sql_params.h"
#include "registry/db/transaction.h"
#include "registry/fleet/vehicle_fields.h"
#include "registry/form_principal.h"
#include "registry/vehicle_statements.h"

#include <stdexcept>

namespace bench {

namespace {

// The save as the window runs it, on the data layer: locate the plate in the
// browse query, the 21-line UPDATE on the general query with the row's own
// stored photo sent back, commit, refresh the browse query.
struct OurSave {
    explicit OurSave(const QString& path)
        : trVeiculos(&connection), trGeral(&connection), browse(&connection, &trVeiculos),
          general(&connection, &trGeral)
    {
        connection.setDatabaseName(path);
        connection.params() << QStringLiteral("user_name=") + benchUser();
        connection.open();
        browse.addSql(QStringLiteral("SELECT * FROM VEICULOS"));
        browse.setFieldDefs(vehicleFieldDefs());
        readControls();
    }

    // The controls of the form: what loading the last vehicle put there.
    void readControls()
    {
        VehicleStatements::refreshBrowse(trVeiculos, browse);
        browse.last();
        plate = browse.fieldByName(QStringLiteral("PLACA")).asString();
        controls.clear();
        for (const FieldDef& def : vehicleFieldDefs())
            controls << browse.fieldByName(def.name).asString();
        VehicleStatements::refreshBrowse(trVeiculos, browse);
    }

    void save()
    {
        browse.first();
        if (!browse.locate(QStringLiteral("PLACA"), plate))
            throw std::runtime_error("the last plate was not found");
        VehicleStatements::begin(trGeral, general, VehicleStatements::update());
        for (int i = 0; i < 19; ++i) {
            const FieldDef def = vehicleFieldDefs()[i];
            if (def.name == QLatin1String("FOTO"))
                general.setParamFromField(i, browse.fieldByName(def.name));
            else if (def.kind == FieldKind::Integer)
                general.setParamInteger(i, controls[i].toInt());
            else if (def.kind == FieldKind::Float)
                general.setParamFloat(i, browse.fieldByName(def.name).asFloat());
            else if (def.kind == FieldKind::Date)
                general.setParamDateTime(i, browse.fieldByName(def.name).asDateTime());
            else
                general.setParamText(i, controls[i]);
        }
        general.setParamText(19, plate);
        general.execSql();
        trGeral.commit();
        VehicleStatements::refreshBrowse(trVeiculos, browse);
    }

    Connection connection;
    Transaction trVeiculos;
    Transaction trGeral;
    Query browse;
    Query general;
    QString plate;
    QStringList controls;
};

// The same save through the window: its controls loaded with the last
// vehicle, "Salvar" pressed. The browse query feeds the grid's model, so
// every row that locate fetches reaches the grid as well.
struct WindowSave {
    WindowSave(const QString& path, const QString& plate) : window(path)
    {
        TFormPrincipal& form = *window.form;
        if (!form.Qry_Veiculos->locate(QStringLiteral("PLACA"), plate))
            throw std::runtime_error("the last plate was not found");
        form.LoadVehicleControls();
        VehicleStatements::refreshBrowse(*form.Tr_Veiculos, *form.Qry_Veiculos);
    }

    void save()
    {
        TFormPrincipal& form = *window.form;
        form.Button5Click();
        // A save that left the browse query where locate put it gets the
        // refresh here, so both contenders do the same work.
        refreshedBySave = form.Qry_Veiculos->recordCount() <= 1;
        if (!refreshedBySave)
            VehicleStatements::refreshBrowse(*form.Tr_Veiculos, *form.Qry_Veiculos);
    }

    OpenWindow window;
    bool refreshedBySave = true;
};

} // namespace

void saveWorkload(const Sizes& sizes, Fleets& fleets, Report& report)
{
    const QString path = fleets.database(sizes.save);
    OurSave ours(path);
    WindowSave window(path, ours.plate);
    // The window stores what its controls hold (a driver missing from its
    // list as empty text, say); once all three write the same values, no
    // save finds the row changed by another and none asks.
    window.save();
    ours.readControls();
    BareSession bare(path);
    bare.openBrowse();
    const QByteArray plate = Win1252::encode(ours.plate);
    const QByteArray updateSql = Win1252::encode(fbdb::parseStatement(VehicleStatements::update().join(u'\n')).text);

    const QList<Timing> t = alternate(
        {
            {QStringLiteral("ours"), [&] { ours.save(); }},
            {QStringLiteral("window, Button5Click"), [&] { window.save(); }},
            {QStringLiteral("bare"),
             [&] {
                 if (!bare.save(plate, updateSql.constData()))
                     throw std::runtime_error("bare save found no plate");
             }},
        },
        sizes.rounds);
    const double ourMs = byName(t, QStringLiteral("ours")).median();
    const double bareMs = byName(t, QStringLiteral("bare")).median();

    report.heading(QStringLiteral("2. Save on %1 vehicles").arg(sizes.save));
    report.paragraph(QStringLiteral(
        "The plate of the last vehicle in the server's order (%1) is located in the browse query, which stands on "
        "its first row as after a refresh; then the 21-line UPDATE on the general query (a fresh Tr_Geral, the "
        "row's stored FOTO sent back by its blob id, so no photo travels), commit, and the refresh (restart "
        "Tr_Veiculos, reopen, first). Locate reads PLACA only, never a blob. *bare*: the same scan comparing "
        "PLACA bytes in the fetch buffer, the same UPDATE prepared and run with the fetched row's own buffers as "
        "its parameters, commit, restart and reopen. *window, Button5Click*: the real window with the last vehicle "
        "in its controls and \"Salvar\" pressed; there the browse query feeds the grid's model, which hears of "
        "every row locate fetches. Medians of %2 alternating rounds.")
                         .arg(ours.plate)
                         .arg(sizes.rounds));
    QList<QStringList> rows;
    for (const Timing& timing : t)
        rows << QStringList{timing.name, ms(timing.median()), ms(timing.min()), ratio(timing.median() / bareMs)};
    report.table({QStringLiteral("contender"), QStringLiteral("median ms"), QStringLiteral("min ms"),
                  QStringLiteral("vs bare")},
                 rows);
    if (!window.refreshedBySave)
        report.paragraph(QStringLiteral(
            "Note: Button5Click left the browse query unrefreshed (still on the located row, all rows fetched); "
            "the benchmark ran the refresh after it."));
    report.goal(QStringLiteral("within 1.5x of the bare scan plus statement"), ourMs <= 1.5 * bareMs,
                ratio(ourMs / bareMs));
}

} // namespace bench
