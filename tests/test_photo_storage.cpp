/*
 * Checks the way of a photo from a picture file to Base64 text, and from that text through one
 * fixed temp file to a decoded image, along with loading by extension and the path held by
 * PendingPhoto. The temp file and PendingPhoto outlive a single test, so init() resets both before
 * each test or data row and makes a new work folder. The runtime folder is set once for the whole
 * run. Failures are checked by exception type and, for some, by the exact message.
 */
#include "platform/exception.h"
#include "registry/photo/base64.h"
#include "registry/photo/pending_photo.h"
#include "registry/photo/photo_storage.h"
#include "support/file_contents.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

namespace {

// Encoding the same image again gives the same bytes, which lets tests call this a second time for
// the expected file contents.
QByteArray pictureBytes(const char* format)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

class TestPhotoStorage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void blankPathGivesEmptyText_data();
    void blankPathGivesEmptyText();
    void encodesSmallFiles_data();
    void encodesSmallFiles();
    void opensPathWithBlanksAsGiven();
    void unopenableFileNamesPathAndReason_data();
    void unopenableFileNamesPathAndReason();

    void tempFileIsPrivateVeiculoJpg();
    void decodesIntoTempFile();
    void badTextLeavesTempFileEmpty_data();
    void badTextLeavesTempFileEmpty();
    void symlinkAtTempPathIsNotFollowed();

    void loadsByExtension_data();
    void loadsByExtension();
    void unknownExtensionIsRefused_data();
    void unknownExtensionIsRefused();

    void showsStoredJpeg();
    void storedBitmapIsReadAsJpeg();
    void storedTextWithLineBreaksIsShown();

    void pendingPhotoBlankness_data();
    void pendingPhotoBlankness();

private:
    QString file(const QString& name) const { return work_->filePath(name); }

    QTemporaryDir runtime_;
    // A pointer, so that init() can replace the folder: the assignment deletes the old one with
    // its files.
    std::unique_ptr<QTemporaryDir> work_;
};

// The variable has to be set before the first init(), which already removes the file at
// photoTempFilePath() and would otherwise reach into the real runtime folder.
void TestPhotoStorage::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QVERIFY(runtime_.isValid());
    // The photo temp file goes to the user's runtime folder: a fresh one here.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
}

void TestPhotoStorage::init()
{
    work_ = std::make_unique<QTemporaryDir>();
    QVERIFY(work_->isValid());
    // Removes a link left by the symlink test as well, not what it points to. The file may be
    // missing, so the result is not checked.
    QFile::remove(photoTempFilePath());
    PendingPhoto::clear();
}

void TestPhotoStorage::blankPathGivesEmptyText_data()
{
    // Spaces and control characters count as no path at all, so they give empty text where a name
    // that cannot be opened throws EFOpenError.
    QTest::addColumn<QString>("path");
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks") << QStringLiteral("   ");
    QTest::newRow("controls") << QStringLiteral("\t\r\n");
    QTest::newRow("mixed") << QStringLiteral(" \x01 \x1f ");
}

void TestPhotoStorage::blankPathGivesEmptyText()
{
    QFETCH(QString, path);
    QCOMPARE(PhotoFileToBase64(path), QString());
}

void TestPhotoStorage::encodesSmallFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty file") << QByteArray() << QString();
    // For the byte 01 the bits 000000 010000 are A and Q, then two pads follow. QByteArray ends
    // such a literal at its first zero byte, so a row that needs one must give the length.
    QTest::newRow("1 byte") << QByteArray("\x01") << QStringLiteral("AQ==");
    QTest::newRow("2 bytes") << QByteArray("\x01\x02") << QStringLiteral("AQI=");
    QTest::newRow("3 bytes") << QByteArray("\x01\x02\x03") << QStringLiteral("AQID");
    QTest::newRow("bytes above 127") << QByteArray("\xff\xd8\xff\xe0") << QStringLiteral("/9j/4A==");
}

void TestPhotoStorage::encodesSmallFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    writeFile(file("foto.jpg"), bytes);
    QCOMPARE(PhotoFileToBase64(file("foto.jpg")), text);
}

void TestPhotoStorage::opensPathWithBlanksAsGiven()
{
    // Both files exist, so a trimmed path would open the wrong one and give its text instead of
    // failing.
    writeFile(file("foto.jpg"), "trimmed");
    writeFile(file(" foto.jpg "), "as given");
    QCOMPARE(PhotoFileToBase64(file(" foto.jpg ")), QString::fromLatin1(Base64::encode("as given")));
}

