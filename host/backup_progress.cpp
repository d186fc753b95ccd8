/*
 * Runs a long service job in a worker thread while the dialog stays responsive. start() locks the
 * fields, launches the thread and brings progress back to the dialog's own thread through queued
 * calls. The result or error waits in a shared object until the finished handler unlocks the
 * fields and passes it to the matching callback. Cancelling raises an atomic flag the worker was
 * given, and a non-null thread_ is what marks a run in progress.
 */
#include "host/backup_progress.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <memory>
#include <optional>

BackupProgressDialog::BackupProgressDialog(QWidget* parent)
    : QDialog(parent),
      fields_(new QWidget),
      bar_(new QProgressBar),
      step_(new QLabel),
      buttons_(new QDialogButtonBox)
{
    bar_->setObjectName(QStringLiteral("BarraProgresso"));
    bar_->setRange(0, 100);
    bar_->setVisible(false);
    step_->setObjectName(QStringLiteral("LEtapa"));
    step_->setVisible(false);
    step_->setTextFormat(Qt::PlainText);
    startButton_ = buttons_->addButton(QString(), QDialogButtonBox::AcceptRole);
    startButton_->setObjectName(QStringLiteral("BtIniciar"));
    startButton_->setDefault(true);
    cancelButton_ = buttons_->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    cancelButton_->setObjectName(QStringLiteral("BtCancelar"));
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &BackupProgressDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fields_);
    layout->addWidget(bar_);
    layout->addWidget(step_);
    layout->addWidget(buttons_);
    setMinimumWidth(640);
}

BackupProgressDialog::~BackupProgressDialog()
{
    // The worker uses cancel_ and `this`, so destruction has to block until it ends; the flag goes
    // up first to shorten that wait.
    if (thread_) {
        cancel_ = true;
        thread_->wait();
    }
}

void BackupProgressDialog::setStartText(const QString& text)
{
    startButton_->setText(text);
}

void BackupProgressDialog::reject()
{
    if (!running()) {
        QDialog::reject();
        return;
    }
    // Nothing closes here: the finished handler restores the buttons once the worker returns.
    cancel_ = true;
    cancelButton_->setEnabled(false);
    step_->setText(QStringLiteral("Cancelando..."));
}

void BackupProgressDialog::start(Work work, std::function<void(const BackupJob::Summary&)> done,
                                 std::function<void(const EServiceError&)> failed)
{
    // An earlier cancelled run leaves the flag true, and this run would see it from its start.
    cancel_ = false;
    fields_->setEnabled(false);
    startButton_->setEnabled(false);
    cancelButton_->setEnabled(true);
    bar_->setValue(0);
    bar_->setVisible(true);
    step_->setVisible(true);
    step_->setText(QString());

    struct Outcome {
        std::optional<BackupJob::Summary> summary;
        std::optional<EServiceError> error;
    };
    // The worker writes it and the finished handler reads it after the thread has ended, so it
    // needs no lock.
    auto outcome = std::make_shared<Outcome>();
    const BackupJob::Progress progress = [this](int percent, const QString& step) {
        // Progress is reported from the worker thread, so the update is queued to the dialog's
        // thread, where widgets may be touched.
        QMetaObject::invokeMethod(this, [this, percent, step] {
            // A negative percent sets the range 0 to 0, which Qt draws as a busy bar; a later 40
            // brings back 0 to 100 and shows 40.
            if (percent < 0) {
                bar_->setRange(0, 0);
            } else {
                bar_->setRange(0, 100);
                bar_->setValue(percent);
            }
            // After a cancel, late steps must not overwrite "Cancelando...".
            if (!step.isEmpty() && !cancel_)
                step_->setText(step);
        });
    };
    thread_ = QThread::create([this, work = std::move(work), progress, outcome] {
        try {
            outcome->summary = work(progress, &cancel_);
        } catch (const EServiceError& error) {
            outcome->error = error;
        } catch (const std::exception& error) {
            outcome->error = EServiceError(ServiceFault::Other, QString::fromLocal8Bit(error.what()));
        }
    });
    connect(thread_, &QThread::finished, this, [this, outcome, done = std::move(done), failed = std::move(failed)] {
        thread_->deleteLater();
        // Cleared before the callbacks, so running() is already false when they close the dialog
        // or start another run.
        thread_ = nullptr;
        bar_->setVisible(false);
        step_->setVisible(false);
        fields_->setEnabled(true);
        startButton_->setEnabled(true);
        cancelButton_->setEnabled(true);
        if (outcome->summary)
            done(*outcome->summary);
        else if (outcome->error)
            failed(*outcome->error);
    });
    thread_->start();
}
