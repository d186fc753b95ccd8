// The host's pure pieces: icon table, locale, Qt's translations, plugin
// folder, database locations, command line, the window's first place, the
// demo fleet's data and the module loader.
#include "host/database_location.h"
#include "host/demo_fleet.h"
#include "host/host_callbacks.h"
#include "host/host_icons.h"
#include "host/host_locale.h"
#include "host/host_options.h"
#include "host/module_library.h"
#include "host/plugin_folder.h"
#include "host/qt_translations.h"
#include "host/screenshot_session.h"
#include "host/window_placement.h"
#include "platform/win1252.h"
#include "registry/photo/base64.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QDialogButtonBox>
#include <QTemporaryDir>
#include <QtTest>

// Checks the host's helper functions in one process, feeding them fixed inputs and comparing the
// results with values written out in full, so no host program or database is started. A slot whose
// name ends in _data fills a table, and Qt Test runs the slot of the same name once per row, with
// QFETCH reading the columns by name and type. The class has no fields. What outlives a test is
// process-wide: the default locale set before the first one, the translations installed for Qt's
// dialogs and the single HostCallbacks instance. Paths that must exist are made in temporary
// folders, which go when the test returns.
class TestHostUnits : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other slots. It fixes the locale that default-constructed
    // QLocale objects take, so the machine's own settings do not leak into results.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void iconTable_data();
    void iconTable();
    void locale_data();
    void locale();
    void qtSpeaksPortuguese();
    void firstPlacement_data();
    void firstPlacement();
    void keptOnScreen_data();
    void keptOnScreen();
    void pluginFolderRule();
    void localDatabase_data();
    void localDatabase();
    void enabledReadsLowByte_data();
    void enabledReadsLowByte();
    void options_data();
    void options();
    void boxPicturePath_data();
    void boxPicturePath();
    void demoMonths_data();
    void demoMonths();
    void demoFitsColumns();
    void demoPhotoIsJpeg();
    void libraryThatIsNoModule();
    void builtModuleDescribesItself();
};

void TestHostUnits::iconTable_data()
{
    QTest::addColumn<int>("number");
    // The enum travels as an int, so the column needs no metatype for HostIconKind and a failure
    // prints a number.
    QTest::addColumn<int>("kind");
    QTest::newRow("transport") << 24 << int(HostIconKind::Transport);
    QTest::newRow("folder") << 1 << int(HostIconKind::Folder);
    // 23 lies right beside a known number: an unlisted one falls back to the default icon, not to
    // its neighbour.
    QTest::newRow("unknown") << 23 << int(HostIconKind::Default);
    // The sign counts: -24 must not be read as 24, the transport icon.
    QTest::newRow("negative") << -24 << int(HostIconKind::Default);
}

void TestHostUnits::iconTable()
{
    QFETCH(int, number);
    QFETCH(int, kind);
    QCOMPARE(int(hostIconKind(number)), kind);
    // Runs for the unknown and negative rows too, so a module with an odd icon number still gets
    // something to draw.
    QVERIFY(!hostIcon(number).pixmap(24, 24).isNull());
}

void TestHostUnits::locale_data()
{
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("expected");
    // Only the C locale, which names no language, is replaced. The other rows show that a language
    // the user chose is kept, even a different Portuguese.
    QTest::newRow("C gets Brazilian Portuguese") << "C"
                                                 << "pt_BR";
    QTest::newRow("English stays") << "en_US"
                                   << "en_US";
    QTest::newRow("European Portuguese stays") << "pt_PT"
                                               << "pt_PT";
}

void TestHostUnits::locale()
{
    QFETCH(QString, system);
    QFETCH(QString, expected);
    const QLocale chosen = hostLocale(QLocale(system));
    QCOMPARE(chosen.name(), expected);
    // The name alone does not prove the formats, so the replaced locale also has to write 1234.56
    // with a point for thousands and a decimal comma, and 7 March with the day first.
    if (expected == QLatin1String("pt_BR")) {
        QCOMPARE(chosen.toString(1234.56, 'f', 2), QStringLiteral("1.234,56"));
        QCOMPARE(chosen.toString(QDate(2024, 3, 7), QLocale::ShortFormat), QStringLiteral("07/03/2024"));
    }
}

