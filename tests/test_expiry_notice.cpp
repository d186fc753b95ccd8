/*
 * Checks the notice that lists vehicles with a document expiring next month and this month, from
 * its plain parts up to the message box. The text layout, the lines of the statement and the month
 * names are each tried alone. Then vehicles are stored in a FormFixture's database and the window
 * is asked for the notice, whose boxes ModalBoxes records for comparison. Other cases drive a
 * PendingExpiryNotice directly: its reading thread is held while input is sent to the window or
 * the window is deleted, or its database path leads nowhere.
 */
#include "registry/controls/plate_edit.h"
#include "registry/db/connection.h"
#include "registry/db/database_error.h"
#include "registry/window/expiry_notice.h"
#include "registry/window/expiry_notice_text.h"
#include "registry/window/form_principal.h"
#include "registry/fleet/vehicle_statements.h"
#include "support/form_fixture.h"
#include "support/modal_boxes.h"

#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <future>

namespace {

struct Row {
    QString plate;
    QString description;
    QString driver;
};

} // namespace

using Rows = QList<Row>;
// The data tables carry Rows through Qt's meta-type system, in addColumn and QFETCH. The macro
// must stand at global scope, so the unnamed namespace is closed before it and opened again after.
Q_DECLARE_METATYPE(Rows)

namespace {

// Feeds plain rows to ExpiryNoticeText without a database. It keeps a reference, not a copy, so
// the Rows passed in must outlive it.
class ListedVehicles : public DueVehicles {
public:
    explicit ListedVehicles(const Rows& rows)
        : rows_(rows) { }
    int size() const override { return int(rows_.size()); }
    void appendCell(int row, DueCell cell, QString& text) const override
    {
        const Row& r = rows_[row];
        // Appends to the text and leaves what is already there. A cell that is neither the plate
        // nor the description gives the driver.
        text += cell == DueCell::Plate ? r.plate : cell == DueCell::Description ? r.description
                                                                                : r.driver;
    }

private:
    const Rows& rows_;
};

const QString kNextHeader = QStringLiteral("VEÍCULOS COM DOCUMENTO PARA VENCER NO PRÓXIMO MÊS");
const QString kThisHeader = QStringLiteral("VEÍCULOS COM DOCUMENTO PARA VENCER ESSE MÊS");

} // namespace

class TestExpiryNotice : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void text_data();
    void text();
    void statementLines();
    void monthName_data();
    void monthName();
    void noticeFromTheDatabase_data();
    void noticeFromTheDatabase();
    void todayIsTheCurrentDate();
    void noInputReachesTheWindowWhileTheStatementsRun();
    void readingFailureIsRaised();
    void windowClosedWhileTheStatementsRun();
};

namespace {

// A notice with a vehicle due this month, its reading thread held until
// `whileHeld` has run in the window's wait.
struct HeldNotice {
    // withDueVehicle runs while the arguments are evaluated, so the vehicle is stored before the
    // notice exists and can start reading. The callable keeps its own copy of the shared future
    // and blocks until release is set.
    HeldNotice(FormFixture& fixture, TFormPrincipal& form)
        : notice(withDueVehicle(fixture, form), QDate::currentDate(), [future = released] { future.wait(); })
    {
    }
    static const Connection& withDueVehicle(FormFixture& fixture, TFormPrincipal& form)
    {
        fixture.database().insertVehicle({{"PLACA", "AAA-0001"},
                                          {"DESCRICAO", "VW GOL - 2010"},
                                          {"MES_VENCIMENTO_DOCUMENTO", form.MonthName(QDate::currentDate().month())}});
        return *form.AIBDUV();
    }
    void whileWaiting(const std::function<void()>& whileHeld)
    {
        // The timer fires only once an event loop runs, which here is the wait inside show(). So
        // whileWaiting must be called before show(), or nothing would release the reading. Call it
        // once per object: a promise accepts a value only once.
        QTimer::singleShot(0, [this, whileHeld] {
            whileHeld();
            release.set_value();
        });
    }

