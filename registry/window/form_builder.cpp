/*
 * Turns one entry of the form description into a live component. create() tries the non-visual
 * kinds first, then makes a control, applies its look and, for a grid, connects it to its data
 * source; last it names the object and stores it in the window's member. Parents and links are
 * found by name in a table that this code only reads. The caller therefore has to go through the
 * description in order and add each result before creating an entry that refers to it.
 */
#include "registry/window/form_builder.h"

#include "registry/controls/auto_size_label.h"
#include "registry/controls/date_picker.h"
#include "registry/controls/drop_down_list.h"
#include "registry/controls/grid_cell_delegate.h"
#include "registry/controls/grid_cursor.h"
#include "registry/controls/notes_memo.h"
#include "registry/controls/plate_edit.h"
#include "registry/controls/win1252_input.h"
#include "registry/db/connection.h"
#include "registry/db/grid_model.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"
#include "registry/fleet/vehicle_fields.h"
#include "registry/window/form_principal.h"
#include "registry/photo/photo_image.h"
#include "registry/photo/picture_open_dialog.h"
#include "shell/chrome/paint_box.h"
#include "shell/chrome/title_button.h"
#include "shell/chrome/title_pictures.h"
#include "shell/currency/edit_currency_xp.h"
#include "shell/scaling/core_res.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace FormBuilder {