// Qt's own file dialog, in Portuguese also after a change of folder (its
// accept button is named anew then).
void TestHostUnits::qtSpeaksPortuguese()
{
    // Comes before the dialog is built, since the dialog takes its texts from the translators
    // installed by then.
    QVERIFY2(installQtTranslations(), "qtbase_pt_BR.qm is missing: install qt6-translations-l10n");
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("fotos"));
    QFileDialog dialog(nullptr, QStringLiteral("Banco de dados"), dir.path());
    // A native dialog belongs to the platform and has no Qt child widgets, so the findChild calls
    // below would return null.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.show();
    // Done after show() on purpose: the change of folder makes the dialog name its accept button
    // again, and that second text must be Portuguese as well.
    dialog.setDirectory(dir.filePath("fotos"));
    QCoreApplication::processEvents();

    auto* lookIn = dialog.findChild<QLabel*>("lookInLabel");
    auto* fileName = dialog.findChild<QLabel*>("fileNameLabel");
    auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
    // The names looked up are those Qt gives its own widgets inside the dialog. Stopping here on a
    // missing one avoids reading through a null pointer.
    QVERIFY(lookIn && fileName && buttons);
    QCOMPARE(lookIn->text(), QStringLiteral("Procurar em:"));
    QCOMPARE(fileName->text(), QStringLiteral("&Nome do arquivo:"));
    const QPushButton* accept = buttons->button(QDialogButtonBox::Open);
    QVERIFY(accept);
    QCOMPARE(accept->text(), QStringLiteral("&Abrir"));
}

void TestHostUnits::firstPlacement_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("maximised");
    // The expected geometry is the window without its frame, which is counted as 8 pixels left,
    // right and below and 32 above. A 1280 x 860 window thus needs 1296 x 900. On 1920 x 1080 that
    // leaves 624 across and 180 down: x is 312 + 8 = 320 and y is 90 + 32 = 122.
    QTest::newRow("full HD: centred") << QRect(0, 0, 1920, 1080) << QRect(320, 122, 1280, 860) << false;
    // The free area less a panel at the top; a second screen to the right.
    QTest::newRow("second screen with a panel")
        << QRect(1920, 27, 1920, 1053) << QRect(2240, 136, 1280, 860) << false;
    // 768 is less than the 900 needed, so the window is maximised. Its geometry is then the free
    // area less the frame: 1366 - 16 = 1350 wide and 768 - 40 = 728 high.
    QTest::newRow("1366 x 768: maximised") << QRect(0, 0, 1366, 768) << QRect(8, 32, 1350, 728) << true;
    QTest::newRow("1280 x 800: maximised") << QRect(0, 0, 1280, 800) << QRect(8, 32, 1264, 760) << true;
    // As wide as the window itself leaves no room for its borders.
    QTest::newRow("1280 x 1024: maximised") << QRect(0, 0, 1280, 1024) << QRect(8, 32, 1264, 984) << true;
    // The limit itself: 1296 x 900 is exactly window plus frame and still counts as fitting. One
    // pixel less either way would not hold the frame.
    QTest::newRow("just room for the frame") << QRect(0, 0, 1296, 900) << QRect(8, 32, 1280, 860) << false;
}

void TestHostUnits::firstPlacement()
{
    QFETCH(QRect, available);
    QFETCH(QRect, geometry);
    QFETCH(bool, maximised);
    // The leading :: is needed, as this slot has the same name and would hide the free function.
    const WindowPlacement placement = ::firstPlacement(available, QSize(1280, 860));
    QCOMPARE(placement.geometry, geometry);
    QCOMPARE(placement.maximised, maximised);
    QVERIFY(available.contains(placement.geometry));
}

