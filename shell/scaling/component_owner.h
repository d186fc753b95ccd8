#pragma once

#include <QList>

class QObject;

// An owner that lists the components it owns, visual or not, in the order of
// its description: a parent before its children. A component is a control
// when it is a QWidget.
class ComponentOwner {
public:
    virtual ~ComponentOwner() = default;
    virtual QList<QObject*> components() const = 0;
};
