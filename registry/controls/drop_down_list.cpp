/*
 * Finds an entry by its text with a linear search and treats index -1 as no selection.
 */
#include "registry/controls/drop_down_list.h"

DropDownList::DropDownList(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(false);
    setInsertPolicy(QComboBox::NoInsert);
}

void DropDownList::selectByText(const QString& text)
{
    for (int i = 0; i < count(); ++i) {
        if (itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
            setCurrentIndex(i);
            return;
        }
    }
    setCurrentIndex(-1);
}

QString DropDownList::text() const
{
    return currentIndex() < 0 ? QString() : itemText(currentIndex());
}

void DropDownList::showKept(const QString& kept)
{
    // A placeholder leaves the index at -1, so text() stays empty and the kept value is not taken
    // for a choice.
    setPlaceholderText(kept);
    setToolTip(kept);
}
