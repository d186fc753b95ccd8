#include "registry/form_principal.h"

#include "platform/str_to_int.h"
#include "registry/controls/date_picker.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"
#include "registry/controls/drop_down_list.h"
#include "registry/controls/notes_memo.h"
#include "registry/photo/pending_photo.h"
#include "registry/photo/photo_storage.h"
#include "registry/controls/plate_edit.h"
#include "registry/vehicle_statements.h"
#include "shell/currency/edit_currency_xp.h"
#include "shell/currency/money.h"

#include <QLineEdit>

namespace {

// Parameter positions, shared by the UPDATE and the INSERT.
enum Param {
    xPLACA, xDESCRICAO, xOBSERVACAO, xFOTO, xMOTORISTA_RESPONSAVEL, xUF_PLACA, xRENAVAM,
    xPROPRIETARIO, xCHASSI, xMARCA_MODELO, xANO_FABRICACAO, xANO_MODELO, xCOMBUSTIVEL,
    xTANQUE, xCOR, xMES_VENCIMENTO_DOCUMENTO, xDATA_COMPRA, xVALOR_COMPRA, xVALOR_MERCADO,
    yPLACA, // UPDATE only
};

// A new vehicle's empty year or tank is stored, and shown, as 0.
void zeroIfEmpty(QLineEdit* edit)
{
    if (edit->text().isEmpty())
        edit->setText(QStringLiteral("0"));
}

} // namespace

void TFormPrincipal::Button5Click()
{
    const QString plate = EPlaca->text();
    Qry_Veiculos->first();
    const bool exists = Qry_Veiculos->locate(QStringLiteral("PLACA"), plate);

    VehicleStatements::begin(*Tr_Geral, *Qry_Geral,
                             exists ? VehicleStatements::update() : VehicleStatements::insert());
    Query& q = *Qry_Geral;

    q.setParamText(xPLACA, plate);
    // Taken before the INSERT puts its "0" in the year: the description keeps
    // the year as it was typed.
    q.setParamText(xDESCRICAO, EMarca->text() + QStringLiteral(" - ") + EAnoFab->text());
    q.setParamText(xOBSERVACAO, MObs->text());

    if (exists) {
        // No pending photo: send the row's own stored value back, so the photo
        // stays as it is without travelling through the client.
        if (PendingPhoto::isBlank())
            q.setParamFromField(xFOTO, Qry_Veiculos->fieldByName(QStringLiteral("FOTO")));
        else
            q.setParamText(xFOTO, PhotoFileToBase64(PendingPhoto::path()));
    } else {
        // A new vehicle is saved even when its photo file cannot be read; the
        // photo is then left unset and stored as NULL.
        try {
            q.setParamText(xFOTO, PhotoFileToBase64(PendingPhoto::path()));
        } catch (const std::exception&) {
        }
        zeroIfEmpty(EAnoFab);
        zeroIfEmpty(EAnoMod);
        zeroIfEmpty(ETanque);
    }

    q.setParamText(xMOTORISTA_RESPONSAVEL, CMotorista->text());
    q.setParamText(xUF_PLACA, EUF->text());
    q.setParamText(xRENAVAM, ERenavam->text());
    q.setParamText(xPROPRIETARIO, EProprietario->text());
    q.setParamText(xCHASSI, EChassi->text());
    q.setParamText(xMARCA_MODELO, EMarca->text());
    q.setParamInteger(xANO_FABRICACAO, StrToInt(EAnoFab->text()));
    q.setParamInteger(xANO_MODELO, StrToInt(EAnoMod->text()));
    q.setParamText(xCOMBUSTIVEL, CCombustivel->text());
    q.setParamInteger(xTANQUE, StrToInt(ETanque->text()));
    q.setParamText(xCOR, ECor->text());
    q.setParamText(xMES_VENCIMENTO_DOCUMENTO, CMesDoc->text());
    q.setParamDateTime(xDATA_COMPRA, DCompra->dateTime());
    q.setParamFloat(xVALOR_COMPRA, Money::toAmount(ECompra->value()));
    q.setParamFloat(xVALOR_MERCADO, Money::toAmount(EMercado->value()));
    if (exists)
        q.setParamText(yPLACA, plate);

    q.execSql();
    Tr_Geral->commit();
    VehicleStatements::refreshAfterCommit(*Tr_Veiculos, *Qry_Veiculos,
                                          QString::fromUtf8(VehicleStatements::vehicleStoredMessage));
}
