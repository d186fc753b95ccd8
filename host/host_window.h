#pragma once

#include "host/database_location.h"
#include "host/module_library.h"

#include <QMainWindow>
#include <QSet>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

// The host's window: the modules under their categories on the left, the
// area that holds an opened module's window on the right, and a status bar
// that shows what the modules report back.
class HostWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit HostWindow(QWidget* parent = nullptr);
    ~HostWindow() override;

    void setLogin(const DatabaseLogin& login);
    const DatabaseLogin& login() const { return login_; }

    // Loads every module of the folder and lists it. Failures show in the
    // status bar; loadProblems() gives them for the caller to report as well.
    void loadModules(const QString& folder);
    QStringList loadProblems() const { return problems_; }
    int moduleCount() const { return int(catalog_.modules.size()); }

    // Opens the module whose description is `description`; false when there
    // is none. Opening a module that is open already re-fits its window.
    bool openModule(const QString& description);
    void openModule(int index);

    QWidget* moduleArea() const { return area_; }
    QTreeWidget* moduleList() const { return list_; }

    // "Arquivo" → "Conectar...".
    void editConnection();

    void showStatus(const QString& text);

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
    QString moduleName(int moduleId) const;
    void updateConnectionLabel();

    DatabaseLogin login_;
    ModuleCatalog catalog_;
    QString folder_;
    QStringList problems_;
    QSet<int> openModules_;
    // The module last opened or brought back, whose window EnabledL1 speaks of.
    int activeModule_ = 0;
    QTreeWidget* list_;
    QWidget* area_;
    QLabel* connectionLabel_;
};
