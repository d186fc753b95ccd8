/*
 * Checks the log that keeps a record of each error: the bytes of a record, the place where the
 * file goes, and the cases in which nothing may be written. Expected contents are put together
 * from one worked example, a header for a new file and another for each further record, and
 * compared byte by byte. The tests share one temporary folder for the whole run, and init removes
 * only the log itself, so other leftovers last into the next test unless the test removes them.
 * The default locale and the environment belong to the whole process, so tests that change them
 * have them put back.
 */
#include "shell/diagnostics/error_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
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
// A record ends with an empty line of its own, so the line break that opens this header makes the
// gap two empty lines.
const QByteArray NextRecordHeader = "\r\n" + QByteArray(62, '-') + "\r\n\r\n";

// The arguments stand in another order than the lines: message, class, caption, focus here, but
// class, message, focus, caption in the file. All four are strings, so a swap would still compile.
void writeWorkedExample(const QString& path)
{
    writeErrorLog(path, WorkedExampleTime, QStringLiteral("'12a' is not a valid integer value"),
                  QStringLiteral("EConvertError"), QStringLiteral("Veículos"), QStringLiteral("ETanque"));
}

// XDG_STATE_HOME set (or, empty, unset) for one test.
class StateHome {
public:
    explicit StateHome(const QString& folder)
        : saved_(qgetenv("XDG_STATE_HOME")),
          wasSet_(qEnvironmentVariableIsSet("XDG_STATE_HOME"))
    {
        if (folder.isEmpty())
            qunsetenv("XDG_STATE_HOME");
        else
            qputenv("XDG_STATE_HOME", QFile::encodeName(folder));
    }
    // This also runs when a failed QCOMPARE or a QSKIP returns from the test early.
    ~StateHome()
    {
        if (wasSet_)
            qputenv("XDG_STATE_HOME", saved_);
        else
            qunsetenv("XDG_STATE_HOME");
    }

private:
    QByteArray saved_;
    // qgetenv gives an empty array both for an unset variable and for an empty one, so saved_
    // alone could not tell which of the two to restore.
    bool wasSet_;
};

// Reads the entry itself, not what a link points to. The mask keeps the set-user-id, set-group-id
// and sticky bits along with the nine permission bits; a missing file gives -1, which no mode
// equals.
int modeOf(const QString& path)
{
    struct stat status { };
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return int(status.st_mode & 07777);
}

