#pragma once
// Colour schemes of the status pictures (button glyphs, image-list strips, the about box). Default
// pictures carry their status colours as exact pure blue (0,0,255) and pure red (255,0,0); a
// scheme replaces exact matches only, so those pictures must be drawn without smoothing, and must
// not hold pure green, magenta or gold, which turning a scheme back would take for status colours.
//
//   scheme  applied                               turned back to the defaults
//   1       blue -> green                         green -> blue
//   2       red -> magenta (255,0,255)            magenta -> red
//   3       blue -> green, red -> magenta         green -> blue, magenta -> red
//   4       red -> gold (255,215,0)               gold -> red
//   5       red -> green, blue -> red             red -> blue, green -> red

#include <QImage>

// Dest becomes Source with its status colours replaced: with NewScheme not 0, the default colours
// become those of NewScheme; with NewScheme 0, those of OldScheme become the defaults. Each pixel
// is tested against the source's colour (a replaced colour is never replaced again) and keeps its
// alpha. Schemes outside 1 to 5, and both 0, copy Source unchanged. Changed pictures come back as
// Format_ARGB32 when Source has an alpha channel, else Format_RGB32. Source and Dest may be one image.
void RecolorBitmap(const QImage& Source, QImage& Dest, int OldScheme, int NewScheme);
