#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QStringList>

// The notes: several lines, words wrapped, no scroll bars; Enter starts a new
// line and Tab leaves the control. Lines are separated by CR LF in its text.
// A note with a "word" of thousands of characters is wrapped anywhere, so
// that it shows at once however long it is.
class NotesMemo : public QPlainTextEdit {
    Q_OBJECT
    // What the form reads and writes, also for a reader that knows only the
    // component: the lines joined by CR LF, and the lines themselves.
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QStringList lines READ lines)

public:
    explicit NotesMemo(QWidget* parent = nullptr);

    // The lines joined by CR LF.
    QString text() const;
    // CR LF, and a CR or LF standing alone, each start a new line.
    void setText(const QString& text);
    QStringList lines() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    void wrapAnywhere(bool anywhere);
    void wrapForChange(int position, int removed, int added);
};
