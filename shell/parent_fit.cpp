/*
 * Keeps the form as large as its parent, on construction and at each later resize of the parent; a
 * form minimised in it waits for restoreInParent().
 */
#include "shell/parent_fit.h"

#include "registry/form_principal.h"

#include <QEvent>

ParentFit::ParentFit(TFormPrincipal* form, QWidget* parent) : QObject(form), form_(form)
{
    setObjectName(QStringLiteral("ParentFit"));
    parent->installEventFilter(this);
    form->setGeometry(parent->rect());
}

bool ParentFit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && form_ && watched == form_->parentWidget()
        && !form_->isMinimisedInParent())
        form_->setGeometry(form_->parentWidget()->rect());
    return QObject::eventFilter(watched, event);
}
