/*
 * Times saving one unchanged vehicle through the window, through the data layer and through a bare
 * client session, and reports the first against the last. For each fleet size OurSave is built
 * first, because the plate it reads from the last row is the record that the window and the bare
 * session save as well. All contenders work on the same database file, so the window saves run
 * once before the data layer rereads its values and the timing begins. The medians then feed one
 * table and two goals, which hold only if every size meets them.
 */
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
#include "registry/window/form_principal.h"
#include "registry/fleet/vehicle_statements.h"

#include <stdexcept>

namespace bench {

namespace {

// The save as the window runs it, on the data layer: locate the plate in the
// browse query, the 21-line UPDATE on the general query with the row's own
// stored photo sent back, commit, refresh the browse query.
struct OurSave {
    explicit OurSave(const QString& path)
        : trVeiculos(&connection),
          trGeral(&connection),
          browse(&connection, &trVeiculos),
          general(&connection, &trGeral)
    {
        // The name and the user parameter are set before open(), and the SQL and field definitions
        // before readControls(), whose first step already refreshes the browse query.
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
        // Refreshing first makes last() and the field reads work on the current rows, which
        // matters on the second call, after the window has saved.
        VehicleStatements::refreshBrowse(trVeiculos, browse);
        browse.last();
        plate = browse.fieldByName(QStringLiteral("PLACA")).asString();
        // The list is cleared because this method runs more than once. Without it a second call
        // would append, and save() would go on reading the old values at indexes 0 to 18.
        controls.clear();
        for (const FieldDef& def : vehicleFieldDefs())
            controls << browse.fieldByName(def.name).asString();
        // last() has moved the query to the end, so it is refreshed again. The first save thus
        // starts from the same state that every save() leaves behind.
        VehicleStatements::refreshBrowse(trVeiculos, browse);
    }

    // Stores the located row again, filling parameters 0 to 18 from the first nineteen field
    // definitions. controls was filled in the order of those definitions, so one index serves the
    // definition, the control text and the parameter. Photo, float and date values come from the
    // row itself and avoid a round trip through text. Integers go through toInt(), which turns
    // empty text into 0.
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
        // Parameter 19 follows the nineteen field values and carries the plate that locate
        // searched for.
        general.setParamText(19, plate);
        general.execSql();
        // The UPDATE runs in trGeral and the browse query reads in trVeiculos, so the commit has
        // to come before the refresh. One transaction does not see what another has yet to commit.
        trGeral.commit();
        VehicleStatements::refreshBrowse(trVeiculos, browse);
    }

    // Members are built in this order and destroyed in reverse. The transactions hold the address
    // of the connection and the queries those of both, so the connection comes first and the
    // queries last.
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
    WindowSave(const QString& path, const QString& plate)
        : window(path)
    {
        // The controls are loaded while the query stands on the located row. The refresh comes
        // last because it moves the query off that row.
        TFormPrincipal& form = *window.form;
        if (!form.Qry_Veiculos()->locate(QStringLiteral("PLACA"), plate))
            throw std::runtime_error("the last plate was not found");
        form.LoadVehicleControls();
        VehicleStatements::refreshBrowse(*form.Tr_Veiculos(), *form.Qry_Veiculos());
    }

    // Presses the button, then tells from the number of rows fetched whether the save refreshed
    // the query. A freshly reopened query has fetched one row at most, while a scan that stopped
    // at the tenth row leaves a count of 10 and gets its refresh here.
    void save()
    {
        TFormPrincipal& form = *window.form;
        form.Button5Click();
        // A save that left the browse query where locate put it gets the
        // refresh here, so both contenders do the same work.
        refreshedBySave = form.Qry_Veiculos()->recordCount() <= 1;
        if (!refreshedBySave)
            VehicleStatements::refreshBrowse(*form.Tr_Veiculos(), *form.Qry_Veiculos());
    }

    OpenWindow window;
    // Each save overwrites this, so after the rounds it holds the answer of the last one.
    bool refreshedBySave = true;
};

} // namespace

