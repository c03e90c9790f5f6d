#pragma once
// Pixel sizes of the window's design were made for Tahoma 8 at 96 dots per inch. Other fonts
// (Debian's DejaVu Sans, a larger desktop font) need more room: DesignScale gives the factor by
// which the font's metrics exceed Tahoma 8's (never below 1), so fixed texts are never clipped.

class QFont;
class QHeaderView;

double DesignScale(const QFont& Font);
// Pixels * Scale, rounded.
int ScaledPixels(int Pixels, double Scale);
// Widens every section of Header that is narrower than its caption (sort arrow included).
void WidenSectionsToCaptions(QHeaderView* Header);
