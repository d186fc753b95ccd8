// The photo temp file is one file, "Veiculo.jpg", for all of a user's
// windows. Each display replaces it whole, and shows the photo from memory,
// so that windows showing photos at the same time never show each other's.
#include "platform/exception.h"
#include "registry/photo/base64.h"
#include "registry/photo/photo_image.h"
#include "registry/photo/photo_storage.h"
#include "support/file_contents.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>

namespace {

// A JPEG of one colour, with some noise so that two photos differ in length
// and a torn read shows.
QByteArray jpegOf(QRgb colour, int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    for (int y = 0; y < height; y += 3)
        for (int x = 0; x < width; x += 5)
            picture.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, (x + y) % 256));
    QBuffer jpeg;
    jpeg.open(QIODevice::WriteOnly);
    picture.save(&jpeg, "JPG", 90);
    return jpeg.data();
}

QString stored(const QByteArray& jpeg)
{
    return QString::fromLatin1(Base64::encode(jpeg));
}

bool looksLike(const QImage& picture, QRgb colour)
{
    if (picture.isNull())
        return false;
    // A block away from the noise, at the centre.
    const QRgb pixel = picture.pixel(picture.width() / 2 + 1, picture.height() / 2 + 1);
    return qAbs(qRed(pixel) - qRed(colour)) < 48 && qAbs(qGreen(pixel) - qGreen(colour)) < 48
           && qAbs(qBlue(pixel) - qBlue(colour)) < 48;
}

ino_t inodeOf(const QString& path)
{
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

const QRgb kRed = qRgb(220, 0, 0);
const QRgb kBlue = qRgb(0, 0, 220);

// One window of the user in a process of its own: waits for a line on its
// standard input, so that both windows start together, then shows its photo
// `rounds` times in its image, as a load of the vehicle does, and says how
// often the image showed something else.
int showPhotos(QRgb colour, int rounds)
{
    PhotoImage image;
    image.resize(334, 324);
    image.show();
    const QString text = stored(jpegOf(colour, 96, 64));
    char line[8];
    if (!std::fgets(line, sizeof line, stdin))
        return 2;
    int wrong = 0;
    int failed = 0;
    for (int i = 0; i < rounds; ++i) {
        image.clearPicture();
        try {
            image.setPicture(showStoredPhoto(text, image.size()));
        } catch (const Exception&) {
            ++failed;
            continue;
        }
        if (!looksLike(image.picture(), colour))
            ++wrong;
    }
    std::printf("wrong %d failed %d\n", wrong, failed);
    return 0;
}

} // namespace

class TestPhotoTempFile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void oneFileNamedVeiculoJpg_data();
    void oneFileNamedVeiculoJpg();
    void modeIs0600_data();
    void modeIs0600();
    void replacedWholeNeverWrittenInPlace();
    void readerNeverSeesAPart();
    void symbolicLinkInItsPlace_data();
    void symbolicLinkInItsPlace();
    void privateFolderWhenTheRuntimeFolderIsNot_data();
    void privateFolderWhenTheRuntimeFolderIsNot();
    void twoWindowsShowTheirOwnPhotos();

