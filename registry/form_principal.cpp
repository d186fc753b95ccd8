/*
 * Builds the main window from the table in FormDescription. One pass creates each component,
 * applies its look, stores it in its member of the window and binds its events; a second puts the
 * controls in tab order. Parents and links are looked up among the components already made, so the
 * table has to list them before whatever names them. Clicks, painting and photo requests reach
 * their handlers through guarded signals, while key presses and double clicks come through
 * eventFilter() and its two maps. tabOrder_ also serves focusNextControl().
 */
#include "registry/form_principal.h"

#include <QApplication>

#include "platform/guarded_event.h"
#include "registry/auto_size_label.h"
#include "registry/date_picker.h"
#include "registry/db/connection.h"
#include "registry/db/grid_model.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"
#include "registry/db/vehicle_fields.h"
#include "registry/drop_down_list.h"
#include "registry/form_bindings.h"
#include "registry/form_description.h"
#include "registry/grid_cursor.h"
#include "registry/notes_memo.h"
#include "registry/photo/photo_image.h"
#include "registry/photo/picture_open_dialog.h"
#include "registry/plate_edit.h"
#include "registry/win1252_input.h"
#include "shell/core_res.h"
#include "shell/edit_currency_xp.h"
#include "shell/paint_box.h"
#include "shell/title_button.h"
#include "shell/title_pictures.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace {

using namespace FormDescription;

// The description's texts are UTF-8; a null pointer gives an empty string.
QString textOf(const char* text)
{
    return QString::fromUtf8(text);
}

QFont fontOf(const Font& font)
{
    QFont result(textOf(font.family));
    // In pixels, so the size matches the bounds, which are in pixels too, and does not follow the
    // screen's resolution.
    result.setPixelSize(font.pixelSize);
    result.setBold(font.bold);
    return result;
}

// The name has to be in the table, as there is no fallback for one that is not.
const Component& describedAs(const char* name)
{
    const auto& all = components();
    const auto found = std::find_if(all.begin(), all.end(),
                                    [&](const Component& c) { return qstrcmp(c.name, name) == 0; });
    Q_ASSERT_X(found != all.end(), "describedAs", name);
    return *found;
}

// An unknown name and an object of another type both come out null and trip the assert. The link
// has to be created already, so it stands earlier in the table.
template <class T>
T* linked(const QHash<QString, QObject*>& byName, const char* name)
{
    T* object = dynamic_cast<T*>(byName.value(textOf(name)));
    Q_ASSERT_X(object, "linked", name);
    return object;
}

QList<FieldDef> fieldDefsOf(FieldSet fields)
{
    // There is no default label, so a compiler that warns of unhandled values can point here when
    // a set is added.
    switch (fields) {
    case FieldSet::Vehicle:
        return vehicleFieldDefs();
    case FieldSet::Driver:
        return driverFieldDefs();
    case FieldSet::None:
        break;
    }
    return {};
}

// Keeps the order of the description, on which setUpGrid() relies when it sets widths by column
// number.
QList<VehicleGridModel::Column> gridColumnsOf(const Component& dataSource)
{
    QList<VehicleGridModel::Column> columns;
    for (const GridColumn& column : dataSource.columns)
        columns.append({textOf(column.field), textOf(column.title), column.displayChars});
    return columns;
}

