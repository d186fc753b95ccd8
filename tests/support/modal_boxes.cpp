#include "support/modal_boxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>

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

void ModalBoxes::answerOpenBox()
{
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible())
        return;
    titles_ << dialog->windowTitle();
    auto* text = dialog->findChild<QLabel*>(QStringLiteral("MessageText"));
    texts_ << (text ? text->text() : QString());
    if (auto* button = dialog->findChild<QAbstractButton*>(answer_))
        button->click();
    else
        dialog->accept();
}
