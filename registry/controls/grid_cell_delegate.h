#pragma once

#include <QStyledItemDelegate>

// The grid's cells as the desktop's data grids draw them: the text a small
// margin in from the cell's edge and cut off where the cell ends, never
// shortened to an ellipsis. A narrow column ("UF", 22 pixels) thus shows its
// two letters, and a long value as much of itself as fits.
class GridCellDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Pixels between the cell's edge and its text, on the side it is aligned to.
    static constexpr int TextMargin = 2;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