private:
    QString path() const { return QDir(runtime_.path()).filePath(QStringLiteral("Veiculo.jpg")); }
    // Nothing but the photo temp file: no temporary name is left behind.
    QStringList folderEntries() const
    {
        return QDir(runtime_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    QTemporaryDir runtime_;
    QTemporaryDir work_;
};

void TestPhotoTempFile::initTestCase()
{
    QVERIFY(runtime_.isValid());
    QVERIFY(work_.isValid());
    QVERIFY(QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
}

void TestPhotoTempFile::init()
{
    for (const QString& entry : folderEntries())
        QVERIFY(QFile::remove(QDir(runtime_.path()).filePath(entry)));
}

void TestPhotoTempFile::oneFileNamedVeiculoJpg_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("small photo") << QSize(40, 30);
    // A large one's file is written on a thread of its own.
    QTest::newRow("large photo") << QSize(1600, 1200);
}

void TestPhotoTempFile::oneFileNamedVeiculoJpg()
{
    QFETCH(QSize, size);
    QCOMPARE(photoTempFilePath(), path());
    const QByteArray red = jpegOf(kRed, size.width(), size.height());
    const QByteArray blue = jpegOf(kBlue, size.width(), size.height());
    QVERIFY(size.width() < 100 || red.size() > 256 * 1024);
    QVERIFY(looksLike(showStoredPhoto(stored(red), {}), kRed));
    QVERIFY(looksLike(showStoredPhoto(stored(blue), {}), kBlue));
    // It holds the last photo shown.
    QCOMPARE(readAll(path()), blue);
    QCOMPARE(folderEntries(), QStringList{QStringLiteral("Veiculo.jpg")});
}

void TestPhotoTempFile::modeIs0600_data()
{
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("olderMode"); // of a file left by an older version, or 0 for none
    QTest::newRow("no file yet") << 022 << 0;
    QTest::newRow("an older file readable by all") << 022 << 0644;
    QTest::newRow("an older file writable by all") << 022 << 0666;
    QTest::newRow("a umask that takes the owner's bits") << 0277 << 0;
    QTest::newRow("no umask") << 0 << 0;
}

void TestPhotoTempFile::modeIs0600()
{
    QFETCH(int, umask);
    QFETCH(int, olderMode);
    if (olderMode != 0) {
        writeFile(path(), "an older photo");
        QVERIFY(::chmod(QFile::encodeName(path()).constData(), mode_t(olderMode)) == 0);
    }
    const mode_t saved = ::umask(mode_t(umask));
    Base64ToPhotoFile(QStringLiteral("Zm9v"));
    ::umask(saved);
    struct stat info { };
    QVERIFY(::lstat(QFile::encodeName(path()).constData(), &info) == 0);
    QVERIFY(S_ISREG(info.st_mode));
    QCOMPARE(int(info.st_mode & 07777), 0600);
    QCOMPARE(readAll(path()), QByteArray("foo"));
}

// A hard link to the old file keeps the old bytes: the new photo is a new
// file renamed into place, not the old one emptied and written again.
void TestPhotoTempFile::replacedWholeNeverWrittenInPlace()
{
    const QByteArray red = jpegOf(kRed, 40, 30);
    showStoredPhoto(stored(red), {});
    const ino_t first = inodeOf(path());
    const QString kept = QDir(work_.path()).filePath(QStringLiteral("kept.jpg"));
    QFile::remove(kept);
    QVERIFY(::link(QFile::encodeName(path()).constData(), QFile::encodeName(kept).constData()) == 0);

    const QByteArray blue = jpegOf(kBlue, 50, 40);
    showStoredPhoto(stored(blue), {});
    QVERIFY(inodeOf(path()) != first);
    QCOMPARE(readAll(path()), blue);
    QCOMPARE(readAll(kept), red);

    // A bad text empties it the same way.
    QVERIFY_THROWS_EXCEPTION(EBase64Error, Base64ToPhotoFile(QStringLiteral("Zm9vYmF")));
    QCOMPARE(readAll(path()), QByteArray());
    QCOMPARE(folderEntries(), QStringList{QStringLiteral("Veiculo.jpg")});
}

// Peers may read the file at any moment: each read is one photo, whole.
void TestPhotoTempFile::readerNeverSeesAPart()
{
    const QByteArray red = jpegOf(kRed, 160, 120);
    const QByteArray blue = jpegOf(kBlue, 200, 150);
    QVERIFY(red.size() != blue.size());
    showStoredPhoto(stored(red), {});

    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!done) {
            QFile file(path());
            if (!file.open(QIODevice::ReadOnly)) {
                ++torn;
                continue;
            }
            const QByteArray bytes = file.readAll();
            if (bytes != red && bytes != blue)
                ++torn;
            ++reads;
        }
    });
    const QString texts[] = {stored(blue), stored(red)};
    for (int i = 0; i < 400; ++i)
        showStoredPhoto(texts[i % 2], {});
    done = true;
    reader.join();
    QVERIFY(reads > 0);
    QCOMPARE(torn.load(), 0);
}

void TestPhotoTempFile::symbolicLinkInItsPlace_data()
{
    QTest::addColumn<QString>("target"); // relative to the work folder
    QTest::addColumn<bool>("isFolder");
    QTest::addColumn<QSize>("size");
    QTest::newRow("a link to a file of the user's") << QStringLiteral("victim.txt") << false << QSize(40, 30);
    QTest::newRow("a link to a file, a large photo") << QStringLiteral("victim.txt") << false << QSize(1600, 1200);
    QTest::newRow("a dangling link") << QStringLiteral("nothing-here.txt") << false << QSize(40, 30);
    QTest::newRow("a link to a folder") << QStringLiteral("folder") << true << QSize(40, 30);
}

