#include "ocr/upload_picture.h"

Bytes upload_picture(const Bytes &picture, Widget preview) {
  if (picture_format(picture) != PictureFormat::Bmp)
    return picture;
  Bytes png = encode_png(preview.picture_image());
  return png.empty() ? picture : png;
}
