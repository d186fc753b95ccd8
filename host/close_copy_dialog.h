#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;

// "Cópia ao fechar": switches the copy at close on or off and chooses its
// folder.
class CloseCopyDialog : public QDialog {
    Q_OBJECT

public:
    explicit CloseCopyDialog(QWidget* parent = nullptr);

    QCheckBox* enabledBox() const { return enabled_; }
    QLineEdit* folderEdit() const { return folder_; }

    void accept() override;

private:
    QCheckBox* enabled_;
    QLineEdit* folder_;
};
