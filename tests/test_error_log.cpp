#include "shell/diagnostics/error_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QDateTime WorkedExampleTime(QDate(2007, 3, 14), QTime(9, 5, 12));

// The record lines of the worked example, in Windows-1252 with CR LF.
const QByteArray WorkedExampleBody = "DATA/HORA............: 14/03/2007 09:05:12\r\n"
                                     "Tipo de Erro.........: EConvertError\r\n"
                                     "Descri\xE7\xE3o............: '12a' is not a valid integer value\r\n"
                                     "Objeto com foco......: ETanque\r\n"
                                     "M\xF3"
                                     "dulo...............: Ve\xED"
                                     "culos\r\n"
                                     "\r\n";

const QByteArray NewFileHeader = QByteArray(62, '=') + "\r\n\r\n";
const QByteArray NextRecordHeader = "\r\n" + QByteArray(62, '-') + "\r\n\r\n";

void writeWorkedExample(const QString& path)
{
    writeErrorLog(path, WorkedExampleTime, QStringLiteral("'12a' is not a valid integer value"),
                  QStringLiteral("EConvertError"), QStringLiteral("Veículos"), QStringLiteral("ETanque"));
}

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

} // namespace

class TestErrorLog : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString logPath_;

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void init()
    {
        QVERIFY(dir_.isValid());
        logPath_ = dir_.filePath(QStringLiteral("DUVError.log"));
        QFile::remove(logPath_);
    }

    void cleanup() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void dateTimeText_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QDateTime>("dateTime");
        QTest::addColumn<QString>("expected");

        const QLocale ptBr(QLocale::Portuguese, QLocale::Brazil);
        const QDate day(2007, 3, 14);
        QTest::newRow("morning") << ptBr << WorkedExampleTime << "14/03/2007 09:05:12";
        QTest::newRow("last second of the day") << ptBr << QDateTime(day, QTime(23, 59, 59)) << "14/03/2007 23:59:59";
        QTest::newRow("exactly midnight: date alone") << ptBr << QDateTime(day, QTime(0, 0)) << "14/03/2007";
        QTest::newRow("one second past midnight") << ptBr << QDateTime(day, QTime(0, 0, 1)) << "14/03/2007 00:00:01";
        QTest::newRow("half a second past midnight")
            << ptBr << QDateTime(day, QTime(0, 0, 0, 500)) << "14/03/2007 00:00:00";
        // The long time format carries a time-zone field that the log leaves out.
        QTest::newRow("US settings") << QLocale(QLocale::English, QLocale::UnitedStates) << WorkedExampleTime
                                     << "3/14/07 9:05:12 AM";
    }

    void dateTimeText()
    {
        QFETCH(QLocale, locale);
        QFETCH(QDateTime, dateTime);
        QFETCH(QString, expected);
        QLocale::setDefault(locale);
        QCOMPARE(::dateTimeText(dateTime), expected);
    }

    void firstRecordCreatesTheFile()
    {
        writeWorkedExample(logPath_);
        QCOMPARE(contentsOf(logPath_), NewFileHeader + WorkedExampleBody);
    }

    void existingFileIsAppendedTo()
    {
        const QByteArray earlier = "an earlier record\r\n";
        {
            QFile file(logPath_);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(earlier);
        }
        writeWorkedExample(logPath_);
        QCOMPARE(contentsOf(logPath_), earlier + NextRecordHeader + WorkedExampleBody);
    }

    void twoRecordsStandTwoEmptyLinesApart()
    {
        writeWorkedExample(logPath_);
        writeWorkedExample(logPath_);
        const QByteArray log = contentsOf(logPath_);
        QCOMPARE(log, NewFileHeader + WorkedExampleBody + NextRecordHeader + WorkedExampleBody);
        QVERIFY(log.contains("culos\r\n\r\n\r\n---"));
    }

    // Every value goes in unchanged: no quoting, trimming or line-end fixes.
    void valuesGoInUnchanged_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QByteArray>("lines");

        QTest::newRow("no active control")
            << "falha" << "" << "Frota"
            << QByteArray("Descri\xE7\xE3o............: falha\r\n"
                          "Objeto com foco......: \r\n"
                          "M\xF3"
                          "dulo...............: Frota\r\n");
        QTest::newRow("message on two lines")
            << "Statement failed\rvalidation error" << "EPlaca" << "Frota"
            << QByteArray("Descri\xE7\xE3o............: Statement failed\rvalidation error\r\n"
                          "Objeto com foco......: EPlaca\r\n"
                          "M\xF3"
                          "dulo...............: Frota\r\n");
        QTest::newRow("message with a line feed")
            << "primeira\nsegunda" << "EPlaca" << "Frota"
            << QByteArray("Descri\xE7\xE3o............: primeira\nsegunda\r\n"
                          "Objeto com foco......: EPlaca\r\n"
                          "M\xF3"
                          "dulo...............: Frota\r\n");
        QTest::newRow("blanks and quotes kept")
            << "  'x'  " << " Button5 " << "\"Frota\""
            << QByteArray("Descri\xE7\xE3o............:   'x'  \r\n"
                          "Objeto com foco......:  Button5 \r\n"
                          "M\xF3"
                          "dulo...............: \"Frota\"\r\n");
        QTest::newRow("empty message")
            << "" << "EPlaca" << ""
            << QByteArray("Descri\xE7\xE3o............: \r\n"
                          "Objeto com foco......: EPlaca\r\n"
                          "M\xF3"
                          "dulo...............: \r\n");
        QTest::newRow("outside Windows-1252")
            << QStringLiteral("preço € \u4E2D") << "EValor" << "Frota"
            << QByteArray("Descri\xE7\xE3o............: pre\xE7o \x80 ?\r\n"
                          "Objeto com foco......: EValor\r\n"
                          "M\xF3"
                          "dulo...............: Frota\r\n");
    }

    void valuesGoInUnchanged()
    {
        QFETCH(QString, message);
        QFETCH(QString, focus);
        QFETCH(QString, caption);
        QFETCH(QByteArray, lines);
        writeErrorLog(logPath_, WorkedExampleTime, message, QStringLiteral("EDatabaseError"), caption, focus);
        QCOMPARE(contentsOf(logPath_), NewFileHeader
                                           + "DATA/HORA............: 14/03/2007 09:05:12\r\n"
                                             "Tipo de Erro.........: EDatabaseError\r\n"
                                           + lines + "\r\n");
    }

    void midnightRecordHoldsTheDateAlone()
    {
        writeErrorLog(logPath_, QDateTime(QDate(2007, 3, 14), QTime(0, 0)), QStringLiteral("m"), QStringLiteral("E"),
                      QStringLiteral("c"), QStringLiteral("f"));
        QVERIFY(contentsOf(logPath_).contains("\r\nDATA/HORA............: 14/03/2007\r\nTipo de Erro"));
    }

    // A log that cannot be written is dropped without a word.
    void unwritableLogIsDropped_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing folder") << "missing";
        QTest::newRow("a folder in the way") << "folder";
        QTest::newRow("read-only folder") << "readonly";
        // Root writes into read-only folders; no one creates files in /proc.
        QTest::newRow("folder closed even to root") << "proc";
        QTest::newRow("disk full") << "full";
        // Opening it for writing would wait for a reader that never comes.
        QTest::newRow("a pipe with no reader") << "pipe";
    }

    void unwritableLogIsDropped()
    {
        QFETCH(QString, kind);
        QString path;
        if (kind == "missing") {
            path = dir_.filePath(QStringLiteral("no-such-folder/DUVError.log"));
        } else if (kind == "folder") {
            path = logPath_;
            QVERIFY(QDir().mkpath(path));
        } else if (kind == "readonly") {
            const QString folder = dir_.filePath(QStringLiteral("readonly"));
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            if (access(QFile::encodeName(folder).constData(), W_OK) == 0)
                QSKIP("this user writes into read-only folders");
            path = folder + QStringLiteral("/DUVError.log");
        } else if (kind == "pipe") {
            path = logPath_;
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == "proc") {
            path = QStringLiteral("/proc/DUVError.log");
        } else {
            path = QStringLiteral("/dev/full");
            if (!QFileInfo::exists(path))
                QSKIP("no /dev/full here");
        }

        writeWorkedExample(path);

        if (kind == "folder")
            QVERIFY(QFileInfo(path).isDir());
        else if (kind == "pipe")
            QVERIFY(!QFileInfo(path).isFile());
        else if (kind != "full")
            QVERIFY(!QFileInfo::exists(path));
        if (kind == "folder")
            QDir(path).removeRecursively();
    }

    void logLivesBesideTheExecutable()
    {
        const QFileInfo log(errorLogPath());
        QCOMPARE(log.fileName(), QStringLiteral("DUVError.log"));
        QCOMPARE(log.absolutePath(), QFileInfo(QCoreApplication::applicationFilePath()).absolutePath());
    }
};

QTEST_GUILESS_MAIN(TestErrorLog)
#include "test_error_log.moc"
