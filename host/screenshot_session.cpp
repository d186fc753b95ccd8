/*
 * Photographs the main window without anyone at the keyboard. A timer looks for modal boxes, and
 * each one found is reported, pictured over the window and accepted, so that start-up can go on.
 * finish() allows a short settling time before the final picture, while a watchdog takes it anyway
 * if the run hangs. Both ways end the event loop with an exit code.
 */
#include "host/screenshot_session.h"

#include "host/host_messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr int PollMs = 100;
// The box timer keeps running during this wait after finish(), so a late box can still be
// answered.
constexpr int SettleMs = 500;
// A run that never settles still ends, with what the window shows by then.
constexpr int WatchdogMs = 120000;

QString boxText(QWidget* box)
{
    if (auto* message = qobject_cast<QMessageBox*>(box))
        return message->text();
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("MessageText")))
        return label->text();
    return QString();
}

// Prefers the default button, then the first one with an accepting role. Other dialogs are
// accepted directly, and a widget that is no dialog is closed.
void acceptBox(QWidget* box)
{
    if (auto* message = qobject_cast<QMessageBox*>(box)) {
        QAbstractButton* button = message->defaultButton();
        if (!button) {
            for (QAbstractButton* candidate : message->buttons()) {
                const QMessageBox::ButtonRole role = message->buttonRole(candidate);
                if (role == QMessageBox::AcceptRole || role == QMessageBox::YesRole) {
                    button = candidate;
                    break;
                }
            }
        }
        // A click, unlike accept(), lets the message box record which button was chosen.
        if (button) {
            button->click();
            return;
        }
    }
    if (auto* dialog = qobject_cast<QDialog*>(box))
        dialog->accept();
    else
        box->close();
}

} // namespace

ScreenshotSession::ScreenshotSession(QWidget* window, QString file, QObject* parent)
    : QObject(parent),
      window_(window),
      file_(std::move(file))
{
    poll_.setInterval(PollMs);
    connect(&poll_, &QTimer::timeout, this, &ScreenshotSession::poll);
    watchdog_.setSingleShot(true);
    watchdog_.setInterval(WatchdogMs);
    connect(&watchdog_, &QTimer::timeout, this, [this] {
        HostMessages::print(QStringLiteral("a abertura não terminou a tempo; a imagem mostra a janela como estava."));
        saveFinal(1);
    });
}

void ScreenshotSession::start()
{
    poll_.start();
    watchdog_.start();
}

void ScreenshotSession::finish()
{
    // Further calls are ignored, so only one delayed final picture is scheduled.
    if (finishing_)
        return;
    finishing_ = true;
    QTimer::singleShot(SettleMs, this, [this] { saveFinal(0); });
}

QString ScreenshotSession::boxPicturePath(const QString& file, int number)
{
    // With number 2, tela.png gives ./tela-mensagem2.png, while tela.jpg keeps its suffix and
    // gives tela.jpg-mensagem2.png.
    const QFileInfo info(file);
    const QString base = info.suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0
                             ? info.path() + u'/' + info.completeBaseName()
                             : info.filePath();
    return QStringLiteral("%1-mensagem%2.png").arg(base).arg(number);
}

QImage ScreenshotSession::compose(QWidget* window, QWidget* box)
{
    QImage picture = window->grab().toImage();
    if (!box)
        return picture;
    const QImage boxPicture = box->grab().toImage();
    // The box's position relative to the window's top left corner, which is where the picture
    // begins.
    QPoint at = box->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0));
    // A box not placed over the window yet goes to its centre, where it opens.
    if (!QRect(QPoint(0, 0), picture.size()).intersects(QRect(at, boxPicture.size())))
        at = QPoint((picture.width() - boxPicture.width()) / 2, (picture.height() - boxPicture.height()) / 2);
    QPainter painter(&picture);
    painter.drawImage(at, boxPicture);
    painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so a 100x50 box
    // is outlined with 99x49.
    painter.drawRect(QRect(at, boxPicture.size()).adjusted(0, 0, -1, -1));
    return picture;
}

void ScreenshotSession::poll()
{
    QWidget* box = QApplication::activeModalWidget();
    if (!box || !box->isVisible() || box == window_) {
        seen_.clear();
        return;
    }
    // First sighting: give it one round to lay itself out and paint.
    if (seen_ != box) {
        seen_ = box;
        return;
    }
    // Cleared before answering, so a box that stays open or follows this one again waits a full
    // round.
    seen_.clear();
    answer(box);
}

void ScreenshotSession::answer(QWidget* box)
{
    HostMessages::print(QStringLiteral("mensagem \"%1\": %2").arg(box->windowTitle(), boxText(box)));
    if (window_) {
        // The number goes up before use, giving each box of the run its own file.
        const QString path = boxPicturePath(file_, ++boxes_);
        if (!compose(window_, box).save(path, "PNG"))
            HostMessages::print(QStringLiteral("não foi possível gravar a imagem %1.").arg(path));
    }
    acceptBox(box);
}

void ScreenshotSession::saveFinal(int code)
{
    poll_.stop();
    watchdog_.stop();
    // A window that is gone or a picture that cannot be written turns even a normal finish into
    // exit code 1.
    if (!window_ || !window_->grab().toImage().save(file_, "PNG")) {
        HostMessages::print(QStringLiteral("não foi possível gravar a imagem %1.").arg(file_));
        code = 1;
    }
    QCoreApplication::exit(code);
}
