#include "registry/window/form_principal.h"

#include "platform/message_box.h"
#include "registry/controls/drop_down_list.h"
#include "registry/controls/plate_edit.h"
#include "registry/db/query.h"
#include "registry/fleet/concurrent_change.h"
#include "registry/fleet/vehicle_rules.h"
#include "registry/fleet/vehicle_statements.h"
#include "registry/photo/pending_photo.h"
#include "registry/photo/photo_storage.h"
#include "registry/window/vehicle_controls.h"

#include <QLineEdit>

namespace {

// A new vehicle's empty year or tank is stored, and shown, as 0.
void zeroIfEmpty(QLineEdit* edit)
{
    if (edit->text().isEmpty())
        edit->setText(QStringLiteral("0"));
}

// The version of the vehicle as the window's own list holds it, for a vehicle
// that the form was not filled from; none when the list does not have it.
std::optional<VehicleVersion> versionInList(Query& browse, const QString& plate)
{
    if (!browse.isOpen())
        return std::nullopt;
    browse.first();
    if (!browse.locate(columnName(VehicleColumn::Plate), plate))
        return std::nullopt;
    try {
        return Vehicle::fromRow(browse).version();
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
            browse.locate(columnName(VehicleColumn::Plate), plate);
    } catch (...) {
    }
}

} // namespace

void TFormPrincipal::Button5Click()
{
    const QString plate = EPlaca_->text();
    for (int attempt = 1; !saveAttempt(plate, attempt >= ConcurrentChange::kAttempts); ++attempt)
        ConcurrentChange::backOff(attempt);
}

bool TFormPrincipal::saveAttempt(const QString& plate, bool lastAttempt)
{
    // The row as stored now, read in a transaction that has ended before any
    // question is asked; the write looks at it again.
    const std::optional<Vehicle> stored = VehicleRules::lookUp(*Tr_Geral_, *Qry_Geral_, plate);
    if (!mayOverwrite(plate, stored))
        return true;

    const bool update = stored.has_value();
    VehicleRules::SaveRequest request;
    request.plate = plate;
    request.lastAttempt = lastAttempt;
    if (stored)
        request.expected = stored->version();
    VehicleRules::SaveResult result;
    try {
        request.values = enteredVehicle(update, request.photoFromRow);
        VehicleRules::save(*Tr_Geral_, *Qry_Geral_, request, result);
    } catch (...) {
        if (result.committed)
            rememberSaved(plate, result.written);
        else
            placeBrowseAfterFailure(*Qry_Veiculos_, update, plate);
        throw;
    }
    if (result.outcome != VehicleRules::SaveOutcome::Written)
        return false;
    rememberSaved(plate, result.written);
    VehicleStatements::refreshAfterCommit(*Tr_Veiculos_, *Qry_Veiculos_,
                                          QString::fromUtf8(VehicleStatements::vehicleStoredMessage));
    return true;
}

bool TFormPrincipal::mayOverwrite(const QString& plate, const std::optional<Vehicle>& stored)
{
    // A plate typed after "Novo" that a stored vehicle has: the user meant to
    // add one, not to replace another.
    if (stored && !loaded_.shown)
        return MessageBox::confirmNoByDefault(this, QStringLiteral("Já existe um veículo com a placa %1. Deseja "
                                                                   "substituir os dados dele pelos desta tela?")
                                                        .arg(plate));

    // The version this window has seen: the one its controls were filled
    // from, or else the one in its list.
    std::optional<VehicleVersion> seen;
    if (loaded_.shown && loaded_.plate == plate)
        seen = loaded_.vehicle.version();
    else if (stored)
        seen = versionInList(*Qry_Veiculos_, plate);

    if (!stored && seen)
        return MessageBox::confirm(this, QStringLiteral("Este veículo foi excluído por outro usuário. "
                                                        "Deseja cadastrá-lo novamente?"));
    if (stored && (!seen || *seen != stored->version())) {
        if (MessageBox::confirm(this, QStringLiteral("Este veículo foi alterado por outro usuário depois que "
                                                     "você o abriu. Deseja gravar as suas alterações mesmo assim?")))
            return true;
        // The other's change, shown; nothing written.
        showStoredVehicle(*stored);
        return false;
    }
    return true;
}

Vehicle TFormPrincipal::enteredVehicle(bool update, bool& photoFromRow)
{
    using C = VehicleColumn;
    const bool loadedHere = loaded_.shown && loaded_.plate == EPlaca_->text();
    Vehicle values = loaded_.vehicle;
    const auto control = [this](C column) { return VehicleControls::controlOf(*this, column); };
    const auto changed = [&](C column) {
        return !loaded_.vehicle.readable(column)
               || VehicleControls::shownValue(control(column)) != loaded_.shownValues[std::size_t(column)];
    };
    const auto enter = [&](C column) {
        values.change(column, VehicleControls::enteredValue(control(column), columnSpec(column).type));
    };

    if (changed(C::Plate))
        enter(C::Plate);
    // Taken before the INSERT puts its "0" in the year: the description keeps
    // the year as it was typed.
    if (changed(C::MakeModel) || changed(C::YearMade))
        values.change(C::Description, EMarca_->text() + QStringLiteral(" - ") + EAnoFab_->text());
    if (changed(C::Notes))
        enter(C::Notes);

    photoFromRow = false;
    if (update) {
        if (!PendingPhoto::isBlank())
            values.change(C::Photo, PhotoFileToBase64(PendingPhoto::path()));
        else if (!loadedHere || !loaded_.vehicle.readable(C::Photo))
            // With no photo chosen the UPDATE keeps the stored photo.
            photoFromRow = true;
    } else {
        // A new vehicle is saved even when its photo file cannot be read; the
        // photo is then stored as NULL.
        try {
            // A vehicle stored again after another user deleted it keeps
            // the photo that the form shows.
            const QVariant& shown = loaded_.vehicle.stored(C::Photo);
            if (PendingPhoto::isBlank() && loadedHere && shown.isValid())
                values.change(C::Photo, shown);
            else
                values.change(C::Photo, PhotoFileToBase64(PendingPhoto::path()));
        } catch (const std::exception&) {
            values.change(C::Photo, QVariant());
        }
        for (C column : {C::YearMade, C::YearModel, C::Tank})
            if (changed(column))
                zeroIfEmpty(static_cast<QLineEdit*>(control(column)));
    }

    for (const VehicleColumnSpec& spec : vehicleColumns()) {
        if (parameterOf(spec.column) <= parameterOf(C::Photo))
            continue;
        if (changed(spec.column)) {
            enter(spec.column);
            continue;
        }
        // A stored text that matched an item only when letter case is
        // ignored goes back as the item's text.
        if (auto* list = qobject_cast<DropDownList*>(control(spec.column)))
            if (list->currentIndex() >= 0 && values.stored(spec.column).isValid()
                && list->text() != values.storedText(spec.column))
                enter(spec.column);
    }
    return values;
}

void TFormPrincipal::rememberSaved(const QString& plate, const Vehicle& written)
{
    // From now on the form shows the version just written.
    LoadedVehicle saved;
    saved.shown = true;
    saved.plate = plate;
    saved.vehicle = written;
    rememberShownValues(saved);
    loaded_ = std::move(saved);
}
