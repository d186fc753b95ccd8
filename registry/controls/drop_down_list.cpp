#include "registry/controls/drop_down_list.h"

#include <QSignalBlocker>

DropDownList::DropDownList(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(false);
    setInsertPolicy(QComboBox::NoInsert);
    // The kept value's tooltip goes once the user picks an item: a save then
    // writes the item.
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            setToolTip(QString());
    });
}

void DropDownList::selectByText(const QString& text)
{
    for (int i = 0; i < count(); ++i) {
        if (itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
            select(i);
            return;
        }
    }
    select(-1);
}

QString DropDownList::text() const
{
    return currentIndex() < 0 ? QString() : itemText(currentIndex());
}

void DropDownList::showStored(const QString& stored)
{
    selectByText(stored);
    showKept(currentIndex() < 0 ? stored : QString());
}

void DropDownList::selectNothing()
{
    select(-1);
    showKept(QString());
}

void DropDownList::showKept(const QString& kept)
{
    setToolTip(kept);
    if (kept == placeholderText())
        return;
    // Emptying the placeholder while no item is selected makes the combo box
    // select its first item: the selection stays as it was, unsignalled.
    const int selected = currentIndex();
    const QSignalBlocker quiet(this);
    setPlaceholderText(kept);
    setCurrentIndex(selected);
}

void DropDownList::select(int index)
{
    // The combo box signals a change each time it is told to select nothing,
    // also when nothing is selected already.
    if (index != currentIndex())
        setCurrentIndex(index);
}
