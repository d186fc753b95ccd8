// The installed host, two ways: `cmake --install` into a temporary prefix,
// and the Debian package built by CPack and unpacked into a temporary root.
// From there the host creates a database and takes a picture, finding its
// plug-ins from its own prefix.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Installs the built host with cmake and, where the Debian tools exist, also packs and unpacks the
// .deb, then tests both trees as a user would meet them. initTestCase must run first, as Qt Test
// arranges: it fills the shared paths that the data functions and tests read. External programs go
// through run(), which confines their settings and working folder to one temporary root. Missing
// package tools leave the package paths empty and a reason set, so package tests skip while those
// of the plain install still run.
class TestHostPackage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void installedLayout_data();
    void installedLayout();
    void installedHostRuns_data();
    void installedHostRuns();
    void packageDepends_data();
    void packageDepends();
    void packageDependsOnRuntimePackagesOnly();
    void packageStaysInsideUsr();
    void packageDesktopEntry();
    void packagePassesLintian();
    void manPageHasEveryOption();

private:
    int run(const QString& program, const QStringList& arguments, QString* output = nullptr,
            const QProcessEnvironment& extra = QProcessEnvironment());
    void buildPackage();
    QString field(const QString& name);
    QString packagePrefix() const;

    // Holds everything the tests produce: both installed trees, the databases, the pictures and
    // the child processes' settings. It is deleted along with this object.
    QTemporaryDir root_;
    QString prefix_;
    // The package's root after unpacking, with <root>/usr as its prefix; empty
    // with skipReason_ set when the Debian tools are missing.
    QString package_;
    QString packageRoot_;
    // Shown by QSKIP when a package path is empty; buildPackage sets it on each early return.
    QString skipReason_;
};

namespace {

// "a (>= 1), b | c:any" gives a, b, c.
QStringList packageNames(const QString& relations)
{
    // Alternatives are flattened into the same list as required packages, so a caller cannot tell
    // "b | c" from "b, c".
    QStringList names;
    for (const QString& entry : relations.split(u',', Qt::SkipEmptyParts)) {
        for (const QString& alternative : entry.split(u'|')) {
            // Cuts first at the version bracket, then at the architecture colon: " c:any" becomes
            // "c", and "a (>= 1)" becomes "a" once trimmed.
            const QString name = alternative.section(u'(', 0, 0).section(u':', 0, 0).trimmed();
            if (!name.isEmpty())
                names << name;
        }
    }
    return names;
}

// Resolves symbolic links, so that a temporary folder reached through a link still compares equal
// to the real path a program prints.
QString canonical(const QString& path)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist; the cleaned path then keeps a
    // failure message readable.
    return resolved.isEmpty() ? QDir::cleanPath(path) : resolved;
}

} // namespace

