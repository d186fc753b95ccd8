/*
 * Drives reportException with different exceptions and windows, then checks the two traces it
 * leaves: a message box and a record in the log file. Window supplies the caption and the focused
 * control named in the record, makeError builds the exception for a data row, and logLines reads
 * the file back. The tests share one log path, so init() removes the file before a test runs;
 * older records would upset the exact line checks. The box is modal, so a ModalBoxes object or a
 * timer has to be in place before the report is made.
 */
#include "shell/diagnostics/exception_report.h"

#include "platform/exception.h"
#include "platform/win1252.h"
#include "shell/diagnostics/error_log.h"
#include "support/modal_boxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDate>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <memory>
#include <stdexcept>

namespace {

// Follows the message in the general information box after an empty line. The box for a refused
// empty column goes without it.
const QString Hint = QStringLiteral("\n\nPara mais informações fale com o Administrador do Sistema");
// The quotes around the null marker matter: a row below has the marker without them and expects
// the ordinary box and a log record.
const QString NullRefusal = QStringLiteral("Statement failed, SQLSTATE = 23000\rvalidation error for column \"VEICULOS\".\"PLACA\", value \"*** null ***\"");

// The result is held as std::exception, so the report has to find the real type at run time. A
// kind that matches no name here, such as "foreign", gives a std::runtime_error with the message
// as UTF-8 bytes; a misspelled kind would do the same without failing here.
std::unique_ptr<std::exception> makeError(const QString& kind, const QString& message)
{
    if (kind == "convert")
        return std::make_unique<EConvertError>(message);
    if (kind == "abort")
        return std::make_unique<EAbort>(message);
    if (kind == "own")
        return std::make_unique<Exception>(message);
    return std::make_unique<std::runtime_error>(message.toStdString());
}

// Gives an empty list when the log cannot be opened. The split keeps empty parts, so a closing CR
// LF adds one more entry: "a\r\nb\r\n" becomes "a", "b" and "".
QStringList logLines()
{
    QFile file(errorLogPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return Win1252::decode(file.readAll()).split(QStringLiteral("\r\n"));
}

// The module's window as far as the report reads it: caption and controls.
struct Window {
    // Has to come first: members are initialised in order, and the controls below take its address
    // as their parent. It owns them and deletes them with itself.
    QWidget widget;
    QLineEdit* tanque = new QLineEdit(&widget);
    QPushButton* button = new QPushButton(&widget);

    Window()
    {
        widget.setWindowTitle(QStringLiteral("Veículos"));
        tanque->setObjectName(QStringLiteral("ETanque"));
        button->setObjectName(QStringLiteral("Button5"));
        button->move(0, 40);
    }

    // With null, the focus is taken away and true means that no control of the window holds it.
    // With a control, true tells that the window became active; whether the control took the focus
    // is not checked here.
    bool showWithFocusOn(QWidget* control)
    {
        widget.show();
        QApplication::setActiveWindow(&widget);
        if (!QTest::qWaitForWindowActive(&widget))
            return false;
        if (control)
            control->setFocus();
        else if (QWidget* focus = widget.focusWidget())
            focus->clearFocus(); // showing gave the first control the focus
        return control || !widget.focusWidget();
    }
};

} // namespace

class TestExceptionReport : public QObject {
    Q_OBJECT

private slots:
    // The expected DATA/HORA line is formatted with the default locale, so setting it here keeps
    // the test independent of the machine's settings.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    // This executable's folder is its own, so the log there is ours alone.
    void init() { QFile::remove(errorLogPath()); }
    void cleanupTestCase() { QFile::remove(errorLogPath()); }

    // The expected log lines hold label and value together, so a change in the dots or a lost
    // trailing space fails the row.
    void report_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("focusTanque");
        QTest::addColumn<QString>("boxTitle"); // empty: no box
        QTest::addColumn<QString>("boxText");
        QTest::addColumn<QStringList>("logged"); // the lines after DATA/HORA; empty: no log

