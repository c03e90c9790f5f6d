/*
 * Runs RecolorBitmap on tiny images and compares every resulting pixel with a hand-written list.
 * Row builds a one-line image from colours and Pixels reads it back, so a case is just two scheme
 * numbers and a list. The later tests cover one image as both source and destination, alpha, and a
 * null source.
 */
#include "mainwindow/StatusColourRecolour.h"

#include <QColor>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr QRgb Red = qRgb(255, 0, 0), Green = qRgb(0, 255, 0), Blue = qRgb(0, 0, 255), Magenta = qRgb(255, 0, 255),
               Gold = qRgb(255, 215, 0), NearRed = qRgb(255, 0, 1), White = qRgb(255, 255, 255), Black = qRgb(0, 0, 0);

// One row of pixels: every status colour, a colour one step from red, white and black.
const std::vector<QRgb> Palette{Red, Green, Blue, Magenta, Gold, NearRed, White, Black};

// The default format has no alpha channel, so pixel() reads back as opaque and compares equal to
// the qRgb constants.
QImage Row(const std::vector<QRgb>& colours, QImage::Format format = QImage::Format_RGB888) {
  QImage image(int(colours.size()), 1, format);
  for (int x = 0; x < image.width(); ++x) image.setPixel(x, 0, colours[std::size_t(x)]);
  return image;
}

std::vector<QRgb> Pixels(const QImage& image) {
  std::vector<QRgb> colours;
  for (int x = 0; x < image.width(); ++x) colours.push_back(image.pixel(x, 0));
  return colours;
}

TEST(RecolorBitmap, ReplacesExactStatusColoursOnly) {
  // Both replacements of a scheme pair must act on the original pixel. For 0 to 5, red becomes
  // green and blue becomes red; replacing blue first and red afterwards would turn blue into green
  // too.
  const struct {
    int oldScheme, newScheme;
    std::vector<QRgb> expected;  // what Palette becomes
  } cases[] = {
      {0, 1, {Red, Green, Green, Magenta, Gold, NearRed, White, Black}},
      {0, 2, {Magenta, Green, Blue, Magenta, Gold, NearRed, White, Black}},
      {0, 3, {Magenta, Green, Green, Magenta, Gold, NearRed, White, Black}},
      {0, 4, {Gold, Green, Blue, Magenta, Gold, NearRed, White, Black}},
      {0, 5, {Green, Green, Red, Magenta, Gold, NearRed, White, Black}},
      {1, 0, {Red, Blue, Blue, Magenta, Gold, NearRed, White, Black}},
      {2, 0, {Red, Green, Blue, Red, Gold, NearRed, White, Black}},
      {3, 0, {Red, Blue, Blue, Red, Gold, NearRed, White, Black}},
      {4, 0, {Red, Green, Blue, Magenta, Red, NearRed, White, Black}},
      {5, 0, {Blue, Red, Blue, Magenta, Gold, NearRed, White, Black}},
      {3, 4, {Gold, Green, Blue, Magenta, Gold, NearRed, White, Black}},  // the new scheme decides
      {0, 0, Palette},
      {6, 0, Palette},
      {0, 6, Palette},
      {-1, 0, Palette},
  };
  for (const auto& c : cases) {
    QImage dest;
    RecolorBitmap(Row(Palette), dest, c.oldScheme, c.newScheme);
    EXPECT_EQ(Pixels(dest), c.expected) << c.oldScheme << " -> " << c.newScheme;
  }
}

TEST(RecolorBitmap, RoundTripGivesBackTheDefaultsButTurnsPictureGreenIntoAStatusColour) {
  // The green here belongs to the picture. Scheme 5 also turns red into green, so on the way back
  // the two are indistinguishable and both become red.
  QImage picture = Row({Red, Blue, Green, White});
  RecolorBitmap(picture, picture, 0, 5);  // one image as source and destination
  EXPECT_EQ(Pixels(picture), (std::vector<QRgb>{Green, Red, Green, White}));
  RecolorBitmap(picture, picture, 5, 0);
  EXPECT_EQ(Pixels(picture), (std::vector<QRgb>{Red, Blue, Red, White}));

  QImage one = Row({Blue, Green});
  RecolorBitmap(one, one, 0, 1);
  RecolorBitmap(one, one, 1, 0);
  EXPECT_EQ(Pixels(one), (std::vector<QRgb>{Blue, Blue}));
}

TEST(RecolorBitmap, KeepsAlphaAndSize) {
  // ARGB32 is not premultiplied, so a pixel with alpha 0 keeps its blue and the test can see it
  // recoloured.
  QImage icon(3, 2, QImage::Format_ARGB32);
  icon.fill(Qt::transparent);
  icon.setPixel(0, 0, qRgba(0, 0, 255, 255));
  icon.setPixel(1, 0, qRgba(0, 0, 255, 0));
  icon.setPixel(2, 1, qRgba(255, 0, 0, 128));
  QImage dest;
  RecolorBitmap(icon, dest, 0, 3);
  ASSERT_EQ(dest.size(), icon.size());
  ASSERT_TRUE(dest.hasAlphaChannel());
  EXPECT_EQ(dest.pixel(0, 0), qRgba(0, 255, 0, 255));
  EXPECT_EQ(dest.pixel(1, 0), qRgba(0, 255, 0, 0));
  EXPECT_EQ(dest.pixel(2, 1), qRgba(255, 0, 255, 128));
  EXPECT_EQ(dest.pixel(0, 1), icon.pixel(0, 1));

  // dest still holds the 3 by 2 result from above, so this shows that a null source replaces an
  // earlier picture.
  RecolorBitmap(QImage(), dest, 0, 1);
  EXPECT_TRUE(dest.isNull());
}

}  // namespace