void TestPhotoStorage::unopenableFileNamesPathAndReason_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");
    QTest::newRow("missing") << QStringLiteral("nada.jpg") << ENOENT;
    QTest::newRow("missing folder") << QStringLiteral("nada/foto.jpg") << ENOENT;
    // The empty name stands for the work folder itself. Opening a folder read-only succeeds on
    // Linux and reading it is what fails with EISDIR, yet EFOpenError must carry that reason.
    QTest::newRow("folder") << QString() << EISDIR;
}

void TestPhotoStorage::unopenableFileNamesPathAndReason()
{
    QFETCH(QString, name);
    QFETCH(int, error);
    const QString path = name.isEmpty() ? work_->path() : file(name);
    try {
        PhotoFileToBase64(path);
        QFAIL("no error");
    } catch (const EFOpenError& e) {
        // The two-argument arg() fills both places in one pass, so a percent sign in the path is
        // not taken for a placeholder.
        QCOMPARE(e.message(), QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason(error)));
    }
}

void TestPhotoStorage::tempFileIsPrivateVeiculoJpg()
{
    // One fixed file for all of the user's windows; test_photo_temp_file
    // shows that they still see their own photos.
    QCOMPARE(photoTempFilePath(), QDir(runtime_.path()).filePath(QStringLiteral("Veiculo.jpg")));
    // init() has removed the file, so this call creates it and the test sees the permissions given
    // to a new file: read and write for the owner, nothing for group or others.
    Base64ToPhotoFile(QStringLiteral("Zm9v"));
    QCOMPARE(QFile::permissions(photoTempFilePath()),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

void TestPhotoStorage::decodesIntoTempFile()
{
    // The old contents are longer than the 6 new bytes; without truncation their tail would stay.
    // Empty text empties the file too, rather than keep the former photo.
    writeFile(photoTempFilePath(), "an older and much longer photo");
    Base64ToPhotoFile(QStringLiteral("Zm9vYmFy"));
    QCOMPARE(readAll(photoTempFilePath()), QByteArray("foobar"));
    Base64ToPhotoFile(QString());
    QCOMPARE(readAll(photoTempFilePath()), QByteArray());
}

void TestPhotoStorage::badTextLeavesTempFileEmpty_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("uneven length") << QStringLiteral("Zm9vYmF");
    // Without the line break this has 8 characters, so the length is right and the star is what
    // fails. The 3 bytes that decode before it must not stay in the file either.
    QTest::newRow("stray character on a wrapped line") << QStringLiteral("Zm9v\r\n*mFy");
    QTest::newRow("beyond Latin-1") << QStringLiteral("Zm9\u20ac");
}

void TestPhotoStorage::badTextLeavesTempFileEmpty()
{
    QFETCH(QString, text);
    writeFile(photoTempFilePath(), "the last photo shown");
    QVERIFY_THROWS_EXCEPTION(EBase64Error, Base64ToPhotoFile(text));
    QVERIFY(QFileInfo::exists(photoTempFilePath()));
    QCOMPARE(readAll(photoTempFilePath()), QByteArray());
}

void TestPhotoStorage::symlinkAtTempPathIsNotFollowed()
{
    const QString victim = file("victim.txt");
    writeFile(victim, "keep me");
    QVERIFY(QFile::link(victim, photoTempFilePath()));

    QVERIFY_THROWS_EXCEPTION(EFCreateError, Base64ToPhotoFile(QStringLiteral("Zm9v")));
    // Comparing the contents also catches a target that was truncated before the error was thrown.
    QCOMPARE(readAll(victim), QByteArray("keep me"));
    QVERIFY_THROWS_EXCEPTION(EFCreateError, showStoredPhoto(QStringLiteral("Zm9v"), {}));
    QCOMPARE(readAll(victim), QByteArray("keep me"));
}

void TestPhotoStorage::loadsByExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow(".jpg") << QStringLiteral("foto.jpg") << QByteArray("JPG");
    QTest::newRow(".JPG") << QStringLiteral("FOTO.JPG") << QByteArray("JPG");
    QTest::newRow(".jpeg") << QStringLiteral("foto.jpeg") << QByteArray("JPG");
    QTest::newRow(".JpEg") << QStringLiteral("foto.JpEg") << QByteArray("JPG");
    QTest::newRow(".bmp") << QStringLiteral("foto.bmp") << QByteArray("BMP");
    QTest::newRow(".BMP") << QStringLiteral("FOTO.BMP") << QByteArray("BMP");
    QTest::newRow(".png") << QStringLiteral("foto.png") << QByteArray("PNG");
    // The extension comes from the file name, not from the first dot in the path.
    QTest::newRow("dots in the folder") << QStringLiteral("a.b/foto.png") << QByteArray("PNG");
}

