#pragma once

#include <QFileDialog>
#include <QString>

class QLabel;

// The picture dialog (OpenDialog1): Qt's own file dialog, so that it looks
// the same everywhere, with a preview of the selected picture beside the
// file list.
class PictureOpenDialog : public QFileDialog {
    Q_OBJECT

public:
    explicit PictureOpenDialog(QWidget* parent = nullptr);

    // Modal. True when the user chose a file.
    bool execute();
    // The chosen file's full path.
    QString fileName() const { return fileName_; }

    // The preview pane, which shows the selected picture or nothing.
    QLabel* preview() const { return preview_; }

private:
    void showPreview(const QString& path);

    QLabel* preview_;
    QString fileName_;
};
