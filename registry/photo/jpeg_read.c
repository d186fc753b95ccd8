/*
 * Decodes one in-memory JPEG through libjpeg and turns its fatal errors into status codes. A
 * reader is created, opened once by either open function, read into the caller's buffer, then
 * destroyed. Opening settles the scale and output colour space and starts decompression, so the
 * read relies on the sizes and CMYK flags left in the reader. Creating, opening and reading each
 * arm the reader's jump buffer anew, because a buffer set in a function that has returned must not
 * be jumped to.
 */
#include "registry/photo/jpeg_read.h"

#include <setjmp.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>

struct FrotaJpegReader {
    struct jpeg_decompress_struct cinfo;
    struct jpeg_error_mgr jerr;
    jmp_buf escape;
    int message_code;
    int created;
    int cmyk;
    int inverted; /* Adobe writes CMYK inverted */
};

/* libjpeg requires that error_exit never return. The message code is saved before the jump, as it
   is all that callers can still ask for afterwards. */
static void on_error(j_common_ptr cinfo)
{
    FrotaJpegReader* reader = (FrotaJpegReader*)cinfo->client_data;
    reader->message_code = cinfo->err->msg_code;
    longjmp(reader->escape, 1);
}

/* Warnings (a truncated file, for one) go nowhere: the picture still shows
 * as far as it could be read. */
static void on_message(j_common_ptr cinfo)
{
    (void)cinfo;
}

static int create_decompress(FrotaJpegReader* reader)
{
    /* The error manager and client_data must be in place before jpeg_create_decompress, which can
       already fail; it clears the rest of the struct but keeps these two. */
    reader->cinfo.err = jpeg_std_error(&reader->jerr);
    reader->jerr.error_exit = on_error;
    reader->jerr.output_message = on_message;
    reader->cinfo.client_data = reader;
    if (setjmp(reader->escape))
        return FROTA_JPEG_NO_MEMORY;
    jpeg_create_decompress(&reader->cinfo);
    reader->created = 1;
    return FROTA_JPEG_OK;
}

FrotaJpegReader* frota_jpeg_create(void)
{
    /* Zeroed memory makes the message code and the flags start at 0. */
    FrotaJpegReader* reader = (FrotaJpegReader*)calloc(1, sizeof *reader);
    if (reader && create_decompress(reader) != FROTA_JPEG_OK) {
        free(reader);
        reader = NULL;
    }
    return reader;
}

void frota_jpeg_destroy(FrotaJpegReader* reader)
{
    if (!reader)
        return;
    if (reader->created)
        jpeg_destroy_decompress(&reader->cinfo);
    free(reader);
}

int frota_jpeg_message_code(const FrotaJpegReader* reader)
{
    return reader->message_code;
}

static int fits(const struct jpeg_decompress_struct* cinfo, int target_width, int target_height)
{
    /* The output sizes are unsigned, so they are widened to a signed type first: a target of 0 or
       -1 then fits, where -1 converted to unsigned would be larger than any picture. */
    return (long long)cinfo->output_width >= target_width && (long long)cinfo->output_height >= target_height;
}

static void choose_scale(struct jpeg_decompress_struct* cinfo, int target_width, int target_height)
{
    static const unsigned denominators[] = {8, 4, 2};
    size_t i;
    cinfo->scale_num = 1;
    if (target_width > 0 || target_height > 0) {
        /* Goes from the smallest scale up and stops at the first that fits. A 4000 x 3000 picture
           for a 640 x 480 target gives 500 x 375 at 1/8, too small, then 1000 x 750 at 1/4, which
           is taken. When even 1/2 is too small, the full size below is used. */
        for (i = 0; i < sizeof denominators / sizeof denominators[0]; ++i) {
            cinfo->scale_denom = denominators[i];
            jpeg_calc_output_dimensions(cinfo);
            if (fits(cinfo, target_width, target_height))
                return;
        }
    }
    cinfo->scale_denom = 1;
    jpeg_calc_output_dimensions(cinfo);
}

/* A positive scale_denom overrides the target; 0 leaves the choice to choose_scale. On a library
   error *width and *height stay 0, since they are filled only after the last libjpeg call. */
