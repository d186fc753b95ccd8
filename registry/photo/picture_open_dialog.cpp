/*
 * Lets the user pick one existing file and previews the highlighted picture. The constructor sets
 * up Qt's own dialog and connects currentChanged to showPreview, which runs while execute() blocks
 * in exec(). The choice ends up in fileName_, so fileName() is worth reading once execute() has
 * returned true.
 */
#include "registry/photo/picture_open_dialog.h"

#include "registry/photo/photo_storage.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

namespace {

constexpr QSize kPreviewSize(200, 200);

const QStringList& filters()
{
    static const QStringList list{
        QStringLiteral("JPEG Image File (*.jpg)"),
        QStringLiteral("JPEG Image File (*.jpeg)"),
        QStringLiteral("Todos os Arquivos (*.*)"),
    };
    return list;
}

} // namespace

PictureOpenDialog::PictureOpenDialog(QWidget* parent)
    : QFileDialog(parent),
      preview_(new QLabel(this))
{
    setObjectName(QStringLiteral("OpenDialog1"));
    // Has to precede the layout() call below: a native dialog has no Qt grid to put the preview
    // in.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);
    setWindowTitle(QStringLiteral("Abrir"));
    setLabelText(QFileDialog::LookIn, QStringLiteral("Examinar:"));
    setLabelText(QFileDialog::FileName, QStringLiteral("Nome do arquivo:"));
    setLabelText(QFileDialog::FileType, QStringLiteral("Arquivos do tipo:"));
    setLabelText(QFileDialog::Accept, QStringLiteral("&Abrir"));
    setLabelText(QFileDialog::Reject, QStringLiteral("Cancelar"));
    setNameFilters(filters());
    selectNameFilter(filters().first());

    preview_->setObjectName(QStringLiteral("Preview"));
    preview_->setFixedSize(kPreviewSize);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setFrameShape(QFrame::StyledPanel);
    // The non-native dialog lays itself out on a grid; the preview takes a
    // column of its own to the right.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(preview_, 0, grid->columnCount(), grid->rowCount(), 1);
    connect(this, &QFileDialog::currentChanged, this, &PictureOpenDialog::showPreview);
}

bool PictureOpenDialog::execute()
{
    // Forgets the earlier choice first, so that after a cancel fileName() is empty and not the
    // previous path.
    fileName_.clear();
    if (exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = selectedFiles();
    if (chosen.isEmpty())
        return false;
    fileName_ = QFileInfo(chosen.first()).absoluteFilePath();
    return true;
}

void PictureOpenDialog::showPreview(const QString& path)
{
    QImage picture;
    if (QFileInfo(path).isFile()) {
        // A picture that cannot be read simply shows no preview.
        try {
            picture = loadPicture(path, kPreviewSize);
        } catch (...) {
        }
    }
    // A folder and a load that threw both arrive here as a null image; clearing keeps the last
    // picture from lingering beside a different selection.
    if (picture.isNull()) {
        preview_->clear();
        return;
    }
    // Fits the square without distortion: 800x400 becomes 200x100, and a smaller picture is
    // enlarged.
    preview_->setPixmap(QPixmap::fromImage(
        picture.scaled(kPreviewSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}
