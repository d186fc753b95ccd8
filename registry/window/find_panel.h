#pragma once

#include <QFrame>
#include <QPointer>
#include <memory>

class QLabel;
class QLineEdit;
class QModelIndex;
class QStandardItemModel;
class QTreeView;
class TFormPrincipal;
class VehicleSearch;
struct VehicleSearchResult;

// The find panel inside the module's window: an edit (`ELocalizar`) whose
// text lists the vehicles that hold it (`GLocalizar`). Enter or a double
// click takes the chosen vehicle to the form as a double click on the grid
// does. Escape closes it and gives the focus back.
class FindPanel : public QFrame {
    Q_OBJECT

public:
    explicit FindPanel(TFormPrincipal& form);
    ~FindPanel() override;

    // Shows the panel (or brings the focus back to its edit).
    void open();
    void close();

    QLineEdit* ELocalizar = nullptr;
    QTreeView* GLocalizar = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // At the form's scale, as it is when the panel opens.
    void scaleToForm();
    void place();
    void typed();
    void showResult(const VehicleSearchResult& result);
    void showFailure(const QString& text, const QString& message);
    void choose(const QModelIndex& index);

    TFormPrincipal& form_;
    QLabel* status_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    std::unique_ptr<VehicleSearch> search_;
    QPointer<QWidget> returnFocus_;
};

// Adds the action `MnLocalizar` ("Localizar…", Ctrl+F) to the window and to
// the context menus of the grid and of the vehicle's group.
void installFindPanel(TFormPrincipal& form);
