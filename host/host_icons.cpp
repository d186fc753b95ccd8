/*
 * Chooses the icon the host shows for a number: the number becomes a HostIconKind, and the kind
 * becomes either a standard icon of the current style or a truck painted here. The style comes
 * from QApplication, which must exist before an icon is asked for.
 */
#include "host/host_icons.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>

HostIconKind hostIconKind(int number)
{
    switch (number) {
    case 1:
        return HostIconKind::Folder;
    case 2:
        return HostIconKind::Document;
    case 24:
        return HostIconKind::Transport;
    default:
        return HostIconKind::Default;
    }
}

namespace {

// The shapes are given on a grid of 32 by 32 units and scaled to the size asked for: at 48 pixels
// a unit is 1.5 pixels. The background starts transparent.
QPixmap truckPixmap(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 32.0, size / 32.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2f, 0x6f, 0xb0));
    painter.drawRoundedRect(QRectF(2, 9, 17, 13), 1, 1);
    QPainterPath cab;
    cab.moveTo(19, 13);
    cab.lineTo(25, 13);
    cab.lineTo(29, 18);
    cab.lineTo(29, 22);
    cab.lineTo(19, 22);
    cab.closeSubpath();
    painter.setBrush(QColor(0x3f, 0x86, 0xcc));
    painter.drawPath(cab);
    painter.setBrush(QColor(0xd8, 0xec, 0xff));
    painter.drawRect(QRectF(21, 15, 4, 3));
    painter.setBrush(QColor(0x33, 0x33, 0x33));
    painter.drawEllipse(QPointF(8, 24), 3, 3);
    painter.drawEllipse(QPointF(24, 24), 3, 3);
    return pixmap;
}

QIcon transportIcon()
{
    QIcon icon;
    // Painted anew for each size, so that small icons are not shrunk copies of a large one.
    for (int size : {16, 24, 32, 48})
        icon.addPixmap(truckPixmap(size));
    return icon;
}

} // namespace

QIcon hostIcon(HostIconKind kind)
{
    QStyle* style = QApplication::style();
    switch (kind) {
    case HostIconKind::Transport:
        return transportIcon();
    case HostIconKind::Folder:
        return style->standardIcon(QStyle::SP_DirIcon);
    case HostIconKind::Document:
        return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    case HostIconKind::Default:
        break;
    }
    return style->standardIcon(QStyle::SP_FileIcon);
}

// A number without an entry still gets an icon: 7 becomes Default and then the style's file icon.
QIcon hostIcon(int number)
{
    return hostIcon(hostIconKind(number));
}
