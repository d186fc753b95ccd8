#ifndef FROTA_JPEG_READ_H
#define FROTA_JPEG_READ_H

/* A plain C face over libjpeg. libjpeg reports errors by longjmp, so every
 * setjmp and longjmp stays inside jpeg_read.c: the C++ caller sees only
 * status codes and never has a frame crossed by a jump. */

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    FROTA_JPEG_OK = 0,
    FROTA_JPEG_LIBRARY_ERROR = 1, /* frota_jpeg_message_code() tells which */
    FROTA_JPEG_TOO_LARGE = 2,
    FROTA_JPEG_NO_MEMORY = 3
};

typedef struct FrotaJpegReader FrotaJpegReader;

/* NULL when out of memory. */
FrotaJpegReader* frota_jpeg_create(void);
void frota_jpeg_destroy(FrotaJpegReader* reader);

/* Reads the header of `data` (which must outlive the reader) and prepares the
 * output at the smallest DCT scale (1/8, 1/4, 1/2 or 1/1) whose size is not
 * below target_width x target_height; a target of 0 x 0 keeps the full size.
 * Refuses pictures of more than max_pixels pixels with FROTA_JPEG_TOO_LARGE.
 * Sets *width and *height to the output size (to the picture's own size when
 * it is too large). */
int frota_jpeg_open(FrotaJpegReader* reader, const unsigned char* data, size_t size, int target_width,
                    int target_height, unsigned long long max_pixels, int* width, int* height);

/* As frota_jpeg_open, at the scale 1/scale_denom given rather than chosen. */
int frota_jpeg_open_scaled(FrotaJpegReader* reader, const unsigned char* data, size_t size, int scale_denom,
                           unsigned long long max_pixels, int* width, int* height);

/* The scale frota_jpeg_open chose: 1/this. */
int frota_jpeg_scale_denom(const FrotaJpegReader* reader);

/* Decodes into a caller-owned buffer of height rows of `stride` bytes, each
 * pixel a native-endian 32-bit 0xffRRGGBB, whatever the picture's colour
 * space (grey, YCbCr, RGB, CMYK, YCCK). */
int frota_jpeg_read(FrotaJpegReader* reader, unsigned char* pixels, size_t stride);

/* libjpeg's message code of the last FROTA_JPEG_LIBRARY_ERROR. */
int frota_jpeg_message_code(const FrotaJpegReader* reader);

#ifdef __cplusplus
}
#endif

#endif
