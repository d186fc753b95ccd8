#include "registry/window/form_principal.h"

#include "platform/exception.h"
#include "platform/guarded_event.h"
#include "registry/controls/date_picker.h"
#include "registry/db/connection.h"
#include "registry/db/database_error.h"
#include "registry/db/database_file_identity.h"
#include "registry/db/date_time.h"
#include "registry/db/transaction.h"
#include "registry/db/query.h"
#include "registry/db/value.h"
#include "registry/controls/drop_down_list.h"
#include "registry/controls/notes_memo.h"
#include "registry/photo/pending_photo.h"
#include "registry/photo/photo_image.h"
#include "registry/photo/photo_storage.h"
#include "registry/controls/plate_edit.h"
#include "registry/window/stored_photo_version.h"
#include "registry/fleet/vehicle_statements.h"
#include "registry/window/vehicle_controls.h"
#include "shell/currency/edit_currency_xp.h"
#include "shell/currency/money.h"

#include <QDate>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>

namespace {

// The photo of the vehicle being loaded, as known before its controls are set.
struct PhotoToShow {
    QString text; // null for NULL
    QImage picture; // shown before in this image; null: decode the text
    QByteArray version; // names the text's stored version
    quint64 scope = 0; // the attachment the name holds in
    std::optional<QString> notes; // the row's notes, when known unread
};

// A stored version's name holds while the attachment that read it stays, and
// only while the attachment still has the file it opened.
bool versionNamesHold(Connection& connection, PhotoCache& cache)
{
    try {
        connection.checkDatabaseFile();
    } catch (const EDatabaseFileReplaced&) {
        cache.forgetVersions();
        return false;
    }
    return true;
}

// The row's photo. When the stored row still has the row's blob, a picture
// this image showed for that stored version comes with its text from the
// image's cache, and neither is read; otherwise the text is read, within the
// stored version's snapshot when it is that version's. A row of the open
// list (`checked` given) whose version was checked before is not looked at
// again. The row's notes come along when a save of this window wrote them as
// the row holds them. Raises EDatabaseError when the text cannot be read.
PhotoToShow rowPhoto(PhotoImage& image, const Query& row, const QString& plate, const NamedNotes& writtenNotes,
                     CheckedListPhotos* checked)
{
    const Field field = row.fieldByName(columnName(VehicleColumn::Photo));
    if (field.isNull())
        return {};
    PhotoCache& cache = image.shownPhotos();
    Connection* connection = row.connection();
    std::optional<QString> notes;
    if (connection && !plate.isNull() && versionNamesHold(*connection, cache)) {
        const quint64 blob = field.storedValue().blob;
        const quint64 scope = connection->attachmentNumber();
        if (const auto known = checked ? checked->find({plate, blob}, scope) : std::nullopt) {
            cache.setVersionScope(scope);
            if (const auto shown = cache.findVersion(*known, image.size()))
                return {shown->text, shown->picture, *known, scope, std::nullopt};
        }
        try {
            const StoredPhotoVersion stored(*connection, row.transaction(), plate);
            notes = writtenNotes.find(stored.notesName(row.fieldByName(columnName(VehicleColumn::Notes))), stored.scope());
            if (stored.isBlobOf(field)) {
                if (checked)
                    checked->remember({plate, blob}, stored.scope(), stored.name());
                cache.setVersionScope(stored.scope());
                if (const auto shown = cache.findVersion(stored.name(), image.size()))
                    return {shown->text, shown->picture, stored.name(), stored.scope(), notes};
                if (const auto text = stored.text())
                    return {*text, QImage(), stored.name(), stored.scope(), notes};
            }
        } catch (const EDatabaseError& error) {
            // A statement the server refused leaves the row's photo to be read
            // as it is. A lost or silent attachment would fail that reading
            // just the same.
            if (!error.refusedByServer())
                throw;
        }
    }
    return {blobText(row, columnName(VehicleColumn::Photo)), QImage(), {}, 0, notes};
}

// A photo this image showed before comes from its cache, found by its text.
void showVehiclePhoto(PhotoImage& image, const Connection* connection, const PhotoToShow& photo)
{
    if (!photo.picture.isNull()) {
        image.setPicture(photo.picture);
        return;
    }
    const QByteArray version = connection && connection->attachmentNumber() == photo.scope ? photo.version : QByteArray();
    const QImage cached = image.shownPhotos().findText(photo.text, image.size(), version);
    if (!cached.isNull()) {
        image.setPicture(cached);
        return;
    }
    const QImage picture = showStoredPhoto(photo.text, image.size());
    image.setPicture(picture);
    image.shownPhotos().insertText(photo.text, image.size(), picture, version);
}

} // namespace

void TFormPrincipal::LoadVehicleControls()
{
    loadVehicle(*Qry_Veiculos_);
}

bool TFormPrincipal::loadStoredVehicle(const QString& plate)
{
    VehicleStatements::begin(*Tr_Geral_, *Qry_Geral_, VehicleStatements::selectByPlate());
    Qry_Geral_->setParamText(0, plate);
    Qry_Geral_->open();
    const bool stored = Qry_Geral_->recordCount() > 0;
    if (stored)
        loadVehicle(*Qry_Geral_);
    Tr_Geral_->commit();
    return stored;
}

