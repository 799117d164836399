#include "runtime/picture/picture_shrink.h"

#include <gtest/gtest.h>

namespace {

PictureImage image_of(int width, int height, std::vector<std::uint32_t> pixels) {
  return {width, height, std::move(pixels)};
}

constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

TEST(PictureShrink, EachTargetPixelAveragesTheSourcesItCovers) {
  // 4 x 2 to 2 x 1: the left pair of columns is black and white (grey), the
  // right one red and blue.
  PictureImage source = image_of(4, 2,
                                 {kBlack, kWhite, 0xFFFF0000u, 0xFF0000FFu, //
                                  kWhite, kBlack, 0xFFFF0000u, 0xFF0000FFu});
  PictureImage out = picture_shrink_over(source, 2, 1, 0x123456);
  ASSERT_EQ(out.width, 2);
  ASSERT_EQ(out.height, 1);
  EXPECT_EQ(out.pixels, (std::vector<std::uint32_t>{0xFF808080u, 0xFF800080u}));
}

TEST(PictureShrink, UnevenFactorsStillCoverEverySourcePixelOnce) {
  // 5 x 1 to 2 x 1: columns 0-1 and 2-4; a thin white stroke in the second
  // group stays visible as light grey.
  PictureImage source = image_of(5, 1, {kBlack, kBlack, kBlack, kWhite, kBlack});
  PictureImage out = picture_shrink_over(source, 2, 1, 0);
  EXPECT_EQ(out.pixels, (std::vector<std::uint32_t>{kBlack, 0xFF555555u}));
}

TEST(PictureShrink, TransparencyShowsTheBackground) {
  PictureImage source = image_of(2, 1, {0x00FF0000u, 0x80FF0000u});
  PictureImage whole = picture_shrink_over(source, 1, 1, 0x0000FF);
  // Red at an average alpha of 64/255 over blue.
  EXPECT_EQ(whole.pixels, (std::vector<std::uint32_t>{0xFF4000BFu}));
  PictureImage same = picture_shrink_over(source, 2, 1, 0x0000FF);
  EXPECT_EQ(same.pixels, (std::vector<std::uint32_t>{0xFF0000FFu, 0xFF80007Fu}));
}

TEST(PictureShrink, SizesOutsideTheImageGiveNothing) {
  PictureImage source = image_of(2, 2, {kBlack, kBlack, kBlack, kBlack});
  for (auto [width, height] :
       {std::pair(0, 1), std::pair(1, 0), std::pair(3, 1), std::pair(1, 3), std::pair(-1, 1)}) {
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    EXPECT_TRUE(picture_shrink_over(source, width, height, 0).empty());
  }
}

} // namespace
