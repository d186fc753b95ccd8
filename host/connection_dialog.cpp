/*
 * Asks for a database, user and password, and closes with success only when that login has been
 * tried and works. accept() drives the steps in order: problem() checks the text, offerToCreate()
 * deals with a local file that is missing, and ConnectionCheck makes a real attachment. A step
 * that fails leaves the dialog open for correction. The line edits are the only state, so login()
 * is read afresh whenever the values are needed, and edit() wraps the whole exchange for callers.
 */
#include "host/connection_dialog.h"

#include "host/connection_check.h"
#include "host/database_setup.h"
#include "host/host_messages.h"
#include "host/host_settings.h"
#include "platform/win1252.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

ConnectionDialog::ConnectionDialog(const DatabaseLogin& initial, QWidget* parent)
    : QDialog(parent),
      database_(new QLineEdit(initial.database)),
      user_(new QLineEdit(initial.user)),
      password_(new QLineEdit(initial.password))
{
    setWindowTitle(QStringLiteral("Conectar"));
    setObjectName(QStringLiteral("ConnectionDialog"));
    database_->setObjectName(QStringLiteral("EBanco"));
    user_->setObjectName(QStringLiteral("EUsuario"));
    password_->setObjectName(QStringLiteral("ESenha"));
    password_->setEchoMode(QLineEdit::Password);
    database_->setMinimumWidth(380);
    database_->setPlaceholderText(QStringLiteral("/caminho/frota.fdb ou servidor/3050:/caminho/frota.fdb"));

    auto* browse = new QToolButton;
    browse->setObjectName(QStringLiteral("BtProcurar"));
    browse->setText(QStringLiteral("..."));
    browse->setToolTip(QStringLiteral("Escolher o arquivo do banco de dados"));
    connect(browse, &QToolButton::clicked, this, &ConnectionDialog::chooseFile);

    auto* databaseRow = new QHBoxLayout;
    databaseRow->addWidget(database_);
    databaseRow->addWidget(browse);

    auto* form = new QFormLayout;
    // A row of two widgets gets no buddy of its own; without one the "&" shows.
    auto* databaseLabel = new QLabel(QStringLiteral("&Banco de dados:"));
    databaseLabel->setBuddy(database_);
    form->addRow(databaseLabel, databaseRow);
    form->addRow(QStringLiteral("&Usuário:"), user_);
    form->addRow(QStringLiteral("&Senha:"), password_);

    // Only the embedded engine leaves the password unchecked; a server checks it.
    auto* hint = new QLabel(QStringLiteral("Um arquivo local abre sem servidor, e a senha não é conferida."));
    hint->setObjectName(QStringLiteral("LAviso"));
    hint->setWordWrap(true);
    // An empty field counts as local, so the hint also shows before anything is typed.
    const auto showHint = [this, hint] {
        hint->setVisible(DatabaseLocation::isLocal(database_->text().trimmed()));
    };
    connect(database_, &QLineEdit::textChanged, hint, showHint);
    // textChanged does not fire for the text given in the constructor, so the first state is set
    // by hand.
    showHint();

    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(QStringLiteral("&Conectar"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ButtonOk"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("ButtonCancel"));
    // Goes to this class's accept(), so the button cannot close the dialog without the checks.
    connect(buttons, &QDialogButtonBox::accepted, this, &ConnectionDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ConnectionDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(hint);
    layout->addWidget(buttons);
}

DatabaseLogin ConnectionDialog::login() const
{
    // The password is taken as typed, since spaces may belong to it; the user name is trimmed and
    // a local path made absolute.
    return {DatabaseLocation::normalized(database_->text()), user_->text().trimmed(), password_->text()};
}

void ConnectionDialog::chooseFile()
{
    QFileDialog dialog(this, QStringLiteral("Banco de dados"));
    // AnyFile lets the user name a file that does not exist yet, which offerToCreate() can then
    // create; ExistingFile would refuse it.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters({QStringLiteral("Bancos de dados Firebird (*.fdb *.gdb)"), QStringLiteral("Todos os arquivos (*)")});
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Escolher"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Cancelar"));
    const QString current = database_->text().trimmed();
    // A server path means nothing to a file chooser, so only a local one is preselected.
    if (!current.isEmpty() && DatabaseLocation::isLocal(current))
        dialog.selectFile(DatabaseLocation::normalized(current));
    // The answer is kept first, because the completer popups have to be hidden whether or not a
    // file was chosen.
    const bool chosen = dialog.exec() == QDialog::Accepted;
    // The name-completion list is a window of its own: Return taken by the
    // dialog could leave it on the screen after the dialog closed.
    for (QCompleter* completer : dialog.findChildren<QCompleter*>())
        if (completer->popup())
            completer->popup()->hide();
    if (chosen && !dialog.selectedFiles().isEmpty())
        database_->setText(dialog.selectedFiles().constFirst());
}

// Returns the first objection found, or an empty string when the fields can be used. It looks at
// the text alone and touches neither disk nor server.
QString ConnectionDialog::problem() const
{
    if (database_->text().trimmed().isEmpty())
        return QStringLiteral("Informe o banco de dados.");
    if (user_->text().trimmed().isEmpty())
        return QStringLiteral("Informe o usuário.");
    // The module receives Windows-1252 bytes; anything else would arrive changed.
    for (const QLineEdit* edit : {database_, user_, password_})
        if (!Win1252::canEncode(edit->text()))
            return QStringLiteral("O banco de dados, o usuário e a senha só podem ter letras, números e símbolos "
                                  "do alfabeto latino.");
    return QString();
}

bool ConnectionDialog::offerToCreate()
{
    // A server database passes straight through, as does a local file that is there; whether it
    // really is a fleet database is left to the check in accept().
    const DatabaseLogin wanted = login();
    if (!DatabaseLocation::isLocal(wanted.database) || DatabaseLocation::exists(wanted.database))
        return true;

    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirmação"),
                    QStringLiteral("O banco de dados \"%1\" não existe. Deseja criá-lo?").arg(wanted.database),
                    QMessageBox::NoButton, this);
    // Both creating buttons have AcceptRole, so the role cannot tell them apart; the code below
    // compares the button pointers instead.
    QPushButton* demo = box.addButton(QStringLiteral("Criar com a frota de &demonstração"), QMessageBox::AcceptRole);
    demo->setObjectName(QStringLiteral("ButtonDemo"));
    QPushButton* empty = box.addButton(QStringLiteral("Criar &vazio"), QMessageBox::AcceptRole);
    empty->setObjectName(QStringLiteral("ButtonEmpty"));
    QPushButton* cancel = box.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("ButtonCancel"));
    box.setDefaultButton(demo);
    // Escape or closing the box counts as Cancelar, which ends in the return of false below.
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() != demo && box.clickedButton() != empty)
        return false;

    try {
        // The last argument is true for the demonstration fleet and false for an empty database.
        const DatabaseSetup::Result created = DatabaseSetup::create(wanted.database, wanted.user, wanted.password, box.clickedButton() == demo);
        // The field takes the path that creation reported, because accept() calls login() again
        // and must test that file.
        database_->setText(created.database);
        return true;
    } catch (const Exception& error) {
        HostMessages::error(this, error.message());
    } catch (const std::exception& error) {
        HostMessages::error(this, QString::fromLocal8Bit(error.what()));
    }
    // A failed creation has already shown its message, so the caller just stops without adding
    // one.
    return false;
}

