/*
 * Searches vehicles as the user types, in a panel laid over the window, and takes the chosen one
 * to the form. Each change of the text goes to the search object, whose signals refill the list or
 * report a failure. Enter and a double click both end in choose(), which finds the plate in the
 * window's own list query and then runs the grid's double-click handler. The search object lives
 * from open() to close(), and typed() does nothing without it. One event filter serves the keys of
 * the edit and the list, and the form's resizing.
 */
#include "registry/window/find_panel.h"

#include "platform/guarded_event.h"
#include "registry/db/connection.h"
#include "registry/db/query.h"
#include "registry/fleet/vehicle_search.h"
#include "registry/window/form_principal.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

const QStringList kHeaders{QStringLiteral("Placa"), QStringLiteral("Marca/Modelo"), QStringLiteral("Proprietário"),
                           QStringLiteral("Motorista"), QStringLiteral("Encontrado em")};

QString countText(const VehicleSearchResult& result)
{
    // The single arg() fills both places, since it replaces "%1" wherever it occurs.
    if (result.more)
        return QStringLiteral("Mais de %1 veículos: a lista mostra os %1 primeiros. Digite mais para reduzi-la.")
            .arg(VehicleSearchResult::kShown);
    switch (result.vehicles.size()) {
    case 0: return QStringLiteral("Nenhum veículo encontrado.");
    case 1: return QStringLiteral("1 veículo encontrado.");
    default: return QStringLiteral("%1 veículos encontrados.").arg(result.vehicles.size());
    }
}

bool isEnter(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

} // namespace

FindPanel::FindPanel(TFormPrincipal& form)
    : QFrame(&form),
      form_(form)
{
    setObjectName(QStringLiteral("PainelLocalizar"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);

    auto* caption = new QLabel(QStringLiteral("Localizar:"), this);
    ELocalizar = new QLineEdit(this);
    ELocalizar->setObjectName(QStringLiteral("ELocalizar"));
    ELocalizar->setPlaceholderText(QStringLiteral("Placa, proprietário, motorista, marca/modelo, chassi ou Renavam"));
    ELocalizar->setClearButtonEnabled(true);
    caption->setBuddy(ELocalizar);

    // At most one search's rows: the memory stays the same however many match.
    model_ = new QStandardItemModel(0, int(kHeaders.size()), this);
    model_->setHorizontalHeaderLabels(kHeaders);
    GLocalizar = new QTreeView(this);
    GLocalizar->setObjectName(QStringLiteral("GLocalizar"));
    GLocalizar->setModel(model_);
    GLocalizar->setRootIsDecorated(false);
    // Lets the view measure one row and take its height for the others.
    GLocalizar->setUniformRowHeights(true);
    GLocalizar->setAllColumnsShowFocus(true);
    GLocalizar->setSelectionBehavior(QAbstractItemView::SelectRows);
    GLocalizar->setSelectionMode(QAbstractItemView::SingleSelection);
    GLocalizar->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GLocalizar->header()->setStretchLastSection(true);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("LLocalizar"));
    status_->setWordWrap(true);

    layout->addWidget(caption);
    layout->addWidget(ELocalizar);
    layout->addWidget(GLocalizar, 1);
    layout->addWidget(status_);

    ELocalizar->installEventFilter(this);
    GLocalizar->installEventFilter(this);
    // The panel lies outside the form's layouts and must be placed again by hand when the form
    // changes size; the filter is how it learns of that.
    form_.installEventFilter(this);
    bindGuarded(ELocalizar, &QLineEdit::textChanged, this, [this](const QString&) { typed(); });
    bindGuarded(GLocalizar, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) { choose(index); });
    // A child hidden explicitly stays hidden when its parent is shown, so the panel does not
    // appear together with the form.
    hide();
}

// Defined here, where VehicleSearch is a complete type: the header only declares it, and the
// unique_ptr needs the full type to delete it.
FindPanel::~FindPanel() = default;

