/*
 * Edits the two settings behind CloseCopy: whether a copy is made at close, and where it goes. The
 * constructor fills the fields from the stored values, and nothing is written until accept() has
 * passed its folder check, so cancelling leaves the settings as they were.
 */
#include "host/close_copy_dialog.h"

#include "host/close_copy.h"
#include "host/host_messages.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CloseCopyDialog::CloseCopyDialog(QWidget* parent)
    : QDialog(parent),
      enabled_(new QCheckBox(QStringLiteral("Fazer uma cópia de segurança ao fechar um banco local"))),
      folder_(new QLineEdit)
{
    setObjectName(QStringLiteral("CopiaAoFechar"));
    setWindowTitle(QStringLiteral("Cópia ao fechar"));
    enabled_->setObjectName(QStringLiteral("CkAoFechar"));
    enabled_->setChecked(CloseCopy::enabled());
    folder_->setObjectName(QStringLiteral("EPasta"));
    folder_->setText(CloseCopy::folder());

    auto* choose = new QPushButton(QStringLiteral("Escolher..."));
    choose->setObjectName(QStringLiteral("BtEscolher"));
    connect(choose, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Pasta das cópias"), folder_->text());
        // An empty answer means the chooser was cancelled; the folder already in the field then
        // stays.
        if (!chosen.isEmpty())
            folder_->setText(chosen);
    });
    auto* row = new QHBoxLayout;
    row->addWidget(folder_);
    row->addWidget(choose);

    auto* note = new QLabel(QStringLiteral("Ficam as 7 últimas cópias e uma de cada uma das 4 últimas semanas."));
    note->setWordWrap(true);

    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("BtOk"));
    buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CloseCopyDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CloseCopyDialog::reject);

    // The widgets above were created without a parent; placing them in this layout makes the
    // dialog own them.
    auto* form = new QFormLayout(this);
    form->addRow(enabled_);
    form->addRow(QStringLiteral("Pasta:"), row);
    form->addRow(note);
    form->addRow(buttons);
}

void CloseCopyDialog::accept()
{
    // The folder is created only when copies are on, so they can be switched off even while the
    // folder cannot be made. If creation fails, the dialog stays open and neither setting has
    // changed.
    if (enabled_->isChecked() && !QDir().mkpath(folder_->text().trimmed().isEmpty() ? CloseCopy::folder() : folder_->text().trimmed())) {
        HostMessages::error(this, HostMessages::folderNotMadeText(folder_->text()));
        return;
    }
    CloseCopy::setEnabled(enabled_->isChecked());
    CloseCopy::setFolder(folder_->text());
    QDialog::accept();
}
