// Plays the host for one module window in a process of its own, so several
// windows can share one database server. Commands arrive on standard input,
// one per line, fields separated by tabs; every command ends with a line
// "ok[\tVALUE]" or "error\tMESSAGE", after one "box\tTITLE\tTEXT" line per
// modal box that appeared and was answered meanwhile. Texts are escaped
// (\\, \n, \r, \t).
//
//   open DATABASE USER CAPTION   (password from ISC_PASSWORD, as the host)
//   set NAME TEXT | value NAME AMOUNT | select NAME TEXT | click NAME
//   key NAME KEY (as QKeySequence names it, e.g. F5)
//   text NAME | answer BUTTON | close | alive | quit
//   hold PATH [COUNT]   (the next box, or the next COUNT, each waits: PATH.up
//                is made when it shows, and it is answered once PATH.go
//                exists, so a test acts meanwhile; both then go)
//   exit   (std::exit with the application object still alive)
//   property COMPONENT NAME VALUE   (a property of any component, e.g. AIBDUV)
//   cancel-wait   (once the wait panel shows, a click on Novo, which must
//                  go nowhere, then on its Cancelar, both as the user's mouse)
//   waited        (what the panel showed then: "SECONDS\tVISIBLE")

#include "server/driver_protocol.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QTest>
#include <QWidget>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#define DRIVER_HOST_EXPORT extern "C" __attribute__((visibility("default")))

DRIVER_HOST_EXPORT void SetLibOpen(int32_t)
{
}
DRIVER_HOST_EXPORT void ResetLibOpen(int32_t)
{
}
DRIVER_HOST_EXPORT void EnabledL1(uint32_t)
{
}

