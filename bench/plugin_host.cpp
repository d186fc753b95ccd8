/*
 * Loads the vehicle plug-in, opens its window inside a parent widget and measures when that window
 * and its first message box paint. The object installs itself as an application-wide event filter,
 * so it also sees paints that happen while CallProc is still running, modal boxes included. open()
 * resets the clocks that eventFilter and answerBox fill, and close() takes the window down and
 * works off what is left in the event queue.
 */
#include "bench/plugin_host.h"

#include "platform/win1252.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QEvent>
#include <QLabel>
#include <dlfcn.h>
#include <stdexcept>
#include <string>

namespace bench {

namespace {

QString pluginPath()
{
    return QStringLiteral(FROTA_BIN_DIR "/libveiculos.so");
}

} // namespace

PluginHost::PluginHost()
{
    // RTLD_NOW makes an unresolved function fail here and not in the middle of a timed opening.
    handle_ = dlopen(pluginPath().toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
        throw std::runtime_error(std::string("cannot load the plug-in: ") + dlerror());
    callProc_ = reinterpret_cast<CallProcFn>(dlsym(handle_, "CallProc"));
    if (!callProc_)
        throw std::runtime_error("the plug-in exports no CallProc");
    qApp->installEventFilter(this);
}

PluginHost::~PluginHost()
{
    qApp->removeEventFilter(this);
}

void PluginHost::answerBox(QDialog* box)
{
    // Cleared before the checks, so that a box which has gone away meanwhile does not block the
    // answer to the next one.
    answering_ = nullptr;
    if (!box || box != QApplication::activeModalWidget())
        return;
    if (firstBoxNs_ < 0)
        firstBoxNs_ = sinceOpen_.nsecsElapsed();
    auto* text = box->findChild<QLabel*>(QStringLiteral("MessageText"));
    boxes << (text ? text->text() : box->windowTitle());
    box->accept();
}

bool PluginHost::eventFilter(QObject* watched, QEvent* event)
{
    // A box is answered once its first paint is through: what the user
    // would see first. Nothing polls for it meanwhile.
    if (event->type() == QEvent::Paint && !answering_ && watched == QApplication::activeModalWidget()) {
        if (auto* box = qobject_cast<QDialog*>(watched)) {
            answering_ = box;
            QMetaObject::invokeMethod(
                this, [this, box = QPointer<QDialog>(box)] { answerBox(box); }, Qt::QueuedConnection);
        }
    }
    // Paint events reach child widgets too, so the walk goes up through the parents until it meets
    // the module's window; only the first hit after open() is kept.
    if (paintedNs_ < 0 && event->type() == QEvent::Paint && parent_) {
        QWidget* form = window();
        for (auto* widget = qobject_cast<QWidget*>(watched); form && widget; widget = widget->parentWidget()) {
            if (widget == form) {
                paintedNs_ = sinceOpen_.nsecsElapsed();
                break;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void PluginHost::open(const QString& database, const QString& user, const QString& password)
{
    parent_ = std::make_unique<QWidget>();
    parent_->resize(1024, 768);
    parent_->show();
    QCoreApplication::processEvents();
    // The encoded strings are held in locals because the call receives bare pointers into them.
    const QByteArray caption = Win1252::encode(QStringLiteral("Veículos"));
    const QByteArray path = Win1252::encode(database);
    const QByteArray login = Win1252::encode(user);
    const QByteArray secret = Win1252::encode(password);
    const QByteArray version = pluginPath().toLocal8Bit();
    // Reset before the call, as a box can paint and be answered inside it.
    paintedNs_ = -1;
    firstBoxNs_ = -1;
    sinceOpen_.start();
    callProc_(caption.constData(), uintptr_t(parent_->winId()), 1, 0, path.constData(), login.constData(),
              secret.constData(), version.constData());
    // The first paint of the window with its first vehicle.
    QCoreApplication::processEvents();
}

QWidget* PluginHost::window() const
{
    if (!parent_)
        return nullptr;
    // Found by class name, as this code has no declaration of the type to cast to.
    for (QWidget* child : parent_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (QByteArrayView(child->metaObject()->className()) == "TFormPrincipal")
            return child;
    return nullptr;
}

QString PluginHost::shownPlate() const
{
    auto* plate = parent_ ? parent_->findChild<QObject*>(QStringLiteral("EPlaca")) : nullptr;
    return plate ? plate->property("text").toString() : QString();
}

void PluginHost::close()
{
    if (!parent_)
        return;
    if (QWidget* form = window())
        form->close();
    parent_.reset();
    // processEvents() alone does not carry out deleteLater() requests made at this level, so they
    // are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace bench
