#pragma once

#include "registry/window/form_description.h"

#include <QFont>
#include <QHash>
#include <QObject>
#include <QString>

class TFormPrincipal;

// Makes the window's components from their description.
namespace FormBuilder {

QString textOf(const char* text);
QFont fontOf(const FormDescription::Font& font);

// The component `c` stands for, named after it, with its look and place, and
// stored in its member of `owner`. `byName` holds the components made so far:
// its parent and the components it links to.
QObject* create(const FormDescription::Component& c, TFormPrincipal* owner, const QHash<QString, QObject*>& byName);

template <class T>
T* linked(const QHash<QString, QObject*>& byName, const char* name)
{
    T* object = dynamic_cast<T*>(byName.value(textOf(name)));
    Q_ASSERT_X(object, "linked", name);
    return object;
}

} // namespace FormBuilder