// Null means that the kind is not one of these, and buildFromDescription() then tries
// createControl().
QObject* createNonVisual(const Component& c, TFormPrincipal* owner, const QHash<QString, QObject*>& byName)
{
    switch (c.kind) {
    case Kind::Connection:
        return new Connection(owner);
    case Kind::Transaction:
        return new Transaction(linked<Connection>(byName, c.link), owner);
    case Kind::Query: {
        auto* transaction = linked<Transaction>(byName, c.link);
        // The connection is taken from the transaction, so the description links a query to its
        // transaction alone and the two cannot disagree.
        auto* query = new Query(transaction->connection(), transaction, owner);
        for (const char* line : c.sql)
            query->addSql(textOf(line));
        query->setFieldDefs(fieldDefsOf(c.fields));
        return query;
    }
    case Kind::DataSource:
        return new VehicleGridModel(linked<Query>(byName, c.link), gridColumnsOf(c), owner);
    case Kind::CoreRes: {
        auto* scaling = new TCoreRes(owner);
        // Without a scaling entry the component keeps its own defaults.
        if (c.scaling) {
            scaling->setCorrectFactor(c.scaling->correctFactor);
            scaling->setResBaseWidth(c.scaling->resBaseWidth);
            scaling->setResBaseHeight(c.scaling->resBaseHeight);
            QStringList exceptions;
            for (const char* name : c.scaling->exceptions)
                exceptions.append(textOf(name));
            scaling->setExceptions(exceptions);
            if (c.scaling->keepParentFontDisabled)
                scaling->setKeepParentFont(pfDisable);
        }
        return scaling;
    }
    case Kind::OpenDialog:
        return new PictureOpenDialog(owner);
    default:
        return nullptr;
    }
}

// Null for a kind that neither this nor createNonVisual() knows; the caller asserts on it.
QWidget* createControl(const Component& c, QWidget* parent)
{
    switch (c.kind) {
    case Kind::PaintBox:
        return new PaintBox(parent);
    case Kind::TitleButton: {
        auto* button = new TitleButton(parent);
        // A button with neither picture is left as TitleButton makes it.
        if (c.picture == Picture::Door)
            button->setPicture(doorPicture());
        else if (c.picture == Picture::MinimizeBar)
            button->setPicture(minimizeBarPicture());
        return button;
    }
    case Kind::Label: {
        QLabel* label = c.autoSize ? new AutoSizeLabel(textOf(c.caption), parent)
                                   : new QLabel(textOf(c.caption), parent);
        // Zero stands for no alignment given and leaves the label's own.
        if (c.textAlignment)
            label->setAlignment(c.textAlignment);
        return label;
    }
    case Kind::PageControl:
        return new QTabWidget(parent);
    case Kind::Page: {
        auto* pages = qobject_cast<QTabWidget*>(parent);
        Q_ASSERT_X(pages, "createControl", c.name);
        // Made without a parent, because addTab() puts the page into the tab widget, which then
        // owns it.
        auto* page = new QWidget;
        pages->addTab(page, textOf(c.caption));
        return page;
    }
    case Kind::GroupBox:
        return new QGroupBox(textOf(c.caption), parent);
    case Kind::DropDownList: {
        auto* list = new DropDownList(parent);
        for (const char* item : c.items)
            list->addItem(textOf(item));
        // No item is chosen at the start, even though items have just been added.
        list->setCurrentIndex(-1);
        return list;
    }
    case Kind::PlateEdit:
        return new PlateEdit(parent);
    case Kind::Edit: {
        auto* edit = new QLineEdit(parent);
        Win1252Input::install(edit);
        return edit;
    }
    case Kind::DatePicker:
        return new DatePicker(parent);
    case Kind::CurrencyEdit: {
        auto* edit = new TEditCurrencyXP(parent);
        if (c.displayFormat)
            edit->setDisplayFormat(textOf(c.displayFormat));
        return edit;
    }
    case Kind::Memo:
        return new NotesMemo(parent);
    case Kind::Image:
        return new PhotoImage(parent);
    case Kind::Button:
        return new QPushButton(textOf(c.caption), parent);
    case Kind::Grid:
        return new QTableView(parent);
    default:
        return nullptr;
    }
}

