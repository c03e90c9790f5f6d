#include "mainwindow/ImageLists.h"

// The pictures are linked from a static library: register them before the first use.
static void RegisterPictures() {
  static const bool registered = [] {
    Q_INIT_RESOURCE(forvik);
    return true;
  }();
  (void)registered;
}

namespace {

// A picture of resources/images, in the format the recolouring works on.
QImage Picture(const QString& Name) {
  RegisterPictures();
  return QImage(QStringLiteral(":/images/") + Name + QStringLiteral(".png")).convertToFormat(QImage::Format_ARGB32);
}

QList<QImage> Pictures(const QString& Prefix, int Count) {
  QList<QImage> images;
  images.reserve(Count);
  for (int i = 0; i < Count; ++i) images.append(Picture(Prefix + QStringLiteral("%1").arg(i, 2, 10, QChar(u'0'))));
  return images;
}

}  // namespace

QList<QImage> BuildImageList1() { return Pictures(QStringLiteral("list1-"), 29); }

QList<QImage> BuildImageList2() { return Pictures(QStringLiteral("list2-"), 10); }

QImage BuildRootBitmap() { return Picture(QStringLiteral("root")); }

QImage BuildMainIcon() { return Picture(QStringLiteral("mainicon")); }
