#include "host/host_window.h"

#include "host/connection_check.h"
#include "host/connection_dialog.h"
#include "host/host_callbacks.h"
#include "host/host_icons.h"
#include "host/host_messages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeWidget>

namespace {

constexpr int ModuleIndexRole = Qt::UserRole + 1;

// Where a module's window lives; until one opens it says what to do.
class ModuleArea : public QWidget {
public:
    ModuleArea()
    {
        setObjectName(QStringLiteral("AreaModulo"));
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, palette.color(QPalette::Dark));
        setPalette(palette);
        setMinimumSize(320, 240);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Light));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Escolha um módulo na lista para abri-lo."));
    }
};

} // namespace

HostWindow::HostWindow(QWidget* parent)
    : QMainWindow(parent)
    , list_(new QTreeWidget)
    , area_(new ModuleArea)
    , connectionLabel_(new QLabel)
{
    setObjectName(QStringLiteral("FrotaHost"));
    setWindowTitle(QStringLiteral("Frota %1").arg(QStringLiteral(FROTA_VERSION)));
    setWindowIcon(hostIcon(HostIconKind::Transport));

    list_->setObjectName(QStringLiteral("ListaModulos"));
    list_->setHeaderHidden(true);
    list_->setColumnCount(1);
    list_->setMinimumWidth(180);
    list_->setIconSize(QSize(24, 24));
    connect(list_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { activate(item); });
    // Selecting an open module again re-fits its window.
    connect(list_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        const QVariant index = item->data(0, ModuleIndexRole);
        if (index.isValid() && openModules_.contains(index.toInt() + 1))
            activate(item);
    });

    auto* splitter = new QSplitter;
    splitter->setObjectName(QStringLiteral("Divisor"));
    splitter->addWidget(list_);
    splitter->addWidget(area_);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    splitter->setSizes({220, 1060});
    setCentralWidget(splitter);

    connectionLabel_->setObjectName(QStringLiteral("LConexao"));
    statusBar()->addPermanentWidget(connectionLabel_);
    buildMenus();

    const HostCallbacks& callbacks = HostCallbacks::instance();
    connect(&callbacks, &HostCallbacks::libOpened, this, &HostWindow::libOpened);
    connect(&callbacks, &HostCallbacks::libClosed, this, &HostWindow::libClosed);
    connect(&callbacks, &HostCallbacks::listEnabled, this, &HostWindow::listEnabled);

    resize(1280, 860);
}

HostWindow::~HostWindow()
{
    // A module window freed with ours may still report back; by then this
    // object is half gone.
    disconnect(&HostCallbacks::instance(), nullptr, this, nullptr);
}

void HostWindow::closeEvent(QCloseEvent* event)
{
    // Modules close their own windows first, so they disconnect from the
    // database and say goodbye through ResetLibOpen.
    const QList<QWidget*> windows = area_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* window : windows)
        window->close();
    QMainWindow::closeEvent(event);
}

void HostWindow::buildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&Arquivo"));
    QAction* connectAction = file->addAction(QStringLiteral("&Conectar..."), this, &HostWindow::editConnection);
    connectAction->setObjectName(QStringLiteral("ActConectar"));
    file->addSeparator();
    QAction* quit = file->addAction(QStringLiteral("Sai&r"), this, &QWidget::close);
    quit->setObjectName(QStringLiteral("ActSair"));
    quit->setShortcut(QKeySequence::Quit);
}

void HostWindow::setLogin(const DatabaseLogin& login)
{
    login_ = login;
    updateConnectionLabel();
}

void HostWindow::updateConnectionLabel()
{
    // Database and user only: the password is never shown.
    connectionLabel_->setText(login_.database.isEmpty()
                                  ? QStringLiteral("Sem banco de dados")
                                  : QStringLiteral("Banco: %1 (%2)").arg(login_.database, login_.user));
}

void HostWindow::editConnection()
{
    DatabaseLogin login = login_;
    if (ConnectionDialog::edit(this, login)) {
        setLogin(login);
        showStatus(QStringLiteral("Os módulos abertos a partir de agora usam o banco %1.").arg(login.database));
    }
}

void HostWindow::showStatus(const QString& text)
{
    statusBar()->showMessage(text);
    // Without a display the status bar is read on stderr.
    if (HostMessages::batchMode())
        HostMessages::print(text);
}

