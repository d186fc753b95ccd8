// The installed host: `cmake --install` into a temporary prefix, then the
// host from there creates a database and takes a picture, finding its
// plug-ins from its own prefix.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestHostPackage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void installedLayout_data();
    void installedLayout();
    void installedHostRuns();

private:
    int run(const QString& program, const QStringList& arguments, QString* err = nullptr);

    QTemporaryDir root_;
    QString prefix_;
};

int TestHostPackage::run(const QString& program, const QStringList& arguments, QString* err)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", root_.path());
    env.insert("XDG_CONFIG_HOME", root_.filePath("config"));
    env.insert("XDG_DATA_HOME", root_.filePath("data"));
    env.remove("ISC_PASSWORD");
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(root_.path());
    process.start(program, arguments);
    if (!process.waitForFinished(180000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    const QString output = QString::fromLocal8Bit(process.readAllStandardError() + process.readAllStandardOutput());
    if (err)
        *err = output;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void TestHostPackage::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QVERIFY(root_.isValid());
    prefix_ = root_.filePath("prefixo");
    QString output;
    const int code = run(QStringLiteral(FROTA_CMAKE_COMMAND),
                         {"--install", QStringLiteral(FROTA_BUILD_DIR), "--prefix", prefix_}, &output);
    QVERIFY2(code == 0, qPrintable(output));
}

void TestHostPackage::installedLayout_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("host") << "bin/frota";
    QTest::newRow("module") << "lib/frota/plugins/libveiculos.so";
    QTest::newRow("desktop file") << "share/applications/frota.desktop";
    QTest::newRow("icon") << "share/icons/hicolor/scalable/apps/frota.svg";
}

void TestHostPackage::installedLayout()
{
    QFETCH(QString, file);
    QVERIFY2(QFileInfo::exists(prefix_ + u'/' + file), qPrintable(file));
}

void TestHostPackage::installedHostRuns()
{
    const QString host = prefix_ + QStringLiteral("/bin/frota");
    const QString database = root_.filePath("frota.fdb");
    QString output;
    QVERIFY2(run(host, {"--create-database", database, "--demo"}, &output) == 0, qPrintable(output));

    const QString picture = root_.filePath("tela.png");
    QVERIFY2(run(host, {"--database", database, "--open", "Veículos", "--screenshot", picture}, &output) == 0,
             qPrintable(output));
    QVERIFY2(!QImage(picture).isNull(), qPrintable(output));
    // No --plugins: the module came from <prefix>/lib/frota/plugins.
    QVERIFY2(!output.contains(QStringLiteral("Nenhum módulo")), qPrintable(output));
}

QTEST_MAIN(TestHostPackage)
#include "test_host_package.moc"
