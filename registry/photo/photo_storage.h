#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// A vehicle's photo is stored as the Base64 text of the picture file's exact
// bytes. Each display also writes those bytes to the photo temp file, which
// other programs may read: it holds the last photo shown.

// The stored-photo text of the file under `path`, opened exactly as given
// (not trimmed); empty text when the path is blank. Throws EFOpenError
// ("Cannot open file "%s". %s") when the file cannot be opened.
QString PhotoFileToBase64(const QString& path);

// Decodes a stored-photo text into the photo temp file, which is replaced
// atomically (see replaceFile()): a bad text leaves it empty. Throws
// EFCreateError, EInOutError or EBase64Error.
void Base64ToPhotoFile(const QString& text);

// "Veiculo.jpg" in the user's private runtime folder: one file for all the
// user's windows. It is never written through a symbolic link.
QString photoTempFilePath();

// Loads a picture with the loader that its extension picks: ".jpg" and
// ".jpeg" (any letter case) through our JPEG decoder, scaled towards
// `target`; the other formats that Qt reads at their own size. Throws
// EInvalidGraphic "Arquivo de imagem com extenção (.%s) ignorado" for an
// extension that no loader knows.
QImage loadPicture(const QString& path, QSize target = {});

// The photo step of loading a vehicle: decodes the stored text into the
// photo temp file, and the picture as JPEG from the decoded bytes, never
// from the file, which another window of the user may have replaced
// meanwhile. Throws whatever fails; the caller ignores it.
QImage showStoredPhoto(const QString& base64Text, QSize target);
