// Files that go wrong under a running module: the database file missing,
// read-only, or deleted or replaced while the window is open, the error log
// impossible to write, the chosen photo deleted before the save.
#include "module/module_state.h"
#include "module/start_up.h"
#include "registry/window/form_principal.h"
#include "platform/win1252.h"
#include "registry/photo/pending_photo.h"
#include "shell/diagnostics/error_log.h"
#include "registry/controls/plate_edit.h"
#include "support/form_fixture.h"
#include "support/modal_boxes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

#include <unistd.h>

namespace {

const QString kPlate = QStringLiteral("ABC-1234");

QMap<QString, QVariant> storedVehicle()
{
    return {{"PLACA", kPlate}, {"MARCA_MODELO", "FIAT UNO"}, {"ANO_FABRICACAO", 2015}, {"ANO_MODELO", 2016}, {"TANQUE", 48}, {"COR", "BRANCA"}};
}

// A window opened the way the host opens it, inside a shown parent.
struct Opening {
    explicit Opening(const QString& database)
    {
        parent->resize(1024, 768);
        parent->show();
        OpeningArguments args;
        args.caption = QStringLiteral("Veículos");
        args.parentWindow = parent->winId();
        args.moduleId = 3;
        args.databasePath = database;
        args.userName = QStringLiteral("SYSDBA");
        StartUp::open(args);
    }
    ~Opening()
    {
        if (TFormPrincipal* form = ModuleState::window().data())
            form->close();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QWidget> parent = std::make_unique<QWidget>();
};

QString limitedResources()
{
    return QString::fromUtf8(StartUp::limitedResourcesMessage);
}

} // namespace

class FaultsFilesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    void cleanup() { PendingPhoto::clear(); }

    void missingDatabaseStartsWithLimitedResources();
    void readOnlyDatabaseRefusesTheSaveAndKeepsTheRow();
    void databaseFileGoneUnderTheWindow_data();
    void databaseFileGoneUnderTheWindow();
    void unwritableErrorLogStillShowsTheError();
    void photoDeletedBeforeTheSave_data();
    void photoDeletedBeforeTheSave();
};

void FaultsFilesTest::missingDatabaseStartsWithLimitedResources()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("nenhum.fdb"));
    ModalBoxes boxes;
    {
        Opening opening(missing);
        QCOMPARE(boxes.texts(), QStringList{limitedResources()});
    }
    // Nothing was created on the way.
    QVERIFY(!QFile::exists(missing));
}

void FaultsFilesTest::readOnlyDatabaseRefusesTheSaveAndKeepsTheRow()
{
    TempDatabase db;
    db.insertVehicle(storedVehicle());
    // Root writes through any file mode, so the database itself is made
    // read-only, as a copy on read-only media is.
    QProcess gfix;
    gfix.start(QStringLiteral("gfix"), {QStringLiteral("-mode"), QStringLiteral("read_only"), QStringLiteral("-user"),
                                        QStringLiteral("SYSDBA"), db.path()});
    if (!gfix.waitForFinished(30000) || gfix.exitCode() != 0)
        QSKIP("gfix (firebird3.0-utils) cannot set the database read-only");

    ModalBoxes boxes;
    Opening opening(db.path());
    TFormPrincipal* form = ModuleState::window().data();
    QVERIFY(form);
    QCOMPARE(boxes.texts(), QStringList{});
    // A read-only database used to open on an empty fleet: the engine gave the
    // browse transaction an empty snapshot while the driver list's was open.
    QCOMPARE(form->EPlaca()->plate(), kPlate);
    form->ECor()->setText(QStringLiteral("PRETA"));
    form->Button5()->click();
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.texts().constFirst().contains(QLatin1String("read-only")), qPrintable(boxes.texts().join('\n')));
    QCOMPARE(db.scalar(QStringLiteral("SELECT COR FROM VEICULOS")).toString(), QStringLiteral("BRANCA"));
}

void FaultsFilesTest::databaseFileGoneUnderTheWindow_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("noticed");
    QTest::newRow("deleted") << "deleted" << true;
    QTest::newRow("another database moved over it") << "replaced" << true;
    QTest::newRow("moved away") << "moved" << true;
    // The engine then joins the old file, under the path that names the new one.
    QTest::newRow("replaced before the window opened, the old file held by another attachment")
        << "replaced under another attachment" << true;
    QTest::newRow("the same file linked back under its name") << "relinked" << false;
}

