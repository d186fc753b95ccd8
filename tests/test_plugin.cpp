// The plug-in as a host sees it: the built library loaded with dlopen, driven
// through its six exports only, with this executable playing the host.
#include "support/modal_boxes.h"
#include "support/temp_database.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTabWidget>
#include <QtTest>

#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>

namespace {

// The callbacks below are plain C functions with no context argument, so what they receive has to
// go into file-level lists. Values are appended in call order, which lets a test compare the whole
// sequence; init() empties the lists so that no test sees another's calls.
QList<std::int32_t> libOpenCalls;
QList<std::int32_t> libResetCalls;
QList<bool> enabledCalls;

} // namespace

// C linkage keeps the name unmangled and default visibility leaves it eligible for the dynamic
// symbol table, so a library loaded at run time can find it by this exact name. Renaming it or
// changing its parameter breaks the contract with the plug-in, and the compiler cannot notice.
extern "C" __attribute__((visibility("default"))) void SetLibOpen(std::int32_t id)
{
    libOpenCalls << id;
}
extern "C" __attribute__((visibility("default"))) void ResetLibOpen(std::int32_t id)
{
    libResetCalls << id;
}
// The parameter is a full 32-bit word although it stands for a Boolean, so the upper bytes are
// masked off first: 0x00000100 is recorded as false, 0x00000101 as true.
extern "C" __attribute__((visibility("default"))) void EnabledL1(std::uint32_t value)
{
    // Only the low byte carries the Boolean.
    enabledCalls << ((value & 0xFF) != 0);
}

namespace {

using IconFn = std::int32_t (*)();
using TextFn = void (*)(char16_t**);
using NewPositionFn = std::int32_t (*)();
using CallProcFn = void (*)(const char*, std::uintptr_t, std::int32_t, std::int32_t, const char*, const char*,
                            const char*, const char*);

// Filled once by initTestCase() and shared by all tests. The library is not unloaded between them,
// so state kept inside the plug-in carries over from one test to the next; that is why each test
// that opens a module also closes it.
struct Plugin {
    void* handle = nullptr;
    IconFn categoryIcon = nullptr;
    IconFn selectIcon = nullptr;
    TextFn category = nullptr;
    TextFn description = nullptr;
    NewPositionFn newPosition = nullptr;
    CallProcFn callProc = nullptr;
};

QString libraryPath()
{
    // FROTA_BIN_DIR is joined to the file name by literal concatenation, so the build must define
    // it as a quoted string.
    return QStringLiteral(FROTA_BIN_DIR "/libveiculos.so");
}

// Calls a text export through its in-out parameter and returns a QString copy. Ownership passes
// through the variable: the export receives a malloc buffer and leaves a pointer that this
// function releases with free(), so whatever it stores must come from the same allocator. If the
// pointer is replaced, the first buffer is not released here.
QString takeText(TextFn fn)
{
    // The variable holds a string of the C allocator before the call.
    auto* old = static_cast<char16_t*>(std::malloc(4 * sizeof(char16_t)));
    // The old value is a visible "x" and not an empty text, so an export that leaves the variable
    // untouched makes the caller's comparison fail.
    old[0] = u'x';
    old[1] = 0;
    char16_t* result = old;
    fn(&result);
    // fromUtf16() reads up to the terminating zero and copies, so the text outlives the free()
    // below. A null result becomes an empty string, and free() accepts null.
    const QString text = result ? QString::fromUtf16(result) : QString();
    std::free(result);
    return text;
}

// A host window with a central area that receives the module.
struct HostWindow {
    // Must be declared before area, whose initialiser takes its address: members are initialised
    // in declaration order. As the parent, top also deletes area, so nothing else may delete it.
    QWidget top;
    QWidget* area = new QWidget(&top);
    HostWindow()
    {
        top.resize(1100, 720);
        area->setGeometry(0, 0, 1100, 720);
        top.show();
    }
    // winId() makes Qt create a native window for the area if it has none yet. The plug-in is
    // given this number as its parent window, not a QWidget pointer.
    std::uintptr_t areaId() { return static_cast<std::uintptr_t>(area->winId()); }
    // Searches the direct children of the area, so a widget of the same name deeper down does not
    // match. Returns null when no module is there.
    QWidget* module() { return area->findChild<QWidget*>(QStringLiteral("FormPrincipal"), Qt::FindDirectChildrenOnly); }
};

} // namespace

class PluginTest : public QObject {
    Q_OBJECT

private:
    Plugin plugin;

