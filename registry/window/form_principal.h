#pragma once

#include "registry/window/loaded_vehicle.h"
#include "registry/window/named_notes.h"
#include "shell/scaling/component_owner.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>
#include <memory>

class QCloseEvent;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QResizeEvent;
class QTabWidget;
class QTableView;

class Connection;
class HostLink;
class WindowChrome;
class DatePicker;
class DropDownList;
class NotesMemo;
class PaintBox;
class PhotoImage;
class PictureOpenDialog;
class PlateEdit;
class Query;
class TCoreRes;
class TEditCurrencyXP;
class TitleButton;
class Transaction;
class QueryGridModel;

namespace FormDescription {
struct Component;
}

// The module's window: one per opening. It owns every component of the
// opening; the members are named after the components they hold. The window
// is built from its description in the constructor, which also runs
// FormCreate.
class TFormPrincipal : public QWidget, public ComponentOwner {
    Q_OBJECT

public:
    explicit TFormPrincipal(QWidget* parent = nullptr);
    ~TFormPrincipal() override;

    // Every component in description order, visual or not.
    QList<QObject*> components() const override;

    // Database (not visual).
    Connection* AIBDUV = nullptr;
    Transaction* Tr_Motorista = nullptr;
    Transaction* Tr_Veiculos = nullptr;
    Transaction* Tr_Geral = nullptr;
    Query* Qry_Motorista = nullptr;
    Query* Qry_Veiculos = nullptr;
    Query* Qry_Geral = nullptr;
    QueryGridModel* DS_Veiculos = nullptr;
    TCoreRes* CoreRes1 = nullptr;
    PictureOpenDialog* OpenDialog1 = nullptr;

    // Title bar.
    PaintBox* PaintBox1 = nullptr;
    TitleButton* btFechar = nullptr;
    TitleButton* btMinimizar = nullptr;
    QLabel* FCaption = nullptr;
    QLabel* LVersao = nullptr;

    // Content area.
    QTabWidget* PageControl2 = nullptr;
    QWidget* TabCadastro = nullptr;
    QWidget* TabConsulta = nullptr;
    QGroupBox* GrupoCarro = nullptr;
    DropDownList* CMotorista = nullptr;
    PlateEdit* EPlaca = nullptr;
    QLineEdit* EUF = nullptr;
    QLineEdit* ERenavam = nullptr;
    QLineEdit* EProprietario = nullptr;
    QLineEdit* EChassi = nullptr;
    QLineEdit* EMarca = nullptr;
    QLineEdit* EAnoFab = nullptr;
    QLineEdit* EAnoMod = nullptr;
    DropDownList* CCombustivel = nullptr;
    QLineEdit* ETanque = nullptr;
    QLineEdit* ECor = nullptr;
    DropDownList* CMesDoc = nullptr;
    DatePicker* DCompra = nullptr;
    TEditCurrencyXP* ECompra = nullptr;
    TEditCurrencyXP* EMercado = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabObservacoes = nullptr;
    QWidget* TabFoto = nullptr;
    NotesMemo* MObs = nullptr;
    PhotoImage* Img1 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button5 = nullptr;
    QPushButton* BtPrimeiro = nullptr;
    QPushButton* BtAnterior = nullptr;
    QPushButton* BtProximo = nullptr;
    QPushButton* BtUltimo = nullptr;
    QTableView* DBGrid1 = nullptr;

    // Errors (registry/window/form_errors.cpp).
    void FormCreate();
    void ReportException(QObject* sender, const std::exception& error);
    void WriteErrorLog(const QString& message, const QString& className, const QString& caption,
                       const QString& focusName) noexcept;

    // Chrome (registry/window/form_chrome.cpp).
    void PaintBox1Paint(QPainter& painter);
    void FormResize();
    void btMinimizarClick2();
    void btFecharClick2();
    void FormClose();