void TestHostUnits::keptOnScreen_data()
{
    QTest::addColumn<QRect>("remembered");
    QTest::addColumn<QRect>("kept");
    // Right edge 900 and bottom edge 700 stay inside the area less the frame, so nothing moves.
    QTest::newRow("on the screen: unchanged") << QRect(100, 100, 800, 600) << QRect(100, 100, 800, 600);
    // Height is cut to 768 - 40 = 728, while the width of 1280 fits in 1350 and is kept. The
    // corner moves from 0, 0 to 8, 32 to leave room for the frame.
    QTest::newRow("from a larger screen: shrunk") << QRect(0, 0, 1280, 860) << QRect(8, 32, 1280, 728);
    // The size is kept and only x changes: 1366 - 8 - 800 = 558.
    QTest::newRow("off the right edge: moved back") << QRect(1000, 100, 800, 600) << QRect(558, 100, 800, 600);
    QTest::newRow("above the top: title bar reachable") << QRect(100, -50, 800, 600) << QRect(100, 32, 800, 600);
}

void TestHostUnits::keptOnScreen()
{
    QFETCH(QRect, remembered);
    QFETCH(QRect, kept);
    QCOMPARE(::keptOnScreen(QRect(0, 0, 1366, 768), remembered), kept);
}

void TestHostUnits::pluginFolderRule()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString buildBin = root.filePath("build/bin");
    const QString prefixBin = root.filePath("usr/bin");
    // The folder layout decides the answer: usr/bin has lib/frota/plugins under its prefix,
    // build/bin has not. All three folders must exist before the first question is asked.
    const QString installed = root.filePath("usr/lib/frota/plugins");
    QVERIFY(QDir().mkpath(buildBin) && QDir().mkpath(prefixBin) && QDir().mkpath(installed));

    // The build tree: the module lands beside the host.
    QCOMPARE(pluginFolder(buildBin), buildBin);
    // Installed: found from the host's own prefix.
    QCOMPARE(pluginFolder(prefixBin), installed);
    // Asked for on the command line: that folder, even when it is missing.
    QCOMPARE(pluginFolder(prefixBin, root.filePath("other")), root.filePath("other"));
}

void TestHostUnits::localDatabase_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<bool>("local");
    QTest::newRow("absolute file") << "/var/lib/frota/frota.fdb" << true;
    QTest::newRow("relative file") << "dados/frota.fdb" << true;
    // A colon alone does not make a server name; the leading ./ marks this as a file.
    QTest::newRow("dot relative with colon") << "./a:b.fdb" << true;
    QTest::newRow("home") << "~/frota.fdb" << true;
    QTest::newRow("server") << "servidor:/dados/frota.fdb" << false;
    QTest::newRow("server and port") << "servidor/3050:/dados/frota.fdb" << false;
    QTest::newRow("alias on a server") << "localhost:frota" << false;
    QTest::newRow("url") << "inet://servidor/frota" << false;
}

void TestHostUnits::localDatabase()
{
    QFETCH(QString, database);
    QFETCH(bool, local);
    QCOMPARE(DatabaseLocation::isLocal(database), local);
    // A local name becomes absolute, "~/" included, so it no longer depends on the working folder.
    // A server name comes back unchanged, because its path means something only on that server.
    const QString normalized = DatabaseLocation::normalized(database);
    if (local)
        QVERIFY2(QDir::isAbsolutePath(normalized), qPrintable(normalized));
    else
        QCOMPARE(normalized, database);
}

void TestHostUnits::enabledReadsLowByte_data()
{
    QTest::addColumn<quint32>("raw");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("true") << 1u << true;
    QTest::newRow("false") << 0u << false;
    // Bits above the low byte are whatever the register held before.
    QTest::newRow("false with garbage above") << 0xabcd0100u << false;
    QTest::newRow("true with garbage above") << 0xffffff01u << true;
}

void TestHostUnits::enabledReadsLowByte()
{
    QFETCH(quint32, raw);
    QFETCH(bool, enabled);
    // The spy has to be connected before the call, as it records only later signals. No event loop
    // runs in between, so the signal must be emitted within enabledL1 itself.
    QSignalSpy spy(&HostCallbacks::instance(), &HostCallbacks::listEnabled);
    HostCallbacks::instance().enabledL1(raw);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), enabled);
}

