#pragma once

#include "host/backup_job.h"

#include <QDialog>

#include <atomic>
#include <functional>

class QDialogButtonBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QThread;

// What the backup and the restore dialogs share: the service runs in a
// thread of its own while the dialog shows its progress, with "Cancelar".
class BackupProgressDialog : public QDialog {
    Q_OBJECT

public:
    explicit BackupProgressDialog(QWidget* parent = nullptr);
    ~BackupProgressDialog() override;

    bool running() const { return thread_ != nullptr; }
    // Cancelar while running asks the service to stop; the dialog stays until
    // it has.
    void reject() override;

protected:
    using Work = std::function<BackupJob::Summary(const BackupJob::Progress&, const std::atomic_bool*)>;
    // Runs `work` in its thread; `done` runs on this thread with its result,
    // `failed` with the error's text.
    void start(Work work, std::function<void(const BackupJob::Summary&)> done,
               std::function<void(const EServiceError&)> failed);
    // Where the fields of the dialog go, above the progress.
    QWidget* fields() const { return fields_; }
    QPushButton* startButton() const { return startButton_; }
    void setStartText(const QString& text);

private:
    QWidget* fields_;
    QProgressBar* bar_;
    QLabel* step_;
    QDialogButtonBox* buttons_;
    QPushButton* startButton_;
    QPushButton* cancelButton_;
    QThread* thread_ = nullptr;
    std::atomic_bool cancel_{false};
};
