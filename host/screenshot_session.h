#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

// --screenshot: pictures of the host window for machines without a display.
// While it runs, every modal box that shows up (the module's notices during
// CallProc) is drawn over the host window at its place, saved as
// FILE-mensagem1.png, FILE-mensagem2.png..., and accepted, so start-up goes
// on. finish() waits for events to settle, saves FILE and quits.
class ScreenshotSession : public QObject {
    Q_OBJECT

public:
    ScreenshotSession(QWidget* window, QString file, QObject* parent = nullptr);

    void start();
    // Saves the final picture after a short pause and quits: exit code 0, or
    // 1 when the picture cannot be written.
    void finish();

    // The host window with `box` drawn over it where it stands on screen.
    static QImage compose(QWidget* window, QWidget* box);
    // FILE-mensagemN.png beside FILE.
    static QString boxPicturePath(const QString& file, int number);

private:
    void poll();
    void answer(QWidget* box);
    void saveFinal(int code);

    QPointer<QWidget> window_;
    QString file_;
    QTimer poll_;
    QTimer watchdog_;
    QPointer<QWidget> seen_;
    int boxes_ = 0;
    bool finishing_ = false;
};
