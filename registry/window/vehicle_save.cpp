#include "registry/window/form_principal.h"

#include "platform/message_box.h"
#include "platform/str_to_int.h"
#include "registry/window/concurrent_change.h"
#include "registry/controls/date_picker.h"
#include "registry/db/database_error.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"
#include "registry/controls/drop_down_list.h"
#include "registry/controls/notes_memo.h"
#include "registry/photo/pending_photo.h"
#include "registry/photo/photo_storage.h"
#include "registry/controls/plate_edit.h"
#include "registry/fleet/vehicle_statements.h"
#include "shell/currency/edit_currency_xp.h"
#include "shell/currency/money.h"

#include <QLineEdit>

namespace {

// Parameter positions, shared by the UPDATE and the INSERT.
enum Param {
    xPLACA,
    xDESCRICAO,
    xOBSERVACAO,
    xFOTO,
    xMOTORISTA_RESPONSAVEL,
    xUF_PLACA,
    xRENAVAM,
    xPROPRIETARIO,
    xCHASSI,
    xMARCA_MODELO,
    xANO_FABRICACAO,
    xANO_MODELO,
    xCOMBUSTIVEL,
    xTANQUE,
    xCOR,
    xMES_VENCIMENTO_DOCUMENTO,
    xDATA_COMPRA,
    xVALOR_COMPRA,
    xVALOR_MERCADO,
    yPLACA, // UPDATE only
};

// A new vehicle's empty year or tank is stored, and shown, as 0.
void zeroIfEmpty(QLineEdit* edit)
{
    if (edit->text().isEmpty())
        edit->setText(QStringLiteral("0"));
}

// The version of the vehicle as the window's own list holds it, for a vehicle
// that the form was not filled from (a plate typed after "Novo"); none when
// the list does not have it.
std::optional<VehicleVersion> versionInList(Query& browse, const QString& plate)
{
    if (!browse.isOpen())
        return std::nullopt;
    browse.first();
    if (!browse.locate(QStringLiteral("PLACA"), plate))
        return std::nullopt;
    try {
        return vehicleVersion(browse);
    } catch (...) {
        return VehicleVersion();
    }
}

// Where a failed save leaves the list: on the vehicle it was to update, or on
// the first row for a new one.
void placeBrowseAfterFailure(Query& browse, bool update, const QString& plate) noexcept
{
    try {
        if (!browse.isOpen())
            return;
        browse.first();
        if (update)
            browse.locate(QStringLiteral("PLACA"), plate);
    } catch (...) {
    }
}

} // namespace

void TFormPrincipal::Button5Click()
{
    const QString plate = EPlaca->text();
    for (int attempt = 1; !saveAttempt(plate, attempt == ConcurrentChange::kAttempts); ++attempt)
        ConcurrentChange::backOff(attempt);
}

