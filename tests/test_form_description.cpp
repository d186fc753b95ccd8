// The window as its description builds it: components, handlers, the grid,
// the order of Enter, and the plate's error through the window's handler.
#include "registry/controls/date_picker.h"
#include "registry/db/connection.h"
#include "registry/db/transaction.h"
#include "registry/photo/photo_image.h"
#include "registry/photo/picture_open_dialog.h"
#include "shell/scaling/core_res.h"
#include "shell/chrome/paint_box.h"
#include "shell/chrome/title_button.h"
#include "registry/db/grid_model.h"
#include "registry/db/query.h"
#include "registry/controls/drop_down_list.h"
#include "registry/window/form_bindings.h"
#include "registry/window/form_description.h"
#include "registry/window/form_principal.h"
#include "registry/controls/notes_memo.h"
#include "registry/controls/plate_edit.h"
#include "shell/currency/edit_currency_xp.h"
#include "support/form_fixture.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace {

// Returns the first component whose object name matches exactly, or null when none does.
// enterMovesToNextControl uses the result without a null test, so its rows must name components
// that exist.
QObject* componentNamed(const TFormPrincipal& form, const QString& name)
{
    for (QObject* component : form.components()) {
        if (component->objectName() == name)
            return component;
    }
    return nullptr;
}

// The component that holds the focus widget (a list's or a page control's
// inner widget counts as the component itself).
QString focusedComponent(const TFormPrincipal& form)
{
    const QList<QObject*> all = form.components();
    // Climbs from the focus widget through its parents and stops at the first one that is a
    // component, so the innermost wins: an edit inside a page control is reported as the edit, not
    // as the page control. With no focus, or no component on the way up, the result is an empty
    // string.
    for (QObject* w = QApplication::focusWidget(); w; w = w->parent()) {
        if (all.contains(w))
            return w->objectName();
    }
    return QString();
}

} // namespace

// The checks of static state build a bare TFormPrincipal, or none at all for the handlers. Those
// that press keys go through FormFixture, because they need an opened window that can hold the
// focus and a database behind it.
class FormDescriptionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void everyComponentOnceInDescriptionOrder();
    void everyHandlerResolves();
    void designState();
    void gridColumnsAndSettings();

    void enterMovesToNextControl_data();
    void enterMovesToNextControl();
    void enterSkipsWhatCannotTakeFocusAndWraps();
    void otherKeysPass();
    void plateLeftIncompleteKeepsFocus();
};

