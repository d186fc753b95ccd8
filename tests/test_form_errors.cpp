// Errors of two open windows: the newest window's handler reports them while
// it lives; once it is gone, the window in which an error arose reports it.
#include "platform/win1252.h"
#include "registry/window/form_principal.h"
#include "shell/diagnostics/error_log.h"
#include "support/form_fixture.h"
#include "support/modal_boxes.h"

#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {

QStringList logLines()
{
    QFile file(errorLogPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return Win1252::decode(file.readAll()).split(QStringLiteral("\r\n"));
}

std::unique_ptr<FormFixture> openWindow(const QString& caption)
{
    auto fixture = std::make_unique<FormFixture>();
    fixture->database().insertVehicle({{"PLACA", "ABC-1234"}, {"ANO_FABRICACAO", 2015}, {"ANO_MODELO", 2016}});
    fixture->open().setWindowTitle(caption);
    return fixture;
}

} // namespace

class TestFormErrors : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    void init() { QFile::remove(errorLogPath()); }

    void errorInAnyOpenWindowIsShownAndLogged_data();
    void errorInAnyOpenWindowIsShownAndLogged();
};

void TestFormErrors::errorInAnyOpenWindowIsShownAndLogged_data()
{
    QTest::addColumn<bool>("newerClosed");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("focus");

    // The installed handler is the newest window's, with its caption and focus.
    QTest::newRow("both open") << false << "Veículos 2"
                               << "Button3";
    // Used to be dropped: no box, no log, and the save silently did nothing.
    QTest::newRow("newer closed") << true << "Veículos 1"
                                  << "ETanque";
}

void TestFormErrors::errorInAnyOpenWindowIsShownAndLogged()
{
    QFETCH(bool, newerClosed);
    QFETCH(QString, caption);
    QFETCH(QString, focus);

    std::unique_ptr<FormFixture> older = openWindow(QStringLiteral("Veículos 1"));
    std::unique_ptr<FormFixture> newer = openWindow(QStringLiteral("Veículos 2"));
    newer->form()->Button3()->setFocus();
    if (newerClosed)
        newer.reset();

    TFormPrincipal& form = *older->form();
    form.ETanque()->setFocus();
    form.ETanque()->setText(QStringLiteral("12a"));
    ModalBoxes boxes;
    form.Button5()->click();

    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.titles().value(0), QStringLiteral("Informação"));
    QVERIFY(boxes.texts().value(0).startsWith(QStringLiteral("'12a' is not a valid integer value")));
    const QStringList lines = logLines();
    QVERIFY(lines.contains(QStringLiteral("Descrição............: '12a' is not a valid integer value")));
    QVERIFY(lines.contains(QStringLiteral("Objeto com foco......: ") + focus));
    QVERIFY(lines.contains(QStringLiteral("Módulo...............: ") + caption));
}

QTEST_MAIN(TestFormErrors)
#include "test_form_errors.moc"