namespace {

using CallProcFn = void (*)(const char*, uintptr_t, int32_t, int32_t, const char*, const char*, const char*,
                            const char*);

using DriverProtocol::escaped;
using DriverProtocol::unescaped;

void reply(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

class Driver : public QObject {
public:
    explicit Driver(QString library)
        : library_(std::move(library))
    {
        boxTimer_.setInterval(20);
        connect(&boxTimer_, &QTimer::timeout, this, &Driver::answerBox);
        boxTimer_.start();
        input_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(input_, &QSocketNotifier::activated, this, &Driver::readInput);
    }

private:
    void readInput()
    {
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            // The test went away: leave without waiting for anyone.
            QCoreApplication::exit(0);
            return;
        }
        pending_.append(chunk, n);
        // No command starts while another runs: a modal box's event loop
        // would otherwise deliver the next line inside the first command.
        input_->setEnabled(false);
        qsizetype end;
        while ((end = pending_.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending_.left(end));
            pending_.remove(0, end + 1);
            run(line);
        }
        input_->setEnabled(true);
    }

    void run(const QString& line)
    {
        QStringList fields = line.split(QLatin1Char('\t'));
        for (QString& field : fields)
            field = unescaped(field);
        const QString command = fields.value(0);
        try {
            reply(QStringLiteral("ok") + execute(command, fields));
        } catch (const std::exception& error) {
            reply(QStringLiteral("error\t") + escaped(QString::fromUtf8(error.what())));
        }
    }

    QString execute(const QString& command, const QStringList& fields)
    {
        if (command == QLatin1String("open"))
            return open(fields.value(1), fields.value(2), fields.value(3));
        if (command == QLatin1String("set")) {
            setText(widget(fields.value(1)), fields.value(2));
            return {};
        }
        if (command == QLatin1String("value")) {
            if (!widget(fields.value(1))->setProperty("Value", fields.value(2).toLongLong()))
                fail("no Value on " + fields.value(1));
            return {};
        }
        if (command == QLatin1String("select")) {
            auto* list = qobject_cast<QComboBox*>(widget(fields.value(1)));
            const int index = list ? list->findText(fields.value(2)) : -1;
            if (index < 0)
                fail("no item " + fields.value(2));
            list->setCurrentIndex(index);
            return {};
        }
        if (command == QLatin1String("click")) {
            auto* button = qobject_cast<QAbstractButton*>(widget(fields.value(1)));
            if (!button)
                fail(fields.value(1) + " is no button");
            button->click();
            return {};
        }
        if (command == QLatin1String("key")) {
            const QKeySequence key = QKeySequence::fromString(fields.value(2));
            if (key.isEmpty())
                fail("no key " + fields.value(2));
            // Through the shortcut map, as a key typed by the user into the
            // control that has the focus.
            QWidget* control = widget(fields.value(1));
            control->activateWindow();
            control->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(control, key[0].key(), key[0].keyboardModifiers());
            return {};
        }
        if (command == QLatin1String("text"))
            return QLatin1Char('\t') + escaped(textOf(widget(fields.value(1))));
        if (command == QLatin1String("answer")) {
            answer_ = fields.value(1);
            return {};
        }
        if (command == QLatin1String("hold")) {
            hold_ = fields.value(1);
            held_ = fields.size() > 2 ? fields.value(2).toInt() : 1;
            return {};
        }
        if (command == QLatin1String("close")) {
            if (QWidget* form = window())
                form->close();
            // The window frees itself later; let it.
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QWidget* form = window();
            return !form ? QStringLiteral("\tclosed") : form->isVisible() ? QStringLiteral("\topen")
                                                                          : QStringLiteral("\thidden");
        }
        if (command == QLatin1String("property")) {
            QWidget* form = window();
            QObject* component = form ? form->findChild<QObject*>(fields.value(1)) : nullptr;
            if (!component || !component->setProperty(fields.value(2).toLatin1().constData(), fields.value(3)))
                fail("no property " + fields.value(2) + " on " + fields.value(1));
            return {};
        }
        if (command == QLatin1String("cancel-wait")) {
            cancelWait_ = true;
            waited_.clear();
            return {};
        }
        if (command == QLatin1String("waited"))
            return QLatin1Char('\t') + escaped(waited_);
        if (command == QLatin1String("alive"))
            return window() ? QStringLiteral("\topen") : QStringLiteral("\tclosed");
        if (command == QLatin1String("exit"))
            std::exit(0);
        if (command == QLatin1String("quit")) {
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            return {};
        }
        fail("unknown command " + command);
    }

    [[noreturn]] static void fail(const QString& message)
    {
        throw std::runtime_error(message.toStdString());
    }

    QString open(const QString& database, const QString& user, const QString& caption)
    {
        void* handle = ::dlopen(library_.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            fail(QString::fromLocal8Bit(::dlerror()));
        auto callProc = reinterpret_cast<CallProcFn>(::dlsym(handle, "CallProc"));
        if (!callProc)
            fail("no CallProc");
        host_ = new QWidget;
        host_->setObjectName(QStringLiteral("DriverHost"));
        host_->resize(1024, 768);
        host_->show();
        // Texts cross the plug-in boundary as Windows-1252 bytes.
        const QByteArray captionBytes = caption.toLatin1();
        const QByteArray databaseBytes = database.toLocal8Bit();
        const QByteArray userBytes = user.toLatin1();
        const QByteArray passwordBytes = qgetenv("ISC_PASSWORD");
        const QByteArray versionFile = library_.toLocal8Bit();
        callProc(captionBytes.constData(), uintptr_t(host_->winId()), 7, 0, databaseBytes.constData(),
                 userBytes.constData(), passwordBytes.constData(), versionFile.constData());
        return window() ? QStringLiteral("\topen") : QStringLiteral("\tclosed");
    }

    QWidget* window() const
    {
        for (QWidget* candidate : QApplication::allWidgets())
            if (candidate->objectName() == QLatin1String("FormPrincipal"))
                return candidate;
        return nullptr;
    }

    QWidget* widget(const QString& name) const
    {
        QWidget* form = window();
        if (!form)
            fail("no module window");
        auto* found = form->findChild<QWidget*>(name);
        if (!found)
            fail("no control " + name);
        return found;
    }

    // A line edit's text is its Qt property, as another program reads it:
    // the plate's keeps its blanks, QLineEdit::text() drops them.
    static void setText(QWidget* control, const QString& text)
    {
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->setProperty("text", text);
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
            memo->setPlainText(text);
        else if (auto* date = qobject_cast<QDateEdit*>(control))
            date->setDate(QDate::fromString(text, Qt::ISODate));
        else
            fail(control->objectName() + " takes no text");
    }

    static QString textOf(QWidget* control)
    {
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            return edit->property("text").toString();
        if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
            return memo->toPlainText();
        if (auto* list = qobject_cast<QComboBox*>(control))
            return list->currentText();
        if (auto* date = qobject_cast<QDateEdit*>(control))
            return date->date().toString(Qt::ISODate);
        fail(control->objectName() + " shows no text");
    }

    void answerBox()
    {
        if (cancelWait_)
            pressCancel();
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        if (!hold_.isEmpty()) {
            if (!QFile::exists(hold_ + QStringLiteral(".up"))) {
                QFile up(hold_ + QStringLiteral(".up"));
                up.open(QIODevice::WriteOnly);
            }
            if (!QFile::exists(hold_ + QStringLiteral(".go")))
                return;
            QFile::remove(hold_ + QStringLiteral(".up"));
            QFile::remove(hold_ + QStringLiteral(".go"));
            if (--held_ <= 0)
                hold_.clear();
        }
        auto* text = dialog->findChild<QLabel*>(QStringLiteral("MessageText"));
        reply(QStringLiteral("box\t%1\t%2").arg(escaped(dialog->windowTitle()), escaped(text ? text->text() : QString())));
        auto* button = dialog->findChild<QAbstractButton*>(answer_);
        if (!button)
            button = dialog->findChild<QAbstractButton*>(QStringLiteral("ButtonOk"));
        if (button)
            button->click();
        else
            dialog->accept();
    }

    void pressCancel()
    {
        QWidget* form = window();
        QWidget* panel = form ? form->findChild<QWidget*>(QStringLiteral("PainelEspera")) : nullptr;
        if (!panel || !panel->isVisible())
            return;
        cancelWait_ = false;
        auto* seconds = panel->findChild<QLabel*>(QStringLiteral("LEsperaSegundos"));
        waited_ = (seconds ? seconds->text() : QString()) + QStringLiteral("\tvisible");
        QTest::mouseClick(form->findChild<QWidget*>(QStringLiteral("Button3")), Qt::LeftButton);
        QTest::mouseClick(panel->findChild<QWidget*>(QStringLiteral("BtCancelarEspera")), Qt::LeftButton);
    }

    QString library_;
    bool cancelWait_ = false;
    QString waited_;
    QString answer_ = QStringLiteral("ButtonYes");
    QString hold_;
    int held_ = 0;
    QByteArray pending_;
    QSocketNotifier* input_ = nullptr;
    QPointer<QWidget> host_;
    QTimer boxTimer_;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fputs("usage: window_driver LIBRARY\n", stderr);
        return 2;
    }
    Driver driver(args[1]);
    reply(QStringLiteral("ready"));
    return app.exec();
}
