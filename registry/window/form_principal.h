#pragma once

#include "registry/fleet/vehicle_columns.h"
#include "registry/window/checked_list_photos.h"
#include "registry/window/loaded_vehicle.h"
#include "registry/window/named_notes.h"
#include "shell/scaling/component_owner.h"

#include <QDate>
#include <QFont>
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>
#include <array>
#include <exception>
#include <functional>
#include <optional>
#include <memory>
#include <vector>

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
std::vector<Component> describe();
} // namespace FormDescription

// The module's window: one per opening. It owns every component of the
// opening; each is reached through the accessor of its name. The window
// is built from its description in the constructor, which also runs
// FormCreate.
class TFormPrincipal : public QWidget, public ComponentOwner {
    Q_OBJECT
    // The description names the members that hold the components.
    friend std::vector<FormDescription::Component> FormDescription::describe();

public:
    explicit TFormPrincipal(QWidget* parent = nullptr);
    ~TFormPrincipal() override;

    // Every component in description order, visual or not.
    QList<QObject*> components() const override;

    // The components, by their names (each is also its objectName).
    // Database (not visual).
    Connection* AIBDUV() const { return AIBDUV_; }
    Transaction* Tr_Motorista() const { return Tr_Motorista_; }
    Transaction* Tr_Veiculos() const { return Tr_Veiculos_; }
    Transaction* Tr_Geral() const { return Tr_Geral_; }
    Query* Qry_Motorista() const { return Qry_Motorista_; }
    Query* Qry_Veiculos() const { return Qry_Veiculos_; }
    Query* Qry_Geral() const { return Qry_Geral_; }
    QueryGridModel* DS_Veiculos() const { return DS_Veiculos_; }
    TCoreRes* CoreRes1() const { return CoreRes1_; }
    PictureOpenDialog* OpenDialog1() const { return OpenDialog1_; }

    // Title bar.
    PaintBox* PaintBox1() const { return PaintBox1_; }
    TitleButton* btFechar() const { return btFechar_; }
    TitleButton* btMinimizar() const { return btMinimizar_; }
    QLabel* FCaption() const { return FCaption_; }
    QLabel* LVersao() const { return LVersao_; }

    // Content area.
    QTabWidget* PageControl2() const { return PageControl2_; }
    QWidget* TabCadastro() const { return TabCadastro_; }
    QWidget* TabConsulta() const { return TabConsulta_; }
    QGroupBox* GrupoCarro() const { return GrupoCarro_; }
    DropDownList* CMotorista() const { return CMotorista_; }
    PlateEdit* EPlaca() const { return EPlaca_; }
    QLineEdit* EUF() const { return EUF_; }
    QLineEdit* ERenavam() const { return ERenavam_; }
    QLineEdit* EProprietario() const { return EProprietario_; }
    QLineEdit* EChassi() const { return EChassi_; }
    QLineEdit* EMarca() const { return EMarca_; }
    QLineEdit* EAnoFab() const { return EAnoFab_; }
    QLineEdit* EAnoMod() const { return EAnoMod_; }
    DropDownList* CCombustivel() const { return CCombustivel_; }
    QLineEdit* ETanque() const { return ETanque_; }
    QLineEdit* ECor() const { return ECor_; }
    DropDownList* CMesDoc() const { return CMesDoc_; }
    DatePicker* DCompra() const { return DCompra_; }
    TEditCurrencyXP* ECompra() const { return ECompra_; }
    TEditCurrencyXP* EMercado() const { return EMercado_; }
    QTabWidget* PageControl1() const { return PageControl1_; }
    QWidget* TabObservacoes() const { return TabObservacoes_; }
    QWidget* TabFoto() const { return TabFoto_; }
    NotesMemo* MObs() const { return MObs_; }
    PhotoImage* Img1() const { return Img1_; }
    QPushButton* Button3() const { return Button3_; }
    QPushButton* Button4() const { return Button4_; }
    QPushButton* Button5() const { return Button5_; }
    QPushButton* BtPrimeiro() const { return BtPrimeiro_; }
    QPushButton* BtAnterior() const { return BtAnterior_; }
    QPushButton* BtProximo() const { return BtProximo_; }
    QPushButton* BtUltimo() const { return BtUltimo_; }
    QTableView* DBGrid1() const { return DBGrid1_; }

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
    // Salvar's save, its questions included: true once the vehicle is
    // written, false when the user answered a question so that nothing was.
    // A failure raises.
    bool save();

    // Unsaved edits (registry/window/unsaved_edits.cpp).
    // Whether the user changed the shown vehicle since the form was filled,
    // emptied or saved: a control shows another value than then, or another
    // photo was chosen. A value typed and then put back is no change.
    bool hasUnsavedEdits() const;
    // Before an action replaces the shown vehicle: with unsaved edits, asks
    // whether to save them. True when the action may go on: nothing was
    // changed, the user said "Não" (now or to these very edits before), or
    // "Sim" and the save wrote. A failed save raises.
    bool mayReplaceShownVehicle();
    // The same before the window closes; a failed save is reported here, and
    // the window stays.
    bool mayClose();

    // Document-expiry notice (registry/window/expiry_notice.cpp). The overload with
    // a date lets tests fix today.
    void ShowExpiryNotice();
    void ShowExpiryNotice(const QDate& today);
    QString MonthName(int number) const;

    // The focus to the first control of the shown page, in tab order, that
    // can take it: on the form page the vehicle's first control.
    void focusFirstControl();

