#include "registry/photo/photo_storage.h"

#include "platform/exception.h"
#include "registry/photo/base64.h"
#include "registry/photo/file_bytes.h"
#include "registry/photo/jpeg_decoder.h"
#include "registry/photo/pending_photo.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>

#include <exception>
#include <thread>

QString PhotoFileToBase64(const QString& path)
{
    if (PendingPhoto::isBlank(path))
        return {};
    return QString::fromLatin1(Base64::encode(readFileBytes(path)));
}

namespace {

const QString kTempFileName = QStringLiteral("Veiculo.jpg");

// Below this a photo's file is written sooner than a thread starts.
constexpr qsizetype kWriteBesideDecode = 256 * 1024;

QString privateFolder()
{
    // Qt picks XDG_RUNTIME_DIR, else a folder of the user's made mode 0700.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        throw EFCreateError(QStringLiteral("Cannot create file \"Veiculo.jpg\". No private runtime folder"));
    return folder;
}

void writePhotoTempFile(const QByteArray& bytes)
{
    replaceFile(privateFolder(), kTempFileName, bytes);
}

// A bad text still leaves the file empty, as before any display.
QByteArray decodeStoredText(const QString& text)
{
    try {
        // A character beyond Latin-1 becomes "?", which decode() refuses.
        return Base64::decode(text.toLatin1());
    } catch (const EBase64Error&) {
        writePhotoTempFile({});
        throw;
    }
}

} // namespace

void Base64ToPhotoFile(const QString& text)
{
    writePhotoTempFile(decodeStoredText(text));
}

QString photoTempFilePath()
{
    return QDir(privateFolder()).filePath(kTempFileName);
}

QImage loadPicture(const QString& path, QSize target)
{
    const QString extension = QFileInfo(path).suffix();
    const QByteArray format = extension.toLower().toLatin1();
    if (format == "jpg" || format == "jpeg")
        return decodeJpeg(path, target);
    if (format.isEmpty() || !QImageReader::supportedImageFormats().contains(format))
        throw EInvalidGraphic(QStringLiteral("Arquivo de imagem com extenção (.%1) ignorado").arg(extension));

    const QImage image = QImage::fromData(readFileBytes(path), format.constData());
    if (image.isNull())
        throw EInvalidGraphic(QStringLiteral("Cannot read the %1 image \"%2\"").arg(extension.toUpper(), path));
    return image;
}

QImage showStoredPhoto(const QString& base64Text, QSize target)
{
    const QByteArray bytes = decodeStoredText(base64Text);
    // Decoded from memory: the file may hold another window's photo by now.
    if (bytes.size() < kWriteBesideDecode) {
        writePhotoTempFile(bytes);
        return decodeJpeg(QByteArrayView(bytes), target);
    }
    // A large photo's file is written while its picture decodes, so the
    // display takes little more than the decode; the file's fault comes
    // first, as when the file is written before.
    const QString folder = privateFolder();
    std::exception_ptr writeFault;
    std::thread writer([&] {
        try {
            replaceFile(folder, kTempFileName, bytes);
        } catch (...) {
            writeFault = std::current_exception();
        }
    });
    QImage picture;
    std::exception_ptr decodeFault;
    try {
        picture = decodeJpeg(QByteArrayView(bytes), target);
    } catch (...) {
        decodeFault = std::current_exception();
    }
    writer.join();
    if (writeFault)
        std::rethrow_exception(writeFault);
    if (decodeFault)
        std::rethrow_exception(decodeFault);
    return picture;
}