        const QString convert = QStringLiteral("'12a' is not a valid integer value");
        QTest::newRow("own exception")
            << "convert" << convert << true << "Informação" << convert + Hint
            << QStringList{"Tipo de Erro.........: EConvertError", "Descrição............: " + convert,
                           "Objeto com foco......: ETanque", "Módulo...............: Veículos"};
        QTest::newRow("no active control")
            << "own"
            << "falhou" << false << "Informação"
            << "falhou" + Hint
            << QStringList{"Tipo de Erro.........: Exception", "Descrição............: falhou",
                           "Objeto com foco......: ", "Módulo...............: Veículos"};
        // A standard library type is logged under the plain name Exception, not as runtime_error.
        QTest::newRow("exception from outside our types")
            << "foreign"
            << "bad things" << true << "Informação"
            << "bad things" + Hint
            << QStringList{"Tipo de Erro.........: Exception", "Descrição............: bad things",
                           "Objeto com foco......: ETanque", "Módulo...............: Veículos"};
        // The box text is then the hint alone, with its two leading line breaks.
        QTest::newRow("empty message")
            << "convert"
            << "" << true << "Informação" << Hint
            << QStringList{"Tipo de Erro.........: EConvertError", "Descrição............: ",
                           "Objeto com foco......: ETanque", "Módulo...............: Veículos"};
        // The box takes the column name from the message with its quotes: "VEICULOS"."PLACA". The
        // edit has the focus here too, yet no record is expected.
        QTest::newRow("refused empty column: error box, no log")
            << "own" << NullRefusal << true << "Erro"
            << "O campo \"VEICULOS\".\"PLACA\" não pode ficar nulo."
            << QStringList{};
        QTest::newRow("null marker without quotes is logged")
            << "own"
            << "value *** null ***" << true << "Informação"
            << "value *** null ***" + Hint
            << QStringList{"Tipo de Erro.........: Exception", "Descrição............: value *** null ***",
                           "Objeto com foco......: ETanque", "Módulo...............: Veículos"};
        QTest::newRow("silent abort: nothing at all") << "abort"
                                                      << "" << true << ""
                                                      << "" << QStringList{};
    }

    void report()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QFETCH(bool, focusTanque);
        QFETCH(QString, boxTitle);
        QFETCH(QString, boxText);
        QFETCH(QStringList, logged);

        Window window;
        QVERIFY(window.showWithFocusOn(focusTanque ? window.tanque : nullptr));
        ModalBoxes boxes;
        const QDate today = QDate::currentDate();
        // The temporary pointer from makeError lives to the end of this full expression, so the
        // exception outlasts the call.
        reportException(&window.widget, *makeError(kind, message));

        if (boxTitle.isEmpty()) {
            QCOMPARE(boxes.count(), 0);
        } else {
            QCOMPARE(boxes.titles(), QStringList{boxTitle});
            QCOMPARE(boxes.texts(), QStringList{boxText});
        }

