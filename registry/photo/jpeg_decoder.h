#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <QString>

// JPEG pictures through libjpeg. With a target size the picture is decoded
// at the smallest DCT scale (1/8, 1/4, 1/2, 1/1) whose size is not below the
// target in either dimension; without one at its full size. The result is
// always QImage::Format_RGB32, grey and CMYK pictures too.
//
// Throws EJPEG "JPEG error #%d" (libjpeg's message code) on a damaged
// picture and EInvalidGraphic on one too large to hold.
//
// A picture with restart markers at the starts of its MCU rows decodes in
// strips on up to `threads` threads (0: as many as the machine has, at most
// 8), with the same pixels as on one.
QImage decodeJpeg(QByteArrayView bytes, QSize target = {}, int threads = 0);
// Also throws the file errors of readFileBytes().
QImage decodeJpeg(const QString& path, QSize target = {});

// The largest picture accepted, in pixels of the stored (unscaled) picture.
inline constexpr unsigned long long kMaxJpegPixels = 100'000'000ULL;