// A file that cannot be opened gives a marker, so it does not pass for an empty log and the failed
// comparison shows the cause.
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
        // QFile::remove takes away a file, a pipe or a link, but not a folder; the test that puts
        // a folder here has to remove it itself.
        QFile::remove(logPath_);
    }

    // dateTimeText switches the default locale for each row and may return early, so the reset is
    // done here.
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
        // Midnight is judged to the millisecond: at 00:00:00.500 the time is still written, though
        // it reads 00:00:00.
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
        // The leading :: is needed because the slot has the same name and would hide the function.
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
        // The file gets the dashed header because it exists, even though what stands in it is not
        // a record in the log's form.
        QCOMPARE(contentsOf(logPath_), earlier + NextRecordHeader + WorkedExampleBody);
    }

    void twoRecordsStandTwoEmptyLinesApart()
    {
        writeWorkedExample(logPath_);
        writeWorkedExample(logPath_);
        const QByteArray log = contentsOf(logPath_);
        QCOMPARE(log, NewFileHeader + WorkedExampleBody + NextRecordHeader + WorkedExampleBody);
        // The first break ends the last line of the record, the second is the record's own empty
        // line and the third comes from the next header.
        QVERIFY(log.contains("culos\r\n\r\n\r\n---"));
    }

    // Every value goes in unchanged: no quoting, trimming or escaping.
    void valuesGoInUnchanged_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QByteArray>("lines");

        QTest::newRow("no active control")
            << "falha"
            << ""
            << "Frota"
            << QByteArray("Descri\xE7\xE3o............: falha\r\n"
                          "Objeto com foco......: \r\n"
                          "M\xF3"
                          "dulo...............: Frota\r\n");
        QTest::newRow("blanks and quotes kept")
            << "  'x'  "
            << " Button5 "
            << "\"Frota\""
            << QByteArray("Descri\xE7\xE3o............:   'x'  \r\n"
                          "Objeto com foco......:  Button5 \r\n"
                          "M\xF3"
                          "dulo...............: \"Frota\"\r\n");
        QTest::newRow("empty message")
            << ""
            << "EPlaca"
            << ""
            << QByteArray("Descri\xE7\xE3o............: \r\n"
                          "Objeto com foco......: EPlaca\r\n"
                          "M\xF3"
                          "dulo...............: \r\n");
        // The euro sign has a place in Windows-1252, byte 0x80; the character after it has none
        // and becomes a question mark.
        QTest::newRow("outside Windows-1252")
            << QStringLiteral("preço € \u4E2D") << "EValor"
            << "Frota"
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

    // Every line of the file ends with CR LF, also inside a value: a message
    // with line breaks continues its entry on the next lines of the file.
    void lineBreaksInsideValuesEndWithCrLf_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QByteArray>("lines");

        QTest::newRow("the module's own line break, CR")
            << "Statement failed\rvalidation error"
            << "Frota"
            << QByteArray("Descri\xE7\xE3o............: Statement failed\r\nvalidation error\r\n"
                          "Objeto com foco......: EPlaca\r\n"
                          "M\xF3"
                          "dulo...............: Frota\r\n");
        // As the database client words an error of several lines.
        QTest::newRow("server error, LF between lines")
            << "Dynamic SQL Error\n-SQL error code = -204\n-Table unknown\n-VEICULO"
            << "Frota"
            << QByteArray("Descri\xE7\xE3o............: Dynamic SQL Error\r\n-SQL error code = -204\r\n"
                          "-Table unknown\r\n-VEICULO\r\n"
                          "Objeto com foco......: EPlaca\r\n"
                          "M\xF3"
                          "dulo...............: Frota\r\n");
        // Turning each CR and each LF into a break of its own would make two of this pair; it has
        // to be read as one.
        QTest::newRow("CR LF stays one line break")
            << "primeira\r\nsegunda"
            << "Frota"
            << QByteArray("Descri\xE7\xE3o............: primeira\r\nsegunda\r\n"
                          "Objeto com foco......: EPlaca\r\n"
                          "M\xF3"
                          "dulo...............: Frota\r\n");
        // In this order the two characters are separate breaks, so an empty line stands between
        // the words.
        QTest::newRow("LF CR is two")
            << "primeira\n\rsegunda"
            << "Frota"
            << QByteArray("Descri\xE7\xE3o............: primeira\r\n\r\nsegunda\r\n"
                          "Objeto com foco......: EPlaca\r\n"
                          "M\xF3"
                          "dulo...............: Frota\r\n");
        // The final CR gives one break and the end of the entry another, which leaves an empty
        // line before the next label.
        QTest::newRow("ends with a line break")
            << "falha\r"
            << "Frota"
            << QByteArray("Descri\xE7\xE3o............: falha\r\n\r\n"
                          "Objeto com foco......: EPlaca\r\n"
                          "M\xF3"
                          "dulo...............: Frota\r\n");
        QTest::newRow("a caption on two lines")
            << "falha"
            << "Frota\nVe\u00edculos"
            << QByteArray("Descri\xE7\xE3o............: falha\r\n"
                          "Objeto com foco......: EPlaca\r\n"
                          "M\xF3"
                          "dulo...............: Frota\r\nVe\xED"
                          "culos\r\n");
    }

    void lineBreaksInsideValuesEndWithCrLf()
    {
        QFETCH(QString, message);
        QFETCH(QString, caption);
        QFETCH(QByteArray, lines);
        writeErrorLog(logPath_, WorkedExampleTime, message, QStringLiteral("EIBInterBaseError"), caption,
                      QStringLiteral("EPlaca"));
        const QByteArray log = contentsOf(logPath_);
        QCOMPARE(log, NewFileHeader
                          + "DATA/HORA............: 14/03/2007 09:05:12\r\n"
                            "Tipo de Erro.........: EIBInterBaseError\r\n"
                          + lines + "\r\n");
        // Equal counts mean that every LF has a CR before it; the next line does the same for
        // every CR with an LF after it. Together they rule out a lone one of either kind.
        QCOMPARE(log.count('\n'), log.count("\r\n"));
        QCOMPARE(log.count('\r'), log.count("\r\n"));
    }

    void midnightRecordHoldsTheDateAlone()
    {
        writeErrorLog(logPath_, QDateTime(QDate(2007, 3, 14), QTime(0, 0)), QStringLiteral("m"), QStringLiteral("E"),
                      QStringLiteral("c"), QStringLiteral("f"));
        // The line break and the next label right after the date show that no time follows; a
        // search for the date alone would also find "14/03/2007 00:00:00".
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
            // Permission bits do not bind root, so access asks whether this user is really shut
            // out before the case is run.
            if (access(QFile::encodeName(folder).constData(), W_OK) == 0)
                QSKIP("this user writes into read-only folders");
            path = folder + QStringLiteral("/DUVError.log");
        } else if (kind == "pipe") {
            path = logPath_;
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == "proc") {
            path = QStringLiteral("/proc/DUVError.log");
        } else {
            // /dev/full can be opened but answers every write with "no space left", so the failure
            // comes only after the opening has worked.
            path = QStringLiteral("/dev/full");
            if (!QFileInfo::exists(path))
                QSKIP("no /dev/full here");
        }

        // Coming back from this call is part of the test: it may neither throw nor wait.
        // Afterwards the path must not hold a new log, the folder must still be a folder, and the
        // pipe must not have become a regular file.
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
        // Without an argument the executable's own folder is meant. The test holds only where that
        // folder can be written, since otherwise the path would be the one in the state folder.
        const QFileInfo log(errorLogPath());
        QCOMPARE(log.fileName(), QStringLiteral("DUVError.log"));
        QCOMPARE(log.absolutePath(), QFileInfo(QCoreApplication::applicationFilePath()).absolutePath());
    }

    // Beside the executable when its folder can be written; otherwise in the
    // user's state folder, under the same name and with the same bytes.
    void logPlace_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("beside");
        QTest::newRow("a folder of the user's own") << "writable" << true;
        QTest::newRow("a read-only folder, as /usr/bin") << "readonly" << false;
        // Root writes into read-only folders, but not into a process's folder in /proc.
        QTest::newRow("a folder closed even to root") << "proc" << false;
        QTest::newRow("no folder") << "missing" << false;
        QTest::newRow("a log there that cannot be written") << "readonly-log" << false;
    }

    void logPlace()
    {
        QFETCH(QString, kind);
        QFETCH(bool, beside);
        // This is set before errorLogPath is called, so that the fallback lands in the temporary
        // folder and not in the user's real one.
        const StateHome state(dir_.filePath(QStringLiteral("state")));
        QString folder = dir_.filePath(QStringLiteral("bin"));
        if (kind == "proc") {
            folder = QStringLiteral("/proc/self");
        } else if (kind != "missing") {
            QVERIFY(QDir().mkpath(folder));
            if (kind == "readonly")
                QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            if (kind == "readonly-log") {
                QFile log(folder + QStringLiteral("/DUVError.log"));
                QVERIFY(log.open(QIODevice::WriteOnly));
                log.close();
                QVERIFY(log.setPermissions(QFile::ReadOwner));
            }
            // closed is whatever has to refuse this user: the folder itself in one case, the log
            // inside it in the other. Root gets past both, and then the case is skipped.
            const QString closed = kind == "readonly" ? folder : folder + QStringLiteral("/DUVError.log");
            if (!beside && access(QFile::encodeName(closed).constData(), W_OK) == 0)
                QSKIP("this user writes into read-only files and folders");
        }

        const QString path = errorLogPath(folder);
        const QString expected = beside ? folder + QStringLiteral("/DUVError.log")
                                        : dir_.filePath(QStringLiteral("state/frota/DUVError.log"));
        QCOMPARE(path, expected);
        // Nothing has been written yet, so it is errorLogPath that makes the folder, open to its
        // owner alone.
        if (!beside)
            QCOMPARE(modeOf(QFileInfo(path).path()), 0700);

        writeWorkedExample(path);
        QCOMPARE(contentsOf(path), NewFileHeader + WorkedExampleBody);
        QCOMPARE(modeOf(path), 0600);

        // Deleting what a folder holds takes write permission on that folder, so the read-only one
        // is opened up before it is removed.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(dir_.filePath(QStringLiteral("state"))).removeRecursively();
        QDir(dir_.filePath(QStringLiteral("bin"))).removeRecursively();
    }

    void stateFolder_data()
    {
        QTest::addColumn<QString>("stateHome");
        QTest::addColumn<QString>("expected");
        QTest::newRow("XDG_STATE_HOME") << "/var/tmp/estado"
                                        << "/var/tmp/estado/frota/DUVError.log";
        QTest::newRow("unset: ~/.local/state") << ""
                                               << "HOME/.local/state/frota/DUVError.log";
        // A relative one is to be ignored.
        QTest::newRow("relative: ignored") << "estado"
                                           << "HOME/.local/state/frota/DUVError.log";
    }

    void stateFolder()
    {
        QFETCH(QString, stateHome);
        QFETCH(QString, expected);
        const StateHome state(stateHome);
        const QByteArray home = qgetenv("HOME");
        // The path is only worked out, so this home folder need not exist. The real one is put
        // back before the comparison, because a failed QCOMPARE returns at once and would leave
        // the wrong one for the rest of the run.
        qputenv("HOME", "/home/motorista");
        const QString path = stateFolderLogPath();
        qputenv("HOME", home);
        // HOME in the expected text is a placeholder: "HOME/.local/state" becomes
        // "/home/motorista/.local/state".
        QCOMPARE(path, QString(expected).replace(QStringLiteral("HOME"), QStringLiteral("/home/motorista")));
    }

    // A symbolic link in the log's place could point the record at any file
    // its user may write.
    void symbolicLinkIsNeverFollowed_data()
    {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("to an existing file") << true;
        QTest::newRow("to no file yet") << false;
    }

    void symbolicLinkIsNeverFollowed()
    {
        QFETCH(bool, targetExists);
        const QString target = dir_.filePath(QStringLiteral("alvo"));
        QFile::remove(target);
        if (targetExists) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("alheio\n");
        }
        QVERIFY(QFile::link(target, logPath_));

        writeWorkedExample(logPath_);

        // The entry must still be a link: the record may neither go through it nor replace it with
        // a plain file.
        QVERIFY(QFileInfo(logPath_).isSymLink());
        // Opening a link to a missing file in order to create it would make the target, so in that
        // case its absence is checked.
        if (targetExists)
            QCOMPARE(contentsOf(target), QByteArray("alheio\n"));
        else
            QVERIFY(!QFileInfo::exists(target));
        QFile::remove(target);
    }

    // A log already there is taken as it stands only when it is the user's
    // own and private; one of the user's own is made private; one another
    // account owns goes untouched, and the record to the state folder.
    void existingLogOwnerAndMode_data()
    {
        QTest::addColumn<bool>("othersFile");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("atStateFile");
        QTest::addColumn<bool>("written");
        QTest::addColumn<int>("modeAfter");
        QTest::newRow("own, private") << false << 0600 << false << true << 0600;
        QTest::newRow("own, readable by all") << false << 0644 << false << true << 0600;
        QTest::newRow("own, writable by its group") << false << 0660 << false << true << 0600;
        QTest::newRow("own, writable by all") << false << 0666 << false << true << 0600;
        // The set-group-id bit lies outside the nine permission bits; a check of those alone would
        // find 0600 and leave the bit in place.
        QTest::newRow("own, set-group-id") << false << 02600 << false << true << 0600;
        QTest::newRow("another's, writable by all") << true << 0666 << false << false << 0666;
        QTest::newRow("another's, readable by all") << true << 0644 << false << false << 0644;
        QTest::newRow("another's, private") << true << 0600 << false << false << 0600;
        // Nowhere else to go: the record is dropped.
        QTest::newRow("the state file itself another's") << true << 0666 << true << false << 0666;
    }

    void existingLogOwnerAndMode()
    {
        QFETCH(bool, othersFile);
        QFETCH(int, mode);
        QFETCH(bool, atStateFile);
        QFETCH(bool, written);
        QFETCH(int, modeAfter);
        const StateHome state(dir_.filePath(QStringLiteral("state")));
        const QString stateLog = stateFolderLogPath();
        const QString path = atStateFile ? stateLog : logPath_;
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        const QByteArray earlier = "an earlier record\r\n";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(earlier);
        }
        const QByteArray native = QFile::encodeName(path);
        // chmod is called directly because QFile's permissions have no set-group-id bit, which one
        // of the rows needs.
        QCOMPARE(::chmod(native.constData(), mode_t(mode)), 0);
        uid_t owner = ::geteuid();
        if (othersFile) {
            const passwd* nobody = ::getpwnam("nobody");
            if (!nobody || ::geteuid() != 0)
                QSKIP("giving a file to another account takes root and the account nobody");
            owner = nobody->pw_uid;
            QCOMPARE(::chown(native.constData(), owner, gid_t(-1)), 0);
        }

        // The path goes straight to the writer, without errorLogPath, so it is writeErrorLog
        // itself that turns to the state folder when the file belongs to another account.
        writeWorkedExample(path);

        struct stat status { };
        QCOMPARE(::lstat(native.constData(), &status), 0);
        QCOMPARE(status.st_uid, owner);
        QCOMPARE(int(status.st_mode & 07777), modeAfter);
        // These foreign-owner rows run as root, whom the system would let write into the file, so
        // unchanged contents come from the check of the owner and not from a refused opening.
        QCOMPARE(contentsOf(path), written ? earlier + NextRecordHeader + WorkedExampleBody : earlier);
        // A foreign log outside the state folder sends the record to a new file there, mode 0600
        // in a folder of 0700. A log of the user's own takes the record, and no state log may
        // appear. When the foreign file is the state log itself, the contents compared above
        // already say everything.
        if (!written && !atStateFile) {
            QCOMPARE(contentsOf(stateLog), NewFileHeader + WorkedExampleBody);
            QCOMPARE(modeOf(stateLog), 0600);
            QCOMPARE(modeOf(QFileInfo(stateLog).path()), 0700);
        } else if (!atStateFile) {
            QVERIFY(!QFileInfo::exists(stateLog));
        }
        QFile::remove(path);
        QDir(dir_.filePath(QStringLiteral("state"))).removeRecursively();
    }

    void stateFolderThatIsALinkIsRefused()
    {
        const StateHome state(dir_.filePath(QStringLiteral("state")));
        const QString elsewhere = dir_.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(QDir().mkpath(dir_.filePath(QStringLiteral("state"))));
        QVERIFY(QFile::link(elsewhere, dir_.filePath(QStringLiteral("state/frota"))));

        // /proc/self takes no new files, so errorLogPath has to turn to the state folder; the link
        // standing in place of frota makes it give an empty path.
        const QString path = errorLogPath(QStringLiteral("/proc/self"));
        // An empty path has to be accepted as well: the record is dropped, and nothing appears in
        // the folder behind the link.
        writeWorkedExample(path);

        QVERIFY(path.isEmpty());
        QVERIFY(QDir(elsewhere).isEmpty());
        QDir(dir_.filePath(QStringLiteral("state"))).removeRecursively();
        QDir(elsewhere).removeRecursively();
    }
};

QTEST_GUILESS_MAIN(TestErrorLog)
#include "test_error_log.moc"