// Runs a program to its end and returns its exit code, or -1 when it cannot start, crashes or
// exceeds three minutes. Callers can therefore treat any value but 0 as failure.
int TestHostPackage::run(const QString& program, const QStringList& arguments, QString* output,
                         const QProcessEnvironment& extra)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets the host create windows and take its picture on a machine without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Home and the XDG folders move under the temporary root, so the tester's own settings neither
    // influence the host nor get changed by it.
    env.insert("HOME", root_.path());
    env.insert("XDG_CONFIG_HOME", root_.filePath("config"));
    env.insert("XDG_DATA_HOME", root_.filePath("data"));
    env.insert("XDG_RUNTIME_DIR", root_.filePath("runtime"));
    // A Firebird login in the tester's environment would otherwise reach the host and hide a
    // failure to log in without one.
    env.remove("ISC_USER");
    env.remove("ISC_PASSWORD");
    // Applied last, so a caller can put back the variables removed just above, as
    // installedHostRuns does for its package row.
    for (const QString& key : extra.keys())
        env.insert(key, extra.value(key));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(root_.path());
    process.start(program, arguments);
    if (!process.waitForFinished(180000)) {
        process.kill();
        // Reaps the killed process before the QProcess goes out of scope.
        process.waitForFinished();
        if (output)
            *output = QStringLiteral("%1 did not finish: %2").arg(program, process.errorString());
        return -1;
    }
    // Both streams are joined, errors first, so the text does not show the order in which lines of
    // different streams were written.
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardError() + process.readAllStandardOutput());
    // After a crash exitCode() is not meaningful, hence the check of the exit status first.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void TestHostPackage::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QVERIFY(root_.isValid());
    // Private, as Qt wants the runtime folder; the photo temp file goes there.
    QVERIFY(QDir(root_.path()).mkdir("runtime"));
    QVERIFY(QFile::setPermissions(root_.filePath("runtime"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    prefix_ = root_.filePath("prefixo");
    QString output;
    // Copies from the existing build folder and compiles nothing, so the targets must be built
    // before this test runs.
    const int code = run(QStringLiteral(FROTA_CMAKE_COMMAND),
                         {"--install", QStringLiteral(FROTA_BUILD_DIR), "--prefix", prefix_}, &output);
    QVERIFY2(code == 0, qPrintable(output));

    // A failed check in there returns only from buildPackage, but it marks initTestCase as failed,
    // and Qt Test then runs none of the tests.
    buildPackage();
}

// Built once for every package test; cpack takes about a second.
void TestHostPackage::buildPackage()
{
    const QString cpack = QStringLiteral(FROTA_CPACK_COMMAND);
    if (cpack.isEmpty() || !QFileInfo(cpack).isExecutable()) {
        skipReason_ = QStringLiteral("no cpack beside cmake to build the Debian package");
        return;
    }
    if (QStandardPaths::findExecutable("dpkg-deb").isEmpty()) {
        skipReason_ = QStringLiteral("dpkg-deb is not installed; the Debian package is not checked");
        return;
    }

    const QString outputDir = root_.filePath("pacote");
    QString output;
    // The -B folder keeps the package and CPack's working files out of the build tree.
    int code = run(cpack,
                   {"-G", "DEB", "--config", QStringLiteral(FROTA_BUILD_DIR "/CPackConfig.cmake"), "-B", outputDir},
                   &output);
    QVERIFY2(code == 0, qPrintable(output));
    const QStringList debs = QDir(outputDir).entryList({"*.deb"}, QDir::Files);
    // Exactly one, because the next line takes the first: a second package would go untested, and
    // with none first() would be invalid.
    QVERIFY2(debs.size() == 1, qPrintable(debs.join(", ") + u'\n' + output));
    package_ = QDir(outputDir).filePath(debs.first());

    // Unpacking asks for no root rights and writes nothing outside the root.
    packageRoot_ = root_.filePath("raiz");
    // Extracts the file tree only. Control data such as Depends stays in the .deb, which is why
    // field() reads package_ and not this folder.
    code = run("dpkg-deb", {"-x", package_, packageRoot_}, &output);
    QVERIFY2(code == 0, qPrintable(output));
}

QString TestHostPackage::field(const QString& name)
{
    QString output;
    const int code = run("dpkg-deb", {"-f", package_, name}, &output);
    // A failure turns into an empty string plus a warning in the log, so callers that need the
    // field have to check for content.
    if (code != 0) {
        qWarning("dpkg-deb -f %s: %s", qPrintable(name), qPrintable(output));
        return QString();
    }
    return output.trimmed();
}

// The package's prefix once unpacked; empty when its tools are missing.
QString TestHostPackage::packagePrefix() const
{
    // The empty case must stay empty: with "/usr" appended it would name the real system's prefix,
    // and the tests would examine an installed host instead of skipping.
    return packageRoot_.isEmpty() ? QString() : packageRoot_ + QStringLiteral("/usr");
}

void TestHostPackage::installedLayout_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("file");
    const std::pair<const char*, const char*> files[] = {
        {"host", "bin/frota"},
        {"module", "lib/frota/plugins/libveiculos.so"},
        {"desktop file", "share/applications/frota.desktop"},
        {"icon", "share/icons/hicolor/scalable/apps/frota.svg"},
        {"copyright", "share/doc/frota/copyright"},
        {"changelog", "share/doc/frota/changelog.gz"},
        {"man page", "share/man/man1/frota.1.gz"},
    };
    for (const auto& [name, file] : files) {
        // Each file gives two rows, one per prefix, with the prefix named in the tag so that a
        // failure tells which tree lacks the file.
        QTest::newRow(qPrintable(QStringLiteral("cmake --install: %1").arg(QLatin1String(name)))) << prefix_ << file;
        QTest::newRow(qPrintable(QStringLiteral("pacote: %1").arg(QLatin1String(name)))) << packagePrefix() << file;
    }
}

void TestHostPackage::installedLayout()
{
    QFETCH(QString, prefix);
    QFETCH(QString, file);
    if (prefix.isEmpty())
        QSKIP(qPrintable(skipReason_));
    QVERIFY2(QFileInfo::exists(prefix + u'/' + file), qPrintable(prefix + u'/' + file));
}

void TestHostPackage::installedHostRuns_data()
{
    QTest::addColumn<QString>("prefix");
    // The package's run is a user's scripted one: the login from Firebird's
    // own variables, with an empty password.
    QTest::addColumn<bool>("iscVariables");
    QTest::newRow("cmake --install") << prefix_ << false;
    QTest::newRow("pacote") << packagePrefix() << true;
}

void TestHostPackage::installedHostRuns()
{
    QFETCH(QString, prefix);
    QFETCH(bool, iscVariables);
    if (prefix.isEmpty())
        QSKIP(qPrintable(skipReason_));

    QProcessEnvironment login;
    // Without this the host gets no login variables at all, since run() strips them; here
    // ISC_PASSWORD is present but empty.
    if (iscVariables) {
        login.insert("ISC_USER", "SYSDBA");
        login.insert("ISC_PASSWORD", "");
    }
    // The tag's first word names the files: "cmake --install" gives cmake.fdb and cmake.png,
    // "pacote" gives pacote.fdb and pacote.png, so the rows do not collide in the shared root.
    const QString name = QString::fromLatin1(QTest::currentDataTag()).section(u' ', 0, 0);
    const QString host = prefix + QStringLiteral("/bin/frota");
    const QString database = root_.filePath(name + QStringLiteral(".fdb"));
    QString output;
    // Has to come before the screenshot run, which opens this same database with the same login.
    QVERIFY2(run(host, {"--create-database", database, "--demo"}, &output, login) == 0, qPrintable(output));

    const QString picture = root_.filePath(name + QStringLiteral(".png"));
    QVERIFY2(run(host, {"--database", database, "--open", "Veículos", "--screenshot", picture}, &output, login) == 0,
             qPrintable(output));
    // A missing file and one that cannot be decoded both load as a null image, so this covers more
    // than the exit code.
    QVERIFY2(!QImage(picture).isNull(), qPrintable(output));
    // No --plugins: the module came from <prefix>/lib/frota/plugins, and it
    // started up there (it found the host's callbacks and the database).
    const QString plugins = canonical(prefix + QStringLiteral("/lib/frota/plugins"));
    QVERIFY2(output.contains(QStringLiteral("Módulos carregados de %1:").arg(plugins)), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("Veículos aberto")), qPrintable(output));
    QVERIFY2(!output.contains(QStringLiteral("recursos limitados")), qPrintable(output));
}