// Look and place, as the description gives them.
void applyLook(const Component& c, QWidget* control)
{
    // The one colour goes to three roles because labels draw with WindowText, edits with Text and
    // buttons with ButtonText. This step also has to come before adjustSize() below, which
    // measures with the font.
    if (c.font) {
        control->setFont(fontOf(*c.font));
        QPalette palette = control->palette();
        const QColor color(c.font->color);
        palette.setColor(QPalette::WindowText, color);
        palette.setColor(QPalette::Text, color);
        palette.setColor(QPalette::ButtonText, color);
        control->setPalette(palette);
    }
    if (c.toolTipBase) {
        QPalette palette = control->palette();
        // Read from the palette rather than fixed, so the field follows the desktop's tooltip
        // colour.
        const QColor infoBack = palette.color(QPalette::ToolTipBase);
        palette.setColor(QPalette::Base, infoBack);
        // A list that cannot be edited is drawn with the button colour.
        if (c.kind == Kind::DropDownList)
            palette.setColor(QPalette::Button, infoBack);
        control->setPalette(palette);
    }
    if (c.transparent)
        control->setAutoFillBackground(false);
    if (c.hint)
        control->setToolTip(textOf(c.hint));
    // Zero sets no limit, and a control that is not a line edit ignores the value.
    if (c.maxLength > 0) {
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->setMaxLength(c.maxLength);
    }

    if (c.align == Align::Client) {
        QWidget* parent = control->parentWidget();
        // The first such control gives its parent the layout, and later ones in the same parent
        // join it. Without margins and spacing a lone control fills the parent to its edges.
        auto* layout = qobject_cast<QVBoxLayout*>(parent->layout());
        if (!layout) {
            layout = new QVBoxLayout(parent);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
        }
        // Gives the control its described size until the layout first places it.
        control->resize(c.bounds.size());
        layout->addWidget(control);
    } else if (c.autoSize) {
        // Only the corner comes from the description; the size follows from the text and the font
        // set above.
        control->move(c.bounds.topLeft());
        control->adjustSize();
    } else if (!c.bounds.isNull()) {
        // Null bounds leave the place to the container.
        control->setGeometry(c.bounds);
    }
    // Hidden explicitly, because a child that was not hidden itself appears along with its parent.
    if (!c.visible)
        control->hide();
}

void setUpGrid(const Component& c, QTableView* grid, VehicleGridModel* dataSource)
{
    // The model comes first: the header has no columns to size until one is set.
    grid->setModel(dataSource);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setShowGrid(true);
    grid->setTabKeyNavigation(true);
    grid->setWordWrap(false);
    grid->setCornerButtonEnabled(false);

    // Fixed row heights: the view never measures rows, so a large table opens
    // and scrolls at once while rows are fetched lazily.
    QHeaderView* rows = grid->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // A font 14 pixels high gives rows of 20.
    rows->setDefaultSectionSize(grid->fontMetrics().height() + 6);

    QHeaderView* titles = grid->horizontalHeader();
    // Set before the titles are measured below, or the widths would be worked out for another
    // font.
    if (c.titleFont)
        titles->setFont(fontOf(*c.titleFont));
    titles->setSectionResizeMode(QHeaderView::Interactive);
    // The style's minimum would widen the narrow "UF" column.
    titles->setMinimumSectionSize(8);
    titles->setStretchLastSection(false);
    // A click on a title neither sorts nor selects a column.
    titles->setSectionsClickable(false);
    titles->setHighlightSections(false);

    const QFontMetrics cells(grid->font());
    const QFontMetrics titleText(titles->font());
    // The columns are described with the data source that the grid links to, not with the grid
    // itself.
    const Component& source = describedAs(c.link);
    for (int i = 0; i < int(source.columns.size()); ++i) {
        const GridColumn& column = source.columns[i];
        int width = column.width;
        // Zero means that no width was given. With 10 characters of 6 pixels on average and a
        // title of 48, the column gets max(60, 48) + 4 = 64.
        if (width == 0) {
            // The field's display width in characters, never narrower than its title.
            width = qMax(column.displayChars * cells.averageCharWidth(),
                         titleText.horizontalAdvance(textOf(column.title))) + 4;
        }
        grid->setColumnWidth(i, width);
    }
    new GridCursor(grid, dataSource->query(), grid);
}

