#include "host/host_window.h"

#include "host/backup_menu.h"
#include "host/connection_check.h"
#include "host/connection_dialog.h"
#include "host/host_callbacks.h"
#include "host/host_icons.h"
#include "host/host_messages.h"
#include "host/host_settings.h"
#include "host/window_placement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeWidget>

#include <algorithm>

namespace {

constexpr int ModuleIndexRole = Qt::UserRole + 1;

// The host's size when the user takes it out of its maximised state.
constexpr QSize PreferredSize(1280, 860);

bool sameLogin(const DatabaseLogin& a, const DatabaseLogin& b)
{
    return a.database == b.database && a.user == b.user && a.password == b.password;
}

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
    : QMainWindow(parent),
      list_(new QTreeWidget),
      area_(new ModuleArea),
      connectionLabel_(new QLabel)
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
        const int moduleId = index.isValid() ? index.toInt() + 1 : 0;
        if (openModules_.contains(moduleId) && sameLogin(openedWith_.value(moduleId), login_))
            activate(item);
    });

    auto* splitter = new QSplitter;
    // The list steps aside (hidden) and comes back; it never collapses to nothing.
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

    placeOnScreen();
}

// Always maximised at start: the module is scaled to the screen and needs all
// of it. The remembered place, kept on the screen, is where the window goes
// when the user takes it out of that state.
void HostWindow::placeOnScreen()
{
    const QByteArray remembered = HostSettings::windowGeometry();
    if (!remembered.isEmpty() && restoreGeometry(remembered)) {
        // The screens may have changed since: the place comes back onto the
        // free area of the screen it is on now.
        const QRect normal = isMaximized() ? normalGeometry() : geometry();
        const QScreen* screen = QGuiApplication::screenAt(normal.center());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        const QRect kept = screen ? keptOnScreen(screen->availableGeometry(), normal) : normal;
        setWindowState(windowState() & ~Qt::WindowMaximized);
        setGeometry(kept);
    } else if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        setGeometry(firstPlacement(screen->availableGeometry(), PreferredSize).geometry);
    } else {
        resize(PreferredSize);
    }
    setWindowState(windowState() | Qt::WindowMaximized);
}

HostWindow::~HostWindow()
{
    // A module window freed with ours may still report back; by then this
    // object is half gone.
    disconnect(&HostCallbacks::instance(), nullptr, this, nullptr);
}

void HostWindow::closeEvent(QCloseEvent* event)
{
    if (!closingUnasked_ && !openModulesMayClose()) {
        event->ignore();
        return;
    }
    // Modules close their own windows first, so they disconnect from the
    // database and say goodbye through ResetLibOpen.
    const QList<QWidget*> windows = area_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* window : windows)
        window->close();
    HostSettings::rememberWindowGeometry(saveGeometry());
    QMainWindow::closeEvent(event);
}

bool HostWindow::closeUnasked()
{
    closingUnasked_ = true;
    const bool closed = close();
    closingUnasked_ = false;
    return closed;
}

bool HostWindow::openModulesMayClose() const
{
    for (int moduleId : openModules_) {
        if (moduleId >= 1 && moduleId <= moduleCount() && !catalog_.modules[moduleId - 1]->mayClose())
            return false;
    }
    return true;
}

void HostWindow::buildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&Arquivo"));
    QAction* connectAction = file->addAction(QStringLiteral("&Conectar..."), this, &HostWindow::editConnection);
    connectAction->setObjectName(QStringLiteral("ActConectar"));
    file->addSeparator();
    addBackupActions(this, file);
    file->addSeparator();
    QAction* quit = file->addAction(QStringLiteral("Sai&r"), this, &QWidget::close);
    quit->setObjectName(QStringLiteral("ActSair"));
    quit->setShortcut(QKeySequence::Quit);

    QMenu* view = menuBar()->addMenu(QStringLiteral("E&xibir"));
    listAction_ = view->addAction(QStringLiteral("&Lista de módulos"));
    listAction_->setObjectName(QStringLiteral("ActListaModulos"));
    listAction_->setCheckable(true);
    listAction_->setChecked(true);
    listAction_->setShortcut(Qt::Key_F9);
    // Also while the module's window has the focus.
    listAction_->setShortcutContext(Qt::WindowShortcut);
    connect(listAction_, &QAction::triggered, this, [this](bool shown) {
        listByUser_ = shown && !openModules_.isEmpty();
        listForMinimised_ = false;
        showModuleList(shown);
        updateListEnabled(moduleMinimised());
    });
}

