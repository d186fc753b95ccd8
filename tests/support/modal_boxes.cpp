/*
 * Polls on a timer for the active modal dialog, records its title and text, then answers it, at
 * most one box per tick. The ticks arrive through the dialog's own event loop, so a test blocked
 * in exec() still gets its answer.
 */
#include "support/modal_boxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTest>

ModalBoxes::ModalBoxes(QString answer)
    : answer_(std::move(answer))
{
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, &ModalBoxes::answerOpenBox);
    timer_.start();
}

ModalBoxes::~ModalBoxes() = default;

void ModalBoxes::clear()
{
    titles_.clear();
    texts_.clear();
}

void ModalBoxes::setAnswers(const QStringList& buttonObjectNames)
{
    laterAnswers_ = buttonObjectNames;
    // An empty list drops the queued answers but keeps the current one.
    if (!laterAnswers_.isEmpty())
        answer_ = laterAnswers_.takeFirst();
}

void ModalBoxes::answerOpenBox()
{
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible())
        return;
    const QString answer = answer_;
    // With "ButtonNo", "ButtonYes" set, the first box gets ButtonNo and later ones ButtonYes, as
    // an empty queue leaves answer_ alone.
    if (!laterAnswers_.isEmpty())
        answer_ = laterAnswers_.takeFirst();
    titles_ << dialog->windowTitle();
    auto* text = dialog->findChild<QLabel*>(QStringLiteral("MessageText"));
    texts_ << (text ? text->text() : QString());
    if (answer == QLatin1String("Escape") || answer == QLatin1String("Return")) {
        // A key on the box, as the user presses it: its default or its cancel.
        const int key = answer == QLatin1String("Escape") ? Qt::Key_Escape : Qt::Key_Return;
        QWidget* target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
        // A box the key does not close is met, and counted, again.
        QTest::keyClick(target, Qt::Key(key));
    } else if (auto* button = dialog->findChild<QAbstractButton*>(answer)) {
        button->click();
    } else {
        // Also reached when no button has the given name, so a misspelt name accepts the box.
        dialog->accept();
    }
}
