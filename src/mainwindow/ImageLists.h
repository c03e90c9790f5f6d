#pragma once
// The window's pictures, from resources/images (resources/forvik.qrc): ImageList1 (29 images of 16 x 16:
// the statuses 1 to 6 and their masked forms 11 to 16, toolbar glyphs, the explorer image 22, the
// pressed show-filter images 23 to 27 and the root image 28), ImageList2 (the ten pop-up menu
// pictures) and the program icon. Status colours are exact pure blue (left) and pure red (right),
// without smoothing, so that the colour schemes (StatusColourRecolour.h) can replace them;
// no default picture holds pure green, magenta or gold. Images without a meaning are transparent.

#include <QImage>
#include <QList>

QList<QImage> BuildImageList1();
QList<QImage> BuildImageList2();
// The root image (28): a white question mark on a dark blue disc with a grey rim, on transparency.
QImage BuildRootBitmap();
// "MAINICON": 32 x 32.
QImage BuildMainIcon();
