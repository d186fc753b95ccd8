/*
 * Opens the main window for a test in start-up's order and tears it down again. addDriver() fills
 * the database before open(), which builds and shows the window, connects it, opens the two fixed
 * queries and fills the controls from them. The host widget owns the window; the fixture keeps a
 * guarded pointer that turns null when the window goes.
 */
#include "support/form_fixture.h"

#include "module/start_up.h"
#include "platform/exception.h"
#include "platform/guarded_event.h"
#include "registry/db/connection.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"
#include "registry/controls/drop_down_list.h"
#include "registry/window/form_principal.h"

#include <QTabWidget>
#include <QTest>

FormFixture::FormFixture() = default;

FormFixture::~FormFixture()
{
    // The window goes with its parent, before the database folder does.
    parent_.reset();
}

void FormFixture::addDriver(const QString& name)
{
    QString quoted = name;
    // Doubling the quote keeps it inside the SQL literal: D'Avila is sent as 'D''Avila'.
    quoted.replace(u'\'', QStringLiteral("''"));
    database_.execute(QStringLiteral("INSERT INTO MOTORISTA (NOME) VALUES ('%1')").arg(quoted));
}

TFormPrincipal& FormFixture::open()
{
    parent_ = std::make_unique<QWidget>();
    parent_->resize(822, 519);
    form_ = new TFormPrincipal(parent_.get());
    TFormPrincipal& form = *form_;
    form.setGeometry(parent_->rect());
    parent_->show();
    if (!QTest::qWaitForWindowExposed(parent_.get()))
        qWarning("FormFixture: the window was never exposed");
    parent_->activateWindow();
    if (!QTest::qWaitForWindowActive(parent_.get()))
        qWarning("FormFixture: the window never became active");

    // The connection comes first because both queries read through it, and the driver list and
    // vehicle controls are filled after their queries have been opened.
    StartUp::connect(form, database_.path(), database_.user(), QString());
    StartUp::openFixedQuery(*form.Tr_Motorista(), *form.Qry_Motorista());
    StartUp::openFixedQuery(*form.Tr_Veiculos(), *form.Qry_Veiculos());
    StartUp::fillDriverList(form);
    StartUp::centreContent(form);
    form.LoadVehicleControls();
    return form;
}

void FormFixture::recordErrors()
{
    // The handler holds its own shares of both lists, so they stay alive even if it is called
    // after the fixture has gone.
    std::shared_ptr<QStringList> messages = errors_;
    std::shared_ptr<QStringList> classes = errorClasses_;
    setApplicationExceptionHandler(form_, [messages, classes](QObject*, const std::exception& error) {
        const auto* own = dynamic_cast<const Exception*>(&error);
        messages->append(own ? own->message() : QString::fromUtf8(error.what()));
        classes->append(QString::fromLatin1(own ? own->className() : "std::exception"));
    });
}