// The engine writes on into the file it opened: the saves used to report
// success, and were gone once the window closed.
void FaultsFilesTest::databaseFileGoneUnderTheWindow()
{
    QFETCH(QString, how);
    QFETCH(bool, noticed);

    FormFixture fixture;
    TempDatabase& db = fixture.database();
    db.insertVehicle(storedVehicle());
    TempDatabase other;
    const QByteArray path = QFile::encodeName(db.path());
    const QByteArray aside = path + ".aside";
    std::optional<TempConnection> holder;
    if (how == QLatin1String("replaced under another attachment")) {
        holder.emplace(db);
        QCOMPARE(::rename(QFile::encodeName(other.path()).constData(), path.constData()), 0);
    }
    TFormPrincipal& form = fixture.open();
    QCOMPARE(form.EPlaca()->plate(), kPlate);
    const QString logPath = errorLogPath();
    QFile::remove(logPath);

    if (holder) {
    } else if (how == QLatin1String("deleted")) {
        QCOMPARE(::unlink(path.constData()), 0);
    } else if (how == QLatin1String("replaced")) {
        QCOMPARE(::rename(QFile::encodeName(other.path()).constData(), path.constData()), 0);
    } else if (how == QLatin1String("moved")) {
        QCOMPARE(::rename(path.constData(), aside.constData()), 0);
    } else {
        QCOMPARE(::link(path.constData(), aside.constData()), 0);
        QCOMPARE(::unlink(path.constData()), 0);
        QCOMPARE(::link(aside.constData(), path.constData()), 0);
    }

    ModalBoxes boxes;
    const QString message = QStringLiteral(
                                "O arquivo do banco de dados foi removido ou substituído enquanto o módulo estava aberto: %1")
                                .arg(db.path());
    for (const QString& colour : {QStringLiteral("PRETA"), QStringLiteral("AZUL")}) {
        boxes.clear();
        form.ECor()->setText(colour);
        form.Button5()->click();
        if (!noticed) {
            QCOMPARE(boxes.texts(), QStringList());
            continue;
        }
        // Every save after the loss says so again.
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.texts().constFirst().startsWith(message), qPrintable(boxes.texts().constFirst()));
    }
    if (noticed) {
        QFile log(logPath);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray logged = log.readAll();
        QVERIFY(logged.contains(Win1252::encode(message)));
        QVERIFY(logged.contains("EDatabaseFileReplaced"));
    }

    // The window still closes, and nothing more is reported on the way.
    boxes.clear();
    form.close();
    QTRY_VERIFY(!fixture.form());
    QCOMPARE(boxes.texts(), QStringList());
    // Until the last attachment goes, the path leads the engine to the old file.
    holder.reset();
    if (how.startsWith(QLatin1String("replaced")))
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM VEICULOS")).toInt(), 0);
    if (how == QLatin1String("relinked"))
        QCOMPARE(db.scalar(QStringLiteral("SELECT COR FROM VEICULOS")).toString(), QStringLiteral("AZUL"));
}

void FaultsFilesTest::unwritableErrorLogStillShowsTheError()
{
    // A folder where the log file should be: no one, root included, can
    // open it as a file.
    const QString logPath = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("DUVError.log"));
    QFile::remove(logPath);
    QVERIFY(QDir().mkdir(logPath));
    struct RemoveAfter {
        QString path;
        ~RemoveAfter() { QDir(path).removeRecursively(); }
    } removeAfter{logPath};

    FormFixture fixture;
    fixture.database().insertVehicle(storedVehicle());
    TFormPrincipal& form = fixture.open();
    ModalBoxes boxes;
    form.ETanque()->setText(QStringLiteral("muito"));
    form.Button5()->click();

    QCOMPARE(boxes.count(), 1);
    QVERIFY(boxes.texts().constFirst().startsWith(QStringLiteral("'muito' is not a valid integer value")));
    QVERIFY(boxes.texts().constFirst().endsWith(QStringLiteral("Para mais informações fale com o Administrador do Sistema")));
    QVERIFY(QFileInfo(logPath).isDir());
    QVERIFY(QDir(logPath).isEmpty());
}

void FaultsFilesTest::photoDeletedBeforeTheSave_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("replacedByFolder");
    QTest::newRow("insert, file deleted: saved without a photo") << false << false;
    QTest::newRow("insert, file turned into a folder: saved without a photo") << false << true;
    QTest::newRow("update, file deleted: refused, nothing written") << true << false;
    QTest::newRow("update, file turned into a folder: refused, nothing written") << true << true;
}

void FaultsFilesTest::photoDeletedBeforeTheSave()
{
    QFETCH(bool, stored);
    QFETCH(bool, replacedByFolder);

    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("carro.jpg"));
    {
        QFile file(photo);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\xFF\xD8\xFF\xE0 not much of a picture");
    }
    FormFixture fixture;
    TempDatabase& db = fixture.database();
    if (stored) {
        auto row = storedVehicle();
        row.insert("FOTO", QStringLiteral("QUJD"));
        db.insertVehicle(row);
    }
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();
    if (!stored)
        form.Button3()->click();
    form.EPlaca()->setPlate(kPlate);
    form.EAnoFab()->setText(QStringLiteral("2015"));
    form.EAnoMod()->setText(QStringLiteral("2016"));
    form.ETanque()->setText(QStringLiteral("48"));
    form.ECor()->setText(QStringLiteral("AZUL"));
    // Chosen while the file was there...
    PendingPhoto::set(photo);
    // ...gone by the time the user saves.
    QVERIFY(QFile::remove(photo));
    if (replacedByFolder)
        QVERIFY(QDir().mkdir(photo));
    form.Button5()->click();

    if (stored) {
        QCOMPARE(fixture.errorClasses(), QStringList{QStringLiteral("EFOpenError")});
        QVERIFY(fixture.errors().constFirst().contains(photo));
        QCOMPARE(db.scalar(QStringLiteral("SELECT COR FROM VEICULOS")).toString(), QStringLiteral("BRANCA"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT FOTO FROM VEICULOS")).toString(), QStringLiteral("QUJD"));
    } else {
        QCOMPARE(fixture.errors(), QStringList());
        QCOMPARE(db.scalar(QStringLiteral("SELECT COR FROM VEICULOS")).toString(), QStringLiteral("AZUL"));
        QVERIFY(db.scalar(QStringLiteral("SELECT FOTO FROM VEICULOS")).isNull());
    }
}

QTEST_MAIN(FaultsFilesTest)
#include "test_faults_files.moc"
