/*
 * Checks how a database message about a null in a required column is recognised, how the column
 * name is taken out of it, and which box the user then sees. Fixed wordings go through
 * nullValidationColumn, which tells "not such an error" apart from "such an error, name unknown".
 * Messages produced by a real Firebird engine, through isql, go through TranslateNullValidation,
 * with ModalBoxes reporting the boxes that came up. The engine test is skipped where isql-fb is
 * not installed.
 */
#include "shell/diagnostics/null_validation.h"

#include "support/modal_boxes.h"

#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace {

// The inner quotes are part of the marker: the same words without them are not recognised.
const QString Marker = QStringLiteral("\"*** null ***\"");

// Runs `statement` with isql on a fresh database holding one vehicle and
// gives what the engine said about it.
QString firebirdRefusal(const QString& statement)
{
    // An empty result means that isql is missing or did not start. The caller looks for isql
    // first, so that a missing one skips the test instead of failing it.
    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (isql.isEmpty())
        return {};
    // Declared before the process, so it is destroyed after it: the directory with the database
    // goes away only once isql is done with it.
    QTemporaryDir dir;
    // `statement` comes without its semicolon, which the script adds. The table is committed
    // before the insert uses it, and the row before the statement under test runs. Both arguments
    // are filled in by one arg call, so a percent sign in the path is not taken for a placeholder.
    const QString script = QStringLiteral(
                               "CREATE DATABASE '%1';\n"
                               "CREATE TABLE VEICULOS (PLACA VARCHAR(8) NOT NULL PRIMARY KEY, MARCA VARCHAR(20) NOT NULL);\n"
                               "COMMIT;\n"
                               "INSERT INTO VEICULOS (PLACA, MARCA) VALUES ('ABC-1234', 'Fiat');\n"
                               "COMMIT;\n"
                               "%2;\n")
                               .arg(dir.filePath(QStringLiteral("frota.fdb")), statement);
    QProcess process;
    // Errors go to the error channel; merged, they are part of what readAll returns.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(isql, {QStringLiteral("-q")});
    if (!process.waitForStarted())
        return {};
    process.write(script.toUtf8());
    // The end of input is what lets isql finish. Without it the wait below would run for its full
    // 60 seconds.
    process.closeWriteChannel();
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAll()).trimmed();
}

} // namespace

class TestNullValidation : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void column_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("recognised");
        QTest::addColumn<QString>("column");

        const QString placa = QStringLiteral("\"VEICULOS\".\"PLACA\"");
        QTest::newRow("database wording") << "validation error for column \"VEICULOS\".\"PLACA\", value " + Marker << true
                                          << placa;
        QTest::newRow("preceded by another line")
            << "Statement failed, SQLSTATE = 23000\rvalidation error for column \"VEICULOS\".\"PLACA\", value " + Marker
            << true << placa;
        QTest::newRow("followed by another line")
            << "validation error for column PLACA, value " + Marker + "\rAt line 1" << true << "PLACA";
        // A name of 300 characters comes back as its first 255.
        QTest::newRow("name cut to 255 characters")
            << "validation error for column " + QString(300, QLatin1Char('A')) + ", value " + Marker << true
            << QString(255, QLatin1Char('A'));
        QTest::newRow("marker without its quotes")
            << QStringLiteral("validation error for column PLACA, value *** null ***") << false << "";
        QTest::newRow("another database error")
            << QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint \"PK_VEICULOS\"") << false << "";
        QTest::newRow("empty text") << "" << false << "";
        // Malformed wordings still give the box; the name is then left empty.
        QTest::newRow("marker alone") << Marker << true << "";
        // The marker alone decides whether the text is recognised. The phrases around it only
        // serve to find the name, so a missing one costs the name and not the box.
        QTest::newRow("no column phrase") << "column PLACA, value " + Marker << true << "";
        QTest::newRow("value phrase before the name")
            << ", value " + Marker + " validation error for column PLACA" << true << "";
        // The comma follows "column" at once, so there is no name between the two phrases.
        QTest::newRow("value phrase right after the column phrase")
            << "validation error for column, value " + Marker << true << "";
    }

    void column()
    {
        QFETCH(QString, text);
        QFETCH(bool, recognised);
        QFETCH(QString, column);
        // No value means another kind of error; an empty string means a null error whose column
        // could not be read.
        const std::optional<QString> name = nullValidationColumn(text);
        QCOMPARE(name.has_value(), recognised);
        if (recognised)
            QCOMPARE(*name, column);
    }

    // The wording the engine really sends, not our idea of it.
    void firebirdRefusal_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("recognised");
        QTest::addColumn<QString>("column");

        // PLACA is left out and has no default, so the engine sees a null in it. It reports the
        // table and the column, each in quotes, and both are kept in the name.
        QTest::newRow("insert without a plate")
            << "INSERT INTO VEICULOS (MARCA) VALUES ('Fiat')" << true << "\"VEICULOS\".\"PLACA\"";
        QTest::newRow("update to null") << "UPDATE VEICULOS SET MARCA = NULL" << true << "\"VEICULOS\".\"MARCA\"";
        // The script has already stored this plate, so the refusal is about the key and no box may
        // appear.
        QTest::newRow("duplicate plate") << "INSERT INTO VEICULOS (PLACA, MARCA) VALUES ('ABC-1234', 'Fiat')" << false
                                         << "";
    }

    void firebirdRefusal()
    {
        QFETCH(QString, statement);
        QFETCH(bool, recognised);
        QFETCH(QString, column);
        if (QStandardPaths::findExecutable(QStringLiteral("isql-fb")).isEmpty())
            QSKIP("isql-fb is not installed");
        // The leading colons reach the free function; without them the name would mean this test
        // method.
        const QString message = ::firebirdRefusal(statement);
        // Makes sure that the engine did refuse. Otherwise an empty message would pass the row
        // that expects no recognition.
        QVERIFY2(message.contains(QStringLiteral("Statement failed")), qPrintable(message));

        ModalBoxes boxes;
        QWidget window;
        QCOMPARE(TranslateNullValidation(&window, message), recognised);
        if (recognised) {
            QCOMPARE(boxes.titles(), QStringList{QStringLiteral("Erro")});
            QCOMPARE(boxes.texts(), QStringList{"O campo " + column + " não pode ficar nulo."});
        } else {
            QCOMPARE(boxes.count(), 0);
        }
    }

    // With no name to insert, the text keeps the blanks from both sides of the gap, hence the two
    // spaces after "campo". The box also has to work without a parent window.
    void boxForMalformedWording()
    {
        ModalBoxes boxes;
        QVERIFY(TranslateNullValidation(nullptr, Marker));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("O campo  não pode ficar nulo.")});
    }
};

QTEST_MAIN(TestNullValidation)
#include "test_null_validation.moc"
