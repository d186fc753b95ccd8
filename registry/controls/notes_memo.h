#pragma once

#include <QPlainTextEdit>
#include <QString>

// The notes: several lines, words wrapped, no scroll bars; Enter starts a new
// line and Tab leaves the control. Lines are separated by CR LF in its text.
class NotesMemo : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit NotesMemo(QWidget* parent = nullptr);

    // The lines joined by CR LF.
    QString text() const;
    // CR LF, and a CR or LF standing alone, each start a new line.
    void setText(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
};
