/*
 * Builds the module's window from its description, sends component events to the window's member
 * handlers and moves the keyboard focus. The constructor creates the components first, because the
 * transactions, shortcuts and panels it sets up afterwards work on them. Signals are bound to
 * their handlers directly, while key presses and grid double clicks come through eventFilter,
 * which looks up the watched object in two hashes. The tab order is collected once, after all
 * components exist, and both focus methods walk that same list.
 */
#include "registry/window/form_principal.h"

#include "platform/guarded_event.h"
#include "platform/module_window.h"
#include "registry/fleet/concurrent_change.h"
#include "registry/window/export_actions.h"
#include "registry/window/find_panel.h"
#include "registry/window/form_bindings.h"
#include "registry/window/form_builder.h"
#include "registry/window/form_description.h"
#include "registry/window/form_keys.h"
#include "registry/window/vehicle_controls.h"
#include "registry/window/wait_panel.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"
#include "registry/photo/photo_image.h"
#include "shell/chrome/host_link.h"
#include "shell/chrome/paint_box.h"
#include "shell/chrome/window_chrome.h"
#include "shell/scaling/core_res.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QShortcut>
#include <QTableView>
#include <algorithm>
#include <functional>

using namespace FormDescription;
using FormBuilder::fontOf;
using FormBuilder::textOf;

namespace {

bool canTakeFocus(const QWidget* control)
{
    // A control on a page that is not showing counts as not visible, so the focus never goes
    // behind the current page. The policy is tested by its bit: StrongFocus contains TabFocus and
    // passes, ClickFocus does not.
    return control->isVisible() && control->isEnabled() && (control->focusPolicy() & Qt::TabFocus);
}

} // namespace

TFormPrincipal::TFormPrincipal(QWidget* parent)
    : QWidget(parent),
      silentHostLink_(std::make_unique<SilentHostLink>()),
      chrome_(new WindowChrome(this, *silentHostLink_))
{
    ModuleWindow::mark(this);
    // The component members are null until this returns; everything below dereferences them.
    buildFromDescription();
    // The list and the drivers are only read, and may stay open all day: a
    // read-committed transaction pins no old row versions meanwhile. The
    // save compares against the stored row itself, not the list.
    Tr_Veiculos_->setParameters(Transaction::readOnlyReadCommitted());
    Tr_Motorista_->setParameters(Transaction::readOnlyReadCommitted());
    Tr_Geral_->setParameters(Transaction::snapshotWaitingAtMost(ConcurrentChange::kHeldRowWaitSeconds));
    Tr_Geral_->setHeldRowMessage(QString::fromUtf8(ConcurrentChange::kHeldRowMessage));
    // A list read again may name other versions by the same blob ids.
    connect(Qry_Veiculos_, &Query::opened, this, [this] { checkedListPhotos_.clear(); });
    // Cleared on closing as well, so that no entry outlives the rows it was made for.
    connect(Qry_Veiculos_, &Query::closed, this, [this] { checkedListPhotos_.clear(); });
    WaitPanel* wait = WaitPanel::install(*this, *AIBDUV_);
    // The factor is stored before the font is asked for, since additionFont() reads it. With the
    // panel as context, the connection ends when the panel is destroyed.
    connect(CoreRes1_, &TCoreRes::scaledToScreen, wait, [this, wait](double factor) {
        additionScale_ = factor;
        wait->setFont(additionFont());
    });
    auto* refresh = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 acts only while the focus is in this window or one of its children, so the rest of the
    // host keeps its own F5.
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    bindGuarded(refresh, &QShortcut::activated, this, [this] { RefreshList(); });
    installFindPanel(*this);
    installExportActions(*this);
    installFormKeys(*this);
    // Indexed by the column's own value, so the order of vehicleColumns() does not matter.
    for (const VehicleColumnDefinition& definition : vehicleColumns())
        columnControls_[std::size_t(definition.column)] = VehicleControls::controlOf(*this, definition.column);
    // What the controls show before any vehicle is theirs, not the user's.
    rememberShownValues(loaded_);
    // The handler installed here captures this window, which by now has all its components.
    FormCreate();
}