void TestHostUnits::options_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("database");
    QTest::newRow("plain") << QStringList{"frota", "--database", "/tmp/x.fdb", "--open", "Veículos"} << QString()
                           << "/tmp/x.fdb";
    // The path to create is not reported as the database to open, so that field stays empty.
    QTest::newRow("create with demo") << QStringList{"frota", "--create-database", "/tmp/y.fdb", "--demo"}
                                      << QString() << QString();
    // The message names the option but not the value after it, so a password typed there is not
    // repeated in the error.
    QTest::newRow("no password option") << QStringList{"frota", "--password", "segredo"}
                                        << "Opção desconhecida: --password" << QString();
    QTest::newRow("demo alone") << QStringList{"frota", "--demo"}
                                << "--demo só vale junto com --create-database." << QString();
    // A bare file name is refused and not taken as the database.
    QTest::newRow("stray argument") << QStringList{"frota", "frota.fdb"} << "Argumento inesperado: frota.fdb"
                                    << QString();
}

void TestHostUnits::options()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    QFETCH(QString, database);
    const HostOptions options = parseHostOptions(arguments);
    QCOMPARE(options.error, error);
    QCOMPARE(options.database, database);
}

void TestHostUnits::boxPicturePath_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");
    QTest::newRow("png") << "/tmp/tela.png"
                         << "/tmp/tela-mensagem1.png";
    // The suffix is matched without regard to case and written back in lower case.
    QTest::newRow("upper case") << "/tmp/tela.PNG"
                                << "/tmp/tela-mensagem1.png";
    QTest::newRow("no suffix") << "/tmp/tela"
                               << "/tmp/tela-mensagem1.png";
}

void TestHostUnits::boxPicturePath()
{
    QFETCH(QString, file);
    QFETCH(QString, expected);
    // The 1 is the number that ends up in "-mensagem1", before the suffix.
    QCOMPARE(ScreenshotSession::boxPicturePath(file, 1), expected);
}

void TestHostUnits::demoMonths_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("thisMonth");
    QTest::addColumn<QString>("nextMonth");
    QTest::newRow("march") << QDate(2024, 3, 15) << QStringLiteral("MARÇO") << QStringLiteral("ABRIL");
    QTest::newRow("november") << QDate(2024, 11, 30) << QStringLiteral("NOVEMBRO") << QStringLiteral("DEZEMBRO");
    // The month after December is January, and the 31st must not push the date past it.
    QTest::newRow("december wraps") << QDate(2024, 12, 31) << QStringLiteral("DEZEMBRO") << QStringLiteral("JANEIRO");
}

void TestHostUnits::demoMonths()
{
    QFETCH(QDate, today);
    QFETCH(QString, thisMonth);
    QFETCH(QString, nextMonth);
    int dueNow = 0;
    int dueNext = 0;
    const QList<DemoFleet::Vehicle> fleet = DemoFleet::vehicles(today);
    for (const DemoFleet::Vehicle& v : fleet) {
        // A bool adds 0 or 1, so these two lines count the vehicles due in each month.
        dueNow += v.dueMonth == thisMonth;
        dueNext += v.dueMonth == nextMonth;
        // Purchase dates are measured against the day passed in, so none may lie in its future.
        QVERIFY2(v.purchaseDate <= today, qPrintable(v.plate));
    }
    QVERIFY(dueNow >= 2);
    QVERIFY(dueNext >= 2);
}

