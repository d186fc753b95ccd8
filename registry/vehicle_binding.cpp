/*
 * Fills the form's controls from the current row of Qry_Veiculos. The navigation buttons move the
 * query first and then call LoadVehicleControls, which copies the columns and, last, the photo;
 * ClearVehicleControls resets the same controls without touching the query. Both drop the pending
 * photo, which Button5Click would otherwise save with whatever vehicle the form shows next.
 */
#include "registry/form_principal.h"

#include "platform/exception.h"
#include "registry/controls/date_picker.h"
#include "registry/db/date_time.h"
#include "registry/db/query.h"
#include "registry/db/value.h"
#include "registry/controls/drop_down_list.h"
#include "registry/controls/notes_memo.h"
#include "registry/photo/pending_photo.h"
#include "registry/photo/photo_image.h"
#include "registry/photo/photo_storage.h"
#include "registry/controls/plate_edit.h"
#include "shell/currency/edit_currency_xp.h"
#include "shell/currency/money.h"

#include <QDate>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>

namespace {

// A photo this image showed before comes from its cache: the vehicle's plate
// and the stored blob's id name the picture (a changed photo is a new blob).
void showVehiclePhoto(PhotoImage& image, const Field& photo, const QString& plate)
{
    const fbdb::Value stored = photo.storedValue();
    // Plate, a zero byte, then the raw bytes of the blob id. The explicit length matters: the id
    // may contain zero bytes, where a C string would be cut short.
    const QByteArray key = plate.toUtf8() + '\0'
                           + QByteArray(reinterpret_cast<const char*>(&stored.blob), sizeof stored.blob);
    const QImage cached = image.shownPhotos().find(key, image.size());
    if (!cached.isNull()) {
        image.setPicture(cached);
        return;
    }
    // If this throws, neither line below runs: the image stays as LoadVehicleControls cleared it,
    // and nothing is cached under the key.
    const QImage picture = showStoredPhoto(photo.asString(), image.size());
    image.setPicture(picture);
    image.shownPhotos().insert(key, image.size(), picture);
}

} // namespace

void TFormPrincipal::LoadVehicleControls()
{
    // The pending photo belonged to the vehicle the form showed until now.
    PendingPhoto::clear();
    const Query& vehicle = *Qry_Veiculos;
    const auto text = [&](const char* column) {
        return vehicle.fieldByName(QString::fromLatin1(column)).asString();
    };

    CMotorista->selectByText(text("MOTORISTA_RESPONSAVEL"));
    EPlaca->setText(text("PLACA"));
    EUF->setText(text("UF_PLACA"));
    ERenavam->setText(text("RENAVAM"));
    EProprietario->setText(text("PROPRIETARIO"));
    EChassi->setText(text("CHASSI"));
    EMarca->setText(text("MARCA_MODELO"));
    EAnoFab->setText(text("ANO_FABRICACAO"));
    EAnoMod->setText(text("ANO_MODELO"));
    CCombustivel->selectByText(text("COMBUSTIVEL"));
    ETanque->setText(text("TANQUE"));
    ECor->setText(text("COR"));
    CMesDoc->selectByText(text("MES_VENCIMENTO_DOCUMENTO"));
    DCompra->setDate(vehicle.fieldByName(QStringLiteral("DATA_COMPRA")).asDateTime());
    ECompra->setValue(Money::fromAmount(vehicle.fieldByName(QStringLiteral("VALOR_COMPRA")).asFloat()));
    EMercado->setValue(Money::fromAmount(vehicle.fieldByName(QStringLiteral("VALOR_MERCADO")).asFloat()));
    MObs->setText(text("OBSERVACAO"));
    // Cleared before the photo is tried, so that a null FOTO or a failure does not leave the
    // previous vehicle's picture beside this one's data.
    Img1->clearPicture();

    // A photo that cannot be shown leaves the image empty, without a word.
    try {
        const Field photo = vehicle.fieldByName(QStringLiteral("FOTO"));
        if (!photo.isNull())
            showVehiclePhoto(*Img1, photo, text("PLACA"));
    } catch (...) {
    }
}

// The query stays on its row. A save afterwards goes by the plate typed: Button5Click updates when
// it finds that plate and inserts when it does not.
void TFormPrincipal::ClearVehicleControls()
{
    PendingPhoto::clear();
    CMotorista->setCurrentIndex(-1);
    EPlaca->clear();
    EUF->clear();
    ERenavam->clear();
    EProprietario->clear();
    EChassi->clear();
    EMarca->clear();
    EAnoFab->clear();
    EAnoMod->clear();
    CCombustivel->setCurrentIndex(-1);
    ETanque->clear();
    ECor->clear();
    CMesDoc->setCurrentIndex(-1);
    // A cleared form starts with today as the purchase date, and that is what gets saved unless
    // the user changes it.
    DCompra->setDate(DateTime::fromQDate(QDate::currentDate()));
    ECompra->setValue(0);
    EMercado->setValue(0);
    MObs->setText(QString());
    Img1->clearPicture();
}

void TFormPrincipal::Button3Click()
{
    ClearVehicleControls();
}

void TFormPrincipal::BtPrimeiroClick()
{
    Qry_Veiculos->first();
    LoadVehicleControls();
}

void TFormPrincipal::BtAnteriorClick()
{
    Qry_Veiculos->prior();
    LoadVehicleControls();
}

void TFormPrincipal::BtProximoClick()
{
    Qry_Veiculos->next();
    LoadVehicleControls();
}

void TFormPrincipal::BtUltimoClick()
{
    Qry_Veiculos->last();
    LoadVehicleControls();
}

// Loads the row the query stands on, then brings the first tab forward with its controls already
// filled.
void TFormPrincipal::DBGrid1DblClick()
{
    LoadVehicleControls();
    PageControl2->setCurrentIndex(0);
}

// Return and the keypad's Enter move the focus on and report the key as handled; other keys get
// false.
bool TFormPrincipal::CMotoristaKeyPress(QObject* sender, QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    focusNextControl(sender);
    return true;
}
