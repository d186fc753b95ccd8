/*
 * Paints the current picture and turns menu actions and left double clicks into request signals. A
 * request changes nothing here: the picture changes only through setPicture and clearPicture,
 * which schedule a repaint.
 */
#include "registry/photo/photo_image.h"

#include <QAction>
#include <QMouseEvent>
#include <QPainter>

PhotoImage::PhotoImage(QWidget* parent)
    : QWidget(parent),
      chooseAction_(new QAction(QStringLiteral("Escolher foto..."), this)),
      clearAction_(new QAction(QStringLiteral("Limpar foto"), this))
{
    chooseAction_->setObjectName(QStringLiteral("MnEscolherFoto"));
    clearAction_->setObjectName(QStringLiteral("MnLimparFoto"));
    addAction(chooseAction_);
    addAction(clearAction_);
    // With this policy Qt builds the menu from the widget's own action list, so both actions must
    // be added to it.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(chooseAction_, &QAction::triggered, this, &PhotoImage::chooseRequested);
    connect(clearAction_, &QAction::triggered, this, &PhotoImage::clearRequested);
}

void PhotoImage::setPicture(const QImage& picture)
{
    picture_ = picture;
    update();
}

void PhotoImage::clearPicture()
{
    picture_ = QImage();
    update();
}

void PhotoImage::paintEvent(QPaintEvent*)
{
    // Without a picture only the widget's background shows.
    if (picture_.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), picture_);
}

void PhotoImage::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit chooseRequested();
    else
        QWidget::mouseDoubleClickEvent(event);
}
