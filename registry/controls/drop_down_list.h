#pragma once

#include <QComboBox>
#include <QString>

// A list that accepts only its items (not editable). Its text is the selected
// item's text, or empty when nothing is selected.
class DropDownList : public QComboBox {
    Q_OBJECT
    // The list's value as the form reads it, also through the meta-object.
    Q_PROPERTY(QString text READ text)

public:
    explicit DropDownList(QWidget* parent = nullptr);

    // Selects the first item equal to `text`, letter case ignored; none
    // (index -1) when no item is.
    void selectByText(const QString& text);
    QString text() const;

    // Shows a stored value, and nothing that the list showed before: the
    // item selectByText finds, or else no item, with the value shown greyed
    // and as the tooltip, so the user sees what a save keeps.
    void showStored(const QString& stored);
    // No item and nothing greyed, as "Novo" leaves the list.
    void selectNothing();

private:
    void select(int index);
    void showKept(const QString& kept);
};