void HostWindow::loadModules(const QString& folder)
{
    folder_ = folder;
    catalog_ = ::loadModules(folder);
    problems_ = catalog_.failures;
    if (catalog_.modules.empty())
        problems_.prepend(QStringLiteral("Nenhum módulo encontrado em %1.").arg(folder));
    fillList();
    showStatus(problems_.isEmpty()
                   ? QStringLiteral("Módulos carregados de %1: %2.").arg(folder).arg(moduleCount())
                   : problems_.join(QStringLiteral(" ")));
}

void HostWindow::fillList()
{
    list_->clear();
    QHash<QString, QTreeWidgetItem*> categories;
    for (int i = 0; i < moduleCount(); ++i) {
        const ModuleLibrary& module = *catalog_.modules[i];
        QTreeWidgetItem*& category = categories[module.category()];
        if (!category) {
            category = new QTreeWidgetItem(list_, {module.category().isEmpty() ? QStringLiteral("Outros")
                                                                                : module.category()});
            category->setIcon(0, hostIcon(module.categoryIcon()));
            category->setFlags(Qt::ItemIsEnabled);
        }
        auto* entry = new QTreeWidgetItem(category, {module.description()});
        entry->setIcon(0, hostIcon(module.selectIcon()));
        entry->setData(0, ModuleIndexRole, i);
        entry->setToolTip(0, module.path());
    }
    list_->expandAll();
}

void HostWindow::activate(QTreeWidgetItem* item)
{
    const QVariant index = item ? item->data(0, ModuleIndexRole) : QVariant();
    if (index.isValid())
        openModule(index.toInt());
}

bool HostWindow::openModule(const QString& description)
{
    for (int i = 0; i < moduleCount(); ++i) {
        if (catalog_.modules[i]->description().compare(description, Qt::CaseInsensitive) == 0) {
            openModule(i);
            return true;
        }
    }
    return false;
}

void HostWindow::openModule(int index)
{
    if (index < 0 || index >= moduleCount())
        return;
    const ModuleLibrary& module = *catalog_.modules[index];
    const int moduleId = index + 1;
    if (openModules_.contains(moduleId)) {
        const int32_t result = module.newPosition();
        showStatus(QStringLiteral("NewPosition: %1 reposicionado (%2).").arg(module.description()).arg(result));
        return;
    }

    // A local file that another program holds would open the module with
    // nothing in it: say why before it opens.
    if (DatabaseLocation::isLocal(login_.database)) {
        const ConnectionCheck::Result tried = ConnectionCheck::check(login_);
        if (tried.failure == ConnectionCheck::Failure::InUse) {
            HostMessages::error(this, tried.message);
            return;
        }
    }

    ModuleLibrary::Opening opening;
    opening.caption = module.description();
    opening.parentWindow = uintptr_t(area_->winId());
    opening.moduleId = moduleId;
    opening.databasePath = login_.database;
    opening.userName = login_.user;
    opening.password = login_.password;
    opening.versionFile = QCoreApplication::applicationFilePath();
    showStatus(QStringLiteral("Abrindo %1...").arg(module.description()));
    module.callProc(opening);
    emit moduleOpened(moduleId);
}

QString HostWindow::moduleName(int moduleId) const
{
    if (moduleId >= 1 && moduleId <= moduleCount())
        return catalog_.modules[moduleId - 1]->description();
    return QStringLiteral("desconhecido");
}

void HostWindow::libOpened(int moduleId)
{
    openModules_.insert(moduleId);
    showStatus(QStringLiteral("SetLibOpen(%1): módulo %2 aberto.").arg(moduleId).arg(moduleName(moduleId)));
}

void HostWindow::libClosed(int moduleId)
{
    openModules_.remove(moduleId);
    // The module's window is gone, so nothing stands in for the list any more.
    list_->setEnabled(true);
    area_->update();
    showStatus(QStringLiteral("ResetLibOpen(%1): módulo %2 fechado.").arg(moduleId).arg(moduleName(moduleId)));
}

void HostWindow::listEnabled(bool enabled)
{
    list_->setEnabled(enabled);
    showStatus(enabled ? QStringLiteral("EnabledL1(verdadeiro): módulo minimizado, lista de módulos liberada.")
                       : QStringLiteral("EnabledL1(falso): lista de módulos bloqueada enquanto o módulo ocupa a área."));
}
