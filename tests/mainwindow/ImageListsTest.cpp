/*
 * Builds both image lists, the main icon and the root bitmap, and checks counts, sizes and pixel
 * format, so a picture that fails to load is noticed here.
 */
#include "mainwindow/ImageLists.h"
#include "mainwindow/TestApplication.h"

#include <gtest/gtest.h>

TEST(ImageLists, EveryPictureComesFromTheResources) {
  TestApplication();
  const QList<QImage> list1 = BuildImageList1();
  const QList<QImage> list2 = BuildImageList2();
  ASSERT_EQ(list1.size(), 29);
  ASSERT_EQ(list2.size(), 10);
  for (const QImage& image : list1 + list2) {
    EXPECT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(16, 16));
    EXPECT_EQ(image.format(), QImage::Format_ARGB32);
  }
  EXPECT_EQ(BuildMainIcon().size(), QSize(32, 32));
  EXPECT_FALSE(BuildRootBitmap().isNull());
  // Status 1 (left only) carries the exact left colour that the colour schemes replace.
  bool pureBlue = false;
  // qRgb gives alpha 255, so only a fully opaque blue pixel counts; one is enough.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) pureBlue |= list1[1].pixel(x, y) == qRgb(0, 0, 255);
  EXPECT_TRUE(pureBlue);
}