    // Binding and navigation (registry/window/vehicle_binding.cpp).
    void LoadVehicleControls();
    void ClearVehicleControls();
    void Button3Click();
    void BtPrimeiroClick();
    void BtAnteriorClick();
    void BtProximoClick();
    void BtUltimoClick();
    void DBGrid1DblClick();
    // True when the key was a carriage return and has been consumed.
    bool CMotoristaKeyPress(QObject* sender, QKeyEvent* event);
    // F5: reads the list again, as after a save, and stays on the vehicle
    // that was current when it still exists. The controls keep what they show.
    void RefreshList();

    // Photo (registry/window/vehicle_photo.cpp).
    void Button1Click();
    void Button2Click();

    // Save and delete (registry/window/vehicle_save.cpp, registry/window/vehicle_delete.cpp).
    void Button5Click();
    void Button4Click();

    // Document-expiry notice (registry/window/expiry_notice.cpp). The overload with
    // a date lets tests fix today.
    void ShowExpiryNotice();
    void ShowExpiryNotice(const QDate& today);
    QString MonthName(int number) const;

    // True while the window shows itself minimised (hidden) inside its parent.
    bool isMinimisedInParent() const;
    // Shows the window again filling its parent; raises the resize event.
    void restoreInParent();
    // The module's calls into the host; until it is set, nobody is called.
    void setHostLink(HostLink& hostLink);
    WindowChrome& chrome() const { return *chrome_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Fills the controls from the current row of `row` (the browse query, or
    // the general query's read of one vehicle). A value that cannot be shown
    // leaves its control empty and is reported once all the others are set.
    void loadVehicle(const Query& row);
    // Fills the controls from a stored vehicle already read; `failure` is the
    // first error of its reading, reported once every control is set, and
    // `showPhoto` shows its photo.
    void fillControls(const Vehicle& stored, std::exception_ptr failure, bool shown,
                      const std::function<void()>& showPhoto);
    // The stored vehicle that a save found changed by another user, shown.
    void showStoredVehicle(const Vehicle& stored);
    // What each control shows now, as the next save tells a change by.
    void rememberShownValues(LoadedVehicle& loaded) const;
    // Loads the vehicle with this plate as stored now; false when none is.
    bool loadStoredVehicle(const QString& plate);
    // One attempt of the save; false when a concurrent change made the
    // server refuse it and the save should look again.
    bool saveAttempt(const QString& plate, bool lastAttempt);
    // The question a save must ask before it writes over what is stored now.
    enum class SaveQuestion { None,
                              Replace,
                              StoreAgain,
                              Overwrite };
    SaveQuestion saveQuestion(const QString& plate, const std::optional<Vehicle>& stored);
    // The save's question, asked with no transaction open: false when the
    // user said no (nothing is to be written).
    bool mayOverwrite(SaveQuestion question, const QString& plate, const std::optional<Vehicle>& stored);
    // The values the save writes: the entered value of each column whose
    // control no longer shows what the load put there, the stored one of every
    // other. Raises the conversion or photo error that stops the save.
    Vehicle enteredVehicle(bool update, bool& photoFromRow);
    // The vehicle just written is the one the form shows from now on.
    void rememberSaved(const QString& plate, const Vehicle& written);
    void buildFromDescription();
    void bindEvents(const FormDescription::Component& component, QObject* object);
    void orderTabs(const QHash<QString, QObject*>& byName);
    // Moves the focus to the control after `sender` in tab order that can
    // take it, wrapping from the last to the first.
    void focusNextControl(QObject* sender);

    using KeyHandler = bool (TFormPrincipal::*)(QObject*, QKeyEvent*);
    using PlainHandler = void (TFormPrincipal::*)();
    struct FilteredEvent {
        QObject* sender;
        PlainHandler handler;
    };

    // Handlers reached through eventFilter, by the object they watch.
    QHash<QObject*, KeyHandler> keyPressHandlers_;
    QHash<QObject*, FilteredEvent> doubleClickHandlers_;
    // The controls in the window's tab order, containers before their children.
    QList<QWidget*> tabOrder_;

    QList<QObject*> components_;
    std::unique_ptr<HostLink> silentHostLink_;
    WindowChrome* chrome_;
    bool closing_ = false;
    LoadedVehicle loaded_;
    NamedNotes writtenNotes_;
};