    // The order of these members matters: released is made from release, and notice takes a copy
    // of released, so each must be initialised before the next.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    PendingExpiryNotice notice;
};

} // namespace

void TestExpiryNotice::text_data()
{
    QTest::addColumn<Rows>("nextMonth");
    QTest::addColumn<Rows>("thisMonth");
    QTest::addColumn<QString>("expected");

    const Row gol{"ABC-1234", "VW GOL - 2010", "JOSÉ"};
    const Row uno{"DEF-5678", "FIAT UNO - 2015", "MARIA"};
    const Row truck{"GHI-9012", "VOLVO FH - 2020", "ANTÔNIO"};

    // The expected texts share one pattern: a header and a CR, then a CR before each vehicle, and
    // two CRs between the sections. With no vehicle for next month, that leaves 1 + 2 = 3 CRs
    // between the headers.
    QTest::newRow("both sections")
        << Rows{gol} << Rows{uno, truck}
        << kNextHeader + "\r\rABC-1234 - VW GOL - 2010 - JOSÉ\r\r" + kThisHeader
               + "\r\rDEF-5678 - FIAT UNO - 2015 - MARIA\rGHI-9012 - VOLVO FH - 2020 - ANTÔNIO";
    QTest::newRow("this month only: two empty lines between the headers")
        << Rows{} << Rows{uno}
        << kNextHeader + "\r\r\r" + kThisHeader + "\r\rDEF-5678 - FIAT UNO - 2015 - MARIA";
    QTest::newRow("next month only: ends with a CR after the header")
        << Rows{gol, truck} << Rows{}
        << kNextHeader + "\r\rABC-1234 - VW GOL - 2010 - JOSÉ\rGHI-9012 - VOLVO FH - 2020 - ANTÔNIO\r\r"
               + kThisHeader + "\r";
    // Empty cells keep their separators, so the line still ends with " -  - ".
    QTest::newRow("NULL description and driver")
        << Rows{Row{"JKL-3456", QString(), QString()}} << Rows{}
        << kNextHeader + "\r\rJKL-3456 -  - \r\r" + kThisHeader + "\r";
    QTest::newRow("nothing due") << Rows{} << Rows{} << kNextHeader + "\r\r\r" + kThisHeader + "\r";
}

void TestExpiryNotice::text()
{
    QFETCH(Rows, nextMonth);
    QFETCH(Rows, thisMonth);
    QFETCH(QString, expected);
    ExpiryNoticeText notice;
    // The order of the calls decides the section: the first add() goes under the next month's
    // header, the second under this month's.
    notice.add(ListedVehicles(nextMonth));
    notice.add(ListedVehicles(thisMonth));
    // The count covers both sections, 1 + 2 = 3 for the first data row.
    QCOMPARE(notice.vehicles(), nextMonth.size() + thisMonth.size());
    const QString text = notice.take();
    QCOMPARE(text, expected);
    QVERIFY(!text.contains(QLatin1Char('\n')));
}

void TestExpiryNotice::statementLines()
{
    // Compared line by line, so moving the break fails even where the SQL would mean the same.
    QCOMPARE(VehicleStatements::expiryNotice(),
             (QStringList{"SELECT PLACA, DESCRICAO, MOTORISTA_RESPONSAVEL, MES_VENCIMENTO_DOCUMENTO FROM VEICULOS",
                          "WHERE MES_VENCIMENTO_DOCUMENTO =:XMES"}));
}

void TestExpiryNotice::monthName_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("name");

    const QStringList names{"JANEIRO", "FEVEREIRO", "MARÇO", "ABRIL", "MAIO", "JUNHO",
                            "JULHO", "AGOSTO", "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO"};
    for (int i = 0; i < names.size(); ++i)
        QTest::addRow("%d", i + 1) << i + 1 << names.at(i);
    // Numbers just outside 1 to 12 give an empty name. QCOMPARE takes a null and an empty QString
    // as equal, so either passes.
    QTest::newRow("0") << 0 << QString();
    QTest::newRow("13") << 13 << QString();
}

