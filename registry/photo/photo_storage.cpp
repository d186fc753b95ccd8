#include "registry/photo/photo_storage.h"

#include "platform/exception.h"
#include "registry/photo/base64.h"
#include "registry/photo/file_bytes.h"
#include "registry/photo/jpeg_decoder.h"
#include "registry/photo/pending_photo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>

QString PhotoFileToBase64(const QString& path)
{
    if (PendingPhoto::isBlank(path))
        return {};
    return QString::fromLatin1(Base64::encode(readFileBytes(path)));
}

void Base64ToPhotoFile(const QString& text)
{
    OutputFile file(photoTempFilePath());
    // A character beyond Latin-1 becomes "?", which decode() refuses.
    file.write(Base64::decode(text.toLatin1()));
    file.close();
}

QString photoTempFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        throw EFCreateError(QStringLiteral("Cannot create file \"Veiculo.jpg\". No private runtime folder"));
    // One file per process: two windows of one user in two processes would
    // otherwise show each other's photos.
    return QDir(folder).filePath(QStringLiteral("Veiculo-%1.jpg").arg(QCoreApplication::applicationPid()));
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
    Base64ToPhotoFile(base64Text);
    const QString path = photoTempFilePath();
    if (!QFileInfo::exists(path))
        return {};
    return loadPicture(path, target);
}