bool HostWindow::moduleListShown() const
{
    return !list_->isHidden();
}

void HostWindow::showModuleList(bool shown)
{
    list_->setVisible(shown);
    // At once: the module's window is made for the area's size right after.
    if (auto* splitter = qobject_cast<QSplitter*>(centralWidget()))
        splitter->refresh();
    if (listAction_)
        listAction_->setChecked(shown);
}

void HostWindow::setLogin(const DatabaseLogin& login)
{
    login_ = login;
    updateConnectionLabel();
    // A module open with another login is opened afresh from the list.
    if (staleModuleOpen()) {
        listByUser_ = true;
        showModuleList(true);
        updateListEnabled(moduleMinimised());
    }
}

void HostWindow::reconnect(const DatabaseLogin& login)
{
    login_ = login;
    updateConnectionLabel();
    // Reopened before the list comes back: beside it the area is narrower
    // than the module was laid out for, and its form is cut on the left.
    QList<int> stale;
    for (const int moduleId : std::as_const(openModules_)) {
        if (!sameLogin(openedWith_.value(moduleId), login_))
            stale.append(moduleId);
    }
    std::sort(stale.begin(), stale.end());
    for (const int moduleId : std::as_const(stale))
        openModule(moduleId - 1);
    setLogin(login_);
}

void HostWindow::updateConnectionLabel()
{
    // Database and user only: the password is never shown.
    connectionLabel_->setText(login_.database.isEmpty()
                                  ? QStringLiteral("Sem banco de dados")
                                  : QStringLiteral("Banco: %1 (%2)").arg(login_.database, login_.user));
}

bool HostWindow::editConnection()
{
    DatabaseLogin login = login_;
    if (!ConnectionDialog::edit(this, login))
        return false;
    reconnect(login);
    if (staleModuleOpen()) {
        showStatus(QStringLiteral("Os módulos abertos a partir de agora usam o banco %1; clique duas vezes num "
                                  "módulo aberto para reabri-lo com ele.")
                       .arg(login.database));
    } else {
        showStatus(QStringLiteral("Os módulos abertos a partir de agora usam o banco %1.").arg(login.database));
    }
    return true;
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
    markOpenModules();
}

// An open module says so in the list, also while its window is minimised
// and the area shows nothing of it.
void HostWindow::markOpenModules()
{
    for (int c = 0; c < list_->topLevelItemCount(); ++c) {
        QTreeWidgetItem* category = list_->topLevelItem(c);
        for (int e = 0; e < category->childCount(); ++e) {
            QTreeWidgetItem* entry = category->child(e);
            const int moduleId = entry->data(0, ModuleIndexRole).toInt() + 1;
            const bool open = openModules_.contains(moduleId);
            const QString name = moduleName(moduleId);
            entry->setText(0, open ? QStringLiteral("%1 (aberto)").arg(name) : name);
            QFont font = entry->font(0);
            font.setBold(open);
            entry->setFont(0, font);
        }
    }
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

bool HostWindow::openModule(int index)
{
    if (index < 0 || index >= moduleCount())
        return false;
    const ModuleLibrary& module = *catalog_.modules[index];
    const int moduleId = index + 1;
    if (openModules_.contains(moduleId) && !sameLogin(openedWith_.value(moduleId), login_)) {
        // Opened with a login changed since: its window goes, unless it
        // refuses to close or the user stays in it, and the module opens
        // again with the new one.
        if (QWidget* window = moduleWindows_.value(moduleId); window && module.mayClose())
            window->close();
    }
    if (openModules_.contains(moduleId)) {
        activeModule_ = moduleId;
        listByUser_ = false;
        listForMinimised_ = false;
        showModuleList(false);
        module.newPosition();
        showStatus(QStringLiteral("%1 aberto").arg(module.description()));
        return true;
    }

    // Tried first, so a missing file, a wrong password or a server that does
    // not answer is said in so many words, and not as the module's limited
    // start with an empty window.
    const ConnectionCheck::Result tried = ConnectionCheck::check(login_);
    if (tried.failure != ConnectionCheck::Failure::None) {
        // A password that failed is not kept.
        if (tried.failure == ConnectionCheck::Failure::WrongLogin)
            login_.password.clear();
        HostMessages::error(this, tried.message);
        if (HostMessages::batchMode() || !editConnection())
            return false;
        return openModule(index);
    }

    ModuleLibrary::Opening opening;
    opening.caption = module.description();
    opening.parentWindow = uintptr_t(area_->winId());
    opening.moduleId = moduleId;
    opening.databasePath = login_.database;
    opening.userName = login_.user;
    opening.password = login_.password;
    opening.versionFile = QCoreApplication::applicationFilePath();
    // The module is laid out for the whole screen: the list steps aside
    // before its window is made, and comes back if it does not open.
    listByUser_ = false;
    listForMinimised_ = false;
    showModuleList(false);
    openingWith_ = login_;
    showStatus(QStringLiteral("Abrindo %1...").arg(module.description()));
    module.callProc(opening);
    if (!openModules_.contains(moduleId) && openModules_.isEmpty())
        showModuleList(true);
    emit moduleOpened(moduleId);
    return openModules_.contains(moduleId);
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
    openedWith_.insert(moduleId, openingWith_);
    // SetLibOpen comes once the module's window is shown: the new child of
    // the area (a closed one may linger hidden until it is deleted).
    const QList<QWidget*> windows = area_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* window : windows) {
        const bool known = std::any_of(moduleWindows_.cbegin(), moduleWindows_.cend(),
                                       [window](const QPointer<QWidget>& w) { return w == window; });
        if (!known && !window->isHidden())
            moduleWindows_.insert(moduleId, window);
    }
    activeModule_ = moduleId;
    markOpenModules();
    showStatus(QStringLiteral("%1 aberto").arg(moduleName(moduleId)));
}

