#include "registry/window/form_principal.h"

#include "platform/message_box.h"
#include "registry/controls/drop_down_list.h"
#include "registry/controls/plate_edit.h"
#include "registry/db/connection.h"
#include "registry/db/database_file_identity.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"
#include "registry/fleet/concurrent_change.h"
#include "registry/fleet/plate_key.h"
#include "registry/fleet/vehicle_rules.h"
#include "registry/fleet/vehicle_statements.h"
#include "registry/photo/pending_photo.h"
#include "registry/photo/photo_image.h"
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

// The photo the form shows, by the name of its stored version, while that
// name still holds; none otherwise.
VehicleRules::KnownPhoto shownPhoto(const Connection& connection, const LoadedVehicle& loaded, const QString& plate)
{
    const QVariant& photo = loaded.vehicle.stored(VehicleColumn::Photo);
    if (!loaded.shown || loaded.plate != plate || loaded.photoName.isEmpty() || !photo.isValid()
        || !loaded.vehicle.readable(VehicleColumn::Photo) || connection.attachmentNumber() != loaded.photoScope)
        return {};
    try {
        connection.checkDatabaseFile();
    } catch (const EDatabaseFileReplaced&) {
        return {};
    }
    VehicleRules::KnownPhoto known;
    known.name = loaded.photoName;
    known.scope = loaded.photoScope;
    known.text = photo.toString();
    return known;
}

// The blobs that went back by their ids in the check's transaction: the
// stored version they now have is named, the photo in the form and in the
// image's cache, the notes in `notes`, so that neither the next save nor the
// next showing reads them.
void nameWrittenBlobs(PhotoImage& image, NamedNotes& notes, LoadedVehicle& loaded, const Vehicle& stored,
                      const VehicleRules::KnownPhoto& read)
{
    const auto unchanged = [&](VehicleColumn column) { return loaded.vehicle.stored(column) == stored.stored(column); };
    if (!read.notesNameOnceWritten.isEmpty() && unchanged(VehicleColumn::Notes))
        notes.remember(read.notesNameOnceWritten, read.scope, loaded.vehicle.storedText(VehicleColumn::Notes));
    if (read.nameOnceWritten.isEmpty() || !unchanged(VehicleColumn::Photo))
        return;
    loaded.photoName = read.nameOnceWritten;
    loaded.photoScope = read.scope;
    PhotoCache& cache = image.shownPhotos();
    cache.setVersionScope(read.scope);
    cache.findText(loaded.vehicle.storedText(VehicleColumn::Photo), image.size(), read.nameOnceWritten);
}

// No row has the typed plate: the one stored under another spelling of it,
// or under the same plate in the other standard, read as check() reads it;
// `similar` says which.
std::optional<Vehicle> checkSimilar(Transaction& transaction, Query& query, const Connection& connection,
                                    const LoadedVehicle& loaded, const QString& plate,
                                    std::optional<VehicleRules::SimilarPlate>& similar, VehicleRules::KnownPhoto& read)
{
    similar = VehicleRules::findSimilarPlate(query, plate);
    if (!similar)
        return std::nullopt;
    return VehicleRules::check(transaction, query, similar->stored, shownPhoto(connection, loaded, similar->stored),
                               read);
}

// Ends the save's check transaction on any way out that leaves it open, so
// no box is shown while it is.
struct CheckEnd {
    Transaction& transaction;
    Query& query;
    void now() const noexcept
    {
        try {
            if (transaction.active())
                VehicleRules::endCheck(transaction, query);
        } catch (...) {
        }
    }
    ~CheckEnd() { now(); }
};

} // namespace

void TFormPrincipal::Button5Click()
{
    save();
}

bool TFormPrincipal::save()
{
    const QString plate = EPlaca_->plate();
    for (int attempt = 1;;) {
        bool asked = false;
        switch (saveAttempt(plate, attempt >= ConcurrentChange::kAttempts, asked)) {
        case SaveStep::Written: return true;
        case SaveStep::Declined: return false;
        case SaveStep::LookAgain: break;
        }
        // Only the races lost without the user are bounded: after a question
        // the user decides again on what is stored now.
        attempt = asked ? 1 : attempt + 1;
        ConcurrentChange::backOff(attempt);
    }
}