void ConnectionDialog::accept()
{
    const QString reason = problem();
    if (!reason.isEmpty()) {
        HostMessages::error(this, reason);
        return;
    }
    // Must come before the connection check, which would otherwise report a missing local file as
    // an error instead of offering to create it.
    if (!offerToCreate())
        return;
    // Tried now, so a wrong password or an unreachable server is said here
    // and not as the module's limited start.
    const ConnectionCheck::Result tried = ConnectionCheck::check(login());
    // Only a failed check stops here. A database created a moment ago is kept even then, so a
    // second attempt finds it and does not ask again.
    if (tried.failure != ConnectionCheck::Failure::None) {
        // A password that failed is not kept, not even in the field.
        if (tried.failure == ConnectionCheck::Failure::WrongLogin) {
            password_->clear();
            password_->setFocus();
        }
        // For other failures, such as an unreachable server, the typed password stays and the user
        // can simply try again.
        HostMessages::error(this, tried.message);
        return;
    }
    QDialog::accept();
}

// `login` both fills the fields and receives the answer. It is left untouched when the user
// cancels, so callers can pass their current login directly.
bool ConnectionDialog::edit(QWidget* parent, DatabaseLogin& login)
{
    ConnectionDialog dialog(login, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // accept() let the dialog close, so these are the values that have just connected.
    login = dialog.login();
    HostSettings::remember(login);
    return true;
}