void FormDescriptionTest::initTestCase()
{
    // The default applies only to QLocale objects made afterwards, so it is set before the first
    // test builds a form.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

void FormDescriptionTest::everyComponentOnceInDescriptionOrder()
{
    TFormPrincipal form;
    const QList<QObject*> components = form.components();
    const auto& description = FormDescription::components();
    // The sizes must agree before the loop, which uses one index for both lists. A failed QCOMPARE
    // returns from the test, so the loop cannot run past the end of the shorter list.
    QCOMPARE(components.size(), qsizetype(description.size()));

    for (int i = 0; i < int(description.size()); ++i) {
        const FormDescription::Component& c = description[i];
        const QString name = QString::fromUtf8(c.name);
        QCOMPARE(components[i]->objectName(), name);
        // findChildren searches the whole tree below the form, so a second object of the same name
        // at any depth makes the count 2 and fails.
        QCOMPARE(form.findChildren<QObject*>(name).size(), 1);
        if (c.parent) {
            // Its parent came first, and holds it.
            QObject* parent = componentNamed(form, QString::fromUtf8(c.parent));
            // The null test comes first because indexOf would give -1 for a missing parent, and -1
            // is less than any i.
            QVERIFY2(parent && components.indexOf(parent) < i, c.name);
            QVERIFY2(parent->findChildren<QObject*>(name).size() == 1, c.name);
        }
        // The window's member of that name holds this very component.
        std::visit(
            [&]<class M>(const M& member) {
                // A description entry without a window member holds monostate, which cannot be
                // applied to the form with .*, so that branch must be discarded at compile time.
                // The cast to QObject* gives the differing member types one pointer type to
                // compare.
                if constexpr (!std::is_same_v<M, std::monostate>)
                    QVERIFY2(static_cast<QObject*>(form.*member) == components[i], c.name);
            },
            c.member);
    }
}

void FormDescriptionTest::everyHandlerResolves()
{
    using namespace FormDescription;
    // QVERIFY2 returns only from this lambda. A binding of the wrong kind marks the test as
    // failed, but the loops below go on and check the remaining ones.
    const auto check = [](const EventBinding& binding) {
        const FormBindings::Handler* handler = &binding.member;
        switch (binding.event) {
        case Event::Paint:
            QVERIFY2(std::holds_alternative<FormBindings::PaintHandler>(*handler), binding.handler);
            break;
        case Event::KeyPress:
            QVERIFY2(std::holds_alternative<FormBindings::KeyPressHandler>(*handler), binding.handler);
            break;
        // Any event other than Paint and KeyPress must carry a plain handler. An event with
        // another signature needs its own case here.
        default:
            QVERIFY2(std::holds_alternative<FormBindings::PlainHandler>(*handler), binding.handler);
        }
    };
    for (const EventBinding& binding : window().events)
        check(binding);
    // Counts bindings rather than controls, since the comparison adds 0 or 1 for each binding. The
    // window's own events are checked above but stay out of the total, so adding or removing a
    // component's KeyPress binding changes the number expected below.
    int keyPressControls = 0;
    for (const Component& c : components()) {
        for (const EventBinding& binding : c.events) {
            check(binding);
            keyPressControls += binding.event == Event::KeyPress;
        }
    }
    QCOMPARE(keyPressControls, 14);
}

void FormDescriptionTest::designState()
{
    TFormPrincipal form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Formulário Padrão"));
    QCOMPARE(form.size(), QSize(822, 519));
    // The form is never shown here, so isVisible would be false for any child. isHidden tells
    // whether the page control itself is hidden.
    QVERIFY(form.PageControl2()->isHidden());
    QCOMPARE(form.PageControl2()->geometry(), QRect(6, 29, 730, 442));
    QCOMPARE(form.PageControl2()->currentWidget(), form.TabCadastro());
    QCOMPARE(form.PageControl2()->tabText(1), QStringLiteral("Consulta"));
    QCOMPARE(form.PageControl1()->currentWidget(), form.TabObservacoes());
    QCOMPARE(form.PageControl1()->tabText(1), QStringLiteral("Foto"));
    QCOMPARE(form.LVersao()->text(), QStringLiteral("LVersao"));
    // A blank plate keeps its mask: three spaces, the dash and four spaces, eight characters like
    // ABC-1234.
    QCOMPARE(form.EPlaca()->plate(), QStringLiteral("   -    "));
    QCOMPARE(form.EPlaca()->geometry(), QRect(13, 78, 89, 22));
    QCOMPARE(form.CMotorista()->currentIndex(), -1);
    QCOMPARE(form.CCombustivel()->count(), 6);
    // Items count from zero, so MARÇO, the third month, is at 2, and the empty item at 12 is the
    // last of the 13.
    QCOMPARE(form.CMesDoc()->count(), 13);
    QCOMPARE(form.CMesDoc()->itemText(2), QStringLiteral("MARÇO"));
    QCOMPARE(form.CMesDoc()->itemText(12), QString());
    QCOMPARE(form.BtUltimo()->text(), QStringLiteral(">>"));
    // Compared with the form's own palette instead of a fixed colour, so the check holds under any
    // desktop theme.
    QCOMPARE(form.EUF()->palette().color(QPalette::Base), form.palette().color(QPalette::ToolTipBase));

    QStringList captions;
    for (QLabel* label : form.GrupoCarro()->findChildren<QLabel*>())
        captions << label->text();
    QCOMPARE(captions.size(), 16);
    QVERIFY(captions.contains(QStringLiteral("Proprieatário:")));
    QVERIFY(captions.contains(QStringLiteral("Mês Vencimento do Documento:")));
}

void FormDescriptionTest::gridColumnsAndSettings()
{
    TFormPrincipal form;
    QTableView& grid = *form.DBGrid1();
    QCOMPARE(grid.model(), form.DS_Veiculos());
    QCOMPARE(form.DS_Veiculos()->query(), form.Qry_Veiculos());

    const QStringList titles{"Placa", "UF", "Marca/Modelo", "Ano Fabricação", "Ano Modelo",
                             "Cor", "Mês Vencto Doc", "Motorista Resp."};
    // The -1 marks Marca/Modelo, whose width depends on the font. The loop skips it, and a lower
    // bound is checked afterwards.
    const QList<int> widths{80, 22, -1, 94, 76, 50, 95, 171};
    QCOMPARE(grid.model()->columnCount(), 8);
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(grid.model()->headerData(i, Qt::Horizontal).toString(), titles[i]);
        if (widths[i] >= 0)
            QCOMPARE(grid.columnWidth(i), widths[i]);
    }
    // Twenty characters of the grid's font.
    QVERIFY(grid.columnWidth(2) >= 20 * grid.fontMetrics().averageCharWidth());
    QVERIFY(grid.horizontalHeader()->font().bold());
    QVERIFY(grid.verticalHeader()->isHidden());
    QCOMPARE(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(grid.selectionBehavior(), QAbstractItemView::SelectItems);
    QCOMPARE(grid.selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(grid.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QCOMPARE(grid.horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
}

void FormDescriptionTest::enterMovesToNextControl_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");

    // Each neighbouring pair becomes a row named after its starting control: 15 names give 14
    // rows, from CMotorista to EPlaca up to DCompra to ECompra. ECompra is only ever a
    // destination.
    const QStringList order{"CMotorista", "EPlaca", "EUF", "ERenavam", "EProprietario", "EChassi", "EMarca",
                            "EAnoFab", "EAnoMod", "CCombustivel", "ETanque", "ECor", "CMesDoc", "DCompra",
                            "ECompra"};
    for (int i = 0; i + 1 < order.size(); ++i)
        QTest::newRow(qPrintable(order[i])) << order[i] << order[i + 1];
}

void FormDescriptionTest::enterMovesToNextControl()
{
    QFETCH(QString, from);
    QFETCH(QString, to);

    FormFixture fixture;
    // The plate must be complete, or the row that starts at EPlaca would report an error and get
    // the focus back. The state gives EUF a text to compare after the key.
    fixture.database().insertVehicle({{"PLACA", "ABC-1234"}, {"UF_PLACA", "SP"}});
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();
    auto* control = qobject_cast<QWidget*>(componentNamed(form, from));
    control->setFocus(Qt::OtherFocusReason);
    // Confirms the starting point, because setFocus does nothing on a control that cannot take the
    // focus and the key would then test another one.
    QCOMPARE(focusedComponent(form), from);
    const QString uf = form.EUF()->text();

    // Sent to the focus widget and not to the control, since an inner widget may be the one that
    // holds the focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(focusedComponent(form), to);
    QVERIFY(fixture.errors().isEmpty());
    // The key went no further: nothing was typed or chosen.
    QCOMPARE(form.EUF()->text(), uf);

    // Back to the start for the keypad, whose Enter is a different key code from Return and
    // carries a modifier.
    control->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(focusedComponent(form), to);
}

void FormDescriptionTest::enterSkipsWhatCannotTakeFocusAndWraps()
{
    FormFixture fixture;
    TFormPrincipal& form = fixture.open();

    // After EPlaca come EUF, now disabled, and ERenavam, now hidden, so Enter has to pass over
    // both and stop at EProprietario.
    form.EUF()->setEnabled(false);
    form.ERenavam()->hide();
    form.EPlaca()->setFocus();
    QTest::keyClick(form.EPlaca(), Qt::Key_Return);
    QCOMPARE(focusedComponent(form), QStringLiteral("EProprietario"));

    // Everything after the date picker out of reach (the grid lies on the
    // hidden page): Enter wraps round to the first control, the page control.
    for (QWidget* w : std::initializer_list<QWidget*>{form.ECompra(), form.EMercado(), form.PageControl1(),
                                                      form.Button3(), form.Button4(), form.Button5(), form.BtPrimeiro(),
                                                      form.BtAnterior(), form.BtProximo(), form.BtUltimo()})
        w->setEnabled(false);
    // Disabling PageControl1 also disabled the controls inside it, so they need no entry in the
    // list above.
    form.DCompra()->setFocus();
    QTest::keyClick(form.DCompra(), Qt::Key_Return);
    QCOMPARE(focusedComponent(form), QStringLiteral("PageControl2"));
}

void FormDescriptionTest::otherKeysPass()
{
    FormFixture fixture;
    TFormPrincipal& form = fixture.open();
    form.EUF()->setFocus();
    QTest::keyClicks(form.EUF(), QStringLiteral("mg"));
    QCOMPARE(form.EUF()->text(), QStringLiteral("mg"));
    QCOMPARE(focusedComponent(form), QStringLiteral("EUF"));

    // The memo has no Enter handler: Enter starts a new line.
    form.MObs()->setFocus();
    QTest::keyClicks(form.MObs(), QStringLiteral("a"));
    QTest::keyClick(form.MObs(), Qt::Key_Return);
    QCOMPARE(focusedComponent(form), QStringLiteral("MObs"));
}

void FormDescriptionTest::plateLeftIncompleteKeepsFocus()
{
    FormFixture fixture;
    // The stored plate is what Escape restores further down.
    fixture.database().insertVehicle({{"PLACA", "ABC-1234"}});
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();

    form.EPlaca()->setFocus();
    // With the cursor at 0, Delete takes the A out of ABC-1234 and leaves the plate one letter
    // short.
    form.EPlaca()->setCursorPosition(0);
    QTest::keyClick(form.EPlaca(), Qt::Key_Delete);
    // Enter moves on, and leaving the incomplete plate brings the focus back.
    QTest::keyClick(form.EPlaca(), Qt::Key_Return);
    // Comparing the whole list requires exactly one error, so a second report while the focus
    // returns would fail too.
    QCOMPARE(fixture.errors(), QStringList{QStringLiteral(
                                   "Valor de entrada inválido. Use a tecla Esc para abandonar as alterações")});
    QCOMPARE(fixture.errorClasses(), QStringList{QStringLiteral("EDBEditError")});
    QCOMPARE(focusedComponent(form), QStringLiteral("EPlaca"));

    QTest::keyClick(form.EPlaca(), Qt::Key_Escape);
    QCOMPARE(form.EPlaca()->plate(), QStringLiteral("ABC-1234"));
    // The plate is complete again, so the same key now leaves it, and the error count stays at 1.
    QTest::keyClick(form.EPlaca(), Qt::Key_Return);
    QCOMPARE(focusedComponent(form), QStringLiteral("EUF"));
    QCOMPARE(fixture.errors().size(), 1);
}

// The macro supplies main and the application object. The moc file is included below because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(FormDescriptionTest)
#include "test_form_description.moc"
