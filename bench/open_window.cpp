/*
 * Sets up the module's real window for timing. The form is a child of the shown parent and goes
 * with it; connection, transaction and browse query are then opened in that order, each resting on
 * the one before.
 */
#include "bench/open_window.h"

#include "bench/fleet.h"

#include "registry/db/connection.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"
#include "registry/window/form_principal.h"

#include <QCoreApplication>
#include <QTabWidget>

namespace bench {

OpenWindow::OpenWindow(const QString& path)
{
    parent = std::make_unique<QWidget>();
    parent->resize(1024, 768);
    form = new TFormPrincipal(parent.get());
    form->setGeometry(parent->rect());
    parent->show();
    form->AIBDUV()->setDatabaseName(path);
    form->AIBDUV()->params() = QStringList{QStringLiteral("user_name=") + benchUser(), QStringLiteral("password=")};
    form->AIBDUV()->open();
    form->Tr_Veiculos()->restart();
    form->Qry_Veiculos()->close();
    form->Qry_Veiculos()->open();
    form->Qry_Veiculos()->first();
    form->PageControl2()->setVisible(true);
    // Handles the pending show and paint events now, outside what the caller times.
    QCoreApplication::processEvents();
}

// The window goes with its parent, before the database does.
OpenWindow::~OpenWindow() = default;

} // namespace bench
