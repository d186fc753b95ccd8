#include "registry/window/form_keys.h"

#include "platform/guarded_event.h"
#include "registry/window/form_principal.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTableView>
#include <functional>

namespace {

QShortcut* addShortcut(TFormPrincipal& form, const QKeySequence& keys, const std::function<void()>& action)
{
    auto* shortcut = new QShortcut(keys, &form);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    bindGuarded(shortcut, &QShortcut::activated, &form, action);
    return shortcut;
}

// As the mouse does, the control being edited is left first, which finishes
// what it holds; one that keeps the focus (a plate half typed) stops the press.
// A save gives the focus back where the typing was.
void pressFromKeyboard(QPushButton* button)
{
    const QPointer<QWidget> editing = QApplication::focusWidget();
    button->setFocus(Qt::ShortcutFocusReason);
    if (!button->hasFocus())
        return;
    button->click();
    if (editing && button->hasFocus() && editing->isVisible())
        editing->setFocus(Qt::ShortcutFocusReason);
}

void turnPage(QTabWidget& pages, int step)
{
    const int count = pages.count();
    if (count > 1)
        pages.setCurrentIndex((pages.currentIndex() + step + count) % count);
}

// Enter on the grid: its current vehicle into the form.
class GridEnter : public QObject {
public:
    explicit GridEnter(TFormPrincipal& form)
        : QObject(form.DBGrid1()),
          form_(form)
    {
        form.DBGrid1()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        runGuarded(watched, [this] { form_.DBGrid1DblClick(); });
        return true;
    }

private:
    TFormPrincipal& form_;
};

} // namespace

void installFormKeys(TFormPrincipal& form)
{
    QTabWidget& pages = *form.PageControl2();
    QShortcut* save = addShortcut(form, QKeySequence(Qt::CTRL | Qt::Key_S), [&form] { pressFromKeyboard(form.Button5()); });
    QShortcut* novo = addShortcut(form, QKeySequence(Qt::CTRL | Qt::Key_N), [&form] { pressFromKeyboard(form.Button3()); });
    // The form's buttons only while they are in sight.
    const auto onFormPage = [&form, save, novo] {
        const bool shown = form.PageControl2()->currentWidget() == form.TabCadastro();
        save->setEnabled(shown);
        novo->setEnabled(shown);
    };
    QObject::connect(&pages, &QTabWidget::currentChanged, save, onFormPage);
    onFormPage();
    addShortcut(form, QKeySequence(Qt::CTRL | Qt::Key_PageDown), [&pages] { turnPage(pages, 1); });
    addShortcut(form, QKeySequence(Qt::CTRL | Qt::Key_PageUp), [&pages] { turnPage(pages, -1); });
    new GridEnter(form);
}