bool TFormPrincipal::saveAttempt(const QString& plate, bool lastAttempt)
{
    Query& q = *Qry_Geral;

    // The row as stored now, read in the snapshot that the write runs in, so
    // that nothing another user commits can slip in between: the server
    // refuses the write instead, and the save looks again.
    VehicleStatements::begin(*Tr_Geral, q, VehicleStatements::selectByPlate());
    q.setParamText(0, plate);
    q.open();
    const bool stored = q.recordCount() > 0;
    const ReadBlobs storedBlobs = stored ? readBlobs(q) : ReadBlobs();
    const VehicleVersion storedVersion = stored ? vehicleVersion(q, storedBlobs) : VehicleVersion();

    // The version this window has seen: the one its controls were filled
    // from, or else the one in its list.
    const bool loadedHere = loaded_.shown && loaded_.plate == plate;
    std::optional<VehicleVersion> seen;
    if (loadedHere)
        seen = loaded_.version;
    else if (stored)
        seen = versionInList(*Qry_Veiculos, plate);

    bool update = stored;
    if (!stored && seen) {
        if (!MessageBox::confirm(this, QStringLiteral("Este veículo foi excluído por outro usuário. "
                                                      "Deseja cadastrá-lo novamente?"))) {
            Tr_Geral->rollback();
            return true;
        }
    } else if (stored && (!seen || *seen != storedVersion)) {
        if (!MessageBox::confirm(this, QStringLiteral("Este veículo foi alterado por outro usuário depois que "
                                                      "você o abriu. Deseja gravar as suas alterações mesmo assim?"))) {
            // The other's change, shown; nothing written.
            loadVehicle(q);
            Tr_Geral->rollback();
            return true;
        }
    }

    // With no photo chosen, the UPDATE keeps the photo that the form shows;
    // that is the stored one unless another user changed it and this user
    // chose to store the form's values.
    std::optional<QString> keptPhoto;
    if (loadedHere && loaded_.photo)
        keptPhoto = loaded_.photo;
    else if (stored)
        keptPhoto = storedBlobs.photo;

    const bool keepDate = loaded_.purchaseDate && DCompra->date() == loaded_.purchaseDateShown;
    const bool keepPurchase = loaded_.purchaseValue && ECompra->value() == 0;
    const bool keepMarket = loaded_.marketValue && EMercado->value() == 0;

    try {
        VehicleStatements::setLines(q, update ? VehicleStatements::update() : VehicleStatements::insert());

        q.setParamText(xPLACA, plate);
        // Taken before the INSERT puts its "0" in the year: the description keeps
        // the year as it was typed.
        q.setParamText(xDESCRICAO, EMarca->text() + QStringLiteral(" - ") + EAnoFab->text());
        q.setParamText(xOBSERVACAO, MObs->text());

        if (update) {
            if (!PendingPhoto::isBlank())
                q.setParamText(xFOTO, PhotoFileToBase64(PendingPhoto::path()));
            else if (keptPhoto && !keptPhoto->isNull())
                q.setParamText(xFOTO, *keptPhoto);
        } else {
            // A new vehicle is saved even when its photo file cannot be read; the
            // photo is then left unset and stored as NULL.
            try {
                // A vehicle stored again after another user deleted it keeps
                // the photo that the form shows.
                if (PendingPhoto::isBlank() && loadedHere && loaded_.photo && !loaded_.photo->isNull())
                    q.setParamText(xFOTO, *loaded_.photo);
                else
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
        // Stored values that no control could show go back as they were,
        // unless the user changed the control.
        q.setParamDateTime(xDATA_COMPRA, keepDate ? *loaded_.purchaseDate : DCompra->dateTime());
        q.setParamFloat(xVALOR_COMPRA, keepPurchase ? *loaded_.purchaseValue : Money::toAmount(ECompra->value()));
        q.setParamFloat(xVALOR_MERCADO, keepMarket ? *loaded_.marketValue : Money::toAmount(EMercado->value()));
        if (update)
            q.setParamText(yPLACA, plate);

        q.execSql();
    } catch (const EDatabaseError& error) {
        if (!lastAttempt && ConcurrentChange::isConcurrentChange(error)) {
            Tr_Geral->rollback();
            return false;
        }
        placeBrowseAfterFailure(*Qry_Veiculos, update, plate);
        throw;
    } catch (...) {
        placeBrowseAfterFailure(*Qry_Veiculos, update, plate);
        throw;
    }

    // From now on the form shows the version just written.
    LoadedVehicle saved;
    saved.shown = true;
    saved.plate = plate;
    VehicleStatements::setLines(q, VehicleStatements::selectByPlate());
    q.setParamText(0, plate);
    q.open();
    const ReadBlobs savedBlobs = readBlobs(q);
    saved.version = vehicleVersion(q, savedBlobs);
    saved.photo = savedBlobs.photo;
    if (keepDate) {
        saved.purchaseDate = loaded_.purchaseDate;
        saved.purchaseDateShown = loaded_.purchaseDateShown;
    }
    if (keepPurchase)
        saved.purchaseValue = loaded_.purchaseValue;
    if (keepMarket)
        saved.marketValue = loaded_.marketValue;

    try {
        Tr_Geral->commit();
    } catch (...) {
        // Ended all the same: the commit went through and a check after it
        // failed, so the row is the one just written.
        if (!Tr_Geral->active())
            loaded_ = std::move(saved);
        throw;
    }
    loaded_ = std::move(saved);
    VehicleStatements::refreshAfterCommit(*Tr_Veiculos, *Qry_Veiculos,
                                          QString::fromUtf8(VehicleStatements::vehicleStoredMessage));
    return true;
}
