#include "service/picture/picture_reader.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <leptonica/allheaders.h>

#include "service/recognition/job_deadline.h"

namespace ocr_service {
namespace {

// JPEG is decoded here rather than by leptonica so that a decode can be
// stopped: a progressive picture is passed over once per scan, and the
// library calls its progress monitor for every row of blocks of every pass,
// where the job's deadline is checked. The library reports a failure by
// calling error_exit, which must not return; it jumps back to the decode.
struct JpegReading {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  jpeg_progress_mgr progress{};
  std::jmp_buf failed{};
};

void stop_decoding(j_common_ptr info) {
  std::longjmp(static_cast<JpegReading *>(info->client_data)->failed, 1);
}

// Damaged data is decoded as far as it goes, without a word on stderr.
void keep_quiet(j_common_ptr) {}

void stop_when_late(j_common_ptr info) {
  if (job_deadline_passed())
    stop_decoding(info);
}

// Rows as leptonica's own reader gives them: grey 8 bits deep, colour 32
// bits (red, green, blue), CMYK turned to RGB as it turns it (Adobe's files
// store the inks inverted).
void store_row(Pix *pix, int y, const JSAMPLE *row, const jpeg_decompress_struct &info) {
  l_uint32 *line = pixGetData(pix) + static_cast<std::size_t>(y) * pixGetWpl(pix);
  int width = static_cast<int>(info.output_width);
  if (info.out_color_components == 1) {
    for (int x = 0; x < width; ++x)
      SET_DATA_BYTE(line, x, row[x]);
    return;
  }
  for (int x = 0; x < width; ++x) {
    const JSAMPLE *sample = row + static_cast<std::size_t>(x) * info.out_color_components;
    l_int32 red = sample[0], green = sample[1], blue = sample[2];
    if (info.out_color_components == 4) {
      int black = sample[3];
      auto ink = [&](int value) {
        return black * (info.saw_Adobe_marker ? value : 255 - value) / 255;
      };
      red = ink(red), green = ink(green), blue = ink(blue);
    }
    composeRGBPixel(red, green, blue, &line[x]);
  }
}

// Everything the decode allocates belongs to the library's pools or to the
// picture, which the failure path destroys: nothing with a destructor lives
// across the jump.
Pix *decode_jpeg(JpegReading &reading, const std::vector<std::uint8_t> &bytes) {
  jpeg_decompress_struct &info = reading.info;
  Pix *volatile pix = nullptr;
  if (setjmp(reading.failed)) {
    Pix *made = pix;
    pixDestroy(&made);
    jpeg_destroy_decompress(&info);
    return nullptr;
  }
  jpeg_create_decompress(&info);
  info.progress = &reading.progress;
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  jpeg_start_decompress(&info);
  int components = info.out_color_components;
  if (components != 1 && components != 3 && components != 4)
    stop_decoding(reinterpret_cast<j_common_ptr>(&info));
  pix = pixCreate(static_cast<l_int32>(info.output_width), static_cast<l_int32>(info.output_height),
                  components == 1 ? 8 : 32);
  if (!pix)
    stop_decoding(reinterpret_cast<j_common_ptr>(&info));
  JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                             info.output_width * components, 1);
  while (info.output_scanline < info.output_height) {
    int y = static_cast<int>(info.output_scanline);
    if (jpeg_read_scanlines(&info, row, 1) != 1)
      stop_decoding(reinterpret_cast<j_common_ptr>(&info));
    store_row(pix, y, row[0], info);
  }
  // Whatever follows the last row (more scans, say) is left unread.
  jpeg_destroy_decompress(&info);
  return pix;
}

Pix *read_jpeg(const std::vector<std::uint8_t> &bytes) {
  JpegReading reading;
  reading.info.err = jpeg_std_error(&reading.errors);
  reading.errors.error_exit = stop_decoding;
  reading.errors.output_message = keep_quiet;
  reading.progress.progress_monitor = stop_when_late;
  reading.info.client_data = &reading;
  return decode_jpeg(reading, bytes);
}

} // namespace

Pix *read_picture(const std::vector<std::uint8_t> &bytes) {
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
    return read_jpeg(bytes);
  return pixReadMem(bytes.data(), bytes.size());
}

} // namespace ocr_service