void saveWorkload(const Sizes& sizes, Fleets& fleets, Report& report)
{
    report.heading(QStringLiteral("2. Save: the last vehicle, unchanged, saved again"));
    QList<QStringList> rows;
    QStringList figures;
    // The flags are combined with "and" across the sizes, so one size that misses fails the goal
    // for the whole run.
    bool met = true;
    bool refreshedBySave = true;
    // Overwritten for each size. The paragraph calls it the plate at the largest size, so
    // sizes.save has to be in ascending order.
    QString lastPlate;
    bool photoMet = true;
    QStringList photoFigures;
    for (int vehicles : sizes.save) {
        const QString path = fleets.database(vehicles);
        OurSave ours(path);
        WindowSave window(path, ours.plate);
        // The last vehicle that carries a photo, and notes, as every vehicle
        // of these fleets does.
        const int photoEvery = Fleets::photoEvery(vehicles);
        // Integer division finds the last multiple of photoEvery below the fleet size. With 100
        // 000 vehicles and a photo on every tenth, 99 999 / 10 * 10 gives index 99 990.
        const QString photoPlate = plateOf((vehicles - 1) / photoEvery * photoEvery);
        WindowSave photoWindow(path, photoPlate);
        // The window stores what its controls hold (a driver missing from its
        // list as empty text, say); once all write the same values, no save
        // finds the row changed by another and none asks.
        window.save();
        photoWindow.save();
        ours.readControls();
        BareSession bare(path);
        bare.openBrowse();
        lastPlate = ours.plate;
        const QByteArray plate = Win1252::encode(ours.plate);
        const QByteArray photoKey = Win1252::encode(photoPlate);
        const QByteArray updateSql = Win1252::encode(fbdb::parseStatement(VehicleStatements::update().join(u'\n')).text);
        // A save that finds no row throws and ends the run, so its short time never reaches the
        // table. The captures are references, which hold because the contenders run within this
        // pass of the loop.
        const auto keyed = [&](const QByteArray& key) {
            if (!bare.saveByKey(key, updateSql.constData()))
                throw std::runtime_error("keyed save found no plate");
        };
        const QString withPhoto = QStringLiteral(", the vehicle with a photo");
        // The code below picks the first four by index: 0 and 2 are the window saves, 1 and 3
        // their floors. The scans are appended after them so that these positions stay fixed.
        QList<Contender> contenders{
            {QStringLiteral("window, Button5Click"), [&] { window.save(); }},
            {QStringLiteral("floor: keyed lookup, UPDATE, commit, refresh"), [&] { keyed(plate); }},
            {QStringLiteral("window, Button5Click") + withPhoto, [&] { photoWindow.save(); }},
            {QStringLiteral("floor: keyed lookup, UPDATE, commit, refresh") + withPhoto, [&] { keyed(photoKey); }},
        };
        // The scans read every row: a reference at 100 000, too slow to
        // repeat at a million.
        if (vehicles < 1000000 || sizes.smoke) {
            contenders << Contender{QStringLiteral("data layer, locate scan (the save before the keyed lookup)"),
                                    [&] { ours.save(); }}
                       << Contender{QStringLiteral("bare scan, UPDATE, commit, refresh"), [&] {
                                        if (!bare.save(plate, updateSql.constData()))
                                            throw std::runtime_error("bare save found no plate");
                                    }};
        }
        const QList<Timing> t = alternate(contenders, vehicles >= 1000000 ? sizes.largeRounds * 3 : sizes.rounds);
        const double floorMs = byName(t, contenders[1].name).median();
        const double photoFloorMs = byName(t, contenders[3].name).median();
        for (const Timing& timing : t) {
            // The name's suffix selects the floor. The scans carry no suffix and are measured
            // against the plain one.
            const double floor = timing.name.endsWith(withPhoto) ? photoFloorMs : floorMs;
            rows << QStringList{QString::number(vehicles), timing.name, ms(timing.median()), ms(timing.min()),
                                ms(timing.max()), ratio(timing.median() / floor), percent(timing.spread())};
        }
        const double windowMs = byName(t, contenders[0].name).median();
        figures << QStringLiteral("%1 ms at %2").arg(ms(windowMs)).arg(vehicles);
        met = met && windowMs < 2.0;
        const double photoRatio = byName(t, contenders[2].name).median() / photoFloorMs;
        photoFigures << QStringLiteral("%1 at %2").arg(ratio(photoRatio)).arg(vehicles);
        // A ratio of exactly 2.0 still meets this goal, while a window save of exactly 2.0 ms
        // misses the other.
        photoMet = photoMet && photoRatio <= 2.0;
        refreshedBySave = refreshedBySave && window.refreshedBySave && photoWindow.refreshedBySave;
    }
    report.paragraph(QStringLiteral(
                         "The last vehicle in the server's order (%1 at the largest size) is in the window's controls and "
                         "\"Salvar\" is pressed (*window, Button5Click*: whatever the save does to decide between INSERT and "
                         "UPDATE, the 21-line UPDATE on the general query with the row's stored FOTO sent back by its blob id, "
                         "commit, the refresh of the browse query). *The vehicle with a photo* is the last one that carries the photo, with its notes, saved the same way, against a floor of its own. The floor finds the row by its primary key (SELECT * ... "
                         "WHERE PLACA = ?), runs the same UPDATE with that row's own buffers as parameters, commits, restarts "
                         "the read transaction and reopens the browse cursor on row 1, all on the bare client. The two scans "
                         "are the save as it was: every row read until the plate turns up. Medians of %2 alternating rounds "
                         "(%3 at 1 000 000).")
                         .arg(lastPlate)
                         .arg(sizes.rounds)
                         .arg(sizes.largeRounds * 3));
    report.table({QStringLiteral("vehicles"), QStringLiteral("contender"), QStringLiteral("median ms"),
                  QStringLiteral("min ms"), QStringLiteral("max ms"), QStringLiteral("vs floor"), QStringLiteral("spread")},
                 rows);
    if (!refreshedBySave)
        report.paragraph(QStringLiteral(
            "Note: Button5Click left the browse query unrefreshed (still on the located row, all rows fetched); "
            "the benchmark ran the refresh after it."));
    report.goal(QStringLiteral("the save through the window under 2 ms"), met, figures.join(QStringLiteral(", ")));
    report.goal(QStringLiteral("the save of the vehicle with a photo, notes and photo unchanged, at most 2x its floor"),
                photoMet, photoFigures.join(QStringLiteral(", ")));
}

} // namespace bench
