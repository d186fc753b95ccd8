/*
 * Adds three entries to a menu, each running a modal dialog built at the click, so the backup and
 * restore dialogs start from the login the window has at that moment. Only a restore can change
 * the window afterwards.
 */
#include "host/backup_menu.h"

#include "host/backup_dialog.h"
#include "host/close_copy_dialog.h"
#include "host/host_settings.h"
#include "host/host_window.h"
#include "host/restore_dialog.h"

#include <QAction>
#include <QMenu>

void addBackupActions(HostWindow* window, QMenu* menu)
{
    QAction* backup = menu->addAction(QStringLiteral("Cópia de segurança…"), window, [window] {
        BackupDialog dialog(window->login(), window);
        dialog.exec();
    });
    backup->setObjectName(QStringLiteral("ActCopiaSeguranca"));

    QAction* restore = menu->addAction(QStringLiteral("Restaurar cópia…"), window, [window] {
        RestoreDialog dialog(window->login(), window);
        // An accepted restore does not by itself move the host to the new database; unless
        // connectChosen() says so, the window keeps its login.
        if (dialog.exec() != QDialog::Accepted || !dialog.connectChosen())
            return;
        window->reconnect(dialog.restoredLogin());
        HostSettings::remember(dialog.restoredLogin());
        window->showStatus(
            QStringLiteral("Os módulos abertos a partir de agora usam o banco %1.").arg(dialog.restoredLogin().database));
    });
    restore->setObjectName(QStringLiteral("ActRestaurarCopia"));

    QAction* atClose = menu->addAction(QStringLiteral("Cópia ao fechar…"), window, [window] {
        CloseCopyDialog dialog(window);
        dialog.exec();
    });
    atClose->setObjectName(QStringLiteral("ActCopiaAoFechar"));
}
