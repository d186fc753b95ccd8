#pragma once

#include "host/database_location.h"
#include "host/module_library.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QSet>

class QAction;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

// The host's window: the modules under their categories on the left, the
// area that holds an opened module's window on the right, and a status bar
// that shows what the modules report back. It starts maximised, and while a
// module's window is up the list steps aside, since the module is laid out
// for the whole screen; "Exibir" → "Lista de módulos" (F9) brings it back.
class HostWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit HostWindow(QWidget* parent = nullptr);
    ~HostWindow() override;

    void setLogin(const DatabaseLogin& login);
    // Connected to another database ("Conectar", or a restored copy): each
    // module open with the old login opens afresh with this one, filling the
    // area as at its first opening. One whose window stays is opened again
    // from the list.
    void reconnect(const DatabaseLogin& login);
    const DatabaseLogin& login() const { return login_; }

    // Loads every module of the folder and lists it. Failures show in the
    // status bar; loadProblems() gives them for the caller to report as well.
    void loadModules(const QString& folder);
    QStringList loadProblems() const { return problems_; }
    int moduleCount() const { return int(catalog_.modules.size()); }

    // Opens the module whose description is `description`; false when there
    // is none. Opening a module that is open already re-fits its window, or,
    // when it was opened with another login than the current one, closes it
    // and opens it afresh.
    bool openModule(const QString& description);
    // The login is tried first, as "Conectar" tries it: on a failure the
    // reason is shown, then "Conectar" to put it right, and the module opens
    // only once the login works. True when the module is open afterwards.
    bool openModule(int index);
    int openModuleCount() const { return int(openModules_.size()); }

    QWidget* moduleArea() const { return area_; }
    QTreeWidget* moduleList() const { return list_; }

    // "Arquivo" → "Conectar..."; true when the user connected.
    bool editConnection();

    bool moduleListShown() const;
    void showModuleList(bool shown);

    void showStatus(const QString& text);

    // Closes as close() does, but asks the modules nothing about unsaved
    // edits: a logout or a shutdown has nobody to answer. A module names
    // what it drops on stderr. True when the window closed.
    bool closeUnasked();

signals:
    // After each CallProc has returned.
    void moduleOpened(int moduleId);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void placeOnScreen();
    void fillList();
    void markOpenModules();
    void activate(QTreeWidgetItem* item);
    void libOpened(int moduleId);
    void libClosed(int moduleId);
    void listEnabled(bool enabled);
    bool moduleMinimised() const;
    // Each open module asks about its unsaved edits; false once the user
    // stays in one.
    bool openModulesMayClose() const;
    // An open module that was opened with another login than the current.
    bool staleModuleOpen() const;
    void updateListEnabled(bool minimised);
    QString moduleName(int moduleId) const;
    void updateConnectionLabel();

    DatabaseLogin login_;
    ModuleCatalog catalog_;
    QString folder_;
    QStringList problems_;
    QSet<int> openModules_;
    QHash<int, QPointer<QWidget>> moduleWindows_;
    QHash<int, DatabaseLogin> openedWith_;
    DatabaseLogin openingWith_; // for the SetLibOpen of the CallProc under way
    // The module last opened or brought back, whose window EnabledL1 speaks of.
    int activeModule_ = 0;
    // The list came back while the module is minimised, or the user asked for it.
    bool listForMinimised_ = false;
    bool listByUser_ = false;
    bool closingUnasked_ = false;
    QTreeWidget* list_;
    QWidget* area_;
    QLabel* connectionLabel_;
    QAction* listAction_ = nullptr;
};