void HostWindow::libClosed(int moduleId)
{
    openModules_.remove(moduleId);
    moduleWindows_.remove(moduleId);
    openedWith_.remove(moduleId);
    if (activeModule_ == moduleId)
        activeModule_ = 0;
    markOpenModules();
    // The module's window is gone, so nothing stands in for the list any more.
    if (openModules_.isEmpty()) {
        listByUser_ = false;
        listForMinimised_ = false;
        showModuleList(true);
    }
    list_->setEnabled(true);
    area_->update();
    showStatus(QStringLiteral("%1 fechado").arg(moduleName(moduleId)));
}

// The module's window in the area is hidden while it is minimised. The value
// of EnabledL1 alone does not say so: the module alternates it on every
// resize, so that a resize of the host flips it too.
bool HostWindow::moduleMinimised() const
{
    if (!openModules_.contains(activeModule_))
        return false;
    const QList<QWidget*> windows = area_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    return std::none_of(windows.begin(), windows.end(), [](const QWidget* w) { return !w->isHidden(); });
}

bool HostWindow::staleModuleOpen() const
{
    return std::any_of(openModules_.cbegin(), openModules_.cend(),
                       [this](int moduleId) { return !sameLogin(openedWith_.value(moduleId), login_); });
}

// The list is the user's way back to a minimised module, and to one opened
// with a login changed since; while the module's window fills the area the
// list rests, unless the user asked for it.
void HostWindow::updateListEnabled(bool minimised)
{
    list_->setEnabled(minimised || openModules_.isEmpty() || listByUser_ || staleModuleOpen());
}

void HostWindow::listEnabled(bool enabled)
{
    const bool minimised = enabled && moduleMinimised();
    // A minimised module leaves the area empty: the list comes back, and
    // steps aside again once the module's window is back.
    if (minimised && !moduleListShown()) {
        listForMinimised_ = true;
        showModuleList(true);
    } else if (!minimised && listForMinimised_ && !moduleMinimised()) {
        listForMinimised_ = false;
        showModuleList(false);
    }
    updateListEnabled(minimised);
    if (!openModules_.contains(activeModule_))
        return;
    const QString name = moduleName(activeModule_);
    const QString text = minimised ? QStringLiteral("%1 minimizado — clique em %1 para voltar").arg(name)
                                   : QStringLiteral("%1 aberto").arg(name);
    // Every resize reports; the same words once are enough.
    if (statusBar()->currentMessage() != text)
        showStatus(text);
}