void TestExpiryNotice::monthName()
{
    QFETCH(int, number);
    QFETCH(QString, name);
    FormFixture fixture;
    QCOMPARE(fixture.open().MonthName(number), name);
}

void TestExpiryNotice::noticeFromTheDatabase_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QStringList>("nextMonth");
    QTest::addColumn<QStringList>("thisMonth");

    const QString jan = "AAA-0001 - VW GOL - 2010 - JOSÉ";
    const QString dez = "BBB-0002 - FIAT UNO - 2015 - MARIA";
    const QString dez2 = "BBB-0003 - M.BENZ 1620 - 2001 - ";
    const QString nov = "CCC-0004 - VOLVO FH 440 - 2019 - ANTÔNIO";
    const QString mar = "DDD-0005 - FIAT STRADA - 2020 - JOSÉ";
    const QString abr = "EEE-0006 -  - ";

    // December wraps to January of the next year.
    QTest::newRow("December") << QDate(2024, 12, 31) << QStringList{jan} << QStringList{dez, dez2};
    QTest::newRow("November") << QDate(2024, 11, 1) << QStringList{dez, dez2} << QStringList{nov};
    QTest::newRow("March") << QDate(2025, 3, 15) << QStringList{abr} << QStringList{mar};
    QTest::newRow("this month only") << QDate(2025, 1, 10) << QStringList{} << QStringList{jan};
    QTest::newRow("next month only") << QDate(2025, 2, 28) << QStringList{mar} << QStringList{};
    // June is the month that the stored "junho" and "JUN" come close to, so this row also shows
    // that neither counts as JUNHO.
    QTest::newRow("nothing due: no box") << QDate(2025, 6, 1) << QStringList{} << QStringList{};
}

void TestExpiryNotice::noticeFromTheDatabase()
{
    QFETCH(QDate, today);
    QFETCH(QStringList, nextMonth);
    QFETCH(QStringList, thisMonth);

    FormFixture fixture;
    TempDatabase& db = fixture.database();
    const auto add = [&db](const char* plate, const QVariant& description, const QVariant& driver, const QVariant& month) {
        db.insertVehicle({{"PLACA", plate}, {"DESCRICAO", description}, {"MOTORISTA_RESPONSAVEL", driver}, {"MES_VENCIMENTO_DOCUMENTO", month}});
    };
    add("AAA-0001", "VW GOL - 2010", "JOSÉ", "JANEIRO");
    add("BBB-0002", "FIAT UNO - 2015", "MARIA", "DEZEMBRO");
    add("BBB-0003", "M.BENZ 1620 - 2001", QVariant(), "DEZEMBRO");
    add("CCC-0004", "VOLVO FH 440 - 2019", "ANTÔNIO", "NOVEMBRO");
    add("DDD-0005", "FIAT STRADA - 2020", "JOSÉ", QStringLiteral("MARÇO"));
    add("EEE-0006", QVariant(), QVariant(), "ABRIL");
    // In neither section, whatever today is.
    add("FFF-0007", "SEM MES", "JOSÉ", QVariant());
    add("GGG-0008", "MES VAZIO", "JOSÉ", "");
    add("HHH-0009", "MINUSCULO", "JOSÉ", "junho");
    add("III-0010", "ABREVIADO", "JOSÉ", "JUN");

    TFormPrincipal& form = fixture.open();
    ModalBoxes boxes;
    form.ShowExpiryNotice(today);

    // ExpiryNoticeText still gives both headers when nothing is due, so the missing box has to be
    // checked here.
    if (nextMonth.isEmpty() && thisMonth.isEmpty()) {
        QCOMPARE(boxes.texts(), QStringList());
        return;
    }
    // The box shows each CR as a line break.
    QStringList lines{kNextHeader, ""};
    // An empty section adds no element, but the empty strings around it stay. With nothing for
    // next month, the header, "", "" and the second header join with three line breaks, as in
    // text_data().
    lines << nextMonth << "" << kThisHeader << "" << thisMonth;
    QCOMPARE(boxes.titles(), QStringList{QStringLiteral("Informação")});
    QCOMPARE(boxes.texts(), QStringList{lines.join(QLatin1Char('\n'))});
}