void TestPhotoStorage::loadsByExtension()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QDir(work_->path()).mkpath(QFileInfo(file(name)).path());
    writeFile(file(name), pictureBytes(format.constData()));
    const QImage picture = loadPicture(file(name));
    QCOMPARE(picture.size(), QSize(40, 30));
}

void TestPhotoStorage::unknownExtensionIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown") << QStringLiteral("foto.xyz")
                             << QStringLiteral("Arquivo de imagem com extenção (.xyz) ignorado");
    QTest::newRow("letter case kept") << QStringLiteral("foto.Doc")
                                      << QStringLiteral("Arquivo de imagem com extenção (.Doc) ignorado");
    QTest::newRow("no extension") << QStringLiteral("foto")
                                  << QStringLiteral("Arquivo de imagem com extenção (.) ignorado");
}

void TestPhotoStorage::unknownExtensionIsRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    // The contents are a valid JPEG, so the refusal rests on the name alone.
    writeFile(file(name), pictureBytes("JPG"));
    try {
        loadPicture(file(name));
        QFAIL("no error");
    } catch (const EInvalidGraphic& e) {
        QCOMPARE(e.className(), "EInvalidGraphic");
        QCOMPARE(e.message(), message);
    }
}

void TestPhotoStorage::showsStoredJpeg()
{
    const QString text = QString::fromLatin1(Base64::encode(pictureBytes("JPG")));
    const QImage picture = showStoredPhoto(text, {});
    QCOMPARE(picture.size(), QSize(40, 30));
    QCOMPARE(picture.format(), QImage::Format_RGB32);
    // The temp file holds the last photo shown.
    QCOMPARE(readAll(photoTempFilePath()), pictureBytes("JPG"));
}

void TestPhotoStorage::storedBitmapIsReadAsJpeg()
{
    // The Base64 text is valid and Qt can read bitmaps, but a stored photo is read as JPEG
    // whatever it holds, hence EJPEG and not EBase64Error.
    const QString text = QString::fromLatin1(Base64::encode(pictureBytes("BMP")));
    QVERIFY_THROWS_EXCEPTION(EJPEG, showStoredPhoto(text, {}));
}

// Other programs wrap the text at 76 characters, as MIME does.
void TestPhotoStorage::storedTextWithLineBreaksIsShown()
{
    QByteArray text = Base64::encode(pictureBytes("JPG"));
    // Each step is 76 characters plus the 2 just inserted: breaks go in at 76, 154, 232. The size
    // is read again each time as the text grows, and no break is added at the very end.
    for (qsizetype at = 76; at < text.size(); at += 78)
        text.insert(at, "\r\n");
    const QImage picture = showStoredPhoto(QString::fromLatin1(text), {});
    QCOMPARE(picture.size(), QSize(40, 30));
    QCOMPARE(readAll(photoTempFilePath()), pictureBytes("JPG"));
}

void TestPhotoStorage::pendingPhotoBlankness_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("blank");
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("blanks and controls") << QStringLiteral(" \t\r\n\x1f ") << true;
    QTest::newRow("a name") << QStringLiteral("/tmp/foto.jpg") << false;
    QTest::newRow("a name among blanks") << QStringLiteral("  x  ") << false;
    // QString::trimmed() would strip a no-break space, so blankness cannot be judged with it.
    QTest::newRow("no-break space") << QStringLiteral("\u00a0") << false;
}

void TestPhotoStorage::pendingPhotoBlankness()
{
    QFETCH(QString, path);
    QFETCH(bool, blank);
    PendingPhoto::set(path);
    QCOMPARE(PendingPhoto::path(), path);
    QCOMPARE(PendingPhoto::isBlank(), blank);
    PendingPhoto::clear();
    QVERIFY(PendingPhoto::isBlank());
    QCOMPARE(PendingPhoto::path(), QString());
}

QTEST_MAIN(TestPhotoStorage)
#include "test_photo_storage.moc"