TFormPrincipal::SaveStep TFormPrincipal::saveAttempt(const QString& plate, bool lastAttempt, bool& asked)
{
    // The row as stored now, read in the transaction that the write then runs
    // in when nobody else changed it. A question is asked only after that
    // transaction has ended, and the write after it looks at the row again.
    const CheckEnd checkEnd{*Tr_Geral_, *Qry_Geral_};
    VehicleRules::KnownPhoto read;
    std::optional<Vehicle> stored = VehicleRules::check(*Tr_Geral_, *Qry_Geral_, plate, shownPhoto(*AIBDUV_, loaded_, plate), read);
    SaveQuestion question = saveQuestion(plate, stored);
    // The row the save writes: the typed plate's, or one stored under
    // another spelling or the other standard that the user takes for it.
    QString row = plate;
    if (!stored && question == SaveQuestion::None) {
        std::optional<VehicleRules::SimilarPlate> similar;
        stored = checkSimilar(*Tr_Geral_, *Qry_Geral_, *AIBDUV_, loaded_, plate, similar, read);
        if (stored) {
            row = similar->stored;
            question = similar->kind == VehicleRules::SimilarPlate::Kind::Spelling ? SaveQuestion::Replace
                                                                                   : SaveQuestion::OtherForm;
        }
    }
    if (question != SaveQuestion::None) {
        VehicleRules::endCheck(*Tr_Geral_, *Qry_Geral_);
        asked = true;
        if (question == SaveQuestion::OtherForm) {
            if (!isSameVehicle(plate, row)) {
                stored.reset();
                row = plate;
            }
        } else if (!mayOverwrite(question, row, stored)) {
            return SaveStep::Declined;
        }
        // Taken for the stored spelling: the form shows it, and the next
        // save finds the row by it.
        if (row != plate && question == SaveQuestion::Replace)
            EPlaca_->setStoredPlate(row);
    }

    const bool update = stored.has_value();
    VehicleRules::SaveRequest request;
    request.plate = row;
    // A race lost right after the user's answer is the case he was asked
    // about: it is looked at, and asked about, again.
    request.lastAttempt = lastAttempt && !asked;
    if (stored)
        request.expected = stored->version();
    VehicleRules::SaveResult result;
    try {
        request.values = enteredVehicle(update, request.photoFromRow);
        if (question == SaveQuestion::None)
            VehicleRules::write(*Tr_Geral_, *Qry_Geral_, request, stored, result);
        else
            VehicleRules::save(*Tr_Geral_, *Qry_Geral_, request, result, read);
    } catch (...) {
        if (result.committed) {
            rememberSaved(result.written);
        } else {
            checkEnd.now();
            placeBrowseAfterFailure(*Qry_Veiculos_, update, row);
        }
        throw;
    }
    if (result.outcome != VehicleRules::SaveOutcome::Written)
        return SaveStep::LookAgain;
    rememberSaved(result.written);
    if (question == SaveQuestion::None && stored)
        nameWrittenBlobs(*Img1_, writtenNotes_, loaded_, *stored, read);
    VehicleStatements::refreshAfterCommit(*Tr_Veiculos_, *Qry_Veiculos_,
                                          QString::fromUtf8(VehicleStatements::vehicleStoredMessage));
    return SaveStep::Written;
}

TFormPrincipal::SaveQuestion TFormPrincipal::saveQuestion(const QString& plate, const std::optional<Vehicle>& stored)
{
    if (stored) {
        // A stored vehicle other than the one the form was filled from: a
        // plate typed after "Novo", or over the shown vehicle's, that names
        // another vehicle.
        if (!loaded_.shown || stored->storedText(VehicleColumn::Plate) != loaded_.plate)
            return SaveQuestion::Replace;
        if (loaded_.vehicle.version() != stored->version())
            return SaveQuestion::Overwrite;
        return SaveQuestion::None;
    }
    // The vehicle the form was filled from is stored no more.
    if (loaded_.shown && loaded_.plate == plate)
        return SaveQuestion::StoreAgain;
    return SaveQuestion::None;
}

bool TFormPrincipal::isSameVehicle(const QString& typed, const QString& stored)
{
    const QString question = PlateKey::isMercosul(PlateKey::of(typed))
                                 ? QStringLiteral("Já existe um veículo com a placa %1, e %2 é a mesma placa no padrão Mercosul. ")
                                 : QStringLiteral("Já existe um veículo com a placa %1, e %2 é a mesma placa no padrão antigo. ");
    return MessageBox::confirmNoByDefault(
        this, question.arg(stored, typed)
                  + QStringLiteral("É o mesmo veículo?\r\rSim: a placa dele passa a ser %1, com os dados desta tela.\r"
                                   "Não: %1 é cadastrado como um veículo novo.")
                        .arg(typed));
}

bool TFormPrincipal::mayOverwrite(SaveQuestion question, const QString& plate, const std::optional<Vehicle>& stored)
{
    switch (question) {
    case SaveQuestion::None:
    case SaveQuestion::OtherForm: break;
    case SaveQuestion::Replace:
        return MessageBox::confirmNoByDefault(this, QStringLiteral("Já existe um veículo com a placa %1. Deseja "
                                                                   "substituir os dados dele pelos desta tela?")
                                                        .arg(plate));
    case SaveQuestion::StoreAgain:
        return MessageBox::confirm(this, QStringLiteral("Este veículo foi excluído por outro usuário. "
                                                        "Deseja cadastrá-lo novamente?"));
    case SaveQuestion::Overwrite:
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
    const bool loadedHere = loaded_.shown && loaded_.plate == EPlaca_->plate();
    Vehicle values = loaded_.vehicle;
    const auto control = [this](C column) { return columnControl(column); };
    const auto changed = [&](C column) {
        return loaded_.emptied || !loaded_.vehicle.readable(column)
               || VehicleControls::shownValue(control(column)) != loaded_.shownValues[std::size_t(column)];
    };
    const auto enter = [&](C column) {
        values.change(column, VehicleControls::enteredValue(control(column), columnDefinition(column).type));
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

    for (const VehicleColumnDefinition& definition : vehicleColumns()) {
        if (parameterOf(definition.column) <= parameterOf(C::Photo))
            continue;
        if (changed(definition.column)) {
            enter(definition.column);
            continue;
        }
        // A stored text that matched an item only when letter case is
        // ignored goes back as the item's text.
        if (auto* list = qobject_cast<DropDownList*>(control(definition.column)))
            if (list->currentIndex() >= 0 && values.stored(definition.column).isValid()
                && list->text() != values.storedText(definition.column))
                enter(definition.column);
    }
    return values;
}

void TFormPrincipal::rememberSaved(const Vehicle& written)
{
    // From now on the form shows the version just written.
    LoadedVehicle saved;
    saved.shown = true;
    saved.plate = written.storedText(VehicleColumn::Plate);
    saved.vehicle = written;
    rememberShownValues(saved);
    loaded_ = std::move(saved);
}