void TFormPrincipal::loadVehicle(const Query& vehicle)
{
    // The pending photo belonged to the vehicle the form showed until now.
    PendingPhoto::clear();

    // The blobs are read once, for the controls and the version alike. The
    // list's transaction holds back no garbage collection, so a row it read
    // long ago may name blobs of a version that another user's change has
    // since let the server collect: then the vehicle is read afresh.
    const QString plateColumn = columnName(VehicleColumn::Plate);
    ReadBlobs blobs;
    PhotoToShow photo;
    std::exception_ptr blobFailure;
    try {
        QString plate;
        try {
            plate = vehicle.fieldByName(plateColumn).asString();
        } catch (...) {
        }
        photo = rowPhoto(*Img1_, vehicle, plate, writtenNotes_,
                         &vehicle == Qry_Veiculos_ ? &checkedListPhotos_ : nullptr);
        blobs.photo = photo.text;
        blobs.notes = photo.notes ? *photo.notes : blobText(vehicle, columnName(VehicleColumn::Notes));
    } catch (const EDatabaseError&) {
        blobFailure = std::current_exception();
        if (&vehicle == Qry_Veiculos_ && loadStoredVehicle(vehicle.fieldByName(plateColumn).asString()))
            return;
    }

    std::exception_ptr failure;
    Vehicle stored = Vehicle::fromRow(vehicle, blobs, &failure);
    if (blobFailure) {
        stored.setUnreadable(VehicleColumn::Notes);
        stored.setUnreadable(VehicleColumn::Photo);
        if (!failure)
            failure = blobFailure;
    }
    // On an empty list nothing is shown.
    const bool shown = vehicle.isOpen() && vehicle.recordCount() > 0;
    const Connection* connection = vehicle.connection();
    fillControls(stored, failure, shown, [&] {
        if (!stored.stored(VehicleColumn::Photo).isValid() || !stored.readable(VehicleColumn::Photo))
            return;
        showVehiclePhoto(*Img1_, connection, photo);
    });
    // The save then knows the photo's stored version without reading it.
    loaded_.photoName = photo.version;
    loaded_.photoScope = photo.scope;
}

void TFormPrincipal::showStoredVehicle(const Vehicle& stored)
{
    PendingPhoto::clear();
    fillControls(stored, {}, true, [&] {
        const QVariant& text = stored.stored(VehicleColumn::Photo);
        if (text.isValid())
            showVehiclePhoto(*Img1_, nullptr, PhotoToShow{text.toString(), QImage(), {}, 0, {}});
    });
}

void TFormPrincipal::fillControls(const Vehicle& stored, std::exception_ptr failure, bool shown,
                                  const std::function<void()>& showPhoto)
{
    // Each control is set on its own: one that fails is emptied and the
    // others still show this vehicle, never the one shown before.
    for (VehicleColumn column : VehicleControls::loadOrder()) {
        QWidget* control = columnControl(column);
        if (!stored.readable(column)) {
            VehicleControls::clear(control);
            continue;
        }
        try {
            VehicleControls::show(control, column, stored);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
            VehicleControls::clear(control);
        }
    }
    Img1_->clearPicture();
    // A photo that cannot be shown leaves the image empty, without a word.
    try {
        showPhoto();
    } catch (...) {
    }

    LoadedVehicle loaded;
    loaded.shown = shown;
    if (shown)
        loaded.plate = stored.storedText(VehicleColumn::Plate);
    loaded.vehicle = stored;
    rememberShownValues(loaded);
    loaded_ = std::move(loaded);

    // Reported here, after every control shows this vehicle, so that the
    // window also opens on such a vehicle.
    if (failure)
        handleApplicationException(this, failure);
}

void TFormPrincipal::rememberShownValues(LoadedVehicle& loaded) const
{
    loaded.shownValues = shownValuesNow();
    loaded.pendingPhoto = PendingPhoto::path();
}

void TFormPrincipal::ClearVehicleControls()
{
    PendingPhoto::clear();
    loaded_ = LoadedVehicle();
    loaded_.emptied = true;
    for (VehicleColumn column : VehicleControls::loadOrder())
        VehicleControls::clear(columnControl(column));
    Img1_->clearPicture();
    rememberShownValues(loaded_);
}

void TFormPrincipal::Button3Click()
{
    if (!mayReplaceShownVehicle())
        return;
    ClearVehicleControls();
    // Ready for the new vehicle's first value.
    focusFirstControl();
}

void TFormPrincipal::BtPrimeiroClick()
{
    if (!mayReplaceShownVehicle())
        return;
    Qry_Veiculos_->first();
    LoadVehicleControls();
}

void TFormPrincipal::BtAnteriorClick()
{
    if (!mayReplaceShownVehicle())
        return;
    Qry_Veiculos_->prior();
    LoadVehicleControls();
}

void TFormPrincipal::BtProximoClick()
{
    if (!mayReplaceShownVehicle())
        return;
    Qry_Veiculos_->next();
    LoadVehicleControls();
}

void TFormPrincipal::BtUltimoClick()
{
    if (!mayReplaceShownVehicle())
        return;
    Qry_Veiculos_->last();
    LoadVehicleControls();
}

void TFormPrincipal::RefreshList()
{
    QString current;
    if (Qry_Veiculos_->isOpen() && !Qry_Veiculos_->eof())
        current = Qry_Veiculos_->fieldByName(columnName(VehicleColumn::Plate)).asString();
    VehicleStatements::refreshBrowse(*Tr_Veiculos_, *Qry_Veiculos_);
    if (!current.isNull())
        Qry_Veiculos_->locate(columnName(VehicleColumn::Plate), current);
}

void TFormPrincipal::DBGrid1DblClick()
{
    if (!mayReplaceShownVehicle())
        return;
    LoadVehicleControls();
    PageControl2_->setCurrentIndex(0);
}

bool TFormPrincipal::CMotoristaKeyPress(QObject* sender, QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    focusNextControl(sender);
    return true;
}