    // Plays the host's opening call, then runs the pending events so that the tests look at a
    // window that has settled. The local called version holds the path of the library; it and
    // database must live until callProc() returns, because raw pointers into them are passed.
    void open(HostWindow& host, const QByteArray& database, std::int32_t id, const char* password = "")
    {
        const QByteArray version = libraryPath().toLocal8Bit();
        // The module name is passed as single-byte text, with 0xED for the accented i. The literal
        // is split because a hex escape takes in every hex digit that follows, and the "c" of
        // "culos" is one.
        plugin.callProc("Ve\xED"
                        "culos",
                        host.areaId(), id, 0, database.constData(), "SYSDBA", password,
                        version.constData());
        QCoreApplication::processEvents();
    }

    // Closes the module and proves that it was really destroyed: the QPointer turns null when the
    // widget dies. processEvents() would leave a DeferredDelete event waiting, so it is sent
    // explicitly. A failing QVERIFY returns from this helper only, and the calling test runs on
    // with the failure recorded.
    static void closeModule(QWidget* module)
    {
        QPointer<QWidget> guard(module);
        module->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(guard.isNull());
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        // RTLD_NOW resolves the library's undefined functions at once, so a missing one fails here
        // and not halfway through a test. RTLD_LOCAL keeps its symbols out of the global scope,
        // hence the lookups through the handle.
        plugin.handle = dlopen(libraryPath().toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(plugin.handle, dlerror());
        plugin.categoryIcon = reinterpret_cast<IconFn>(dlsym(plugin.handle, "CategoryIcon"));
        plugin.selectIcon = reinterpret_cast<IconFn>(dlsym(plugin.handle, "SelectIcon"));
        plugin.category = reinterpret_cast<TextFn>(dlsym(plugin.handle, "Category"));
        plugin.description = reinterpret_cast<TextFn>(dlsym(plugin.handle, "Description"));
        plugin.newPosition = reinterpret_cast<NewPositionFn>(dlsym(plugin.handle, "NewPosition"));
        plugin.callProc = reinterpret_cast<CallProcFn>(dlsym(plugin.handle, "CallProc"));
        // dlsym() gives null for a missing name. A failure in initTestCase() makes Qt Test skip
        // the test functions, so none of them calls through a null pointer.
        QVERIFY(plugin.categoryIcon && plugin.selectIcon && plugin.category && plugin.description
                && plugin.newPosition && plugin.callProc);
    }

    void init()
    {
        libOpenCalls.clear();
        libResetCalls.clear();
        enabledCalls.clear();
    }

    void exportsOnlyItsEntryPoints()
    {
        QProcess nm;
        // "-D" lists the dynamic symbols and "--defined-only" drops those the library merely
        // imports. A useful line has three fields, address, type and name; the empty piece after
        // the last newline has one and is skipped below.
        nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), libraryPath()});
        QVERIFY(nm.waitForFinished());
        QStringList names;
        for (const QByteArray& line : nm.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            // The linker's own markers (_end, _edata, __bss_start) are no exports.
            if (parts.size() == 3 && !parts[2].startsWith('_'))
                names << QString::fromLatin1(parts[2]);
        }
        // The comparison depends on order, so a new export has to be added to the expected list at
        // its sorted place.
        names.sort();
        // The six, and the optional question before a close.
        QCOMPARE(names, (QStringList{"CallProc", "Category", "CategoryIcon", "CloseQuery", "Description",
                                     "NewPosition", "SelectIcon"}));
    }

    void describesItself()
    {
        QCOMPARE(plugin.categoryIcon(), 24);
        QCOMPARE(plugin.selectIcon(), 24);
        QCOMPARE(takeText(plugin.category), QStringLiteral("Transportes"));
        const QString description = takeText(plugin.description);
        // The word has 8 UTF-16 units but 9 bytes in UTF-8, so bytes widened one by one would give
        // size 9. The next check names the code unit as a number, which does not depend on the
        // encoding of this source.
        QCOMPARE(description.size(), 8);
        QCOMPARE(description.at(2).unicode(), char16_t(0x00ED));
        QCOMPARE(description, QStringLiteral("Veículos"));
    }

    // Qt Test runs the slots in declaration order, so this one has to stay above the first test
    // that opens a module.
    void newPositionBeforeAnyOpeningDoesNothing() { QCOMPARE(plugin.newPosition(), 0); }

    void refusedConnectionLeavesLimitedWindow()
    {
        HostWindow host;
        // Created before open(), because the box appears during that call and has to be caught
        // there.
        ModalBoxes boxes;
        open(host, "/nonexistent/folder/frota.fdb", 7);

        QCOMPARE(boxes.texts(), QStringList{"Módulo iniciando com recursos limitados."});
        QCOMPARE(boxes.titles(), QStringList{"Informação"});
        QCOMPARE(libOpenCalls, QList<std::int32_t>{7});
        QWidget* module = host.module();
        QVERIFY(module);
        QCOMPARE(module->findChild<QLabel*>("FCaption")->text(), QStringLiteral("Veículos"));
        // Without a connection the label keeps its own object name as text;
        // opensOnTheFirstVehicle() sees it replaced by the version.
        QCOMPARE(module->findChild<QLabel*>("LVersao")->text(), QStringLiteral("LVersao"));
        QVERIFY(!module->findChild<QTabWidget*>("PageControl2")->isVisible());

        closeModule(module);
        QCOMPARE(libResetCalls, QList<std::int32_t>{7});
        QCOMPARE(plugin.newPosition(), 0);
    }

    void opensOnTheFirstVehicle()
    {
        TempDatabase db;
        // Inserted out of order and with a repeated name, so the four entries checked below are
        // the dashed line, ANA, ANA and JOSE: sorted, with duplicates kept. The vehicle stores
        // "ana" in lower case and must still select index 1, the first ANA.
        db.execute("INSERT INTO MOTORISTA (NOME) VALUES ('JOSE')");
        db.execute("INSERT INTO MOTORISTA (NOME) VALUES ('ANA')");
        db.execute("INSERT INTO MOTORISTA (NOME) VALUES ('ANA')");
        db.insertVehicle({{"PLACA", "ABC-1234"}, {"MARCA_MODELO", "VW GOL"}, {"MOTORISTA_RESPONSAVEL", "ana"}});
        db.insertVehicle({{"PLACA", "XYZ-9876"}, {"MARCA_MODELO", "FIAT UNO"}});

        HostWindow host;
        ModalBoxes boxes;
        open(host, db.path().toLocal8Bit(), 3);

        QCOMPARE(boxes.texts(), QStringList{});
        QWidget* module = host.module();
        QVERIFY(module);
        QCOMPARE(module->geometry(), host.area->rect());
        QCOMPARE(module->findChild<QLabel*>("LVersao")->text(), QStringLiteral("Versão: " FROTA_VERSION));
        auto* drivers = module->findChild<QComboBox*>("CMotorista");
        QCOMPARE(drivers->count(), 4);
        QCOMPARE(drivers->itemText(0), QStringLiteral("------------------------"));
        QCOMPARE(drivers->itemText(1), QStringLiteral("ANA"));
        QCOMPARE(drivers->itemText(2), QStringLiteral("ANA"));
        QCOMPARE(drivers->currentIndex(), 1);
        // Read through the property system, so this test needs no header of the plate control.
        QCOMPARE(module->findChild<QObject*>("EPlaca")->property("text").toString(), QStringLiteral("ABC-1234"));
        auto* content = module->findChild<QTabWidget*>("PageControl2");
        QVERIFY(content->isVisible());
        // Each half is truncated by itself, so the formula must be kept in this form: for widths
        // 1100 and 901 it gives 550 - 450 = 100, while (1100 - 901) / 2 would give 99.
        QCOMPARE(content->x(), module->width() / 2 - content->width() / 2);

        closeModule(module);
        QCOMPARE(libResetCalls, QList<std::int32_t>{3});
    }

    void noticeShowsOnOpening()
    {
        static const char* months[] = {"JANEIRO", "FEVEREIRO", "MARÇO", "ABRIL", "MAIO", "JUNHO",
                                       "JULHO", "AGOSTO", "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO"};
        // Taken from today's date so that the document falls due whenever the test runs. month()
        // counts from 1, the array from 0: March is 3 and picks index 2.
        const QString thisMonth = QString::fromUtf8(months[QDate::currentDate().month() - 1]);
        TempDatabase db;
        db.insertVehicle({{"PLACA", "ABC-1234"}, {"DESCRICAO", "VW GOL - 2010"}, {"MES_VENCIMENTO_DOCUMENTO", thisMonth}});

        HostWindow host;
        ModalBoxes boxes;
        open(host, db.path().toLocal8Bit(), 1);
        QCOMPARE(boxes.count(), 1);
        QVERIFY(boxes.texts().first().endsWith("ABC-1234 - VW GOL - 2010 - "));
        closeModule(host.module());
    }

    void handlerErrorsAreLoggedAndShown()
    {
        TempDatabase db;
        db.insertVehicle({{"PLACA", "ABC-1234"}, {"ANO_FABRICACAO", 2010}, {"ANO_MODELO", 2010}, {"TANQUE", 50}});
        const QString log = QCoreApplication::applicationDirPath() + QStringLiteral("/DUVError.log");
        // A log from an earlier run would satisfy the checks on its own, so it goes first; the
        // file read below then comes from this run.
        QFile::remove(log);

        HostWindow host;
        ModalBoxes boxes;
        open(host, db.path().toLocal8Bit(), 2);
        QWidget* module = host.module();
        // The other numbers of the vehicle are valid, so the tank is the one field whose
        // conversion can fail when the button is clicked.
        module->findChild<QLineEdit*>("ETanque")->setText(QStringLiteral("12a"));
        QTest::mouseClick(module->findChild<QAbstractButton*>("Button5"), Qt::LeftButton);

        QCOMPARE(boxes.texts(), QStringList{"'12a' is not a valid integer value\n\n"
                                            "Para mais informações fale com o Administrador do Sistema"});
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The log is compared as raw bytes: CRLF line ends and one byte per accented letter, such
        // as 0xE7 0xE3 in the description label. The log holds the bare message, without the
        // advice to the user that the box adds.
        QVERIFY(bytes.startsWith(QByteArray(62, '=') + "\r\n\r\nDATA/HORA............: "));
        QVERIFY(bytes.contains("\r\nTipo de Erro.........: EConvertError\r\n"));
        QVERIFY(bytes.contains("\r\nDescri\xE7\xE3o............: '12a' is not a valid integer value\r\n"));
        QVERIFY(bytes.endsWith("\r\nM\xF3"
                               "dulo...............: Ve\xED"
                               "culos\r\n\r\n"));
        closeModule(module);
    }

    void newestOpeningOwnsTheModuleState()
    {
        TempDatabase db;
        HostWindow first;
        HostWindow second;
        ModalBoxes boxes;
        open(first, db.path().toLocal8Bit(), 11);
        open(second, db.path().toLocal8Bit(), 12);
        QCOMPARE(libOpenCalls, (QList<std::int32_t>{11, 12}));

        closeModule(first.module());
        // The plug-in keeps one current id, that of the latest opening. Closing the first window
        // therefore reports 12 and not 11.
        QCOMPARE(libResetCalls, QList<std::int32_t>{12});

        // NewPosition acts on the second window only.
        second.module()->hide();
        plugin.newPosition();
        QVERIFY(second.module()->isVisible());
        closeModule(second.module());
    }

    void minimiseAndRestoreTellTheHost()
    {
        TempDatabase db;
        HostWindow host;
        ModalBoxes boxes;
        open(host, db.path().toLocal8Bit(), 5);
        QWidget* module = host.module();
        // Drops whatever the opening itself reported, so the list starts at the minimise click. It
        // then grows to true (minimised), false (brought back by NewPosition) and true (host area
        // resized).
        enabledCalls.clear();

        auto* minimise = module->findChild<QAbstractButton*>("btMinimizar");
        QTest::mouseClick(minimise, Qt::LeftButton);
        QVERIFY(!module->isVisible());
        QCOMPARE(enabledCalls, QList<bool>{true});

        QCOMPARE(plugin.newPosition(), 0);
        QVERIFY(module->isVisible());
        QCOMPARE(module->geometry(), host.area->rect());
        QCOMPARE(enabledCalls, (QList<bool>{true, false}));

        // Any other resize takes its turn.
        host.area->resize(900, 600);
        QCoreApplication::processEvents();
        QCOMPARE(module->size(), QSize(900, 600));
        QCOMPARE(enabledCalls, (QList<bool>{true, false, true}));

        auto* close = module->findChild<QAbstractButton*>("btFechar");
        // Taken before the click, since the button belongs to the module and both are gone after
        // the deferred delete; neither raw pointer may be used from there on.
        QPointer<QWidget> guard(module);
        QTest::mouseClick(close, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(guard.isNull());
        QCOMPARE(libResetCalls, QList<std::int32_t>{5});
        QCOMPARE(plugin.newPosition(), 0);
    }
};

QTEST_MAIN(PluginTest)
#include "test_plugin.moc"
