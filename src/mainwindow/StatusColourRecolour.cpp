/*
 * Replaces exact colours in an image. Replacements turns the two scheme numbers into one list of
 * colour pairs, reading the table forwards to apply a scheme and backwards to undo one, and
 * RecolorBitmap tests each pixel against that list. An empty list or a null image passes through
 * as a plain copy.
 */
#include "mainwindow/StatusColourRecolour.h"

#include <array>
#include <vector>

namespace {

// One replaced colour, red, green and blue only.
struct TColourPair {
  QRgb From;
  QRgb To;
};

constexpr QRgb Red = 0xFF0000, Green = 0x00FF00, Blue = 0x0000FF, Magenta = 0xFF00FF, Gold = 0xFFD700;

// What each scheme makes of the default colours.
const std::array<std::vector<TColourPair>, 6> SchemeColours{{
    {},
    {{Blue, Green}},
    {{Red, Magenta}},
    {{Blue, Green}, {Red, Magenta}},
    {{Red, Gold}},
    {{Red, Green}, {Blue, Red}},
}};

// The colour replacements of one call, as from -> to.
std::vector<TColourPair> Replacements(int OldScheme, int NewScheme) {
  std::vector<TColourPair> map;
  if (NewScheme != 0) {
    if (NewScheme >= 1 && NewScheme <= 5) map = SchemeColours[std::size_t(NewScheme)];
  } else if (OldScheme >= 1 && OldScheme <= 5) {
    for (const TColourPair& pair : SchemeColours[std::size_t(OldScheme)]) map.push_back({pair.To, pair.From});
  }
  return map;
}

}  // namespace

void RecolorBitmap(const QImage& Source, QImage& Dest, int OldScheme, int NewScheme) {
  const std::vector<TColourPair> map = Replacements(OldScheme, NewScheme);
  if (map.empty() || Source.isNull()) {
    Dest = Source;
    return;
  }
  // Gives each pixel one 32-bit QRgb with unmultiplied colour, which the cast below and the exact
  // comparison rely on. Writing goes to result and Dest is set last, so Source may be the same
  // object as Dest.
  QImage result = Source.convertToFormat(Source.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  for (int y = 0; y < result.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
    for (int x = 0; x < result.width(); ++x) {
      const QRgb colour = line[x] & RGB_MASK;
      for (const TColourPair& pair : map) {
        if (colour == pair.From) {
          // Under scheme 5 opaque blue 0xFF0000FF becomes 0xFFFF0000: the top byte stays, the rest
          // is the new colour.
          line[x] = (line[x] & ~RGB_MASK) | pair.To;
          break;
        }
      }
    }
  }
  Dest = result;
}