// Every text must fit its column and Windows-1252, or the insert fails.
void TestHostUnits::demoFitsColumns()
{
    const QDate today(2024, 6, 1);
    const QList<DemoFleet::Vehicle> fleet = DemoFleet::vehicles(today);
    QVERIFY(fleet.size() >= 20);
    QSet<QString> plates;
    // Three capitals, a hyphen and four digits, anchored at both ends so that longer text does not
    // pass.
    const QRegularExpression plateForm(QStringLiteral("^[A-Z]{3}-[0-9]{4}$"));
    const QStringList fuels{"DIESEL", "GASOLINA", "ALCOOL", "GNV", "GASOLINA/ALCOOL", "GASOLINA/GAS"};
    for (const DemoFleet::Vehicle& v : fleet) {
        QVERIFY2(plateForm.match(v.plate).hasMatch(), qPrintable(v.plate));
        // A repeated plate fails here, with the plate as the message.
        QVERIFY2(!plates.contains(v.plate), qPrintable(v.plate));
        plates.insert(v.plate);
        QVERIFY(fuels.contains(v.fuel));
        // Sizes are in UTF-16 units. Windows-1252 uses one byte per character, so for text it can
        // encode the count equals the bytes stored.
        QVERIFY(v.plateState.size() == 2 && v.renavam.size() <= 20 && v.chassis.size() == 17);
        QVERIFY2(v.owner.size() <= 50 && v.makeModel.size() <= 20 && v.colour.size() <= 10, qPrintable(v.plate));
        QVERIFY(v.description().size() <= 50 && v.dueMonth.size() <= 10);
        // Notes with a line feed must contain a carriage return and line feed pair.
        QVERIFY(v.notes.contains(QStringLiteral("\r\n")) || !v.notes.contains(u'\n'));
        for (const QString& text : {v.owner, v.notes, v.driver, v.dueMonth})
            QVERIFY2(Win1252::canEncode(text), qPrintable(text));
    }
    for (const DemoFleet::Driver& d : DemoFleet::drivers(today))
        QVERIFY(d.name.size() <= 50 && d.licence.size() <= 5 && Win1252::canEncode(d.name));
}

void TestHostUnits::demoPhotoIsJpeg()
{
    const DemoFleet::Vehicle vehicle = DemoFleet::vehicles(QDate(2024, 6, 1)).constFirst();
    const QByteArray jpeg = DemoFleet::photo(vehicle);
    // FF D8 is the marker that starts a JPEG stream.
    QVERIFY(jpeg.startsWith("\xff\xd8"));
    const QImage image = QImage::fromData(jpeg, "JPEG");
    // Data that cannot be decoded gives a null image of size 0 x 0, so this also catches a broken
    // picture.
    QCOMPARE(image.size(), QSize(320, 240));
    // Stored as one Base64 line.
    QVERIFY(!Base64::encode(jpeg).contains('\n'));
}

void TestHostUnits::libraryThatIsNoModule()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile broken(folder.filePath("libquebrado.so"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("isto não é uma biblioteca");
    // Closing writes the buffered text to disk before the loader looks at the file.
    broken.close();

    // One bad library must not stop the scan: it becomes an entry in failures and adds no module.
    // Only the start of the message is compared, since the system's loader may word the rest
    // differently.
    const ModuleCatalog catalog = loadModules(folder.path());
    QVERIFY(catalog.modules.empty());
    QCOMPARE(catalog.failures.size(), 1);
    QVERIFY2(catalog.failures.constFirst().startsWith("Não foi possível carregar libquebrado.so"),
             qPrintable(catalog.failures.constFirst()));
}

void TestHostUnits::builtModuleDescribesItself()
{
    QString error;
    auto module = ModuleLibrary::load(QStringLiteral(FROTA_BIN_DIR "/libveiculos.so"), &error);
    // Must come before the null test: a load error fails here, while a null module with no error
    // means there is no interface to check and the test is skipped.
    QVERIFY2(error.isEmpty(), qPrintable(error));
    if (!module)
        QSKIP("libveiculos.so exports no module interface yet");
    QCOMPARE(module->description(), QStringLiteral("Veículos"));
    QCOMPARE(module->category(), QStringLiteral("Transportes"));
    // The module's raw icon number goes through the same table as in iconTable, which ties the
    // built module to the host's transport icon.
    QCOMPARE(hostIconKind(module->selectIcon()), HostIconKind::Transport);
    QCOMPARE(hostIconKind(module->categoryIcon()), HostIconKind::Transport);
}

// The pixmaps and the file dialog need a QApplication, which this macro creates; a main without a
// GUI would not do.
QTEST_MAIN(TestHostUnits)
#include "test_host_units.moc"
