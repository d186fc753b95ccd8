#pragma once

#include "registry/photo/photo_cache.h"

#include <QImage>
#include <QWidget>

class QAction;

// The vehicle's photo on the page "Foto": the picture stretched to the
// widget's size, aspect ratio not kept. Its context menu, and a double click,
// are the user's way to choose and clear the photo; the window binds the
// signals to its handlers.
class PhotoImage : public QWidget {
    Q_OBJECT

public:
    explicit PhotoImage(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    void clearPicture();
    bool hasPicture() const { return !picture_.isNull(); }
    QImage picture() const { return picture_; }
    // The stored photos this image showed, as decoded for its size.
    PhotoCache& shownPhotos() { return shownPhotos_; }

    // "Escolher foto..." (MnEscolherFoto) and "Limpar foto" (MnLimparFoto).
    QAction* chooseAction() const { return chooseAction_; }
    QAction* clearAction() const { return clearAction_; }

signals:
    void chooseRequested();
    void clearRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QImage picture_;
    PhotoCache shownPhotos_;
    QAction* chooseAction_;
    QAction* clearAction_;
};
