#include "registry/window/form_principal.h"

#include "platform/message_box.h"
#include "registry/window/concurrent_change.h"
#include "registry/db/database_error.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"
#include "registry/controls/plate_edit.h"
#include "registry/fleet/vehicle_statements.h"

void TFormPrincipal::Button4Click()
{
    if (!MessageBox::confirm(this, QStringLiteral("Deseja realmente exlcuir esse veículo?")))
        return;

    // The plate shown in the form, not the grid's row, says what goes.
    const QString plate = EPlaca->text();
    Query& q = *Qry_Geral;
    for (int attempt = 1;; ++attempt) {
        // Looked up in the snapshot the DELETE runs in: a vehicle that
        // another user deletes meanwhile makes the server refuse the DELETE.
        VehicleStatements::begin(*Tr_Geral, q, VehicleStatements::selectByPlate());
        q.setParamText(0, plate);
        q.open();
        if (q.recordCount() == 0) {
            Tr_Geral->rollback();
            // Only a vehicle that this window has seen can have been deleted
            // by someone else; a plate nobody stored deletes nothing, silently.
            const bool seen = (loaded_.shown && loaded_.plate == plate)
                              || (Qry_Veiculos->isOpen() && Qry_Veiculos->locate(QStringLiteral("PLACA"), plate));
            if (seen)
                MessageBox::information(this, QStringLiteral("Este veículo já foi excluído por outro usuário."));
            break;
        }
        VehicleStatements::setLines(q, VehicleStatements::remove());
        q.setParamText(0, plate);
        try {
            q.execSql();
        } catch (const EDatabaseError& error) {
            if (attempt == ConcurrentChange::kAttempts || !ConcurrentChange::isConcurrentChange(error))
                throw;
            Tr_Geral->rollback();
            ConcurrentChange::backOff(attempt);
            continue;
        }
        Tr_Geral->commit();
        break;
    }

    VehicleStatements::refreshBrowse(*Tr_Veiculos, *Qry_Veiculos);
    LoadVehicleControls();
}