namespace {

using namespace FormDescription;

// The name has to be in the description. The reference leads into its static list, so it stays
// valid after the call.
const Component& describedAs(const char* name)
{
    const auto& all = components();
    const auto found = std::find_if(all.begin(), all.end(),
                                    [&](const Component& c) { return qstrcmp(c.name, name) == 0; });
    Q_ASSERT_X(found != all.end(), "describedAs", name);
    return *found;
}

QList<FieldDef> fieldDefsOf(FieldSet fields)
{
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

// The order is kept, because setUpGrid() sets the widths by the same column index.
QList<QueryGridModel::Column> gridColumnsOf(const Component& dataSource)
{
    QList<QueryGridModel::Column> columns;
    for (const GridColumn& column : dataSource.columns)
        columns.append({textOf(column.field), textOf(column.title), column.displayChars});
    return columns;
}

// A null result is no error: it tells create() that the kind is a control and has to be made by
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
        // The description links a query to its transaction only, and the connection is taken from
        // there: Qry_Veiculos leads to Tr_Veiculos, and that to AIBDUV.
        auto* query = new Query(transaction->connection(), transaction, owner);
        for (const char* line : c.sql)
            query->addSql(textOf(line));
        query->setFieldDefs(fieldDefsOf(c.fields));
        return query;
    }
    case Kind::DataSource:
        // The data source is itself the grid's model, which is why setUpGrid() can pass it
        // straight to setModel().
        return new QueryGridModel(linked<Query>(byName, c.link), gridColumnsOf(c), owner);
    case Kind::CoreRes: {
        auto* scaling = new TCoreRes(owner);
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

QWidget* createControl(const Component& c, QWidget* parent)
{
    switch (c.kind) {
    case Kind::PaintBox:
        return new PaintBox(parent);
    case Kind::TitleButton: {
        auto* button = new TitleButton(parent);
        if (c.picture == Picture::Door)
            button->setPicture(doorPicture());
        else if (c.picture == Picture::MinimizeBar)
            button->setPicture(minimizeBarPicture());
        return button;
    }
    case Kind::Label: {
        QLabel* label = c.autoSize ? new AutoSizeLabel(textOf(c.caption), parent)
                                   : new QLabel(textOf(c.caption), parent);
        // Zero means that the description gives no alignment, and the label keeps Qt's default.
        if (c.textAlignment)
            label->setAlignment(c.textAlignment);
        return label;
    }
    case Kind::PageControl:
        return new QTabWidget(parent);
    case Kind::Page: {
        // A page can only stand in a tab widget, so its parent entry must be a PageControl.
        auto* pages = qobject_cast<QTabWidget*>(parent);
        Q_ASSERT_X(pages, "createControl", c.name);
        // Made without a parent, because addTab() takes the page over and gives it one.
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
        // An index of -1 leaves the list with nothing chosen, although it already has items.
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
    // The colour is set for three roles because labels draw with WindowText, edits with Text and
    // buttons with ButtonText.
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
        // The palette is read again from the control, so a text colour set above is kept.
        QPalette palette = control->palette();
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
    // The limit takes effect on line edits only; other controls ignore it.
    if (c.maxLength > 0) {
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->setMaxLength(c.maxLength);
    }

    // A client-aligned control fills its parent through a layout without margins. An existing
    // vertical layout is reused, since a widget can hold only one.
    if (c.align == Align::Client) {
        QWidget* parent = control->parentWidget();
        auto* layout = qobject_cast<QVBoxLayout*>(parent->layout());
        if (!layout) {
            layout = new QVBoxLayout(parent);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
        }
        control->resize(c.bounds.size());
        layout->addWidget(control);
    } else if (c.autoSize) {
        // Only the corner of the bounds counts here: a caption described as {13, 18, 0, 0} is
        // moved to 13, 18 and takes its size from its text.
        control->move(c.bounds.topLeft());
        control->adjustSize();
    } else if (!c.bounds.isNull()) {
        // Align::Top comes here as well, so PaintBox1 just gets its described rectangle. Entries
        // without bounds, such as the pages, are left to their parent.
        control->setGeometry(c.bounds);
    }
    // Hidden explicitly, or the control would appear together with its parent.
    if (!c.visible)
        control->hide();
}

void setUpGrid(const Component& c, QTableView* grid, QueryGridModel* dataSource)
{
    // The model comes before the column widths, since a header has no sections to size until it
    // knows its columns.
    grid->setModel(dataSource);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setShowGrid(true);
    grid->setTabKeyNavigation(true);
    grid->setWordWrap(false);
    grid->setCornerButtonEnabled(false);
    // Cells clip their text, as narrow as the described widths are.
    grid->setTextElideMode(Qt::ElideNone);
    grid->setItemDelegate(new GridCellDelegate(grid));

    // Fixed row heights: the view never measures rows, so a large table opens
    // and scrolls at once while rows are fetched lazily.
    QHeaderView* rows = grid->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Measured from the grid's own font, so applyLook() must have set that font already.
    rows->setDefaultSectionSize(grid->fontMetrics().height() + 6);

    QHeaderView* titles = grid->horizontalHeader();
    // Set before the title metrics are taken below, or automatic widths would be measured in the
    // wrong font.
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
    const Component& source = describedAs(c.link);
    for (int i = 0; i < int(source.columns.size()); ++i) {
        const GridColumn& column = source.columns[i];
        // Zero asks for an automatic width. With 8 characters of 6 pixels and a title of 30 pixels
        // it is max(48, 30) + 4 = 52.
        int width = column.width;
        if (width == 0) {
            // The field's display width in characters, never narrower than its title.
            width = qMax(column.displayChars * cells.averageCharWidth(),
                         titleText.horizontalAdvance(textOf(column.title)))
                    + 4;
        }
        grid->setColumnWidth(i, width);
    }
    new GridCursor(grid, dataSource->query(), grid);
}

// A control's own member of the window, typed as the description says.
void assignMember(TFormPrincipal* owner, const Member& member, QObject* object)
{
    // The member is a variant of pointers to members of different types. The monostate case stands
    // for an entry that the window keeps no pointer to, and nothing is stored for it.
    std::visit(
        [&]<class M>(const M& slot) {
            if constexpr (!std::is_same_v<M, std::monostate>) {
                using Target = std::remove_pointer_t<std::remove_reference_t<decltype(owner->*slot)>>;
                // Target is the class the member points to, so a QLabel* member asks for a QLabel.
                // A component of another class gives null, which the assertion reports in debug
                // builds.
                owner->*slot = dynamic_cast<Target*>(object);
                Q_ASSERT(owner->*slot);
            }
        },
        member);
}

} // namespace

// The description's texts are UTF-8, as accented captions such as "Dados do Veículo" need. A null
// pointer gives a null QString.
QString textOf(const char* text)
{
    return QString::fromUtf8(text);
}

QFont fontOf(const Font& font)
{
    QFont result(textOf(font.family));
    // Pixels rather than points, to match the pixel rectangles of the description whatever the
    // screen's font resolution.
    result.setPixelSize(font.pixelSize);
    result.setBold(font.bold);
    return result;
}

QObject* create(const Component& c, TFormPrincipal* owner, const QHash<QString, QObject*>& byName)
{
    // An entry that names no parent belongs directly to the window. A named parent must already be
    // in byName.
    QObject* parentObject = c.parent ? byName.value(textOf(c.parent)) : owner;
    Q_ASSERT_X(parentObject, "FormBuilder::create", c.name);

    QObject* object = createNonVisual(c, owner, byName);
    if (!object) {
        QWidget* control = createControl(c, qobject_cast<QWidget*>(parentObject));
        Q_ASSERT_X(control, "FormBuilder::create", c.name);
        applyLook(c, control);
        // Follows applyLook() because rows and columns are measured with the font set there. The
        // static cast holds, as createControl() makes a QTableView for this kind.
        if (c.kind == Kind::Grid)
            setUpGrid(c, static_cast<QTableView*>(control), linked<QueryGridModel>(byName, c.link));
        object = control;
    }
    object->setObjectName(textOf(c.name));
    assignMember(owner, c.member, object);
    return object;
}

} // namespace FormBuilder