        // init() removed the log, so a file found here, even an empty one, would come from this
        // report.
        if (logged.isEmpty()) {
            QVERIFY(!QFile::exists(errorLogPath()));
            return;
        }
        const QStringList lines = logLines();
        QCOMPARE(lines.size(), 9); // rule, empty, five values, empty, and what follows the last CR LF
        QCOMPARE(lines.at(0), QString(62, QLatin1Char('=')));
        QCOMPARE(lines.at(1), QString());
        // Compares the start of the line, since the test does not know the time that follows the
        // date.
        QVERIFY2(lines.at(2).startsWith("DATA/HORA............: " + QLocale().toString(today, QLocale::ShortFormat)),
                 qPrintable(lines.at(2)));
        // Entries 3 to 6: error type, description, focused control and module.
        QCOMPARE(lines.mid(3, 4), logged);
        QCOMPARE(lines.at(7), QString());
        QCOMPARE(lines.at(8), QString());
    }

    // The user reads the box after the record is safe in the log.
    void logIsWrittenBeforeTheBox()
    {
        Window window;
        QVERIFY(window.showWithFocusOn(window.tanque));
        bool logExistedWhenShown = false;
        int boxesSeen = 0;
        QTimer timer;
        timer.setInterval(10);
        // reportException does not return until its box is closed, so the look at the log has to
        // come from a timer that fires in the box's event loop. Ticks before the box is visible
        // are passed over.
        connect(&timer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            ++boxesSeen;
            // Read before the click; after it, a log written too late would look the same.
            logExistedWhenShown = QFile::exists(errorLogPath());
            if (auto* ok = box->findChild<QAbstractButton*>(QStringLiteral("ButtonOk")))
                ok->click();
        });
        timer.start();
        reportException(&window.widget, EConvertError(QStringLiteral("x")));
        // A higher count would mean that the box stayed open after the click or that another one
        // followed.
        QCOMPARE(boxesSeen, 1);
        QVERIFY(logExistedWhenShown);
    }

    // The active control is the window's own, kept while another window has the focus.
    void focusNameOfAnInactiveWindow()
    {
        Window window;
        QVERIFY(window.showWithFocusOn(window.button));
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // Makes sure the case is real. The application's focus has left the window by now, so the
        // name Button5 can come only from the focus widget the window remembers for itself.
        QVERIFY(!window.widget.isActiveWindow());

        ModalBoxes boxes;
        reportException(&window.widget, EConvertError(QStringLiteral("x")));
        QVERIFY(logLines().contains(QStringLiteral("Objeto com foco......: Button5")));
    }

    void secondReportAppends()
    {
        Window window;
        QVERIFY(window.showWithFocusOn(window.tanque));
        ModalBoxes boxes;
        reportException(&window.widget, EConvertError(QStringLiteral("primeiro")));
        reportException(&window.widget, EConvertError(QStringLiteral("segundo")));
        QCOMPARE(boxes.count(), 2);
        const QStringList lines = logLines();
        // A single record has no line of hyphens, as report() shows, so this one comes with the
        // second record.
        QCOMPARE(lines.count(QString(62, QLatin1Char('-'))), 1);
        QVERIFY(lines.contains(QStringLiteral("Descrição............: primeiro")));
        QVERIFY(lines.contains(QStringLiteral("Descrição............: segundo")));
    }

    // The name logged is the control's, also where Qt gives the focus to an
    // inner part of it.
    void focusNameIsTheControls_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("edit") << "ETanque";
        // QTabWidget passes its focus on to its tab bar, a child with another object name, so the
        // report has to get from there to the named control.
        QTest::newRow("page control, focus on its tab bar") << "PageControl2";
        QTest::newRow("date picker") << "DCompra";
        QTest::newRow("editable drop-down list") << "CMotorista";
    }

    void focusNameIsTheControls()
    {
        QFETCH(QString, control);
        Window window;
        // The extra controls are added before the window is shown. Children added afterwards would
        // stay hidden and could not take the focus.
        auto* pages = new QTabWidget(&window.widget);
        pages->setObjectName(QStringLiteral("PageControl2"));
        pages->addTab(new QWidget, QStringLiteral("Cadastro"));
        pages->addTab(new QWidget, QStringLiteral("Consulta"));
        pages->setGeometry(0, 80, 200, 60);
        auto* date = new QDateEdit(&window.widget);
        date->setObjectName(QStringLiteral("DCompra"));
        date->move(0, 150);
        auto* drivers = new QComboBox(&window.widget);
        drivers->setObjectName(QStringLiteral("CMotorista"));
        drivers->setEditable(true);
        drivers->move(0, 180);

        // ETanque is the edit that Window makes itself. A name that is not found gives null, which
        // leaves the window without focus, and the log check below then fails.
        QVERIFY(window.showWithFocusOn(window.widget.findChild<QWidget*>(control)));
        ModalBoxes boxes;
        reportException(&window.widget, EConvertError(QStringLiteral("x")));
        QVERIFY(logLines().contains("Objeto com foco......: " + control));
    }

    void withoutAWindow()
    {
        ModalBoxes boxes;
        // Without a window the box still appears with the hint, and the log keeps both labels with
        // nothing after them.
        reportException(nullptr, EConvertError(QStringLiteral("sem janela")));
        QCOMPARE(boxes.texts(), QStringList{"sem janela" + Hint});
        const QStringList lines = logLines();
        QVERIFY(lines.contains(QStringLiteral("Objeto com foco......: ")));
        QVERIFY(lines.contains(QStringLiteral("Módulo...............: ")));
    }
};

// The test class is defined in this source file, so the moc output is included below to supply the
// code that Q_OBJECT declares.
QTEST_MAIN(TestExceptionReport)
#include "test_exception_report.moc"