    // What we add to the window (the find and wait panels, the progress of an
    // export) follows its form's scale: 1 until start-up scales the form.
    double additionScale() const { return additionScale_; }
    QFont additionFont() const;
    int additionLength(int designLength) const;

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
    // The components, set by buildFromDescription() in description order.
    // Database (not visual).
    Connection* AIBDUV_ = nullptr;
    Transaction* Tr_Motorista_ = nullptr;
    Transaction* Tr_Veiculos_ = nullptr;
    Transaction* Tr_Geral_ = nullptr;
    Query* Qry_Motorista_ = nullptr;
    Query* Qry_Veiculos_ = nullptr;
    Query* Qry_Geral_ = nullptr;
    QueryGridModel* DS_Veiculos_ = nullptr;
    TCoreRes* CoreRes1_ = nullptr;
    PictureOpenDialog* OpenDialog1_ = nullptr;

    // Title bar.
    PaintBox* PaintBox1_ = nullptr;
    TitleButton* btFechar_ = nullptr;
    TitleButton* btMinimizar_ = nullptr;
    QLabel* FCaption_ = nullptr;
    QLabel* LVersao_ = nullptr;

    // Content area.
    QTabWidget* PageControl2_ = nullptr;
    QWidget* TabCadastro_ = nullptr;
    QWidget* TabConsulta_ = nullptr;
    QGroupBox* GrupoCarro_ = nullptr;
    DropDownList* CMotorista_ = nullptr;
    PlateEdit* EPlaca_ = nullptr;
    QLineEdit* EUF_ = nullptr;
    QLineEdit* ERenavam_ = nullptr;
    QLineEdit* EProprietario_ = nullptr;
    QLineEdit* EChassi_ = nullptr;
    QLineEdit* EMarca_ = nullptr;
    QLineEdit* EAnoFab_ = nullptr;
    QLineEdit* EAnoMod_ = nullptr;
    DropDownList* CCombustivel_ = nullptr;
    QLineEdit* ETanque_ = nullptr;
    QLineEdit* ECor_ = nullptr;
    DropDownList* CMesDoc_ = nullptr;
    DatePicker* DCompra_ = nullptr;
    TEditCurrencyXP* ECompra_ = nullptr;
    TEditCurrencyXP* EMercado_ = nullptr;
    QTabWidget* PageControl1_ = nullptr;
    QWidget* TabObservacoes_ = nullptr;
    QWidget* TabFoto_ = nullptr;
    NotesMemo* MObs_ = nullptr;
    PhotoImage* Img1_ = nullptr;
    QPushButton* Button3_ = nullptr;
    QPushButton* Button4_ = nullptr;
    QPushButton* Button5_ = nullptr;
    QPushButton* BtPrimeiro_ = nullptr;
    QPushButton* BtAnterior_ = nullptr;
    QPushButton* BtProximo_ = nullptr;
    QPushButton* BtUltimo_ = nullptr;
    QTableView* DBGrid1_ = nullptr;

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
    // What each control shows now, and the pending photo: the next save
    // and the question about unsaved edits tell a change by them.
    void rememberShownValues(LoadedVehicle& loaded) const;
    LoadedVehicle::ShownValues shownValuesNow() const;
    // The control that shows the column; none for a column without one.
    QWidget* columnControl(VehicleColumn column) const { return columnControls_[std::size_t(column)]; }
    // The user chose to drop the edits that the form holds now.
    bool editsDropped() const;
    // The edits as the question and the note name them: "as alterações do
    // veículo ABC-1234".
    QString editedVehicle() const;
    // A close that drops edits nobody was asked about says so on stderr,
    // where a logout's journal keeps it.
    void noteDroppedEdits() const noexcept;
    // Loads the vehicle with this plate as stored now; false when none is.
    bool loadStoredVehicle(const QString& plate);
    // One attempt of the save. LookAgain: a concurrent change made the
    // server refuse it; `asked` says whether the user answered a question
    // on the way.
    enum class SaveStep { Written,
                          Declined,
                          LookAgain };
    SaveStep saveAttempt(const QString& plate, bool lastAttempt, bool& asked);
    // The question a save must ask before it writes over what is stored now.
    enum class SaveQuestion { None,
                              Replace,
                              StoreAgain,
                              Overwrite,
                              OtherForm };
    SaveQuestion saveQuestion(const QString& plate, const std::optional<Vehicle>& stored);
    // The save's question, asked with no transaction open: false when the
    // user said no (nothing is to be written).
    bool mayOverwrite(SaveQuestion question, const QString& plate, const std::optional<Vehicle>& stored);
    // Whether a typed plate of one standard names the vehicle stored under
    // the same plate of the other: true, that row takes the typed plate;
    // false, the typed plate is a new vehicle.
    bool isSameVehicle(const QString& typed, const QString& stored);
    // The values the save writes: the entered value of each column whose
    // control no longer shows what the load put there, the stored one of every
    // other. Raises the conversion or photo error that stops the save.
    Vehicle enteredVehicle(bool update, bool& photoFromRow);
    // The vehicle just written is the one the form shows from now on.
    void rememberSaved(const Vehicle& written);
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
    double additionScale_ = 1.0;
    LoadedVehicle loaded_;
    // Found by name once: a search of the window's children at each save
    // and load cost a third of the save.
    std::array<QWidget*, kVehicleColumnCount> columnControls_{};
    NamedNotes writtenNotes_;
    CheckedListPhotos checkedListPhotos_;
};
