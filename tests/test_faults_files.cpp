// Files that go wrong under a running module: the database file missing or
// read-only, the error log impossible to write, the chosen photo deleted
// before the save.
#include "module/module_state.h"
#include "module/start_up.h"
#include "registry/form_principal.h"
#include "registry/photo/pending_photo.h"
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

namespace {

const QString kPlate = QStringLiteral("ABC-1234");

QMap<QString, QVariant> storedVehicle()
{
    return {{"PLACA", kPlate}, {"MARCA_MODELO", "FIAT UNO"}, {"ANO_FABRICACAO", 2015},
            {"ANO_MODELO", 2016},  {"TANQUE", 48},              {"COR", "BRANCA"}};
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
    QCOMPARE(form->EPlaca->text(), kPlate);
    form->ECor->setText(QStringLiteral("PRETA"));
    form->Button5->click();
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.texts().constFirst().contains(QLatin1String("read-only")), qPrintable(boxes.texts().join('\n')));
    QCOMPARE(db.scalar(QStringLiteral("SELECT COR FROM VEICULOS")).toString(), QStringLiteral("BRANCA"));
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
    form.ETanque->setText(QStringLiteral("muito"));
    form.Button5->click();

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
        form.Button3->click();
    form.EPlaca->setText(kPlate);
    form.EAnoFab->setText(QStringLiteral("2015"));
    form.EAnoMod->setText(QStringLiteral("2016"));
    form.ETanque->setText(QStringLiteral("48"));
    form.ECor->setText(QStringLiteral("AZUL"));
    // Chosen while the file was there...
    PendingPhoto::set(photo);
    // ...gone by the time the user saves.
    QVERIFY(QFile::remove(photo));
    if (replacedByFolder)
        QVERIFY(QDir().mkdir(photo));
    form.Button5->click();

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
