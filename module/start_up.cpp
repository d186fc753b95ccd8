#include "module/start_up.h"

#include "module/host_calls.h"
#include "module/module_host_link.h"
#include "module/module_state.h"
#include "module/shutdown.h"
#include "platform/file_version.h"
#include "platform/message_box.h"
#include "platform/win1252.h"
#include "registry/db/connection.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"
#include "registry/controls/drop_down_list.h"
#include "registry/fleet/fleet_database.h"
#include "registry/window/expiry_notice.h"
#include "registry/window/form_principal.h"
#include "shell/scaling/core_res.h"
#include "shell/chrome/parent_fit.h"

#include <QApplication>
#include <QLabel>
#include <QTabWidget>
#include <cstring>

namespace {

// Everything after the window exists and is shown.
void fill(TFormPrincipal& form, const OpeningArguments& args, PendingExpiryNotice& notice)
{
    ModuleState::window() = &form;
    ModuleState::moduleId() = args.moduleId;
    HostCalls::SetLibOpen();

    form.setWindowTitle(args.caption);
    form.FCaption()->setText(args.caption);
    form.FCaption()->adjustSize();

    StartUp::setLogin(form, args.databasePath, args.userName, args.password);
    notice.windowLoggingIn();
    form.AIBDUV()->open();
    notice.windowLoggedIn();

    form.LVersao()->setText(QStringLiteral("Versão: ") + ReadFileVersion(args.versionFile));

    StartUp::openFixedQuery(*form.Tr_Motorista(), *form.Qry_Motorista());
    StartUp::openFixedQuery(*form.Tr_Veiculos(), *form.Qry_Veiculos());
    StartUp::fillDriverList(form);

    form.CoreRes1()->ScaleToScreen();
    StartUp::centreContent(form);

    if (!notice.show(form))
        return; // the window went while the statements ran
    form.LoadVehicleControls();
    // The readers started without it; the first save's writer needs it.
    form.AIBDUV()->learnReadOnly();
    form.raise();
}

} // namespace

namespace StartUp {

void connect(TFormPrincipal& form, const QString& databasePath, const QString& userName, const QString& password)
{
    setLogin(form, databasePath, userName, password);
    form.AIBDUV()->open();
}

void setLogin(TFormPrincipal& form, const QString& databasePath, const QString& userName, const QString& password)
{
    setLogin(*form.AIBDUV(), databasePath, userName, password);
}

void setLogin(Connection& db, const QString& databasePath, const QString& userName, const QString& password)
{
    db.close();
    db.setDatabaseName(databasePath);
    db.params().clear();
    db.params().append(QStringLiteral("user_name=") + userName);
    db.params().append(QStringLiteral("password=") + password);
    // A user of a shared database has the rights on the fleet's tables only
    // through the role; for the owner, or a role not granted, the server
    // attaches without it.
    db.params().append(QStringLiteral("role_name=") + QString::fromLatin1(kFleetRole));
}

void openFixedQuery(Transaction& transaction, Query& query)
{
    transaction.setActive(false);
    transaction.setActive(true);
    query.close();
    query.open();
    query.first();
}

void fillDriverList(TFormPrincipal& form)
{
    Query& drivers = *form.Qry_Motorista();
    DropDownList& list = *form.CMotorista();
    list.clear();
    while (!drivers.eof()) {
        list.addItem(drivers.fieldByName(QStringLiteral("NOME")).asString());
        drivers.next();
    }
    list.insertItem(0, QString::fromUtf8(driverSeparator));
    list.setCurrentIndex(-1);
}

void centreContent(TFormPrincipal& form)
{
    QTabWidget& content = *form.PageControl2();
    content.move(form.width() / 2 - content.width() / 2, content.y());
    content.setVisible(true);
}

QString hostText(const char* text)
{
    return text ? Win1252::decode(text, static_cast<qsizetype>(std::strlen(text))) : QString();
}

void open(const OpeningArguments& args) noexcept
{
    QWidget* parent = nullptr;
    TFormPrincipal* form = nullptr;
    try {
        if (!qApp)
            return;
        parent = args.parentWindow ? QWidget::find(args.parentWindow) : nullptr;
        if (!parent)
            throw std::runtime_error("no parent window");
        // Read meanwhile on an attachment of its own: on a local file it
        // attaches while the window is built, over a slow link its login
        // overlaps the window's. Shown before the first vehicle.
        Connection login;
        setLogin(login, args.databasePath, args.userName, args.password);
        PendingExpiryNotice notice(login, QDate::currentDate());
        form = new TFormPrincipal(parent);
        ModuleShutdown::track(*form);
        form->setHostLink(moduleHostLink());
        if (form->objectName().isEmpty())
            form->setObjectName(QStringLiteral("FormPrincipal"));
        // The window is maximised inside its parent and shown as it is created.
        new ParentFit(&form->chrome(), form, parent);
        form->show();
        fill(*form, args, notice);
    } catch (...) {
        try {
            MessageBox::information(form ? static_cast<QWidget*>(form) : parent,
                                    QString::fromUtf8(limitedResourcesMessage));
        } catch (...) {
        }
    }
}

} // namespace StartUp
