#include "registry/form_principal.h"

#include "platform/message_box.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"
#include "registry/controls/plate_edit.h"
#include "registry/vehicle_statements.h"

void TFormPrincipal::Button4Click()
{
    if (!MessageBox::confirm(this, QStringLiteral("Deseja realmente exlcuir esse veículo?")))
        return;

    // The plate shown in the form, not the grid's row, says what goes.
    VehicleStatements::begin(*Tr_Geral, *Qry_Geral, VehicleStatements::remove());
    Qry_Geral->setParamText(0, EPlaca->text());
    Qry_Geral->execSql();
    Tr_Geral->commit();

    VehicleStatements::refreshBrowse(*Tr_Veiculos, *Qry_Veiculos);
    LoadVehicleControls();
}
