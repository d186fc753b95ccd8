#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

// Answers the modal boxes that a test provokes, and records their titles and
// texts. While it lives, every modal dialog that shows up is answered by
// clicking the button with the given objectName ("ButtonOk", "ButtonYes",
// "ButtonNo"), by the key "Escape" or "Return", or accepted when it has none.
class ModalBoxes : public QObject {
    Q_OBJECT

public:
    explicit ModalBoxes(QString answer = QStringLiteral("ButtonOk"));
    ~ModalBoxes() override;

    void setAnswer(const QString& buttonObjectName) { answer_ = buttonObjectName; }
    // One answer per box, in turn; the last one answers every box after it.
    void setAnswers(const QStringList& buttonObjectNames);
    const QStringList& titles() const { return titles_; }
    // The texts as they were shown (line breaks as "\n").
    const QStringList& texts() const { return texts_; }
    int count() const { return texts_.size(); }
    void clear();

private:
    void answerOpenBox();

    QString answer_;
    QStringList laterAnswers_;
    QStringList titles_;
    QStringList texts_;
    QTimer timer_;
};