void FindPanel::open()
{
    QWidget* focused = QApplication::focusWidget();
    if (!isVisible()) {
        // A control of the window's; the window itself takes no keys.
        const bool control = focused && focused != &form_ && form_.isAncestorOf(focused) && !isAncestorOf(focused);
        // Null when the focus was nowhere, on the form itself or outside it; close() then goes to
        // the form's first control.
        returnFocus_ = control ? focused : nullptr;
        if (!search_) {
            search_ = std::make_unique<VehicleSearch>(form_.AIBDUV()->databaseName(), form_.AIBDUV()->params(), 0,
                                                      form_.AIBDUV()->responseTimeout());
            connect(search_.get(), &VehicleSearch::found, this, &FindPanel::showResult);
            connect(search_.get(), &VehicleSearch::failed, this, &FindPanel::showFailure);
        }
        scaleToForm();
        place();
        show();
        raise();
        // The edit keeps its text from the last opening while close() emptied the list, so that
        // text is searched again. This has to follow the making of search_.
        typed();
    }
    ELocalizar->setFocus(Qt::ShortcutFocusReason);
    ELocalizar->selectAll();
}

void FindPanel::close()
{
    if (!isVisible())
        return;
    // Given before the panel hides, which would pass it to the next control
    // of the chain (a button) on the way. Where the user was may have gone
    // with the grid's page when a vehicle was chosen.
    if (returnFocus_ && returnFocus_->isVisible() && returnFocus_->isEnabled())
        returnFocus_->setFocus(Qt::OtherFocusReason);
    else
        form_.focusFirstControl();
    hide();
    // Its attachments go with it; the next opening makes them again.
    search_.reset();
    model_->removeRows(0, model_->rowCount());
}