// A control's own member of the window, typed as the description says.
void assignMember(TFormPrincipal* owner, const Member& member, QObject* object)
{
    // The description holds a pointer to a member of the window, or std::monostate for a component
    // without one, which is passed over. The target type is read from the member itself, so an
    // object of another type gives null and trips the assert.
    std::visit(
        [&]<class M>(const M& slot) {
            if constexpr (!std::is_same_v<M, std::monostate>) {
                using Target = std::remove_pointer_t<std::remove_reference_t<decltype(owner->*slot)>>;
                owner->*slot = dynamic_cast<Target*>(object);
                Q_ASSERT(owner->*slot);
            }
        },
        member);
}

bool canTakeFocus(const QWidget* control)
{
    // isVisible() is false also when a container is hidden, so controls on a tab page that is not
    // in front are skipped.
    return control->isVisible() && control->isEnabled() && (control->focusPolicy() & Qt::TabFocus);
}

} // namespace

TFormPrincipal::TFormPrincipal(QWidget* parent) : QWidget(parent)
{
    // FormCreate() runs after the build, when the members are assigned and the events bound.
    buildFromDescription();
    FormCreate();
}

TFormPrincipal::~TFormPrincipal()
{
    // Emptied first, so that events arriving while the components go find no handler to run.
    keyPressHandlers_.clear();
    doubleClickHandlers_.clear();
    // The database components go in the reverse order of their creation, so
    // each outlives what depends on it: grid model, queries, transactions,
    // connection. The controls follow with the window's children.
    for (auto it = components_.crbegin(); it != components_.crend(); ++it) {
        // Deleting an object takes it out of its parent's children, so QWidget's destructor does
        // not meet it again.
        if (!(*it)->isWidgetType())
            delete *it;
    }
    components_.clear();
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
    setAutoFillBackground(true);
    resize(form.clientSize);

    QHash<QString, QObject*> byName;
    // The order of the table is the order of creation, which components_ keeps and the destructor
    // reverses.
    for (const Component& c : FormDescription::components()) {
        const QString name = textOf(c.name);
        // A component without a parent stands directly in the window. A parent that is named but
        // not yet created gives null and trips the assert.
        QObject* parentObject = c.parent ? byName.value(textOf(c.parent)) : this;
        Q_ASSERT_X(parentObject, "buildFromDescription", c.name);

        QObject* object = createNonVisual(c, this, byName);
        if (!object) {
            QWidget* control = createControl(c, qobject_cast<QWidget*>(parentObject));
            Q_ASSERT_X(control, "buildFromDescription", c.name);
            applyLook(c, control);
            // Comes after applyLook(), since row heights and column widths are measured with the
            // grid's font. The model has to be created already.
            if (c.kind == Kind::Grid)
                setUpGrid(c, static_cast<QTableView*>(control), linked<VehicleGridModel>(byName, c.link));
            object = control;
        }
        object->setObjectName(name);
        byName.insert(name, object);
        components_.append(object);
        assignMember(this, c.member, object);

        // Bound last, so that setting up the object does not set off its own handlers, and its
        // member is already assigned when one runs.
        bindEvents(c, object);
    }
    // Needs the complete map, as it walks the whole tree of controls.
    orderTabs(byName);
}