void TestPhotoTempFile::symbolicLinkInItsPlace()
{
    QFETCH(QString, target);
    QFETCH(bool, isFolder);
    QFETCH(QSize, size);
    const QString victim = QDir(work_.path()).filePath(target);
    if (isFolder)
        QVERIFY(QDir().mkpath(victim));
    else if (target.startsWith(QLatin1String("victim")))
        writeFile(victim, "keep me");
    QVERIFY(QFile::link(victim, path()));

    const QString shown = stored(jpegOf(kRed, size.width(), size.height()));
    QVERIFY_THROWS_EXCEPTION(EFCreateError, showStoredPhoto(shown, {}));
    QVERIFY_THROWS_EXCEPTION(EFCreateError, Base64ToPhotoFile(shown));
    // The link and what it names are as they were; no file is left beside it.
    QCOMPARE(QFileInfo(path()).symLinkTarget(), victim);
    if (isFolder)
        QVERIFY(QDir(victim).isEmpty());
    else if (target.startsWith(QLatin1String("victim")))
        QCOMPARE(readAll(victim), QByteArray("keep me"));
    else
        QVERIFY(!QFileInfo::exists(victim));
    QCOMPARE(folderEntries(), QStringList{QStringLiteral("Veiculo.jpg")});
    QVERIFY(QFile::remove(path()));
    if (isFolder)
        QVERIFY(QDir(victim).removeRecursively());
}

void TestPhotoTempFile::privateFolderWhenTheRuntimeFolderIsNot_data()
{
    QTest::addColumn<QString>("runtime"); // XDG_RUNTIME_DIR, "" to unset it
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("othersOwnIt");
    const QString open = QDir(work_.path()).filePath(QStringLiteral("open"));
    QTest::newRow("not set") << QString() << 0 << false;
    QTest::newRow("open to the group") << open << 0750 << false;
    QTest::newRow("open to all") << open << 0777 << false;
    QTest::newRow("another user's") << open << 0700 << true;
}

// Another user who can enter the folder could put a link in place between
// the check and the rename: the file goes to a private folder instead.
void TestPhotoTempFile::privateFolderWhenTheRuntimeFolderIsNot()
{
    QFETCH(QString, runtime);
    QFETCH(int, mode);
    QFETCH(bool, othersOwnIt);
    const auto restore = qScopeGuard([this] { qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path())); });
    if (runtime.isEmpty()) {
        qunsetenv("XDG_RUNTIME_DIR");
    } else {
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(::chmod(QFile::encodeName(runtime).constData(), mode_t(mode)) == 0);
        if (othersOwnIt && (::geteuid() != 0 || ::chown(QFile::encodeName(runtime).constData(), 65534, 65534) != 0))
            QSKIP("only root can give a folder to another user");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }

    const QString folder = QFileInfo(photoTempFilePath()).path();
    QVERIFY(runtime.isEmpty() || folder != runtime);
    struct stat info { };
    QVERIFY(::stat(QFile::encodeName(folder).constData(), &info) == 0);
    QCOMPARE(info.st_uid, ::geteuid());
    QCOMPARE(int(info.st_mode & 0777), 0700);
    QVERIFY(looksLike(showStoredPhoto(stored(jpegOf(kRed, 40, 30)), {}), kRed));
    if (!runtime.isEmpty())
        QVERIFY(QDir(runtime).isEmpty());
}

// Two windows of one user, in two processes, show different photos at the
// same time: each must show its own every time.
void TestPhotoTempFile::twoWindowsShowTheirOwnPhotos()
{
    const int rounds = 1500;
    QProcess red;
    QProcess blue;
    for (QProcess* window : {&red, &blue}) {
        window->setProgram(QCoreApplication::applicationFilePath());
        window->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    red.setArguments({QStringLiteral("--show-photos"), QStringLiteral("red"), QString::number(rounds)});
    blue.setArguments({QStringLiteral("--show-photos"), QStringLiteral("blue"), QString::number(rounds)});
    red.start();
    blue.start();
    QVERIFY(red.waitForStarted());
    QVERIFY(blue.waitForStarted());
    // Written at once, not when each one's wait comes: they start together.
    for (QProcess* window : {&red, &blue}) {
        window->write("go\n");
        QVERIFY(window->waitForBytesWritten());
    }
    for (QProcess* window : {&red, &blue}) {
        QVERIFY(window->waitForFinished(120'000));
        QCOMPARE(window->exitStatus(), QProcess::NormalExit);
        QCOMPARE(window->exitCode(), 0);
        QCOMPARE(window->readAllStandardOutput().trimmed(), QByteArray("wrong 0 failed 0"));
    }
    // The file holds one of the two photos, whole.
    const QByteArray last = readAll(path());
    QVERIFY(last == jpegOf(kRed, 96, 64) || last == jpegOf(kBlue, 96, 64));
    QCOMPARE(folderEntries(), QStringList{QStringLiteral("Veiculo.jpg")});
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc == 4 && QByteArrayView(argv[1]) == "--show-photos")
        return showPhotos(QByteArrayView(argv[2]) == "red" ? kRed : kBlue, std::atoi(argv[3]));
    TestPhotoTempFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_photo_temp_file.moc"