static int open_at(FrotaJpegReader* reader, const unsigned char* data, size_t size, int target_width,
                   int target_height, int scale_denom, unsigned long long max_pixels, int* width, int* height)
{
    struct jpeg_decompress_struct* cinfo = &reader->cinfo;
    *width = 0;
    *height = 0;
    if (setjmp(reader->escape))
        return FROTA_JPEG_LIBRARY_ERROR;

    jpeg_mem_src(cinfo, data, (unsigned long)size);
    jpeg_read_header(cinfo, TRUE);
    /* Checked between the header and jpeg_start_decompress, so a refused picture costs no decoding
       buffers. */
    if ((unsigned long long)cinfo->image_width * cinfo->image_height > max_pixels) {
        *width = (int)cinfo->image_width;
        *height = (int)cinfo->image_height;
        return FROTA_JPEG_TOO_LARGE;
    }

    /* libjpeg converts YCCK to CMYK but neither of them to RGB, so these pictures come out as CMYK
       and frota_jpeg_read converts each row. */
    reader->cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    reader->inverted = cinfo->saw_Adobe_marker;
    if (reader->cmyk)
        cinfo->out_color_space = JCS_CMYK;
    else
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        cinfo->out_color_space = JCS_EXT_ARGB;
#else
        /* The bytes B, G, R, A read as a little-endian 32-bit number are 0xAARRGGBB, with the
           alpha filled with 0xFF. */
        cinfo->out_color_space = JCS_EXT_BGRA;
#endif

    if (scale_denom > 0) {
        cinfo->scale_num = 1;
        cinfo->scale_denom = (unsigned)scale_denom;
        jpeg_calc_output_dimensions(cinfo);
    } else {
        choose_scale(cinfo, target_width, target_height);
    }
    jpeg_start_decompress(cinfo);
    *width = (int)cinfo->output_width;
    *height = (int)cinfo->output_height;
    return FROTA_JPEG_OK;
}

int frota_jpeg_open(FrotaJpegReader* reader, const unsigned char* data, size_t size, int target_width,
                    int target_height, unsigned long long max_pixels, int* width, int* height)
{
    return open_at(reader, data, size, target_width, target_height, 0, max_pixels, width, height);
}

int frota_jpeg_open_scaled(FrotaJpegReader* reader, const unsigned char* data, size_t size, int scale_denom,
                           unsigned long long max_pixels, int* width, int* height)
{
    return open_at(reader, data, size, 0, 0, scale_denom, max_pixels, width, height);
}

int frota_jpeg_scale_denom(const FrotaJpegReader* reader)
{
    return (int)reader->cinfo.scale_denom;
}

/* Once any inversion is done, 255 means no ink, so each colour is its own lightness times that of
   black. Non-inverted C 0, M 255, Y 255, K 55 becomes 255, 0, 0, 200 and gives 0xffc80000, a
   darkened red. */
static void cmyk_to_rgb32(const JSAMPLE* in, unsigned char* out, JDIMENSION width, int inverted)
{
    JDIMENSION x;
    for (x = 0; x < width; ++x, in += 4, out += 4) {
        unsigned c = in[0], m = in[1], y = in[2], k = in[3];
        uint32_t pixel;
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        pixel = 0xff000000u | ((c * k / 255) << 16) | ((m * k / 255) << 8) | (y * k / 255);
        /* memcpy writes the native byte order without requiring `out` to be aligned for a 32-bit
           access. */
        memcpy(out, &pixel, sizeof pixel);
    }
}

/* Needs a successful open first. `stride` must be at least four times the output width, as rows
   other than CMYK are decoded straight into the caller's buffer. */
int frota_jpeg_read(FrotaJpegReader* reader, unsigned char* pixels, size_t stride)
{
    struct jpeg_decompress_struct* cinfo = &reader->cinfo;
    JSAMPARRAY cmyk_row = NULL;
    if (setjmp(reader->escape))
        return FROTA_JPEG_LIBRARY_ERROR;

    /* libjpeg's own pool frees this row, also after an error. */
    if (reader->cmyk)
        cmyk_row = (*cinfo->mem->alloc_sarray)((j_common_ptr)cinfo, JPOOL_IMAGE, cinfo->output_width * 4, 1);

    while (cinfo->output_scanline < cinfo->output_height) {
        /* output_scanline counts the rows already delivered, so the address must be taken before
           jpeg_read_scanlines advances it. */
        unsigned char* out = pixels + stride * cinfo->output_scanline;
        JSAMPROW row = reader->cmyk ? cmyk_row[0] : out;
        if (jpeg_read_scanlines(cinfo, &row, 1) != 1)
            break; /* cannot happen with a memory source, which never suspends */
        if (reader->cmyk)
            cmyk_to_rgb32(cmyk_row[0], out, cinfo->output_width, reader->inverted);
    }
    jpeg_finish_decompress(cinfo);
    return FROTA_JPEG_OK;
}
