#include "registry/window/form_principal.h"

#include "platform/message_box.h"
#include "registry/controls/plate_edit.h"
#include "registry/db/query.h"
#include "registry/fleet/vehicle_rules.h"
#include "registry/fleet/vehicle_statements.h"

void TFormPrincipal::Button4Click()
{
    if (!MessageBox::confirm(this, QStringLiteral("Deseja realmente exlcuir esse veículo?")))
        return;

    // The plate shown in the form, not the grid's row, says what goes.
    const QString plate = EPlaca_->plate();
    if (VehicleRules::remove(*Tr_Geral_, *Qry_Geral_, plate) == VehicleRules::RemoveOutcome::NotStored) {
        // Only a vehicle that this window has seen can have been deleted by
        // someone else; a plate nobody stored deletes nothing, silently.
        const bool seen = (loaded_.shown && loaded_.plate == plate)
                          || (Qry_Veiculos_->isOpen() && Qry_Veiculos_->locate(columnName(VehicleColumn::Plate), plate));
        if (seen)
            MessageBox::information(this, QStringLiteral("Este veículo já foi excluído por outro usuário."));
    }

    VehicleStatements::refreshBrowse(*Tr_Veiculos_, *Qry_Veiculos_);
    LoadVehicleControls();
}