void TestHostPackage::packageDepends_data()
{
    QTest::addColumn<QString>("name");
    // Qt's translations: the file dialog in Portuguese.
    for (const char* name : {"libqt6widgets6", "libqt6gui6", "libqt6core6", "qt6-translations-l10n", "libfbclient2",
                             "firebird3.0-server-core", "libjpeg62-turbo"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestHostPackage::packageDepends()
{
    if (package_.isEmpty())
        QSKIP(qPrintable(skipReason_));
    QFETCH(QString, name);
    const QString depends = field("Depends");
    QVERIFY2(packageNames(depends).contains(name), qPrintable(depends));
}

void TestHostPackage::packageDependsOnRuntimePackagesOnly()
{
    if (package_.isEmpty())
        QSKIP(qPrintable(skipReason_));
    // Joining with a comma is harmless when either field is empty, because packageNames skips
    // empty parts.
    const QStringList depends = packageNames(field("Pre-Depends") + u',' + field("Depends"));
    // field() returns nothing on failure, and the loops below would then pass without checking a
    // single name.
    QVERIFY(!depends.isEmpty());
    for (const QString& name : depends + packageNames(field("Recommends")))
        QVERIFY2(!name.endsWith(QStringLiteral("-dev")), qPrintable(name));

    // A misspelt name would make the package uninstallable; this machine
    // runs the host, so it has every runtime package installed.
    if (QStandardPaths::findExecutable("dpkg-query").isEmpty())
        return;
    QString output;
    // Prints one "name status" line per package. The exit code is ignored on purpose of the
    // per-name check below, which reports the name that is absent.
    run("dpkg-query", QStringList{"-W", "-f=${Package} ${db:Status-Status}\\n"} + depends, &output);
    for (const QString& name : depends)
        QVERIFY2(output.contains(QRegularExpression(
                     QStringLiteral("^%1 installed$").arg(QRegularExpression::escape(name)),
                     QRegularExpression::MultilineOption)),
                 qPrintable(name + u'\n' + output));
}

void TestHostPackage::packageStaysInsideUsr()
{
    if (package_.isEmpty())
        QSKIP(qPrintable(skipReason_));
    // Hidden entries are listed too, so a stray dot file at the top of the package also fails the
    // comparison.
    QCOMPARE(QDir(packageRoot_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"usr"});
}

// The menu entry starts the packaged host and shows the packaged icon.
void TestHostPackage::packageDesktopEntry()
{
    if (package_.isEmpty())
        QSKIP(qPrintable(skipReason_));
    QFile desktop(packageRoot_ + QStringLiteral("/usr/share/applications/frota.desktop"));
    QVERIFY2(desktop.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(desktop.fileName()));
    QString exec;
    QString icon;
    // Keeps only the program from Exec, dropping its arguments: "Exec=frota %F" would give
    // "frota".
    for (const QString& line : QString::fromUtf8(desktop.readAll()).split(u'\n')) {
        if (line.startsWith(QStringLiteral("Exec=")))
            exec = line.mid(5).section(u' ', 0, 0);
        else if (line.startsWith(QStringLiteral("Icon=")))
            icon = line.mid(5).trimmed();
    }
    QVERIFY(!exec.isEmpty());
    QVERIFY(!icon.isEmpty());
    // An absolute command is looked up inside the unpacked tree, and a bare name in its usr/bin,
    // so a host installed on the system cannot satisfy the check.
    const QString program = exec.startsWith(u'/') ? packageRoot_ + exec : packageRoot_ + QStringLiteral("/usr/bin/") + exec;
    QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
    const QString iconFile = packageRoot_ + QStringLiteral("/usr/share/icons/hicolor/scalable/apps/") + icon + ".svg";
    QVERIFY2(QFileInfo::exists(iconFile), qPrintable(iconFile));
}

// Debian's own checks of a package, errors and warnings both: the package
// once lacked a copyright file, a changelog and a man page, and named a
// maintainer on localhost.
void TestHostPackage::packagePassesLintian()
{
    if (package_.isEmpty())
        QSKIP(qPrintable(skipReason_));
    if (QStandardPaths::findExecutable("lintian").isEmpty())
        QSKIP("lintian is not installed (apt-get install lintian); the package is not checked by it");
    QString output;
    const int code = run("lintian", {"--fail-on", "error,warning", package_}, &output);
    QStringList tags;
    for (const QString& line : output.split(u'\n'))
        if (line.startsWith(QLatin1String("E: ")) || line.startsWith(QLatin1String("W: ")))
            tags << line;
    // Checked before the exit code so that a failure lists just the offending tags; the code then
    // catches a lintian run that failed without printing any.
    QVERIFY2(tags.isEmpty(), qPrintable(tags.join(u'\n')));
    QVERIFY2(code == 0, qPrintable(output));
}

// The man page keeps up with --help.
void TestHostPackage::manPageHasEveryOption()
{
    QString page;
    QVERIFY(run("gzip", {"-dc", prefix_ + QStringLiteral("/share/man/man1/frota.1.gz")}, &page) == 0);
    // Man page source writes a hyphen as "\-", so "\-\-demo" has to become "--demo" before the
    // search.
    page.replace(QLatin1String("\\-"), QLatin1String("-"));
    QString help;
    QVERIFY(run(prefix_ + QStringLiteral("/bin/frota"), {"--help"}, &help) == 0);
    const QRegularExpression option(QStringLiteral("--[a-z-]+"));
    QStringList missing;
    // Every option found in the help text is looked up, and the missing ones are gathered so that
    // one failure names them all.
    for (const QRegularExpressionMatch& match : option.globalMatch(help))
        if (!page.contains(match.captured()))
            missing << match.captured();
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
    QVERIFY(page.contains(QLatin1String(".SH SINOPSE")));
}

QTEST_MAIN(TestHostPackage)
#include "test_host_package.moc"
