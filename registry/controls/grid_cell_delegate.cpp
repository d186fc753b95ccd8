/*
 * Paints a grid cell in two passes: the style draws everything except the text, then the text is
 * drawn here, clipped at the cell's border.
 */
#include "registry/controls/grid_cell_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

void GridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    const QString text = cell.text;

    // The style draws the cell without its text: background, selection, focus.
    cell.text.clear();
    const QWidget* widget = cell.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    if (text.isEmpty())
        return;

    // The palette holds separate colours for disabled, active and inactive states, so the text has
    // to follow the state the cell is drawn in.
    const QPalette::ColorGroup group = !(cell.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (cell.state & QStyle::State_Active) ? QPalette::Normal
                                                                             : QPalette::Inactive;
    const bool selected = cell.state & QStyle::State_Selected;
    const bool right = cell.displayAlignment & Qt::AlignRight;
    // A left-aligned cell 22 pixels wide leaves 20 for its text, starting at 2.
    const QRect textArea = cell.rect.adjusted(right ? 0 : TextMargin, 0, right ? -TextMargin : 0, 0);

    painter->save();
    // Intersecting keeps whatever clip the view has already set on the painter.
    painter->setClipRect(cell.rect, Qt::IntersectClip);
    painter->setFont(cell.font);
    painter->setPen(cell.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(textArea, int(cell.displayAlignment) | Qt::TextSingleLine, text);
    painter->restore();
}