TFormPrincipal::~TFormPrincipal()
{
    // Emptied first: an event that arrives while components are being deleted then finds no
    // handler to run.
    keyPressHandlers_.clear();
    doubleClickHandlers_.clear();
    // The database components go in the reverse order of their creation, so
    // each outlives what depends on it: grid model, queries, transactions,
    // connection. The controls follow with the window's children.
    for (auto it = components_.crbegin(); it != components_.crend(); ++it) {
        if (!(*it)->isWidgetType())
            delete *it;
    }
    // The list still holds pointers to the objects just deleted, and components() hands it out.
    components_.clear();
}

// The exact comparison works because 1.0 is the initial value, not a computed one: until the form
// is scaled, the font is returned as it is.
QFont TFormPrincipal::additionFont() const
{
    // The window's own font is the form's design font; its controls grew from it.
    return additionScale_ == 1.0 ? font() : CoreRes1_->scaledFont(font(), additionScale_);
}

int TFormPrincipal::additionLength(int designLength) const
{
    return TCoreRes::scaledLength(designLength, additionScale_);
}

QList<QObject*> TFormPrincipal::components() const
{
    return components_;
}

void TFormPrincipal::buildFromDescription()
{
    const Window& form = FormDescription::window();
    setObjectName(QStringLiteral("FormPrincipal"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowTitle(textOf(form.caption));
    setFont(fontOf(form.font));
    // The desktop's window colour, whatever colour the host gives its own area.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
    setPalette(palette);
    setBackgroundRole(QPalette::Window);
    // A child widget does not paint its own background by default; without this the host's area
    // would show through.
    setAutoFillBackground(true);
    resize(form.clientSize);

    QHash<QString, QObject*> byName;
    // The map grows with the loop, so a component can refer by name only to those listed before
    // it. A parent must therefore precede its children in the description.
    for (const Component& c : FormDescription::components()) {
        QObject* object = FormBuilder::create(c, this, byName);
        byName.insert(object->objectName(), object);
        components_.append(object);
        bindEvents(c, object);
    }
    // Only after the loop: the tab order looks up every component by name, and the chrome takes
    // members that the loop has set.
    orderTabs(byName);
    chrome_->setTitleBar({PaintBox1_, btFechar_, btMinimizar_, LVersao_});
    chrome_->setContent(PageControl2_);
}

// The handler's type must suit its event: a binding of another type is passed over without an
// error. The lambdas copy the member pointer, so they do not depend on the binding itself.
void TFormPrincipal::bindEvents(const Component& c, QObject* object)
{
    for (const EventBinding& binding : c.events) {
        const FormBindings::Handler* handler = &binding.member;
        const auto* plain = std::get_if<FormBindings::PlainHandler>(handler);
        switch (binding.event) {
        case Event::Click:
            if (auto* button = qobject_cast<QAbstractButton*>(object); button && plain)
                bindGuarded(button, &QAbstractButton::clicked, this, [this, h = *plain](bool) { (this->*h)(); });
            break;
        case Event::Paint:
            // The cast is unchecked: the description may give Paint only to a PaintBox, as it may
            // give the photo events only to a PhotoImage.
            if (auto* paintHandler = std::get_if<FormBindings::PaintHandler>(handler))
                bindGuarded(static_cast<PaintBox*>(object), &PaintBox::paint, this,
                            [this, h = *paintHandler](QPainter& painter) { (this->*h)(painter); });
            break;
        case Event::KeyPress:
            if (auto* keyHandler = std::get_if<FormBindings::KeyPressHandler>(handler)) {
                // One handler per object: a second KeyPress binding would replace the first.
                keyPressHandlers_.insert(object, *keyHandler);
                object->installEventFilter(this);
            }
            break;
        case Event::DblClick:
            if (auto* grid = qobject_cast<QTableView*>(object); grid && plain) {
                // Anywhere in the grid: its cells and the blank below them,
                // and the whole title row, the blank right of the last title too.
                for (QWidget* area : {grid->viewport(), grid->horizontalHeader()->viewport()}) {
                    // Qt delivers a scroll area's mouse events to its viewport, so the viewport is
                    // the key; the grid is kept beside it as the sender to report.
                    doubleClickHandlers_.insert(area, {grid, *plain});
                    area->installEventFilter(this);
                }
            }
            break;
        case Event::ChoosePhoto:
            if (plain)
                bindGuarded(static_cast<PhotoImage*>(object), &PhotoImage::chooseRequested, this,
                            [this, h = *plain] { (this->*h)(); });
            break;
        case Event::ClearPhoto:
            if (plain)
                bindGuarded(static_cast<PhotoImage*>(object), &PhotoImage::clearRequested, this,
                            [this, h = *plain] { (this->*h)(); });
            break;
        case Event::Create:
        case Event::Resize:
        case Event::Close:
            // The window's own events: the constructor, resizeEvent and
            // closeEvent call their handlers.
            break;
        }
    }
}

void TFormPrincipal::orderTabs(const QHash<QString, QObject*>& byName)
{
    // Each container's controls by their tab order, a container's own
    // controls right after it.
    const auto& all = FormDescription::components();
    const std::function<void(const char*)> collect = [&](const char* parentName) {
        std::vector<const Component*> children;
        for (const Component& c : all) {
            if (qstrcmp(c.parent, parentName) == 0) // null for the window's own
                children.push_back(&c);
        }
        // As unsigned, -1 becomes the largest value: orders 2, -1, 0 sort as 0, 2, -1. The stable
        // sort keeps components of equal order as the description lists them.
        std::stable_sort(children.begin(), children.end(), [](const Component* a, const Component* b) {
            return unsigned(a->tabOrder) < unsigned(b->tabOrder); // -1 last
        });
        for (const Component* c : children) {
            // Components that are not widgets give null here and stay out of the tab order.
            if (auto* control = qobject_cast<QWidget*>(byName.value(textOf(c->name)))) {
                tabOrder_.append(control);
                collect(c->name);
            }
        }
    };
    collect(nullptr);
    QWidget* previous = nullptr;
    for (QWidget* control : std::as_const(tabOrder_)) {
        // Such a control stays in tabOrder_ but not in Qt's chain: with A, a label and B, A is
        // linked straight to B.
        if (!(control->focusPolicy() & Qt::TabFocus))
            continue;
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

// A key press stops here only when its handler returns true; otherwise the control still receives
// it. A double click always goes on to the grid after its handler has run.
bool TFormPrincipal::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        if (const auto found = keyPressHandlers_.constFind(watched); found != keyPressHandlers_.cend()) {
            bool consumed = false;
            // Copied out, so that the call does not rely on the hash staying unchanged while the
            // handler runs.
            const KeyHandler handler = found.value();
            runGuarded(watched, [&] { consumed = (this->*handler)(watched, static_cast<QKeyEvent*>(event)); });
            if (consumed)
                return true;
        }
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        if (const auto found = doubleClickHandlers_.constFind(watched); found != doubleClickHandlers_.cend()) {
            const FilteredEvent target = found.value();
            runGuarded(target.sender, [&] { (this->*target.handler)(); });
        }
    }
    return QWidget::eventFilter(watched, event);
}

// When no control of the page can take the focus, it stays where it was.
void TFormPrincipal::focusFirstControl()
{
    const QWidget* page = PageControl2_->currentWidget();
    for (QWidget* control : std::as_const(tabOrder_)) {
        if (page && page->isAncestorOf(control) && canTakeFocus(control)) {
            control->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void TFormPrincipal::focusNextControl(QObject* sender)
{
    const int count = int(tabOrder_.size());
    const int start = int(tabOrder_.indexOf(qobject_cast<QWidget*>(sender)));
    for (int step = 1; step <= count; ++step) {
        // Adding count keeps the index from going negative. Of 5 controls, the last (4) gives (4 +
        // 1 + 5) % 5 = 0, the first; a sender not in the list starts from -1 and gives 0 as well.
        // With an empty list the loop never runs, so there is no division by zero.
        QWidget* candidate = tabOrder_[((start < 0 ? -1 : start) + step + count) % count];
        // A full lap found nobody else, so the focus stays put.
        if (candidate == sender)
            return;
        if (canTakeFocus(candidate)) {
            candidate->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}