void TFormPrincipal::bindEvents(const Component& c, QObject* object)
{
    // The event decides which form of handler is expected: plain, painting or key press. The
    // checks below connect a handler only when it has that form.
    for (const EventBinding& binding : c.events) {
        const FormBindings::Handler* handler = FormBindings::find(QLatin1StringView(binding.handler));
        if (!handler) {
            qWarning("%s: no handler named %s", c.name, binding.handler);
            Q_ASSERT_X(false, "bindEvents", binding.handler);
            // Where asserts are off, a missing handler costs this one binding and the others are
            // still made.
            continue;
        }
        const auto* plain = std::get_if<FormBindings::PlainHandler>(handler);
        switch (binding.event) {
        case Event::Click:
            // The handler is copied into the lambda, which then does not depend on the table of
            // handlers. The checked state that clicked() carries is dropped.
            if (auto* button = qobject_cast<QAbstractButton*>(object); button && plain)
                bindGuarded(button, &QAbstractButton::clicked, this, [this, h = *plain](bool) { (this->*h)(); });
            break;
        case Event::Paint:
            if (auto* paintHandler = std::get_if<FormBindings::PaintHandler>(handler))
                bindGuarded(static_cast<PaintBox*>(object), &PaintBox::paint, this,
                            [this, h = *paintHandler](QPainter& painter) { (this->*h)(painter); });
            break;
        case Event::KeyPress:
            if (auto* keyHandler = std::get_if<FormBindings::KeyPressHandler>(handler)) {
                // One handler per object: a second binding would replace the first. The filter
                // lets the window see the key before the control does.
                keyPressHandlers_.insert(object, *keyHandler);
                object->installEventFilter(this);
            }
            break;
        case Event::DblClick:
            if (auto* grid = qobject_cast<QTableView*>(object); grid && plain) {
                // Anywhere in the grid: its cells and the blank below them,
                // and the whole title row, the blank right of the last title too.
                for (QWidget* area : {grid->viewport(), grid->horizontalHeader()->viewport()}) {
                    // A view's mouse events arrive at its viewports, so these are the keys of the
                    // map, while the grid is kept as the sender to report.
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
    // Depth first: if the window holds A and then B, and A holds C, the result is A, C, B.
    // Components that share a tab order stay in table order, thanks to the stable sort.
    const std::function<void(const char*)> collect = [&](const char* parentName) {
        std::vector<const Component*> children;
        for (const Component& c : all) {
            if (qstrcmp(c.parent, parentName) == 0) // null for the window's own
                children.push_back(&c);
        }
        std::stable_sort(children.begin(), children.end(), [](const Component* a, const Component* b) {
            return unsigned(a->tabOrder) < unsigned(b->tabOrder); // -1 last
        });
        for (const Component* c : children) {
            // Components that are not widgets fail the cast and drop out here.
            if (auto* control = qobject_cast<QWidget*>(byName.value(textOf(c->name)))) {
                tabOrder_.append(control);
                collect(c->name);
            }
        }
    };
    collect(nullptr);
    QWidget* previous = nullptr;
    for (QWidget* control : std::as_const(tabOrder_)) {
        // Labels and the like stay in tabOrder_ but are left out of Qt's own chain.
        // focusNextControl() tests the controls itself when it is called, since they may be shown
        // or enabled by then.
        if (!(control->focusPolicy() & Qt::TabFocus))
            continue;
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

bool TFormPrincipal::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        if (const auto found = keyPressHandlers_.constFind(watched); found != keyPressHandlers_.cend()) {
            // Stays false unless the handler says that it used the key; the key then goes on to
            // the control as usual.
            bool consumed = false;
            // Copied out of the map, so the call does not depend on the entry staying in place.
            const KeyHandler handler = found.value();
            runGuarded(watched, [&] { consumed = (this->*handler)(watched, static_cast<QKeyEvent*>(event)); });
            if (consumed)
                return true;
        }
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        if (const auto found = doubleClickHandlers_.constFind(watched); found != doubleClickHandlers_.cend()) {
            const FilteredEvent target = found.value();
            // The double click is not held back: it goes on to the base class and the grid as
            // well.
            runGuarded(target.sender, [&] { (this->*target.handler)(); });
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Moves the focus on from the sender to the next control that can take it, going round from the
// end to the beginning. With no such control the focus stays where it is.
void TFormPrincipal::focusNextControl(QObject* sender)
{
    const int count = int(tabOrder_.size());
    const int start = int(tabOrder_.indexOf(qobject_cast<QWidget*>(sender)));
    for (int step = 1; step <= count; ++step) {
        // With 5 controls and the sender at 3, the steps give 4, 0, 1, 2 and then 3 again. A
        // sender that is not in the list counts as -1, so the search begins at 0; adding count
        // keeps the sum from being negative.
        QWidget* candidate = tabOrder_[((start < 0 ? -1 : start) + step + count) % count];
        // The round is complete and no other control could take the focus.
        if (candidate == sender)
            return;
        if (canTakeFocus(candidate)) {
            // Given as if by the Tab key, so a line edit selects its text on entry.
            candidate->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}
