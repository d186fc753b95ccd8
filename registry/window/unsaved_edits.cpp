// What the user typed into the shown vehicle is never dropped without a word:
// an action that would replace it asks first, and a close that nobody can
// answer (a logout, a shutdown) names the vehicle on standard error.
#include "registry/window/form_principal.h"

#include "platform/guarded_event.h"
#include "platform/message_box.h"
#include "registry/controls/plate_edit.h"
#include "registry/db/query.h"
#include "registry/photo/pending_photo.h"
#include "registry/window/vehicle_controls.h"

#include <QCoreApplication>
#include <cstdio>

LoadedVehicle::ShownValues TFormPrincipal::shownValuesNow() const
{
    LoadedVehicle::ShownValues values;
    for (VehicleColumn column : VehicleControls::loadOrder())
        values[std::size_t(column)] = VehicleControls::shownValue(columnControl(column));
    return values;
}

bool TFormPrincipal::hasUnsavedEdits() const
{
    return PendingPhoto::path() != loaded_.pendingPhoto || shownValuesNow() != loaded_.shownValues;
}

QString TFormPrincipal::editedVehicle() const
{
    const QString plate = EPlaca_->plate().trimmed();
    if (!QString(plate).remove(QLatin1Char('-')).trimmed().isEmpty())
        return QStringLiteral("as alterações do veículo %1").arg(plate);
    if (loaded_.shown)
        return QStringLiteral("as alterações do veículo sem placa");
    return QStringLiteral("o novo veículo, ainda sem placa");
}

bool TFormPrincipal::editsDropped() const
{
    return loaded_.dropped && loaded_.dropped->first == shownValuesNow() && loaded_.dropped->second == PendingPhoto::path();
}

bool TFormPrincipal::mayReplaceShownVehicle()
{
    if (!hasUnsavedEdits() || editsDropped())
        return true;
    switch (MessageBox::confirmOrCancel(this, QStringLiteral("Deseja gravar %1?").arg(editedVehicle()))) {
    case MessageBox::Answer::Cancel: return false;
    case MessageBox::Answer::No:
        loaded_.dropped = {shownValuesNow(), PendingPhoto::path()};
        return true;
    case MessageBox::Answer::Yes: break;
    }
    // The save reads the list again from its first vehicle; the action goes
    // on from the vehicle that the list stood on.
    const QString plateColumn = columnName(VehicleColumn::Plate);
    QString listPlate;
    if (Qry_Veiculos_->isOpen() && !Qry_Veiculos_->eof())
        listPlate = Qry_Veiculos_->fieldByName(plateColumn).asString();
    if (!save())
        return false;
    if (!listPlate.isNull())
        Qry_Veiculos_->locate(plateColumn, listPlate);
    return true;
}

bool TFormPrincipal::mayClose()
{
    if (closing_)
        return true;
    bool mayGoOn = false;
    runGuarded(this, [&] { mayGoOn = mayReplaceShownVehicle(); });
    return mayGoOn;
}

void TFormPrincipal::noteDroppedEdits() const noexcept
{
    try {
        if (!hasUnsavedEdits() || editsDropped())
            return;
        const QString line = QStringLiteral("%1: %2 fechado sem gravar %3.\n")
                                 .arg(QCoreApplication::applicationName(), windowTitle(), editedVehicle());
        std::fputs(line.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
    } catch (...) {
        // A note that cannot be written must not hold up the close.
    }
}