bool FindPanel::eventFilter(QObject* watched, QEvent* event)
{
    // The form's events are only watched: returning false lets the form handle them as usual.
    if (watched == &form_) {
        if (event->type() == QEvent::Resize && isVisible())
            place();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    if (watched == ELocalizar && key->key() == Qt::Key_Down && model_->rowCount() > 0) {
        GLocalizar->setFocus(Qt::OtherFocusReason);
        GLocalizar->setCurrentIndex(model_->index(0, 0));
        return true;
    }
    if (isEnter(key)) {
        // Enter takes the current row, which showResult() sets to the first. From the edit, row 0
        // stands in when no row is current; on an empty list that index is invalid too, and
        // choose() returns at once. The key is consumed in either case.
        QModelIndex chosen = GLocalizar->currentIndex();
        if (watched == ELocalizar && !chosen.isValid())
            chosen = model_->index(0, 0);
        // Reading the list can raise, and an exception must not travel out of an event filter into
        // Qt's event dispatch.
        runGuarded(watched, [&] { choose(chosen); });
        return true;
    }
    return false;
}

void FindPanel::scaleToForm()
{
    setFont(form_.additionFont());
    const int margin = form_.additionLength(6);
    layout()->setContentsMargins(margin, margin, margin, margin);
    layout()->setSpacing(form_.additionLength(4));
    // These take 430 of the 600 that place() asks for, both before scaling. The fifth column gets
    // no width, as the last section stretches over what is left.
    for (const auto& [column, width] : {std::pair{0, 70}, {1, 110}, {2, 140}, {3, 110}})
        GLocalizar->setColumnWidth(column, form_.additionLength(width));
}

void FindPanel::place()
{
    // Over the right of the content area, below the title bar.
    const QRect area = form_.PageControl2() && form_.PageControl2()->isVisible() ? form_.PageControl2()->geometry() : form_.rect();
    // The area is the upper bound, but never counts as less than 200 wide or 150 high. If 600
    // scales to 600, an area 1000 wide gives 600, and one 150 wide gives 200, which is wider than
    // the area.
    const int width = std::min(form_.additionLength(600), std::max(area.width(), 200));
    const int height = std::min(form_.additionLength(340), std::max(area.height(), 150));
    // QRect::right() is the last column inside, hence the + 1: for an area from 0 to 999 and a
    // width of 600, the panel starts at 400 and ends at 999. With an area 150 wide the sum is 149
    // - 200 + 1 = -50, which is raised to 0.
    setGeometry(std::max(area.right() - width + 1, 0), area.top(), width, height);
}

void FindPanel::typed()
{
    if (!search_)
        return;
    // Used only to choose the status; the search gets the edit's text as typed, also when nothing
    // is left to look for. showResult() likewise leaves the status empty for an empty text.
    const QString text = searchedText(ELocalizar->text());
    status_->setText(text.isEmpty() ? QString() : QStringLiteral("Procurando…"));
    search_->search(ELocalizar->text());
}

void FindPanel::showResult(const VehicleSearchResult& result)
{
    model_->removeRows(0, model_->rowCount());
    for (const FoundVehicle& vehicle : result.vehicles) {
        QList<QStandardItem*> row;
        // In the order of kHeaders. The plate must stay in column 0, where choose() reads it.
        for (const QString& text : {vehicle.plate, vehicle.makeModel, vehicle.owner, vehicle.driver, foundInLabel(vehicle.foundIn)})
            row.append(new QStandardItem(text));
        model_->appendRow(row);
    }
    if (model_->rowCount() > 0)
        GLocalizar->setCurrentIndex(model_->index(0, 0));
    status_->setText(result.text.isEmpty() ? QString() : countText(result));
}

void FindPanel::showFailure(const QString&, const QString& message)
{
    // Rows of an earlier text would otherwise remain under the message and could still be chosen.
    model_->removeRows(0, model_->rowCount());
    status_->setText(QStringLiteral("Não foi possível procurar: %1").arg(message));
}

void FindPanel::choose(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // Asked before the list moves, so that Cancelar leaves both the form and
    // the list as they were.
    if (!form_.mayReplaceShownVehicle())
        return;
    // The plate is what ties a row here to the window's list; row numbers do not carry over, since
    // the two are read separately.
    const QString plate = model_->item(index.row(), 0)->text();
    Query& list = *form_.Qry_Veiculos();
    // A closed list counts as not found, so the refresh below gets its chance before the vehicle
    // is reported as gone. A successful locate moves the list to the vehicle, ready for the
    // double-click handler.
    bool found = list.isOpen() && list.locate(QStringLiteral("PLACA"), plate);
    if (!found) {
        // Saved by someone else since the list was read.
        form_.RefreshList();
        found = list.locate(QStringLiteral("PLACA"), plate);
    }
    if (!found) {
        status_->setText(QStringLiteral("O veículo %1 não está mais cadastrado.").arg(plate));
        return;
    }
    // Remembered before the handler runs, since that may move the focus; the QPointer turns null
    // if the widget is deleted meanwhile.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    form_.DBGrid1DblClick();
    // Open for the next search, where the user was.
    GLocalizar->setCurrentIndex(index);
    if (focused && isAncestorOf(focused))
        focused->setFocus(Qt::OtherFocusReason);
}

void installFindPanel(TFormPrincipal& form)
{
    // Owned by the form as its parent, as is the action.
    auto* panel = new FindPanel(form);
    auto* action = new QAction(QStringLiteral("Localizar…"), &form);
    action->setObjectName(QStringLiteral("MnLocalizar"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    bindGuarded(action, &QAction::triggered, panel, [panel](bool) { panel->open(); });
    form.addAction(action);
    for (QWidget* menuOwner : {static_cast<QWidget*>(form.DBGrid1()), static_cast<QWidget*>(form.GrupoCarro())}) {
        menuOwner->setContextMenuPolicy(Qt::ActionsContextMenu);
        menuOwner->addAction(action);
    }
}