void TestExpiryNotice::todayIsTheCurrentDate()
{
    FormFixture fixture;
    TFormPrincipal& form = fixture.open();
    // Stored after the window has opened, so the notice must read the table when asked, not rely
    // on what was there at opening.
    fixture.database().insertVehicle(
        {{"PLACA", "AAA-0001"}, {"DESCRICAO", "VW GOL - 2010"}, {"MES_VENCIMENTO_DOCUMENTO", form.MonthName(QDate::currentDate().month())}});

    ModalBoxes boxes;
    form.ShowExpiryNotice();
    QCOMPARE(boxes.count(), 1);
    QVERIFY(boxes.texts().constFirst().endsWith(kThisHeader + "\n\nAAA-0001 - VW GOL - 2010 - "));
}

void TestExpiryNotice::noInputReachesTheWindowWhileTheStatementsRun()
{
    FormFixture fixture;
    TFormPrincipal& form = fixture.open();
    ModalBoxes boxes;
    HeldNotice held(fixture, form);
    bool newClicked = false;
    QObject::connect(form.Button3(), &QPushButton::clicked, [&newClicked] { newClicked = true; });
    const QString plate = form.EPlaca()->plate();
    held.whileWaiting([&] {
        QTest::keyClicks(form.EPlaca(), QStringLiteral("XYZ"));
        QTest::keyClick(&form, Qt::Key_F5);
        QTest::mouseClick(form.Button3(), Qt::LeftButton);
        // A failed QCOMPARE returns from this lambda only. The reading is still released
        // afterwards, so show() does not hang.
        QCOMPARE(boxes.count(), 0);
    });
    QVERIFY(held.notice.show(form));
    QCOMPARE(form.EPlaca()->plate(), plate);
    QVERIFY(!newClicked);
    QCOMPARE(boxes.count(), 1);
    // Once the notice is closed, the window takes input again.
    QTest::mouseClick(form.Button3(), Qt::LeftButton);
    // The counter-check: the same click does reach the button now, so the earlier silence came
    // from the wait and not from a dead button.
    QVERIFY(newClicked);
}

void TestExpiryNotice::readingFailureIsRaised()
{
    FormFixture fixture;
    TFormPrincipal& form = fixture.open();
    Connection elsewhere;
    elsewhere.setDatabaseName(fixture.database().path() + QStringLiteral(".missing"));
    // The parameters are those of the working connection, so only the path differs.
    elsewhere.params() = form.AIBDUV()->params();
    ModalBoxes boxes;
    PendingExpiryNotice notice(elsewhere, QDate::currentDate());
    // The notice is built outside the expectation, so the error has to come out of show() on the
    // calling thread.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, notice.show(form));
    QCOMPARE(boxes.count(), 0);
}

void TestExpiryNotice::windowClosedWhileTheStatementsRun()
{
    FormFixture fixture;
    TFormPrincipal& form = fixture.open();
    ModalBoxes boxes;
    HeldNotice held(fixture, form);
    // The window dies inside show(), which was given a reference to it. From here on form dangles,
    // so the checks ask the fixture instead. show() must return false and raise no box.
    held.whileWaiting([&form] { delete &form; });
    QVERIFY(!held.notice.show(form));
    QVERIFY(!fixture.form());
    QCOMPARE(boxes.count(), 0);
}

QTEST_MAIN(TestExpiryNotice)
#include "test_expiry_notice.moc"
