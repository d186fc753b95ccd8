#pragma once

class HostWindow;
class QMenu;

// "Cópia de segurança…", "Restaurar cópia…" and "Cópia ao fechar…" in the
// host's "Arquivo" menu.
void addBackupActions(HostWindow* window, QMenu* menu);
