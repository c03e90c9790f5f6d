/*
 * Compares a font's average letter width and line height with fixed reference sizes; the larger
 * ratio becomes the factor for ScaledPixels.
 */
#include "mainwindow/DesignScale.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QString>
#include <algorithm>
#include <cmath>

namespace {

// Tahoma 8 at 96 dots per inch: 13 pixels per line, the letters 5.7 pixels wide on average.
constexpr double DesignLineHeight = 13.0;
constexpr double DesignLetterWidth = 5.7;

}  // namespace

double DesignScale(const QFont& Font) {
  const QFontMetricsF metrics(Font);
  const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
  // Letters averaging 6.84 pixels give 1.2, which wins over a 13-pixel line's 1.0.
  const double width = metrics.horizontalAdvance(letters) / letters.size() / DesignLetterWidth;
  const double height = metrics.height() / DesignLineHeight;
  return std::max({1.0, width, height});
}

// Halves round away from zero: 10 at 1.25 makes 13.
int ScaledPixels(int Pixels, double Scale) { return int(std::lround(Pixels * Scale)); }

void WidenSectionsToCaptions(QHeaderView* Header) {
  for (int i = 0; i < Header->count(); ++i)
    Header->resizeSection(i, std::max(Header->sectionSize(i), Header->sectionSizeHint(i)));
}
