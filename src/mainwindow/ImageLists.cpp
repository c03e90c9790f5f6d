#include "mainwindow/ImageLists.h"

#include <QPainter>
#include <QPolygon>

namespace {

constexpr QRgb Blue = qRgb(0, 0, 255);
constexpr QRgb Red = qRgb(255, 0, 0);
constexpr QRgb Grey = qRgb(160, 160, 160);
constexpr QRgb Dark = qRgb(40, 40, 40);
constexpr QRgb Folder = qRgb(230, 180, 60);

QImage Blank(int Size = 16) {
  QImage image(Size, Size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  return image;
}

// A painter without smoothing, so that colours stay exact.
class TPen : public QPainter {
 public:
  explicit TPen(QImage& Image) : QPainter(&Image) { setRenderHint(QPainter::Antialiasing, false); }
  void Box(int X, int Y, int W, int H, QRgb Fill) {
    fillRect(X, Y, W, H, QColor(Fill));
    setPen(QColor(Dark));
    drawRect(X, Y, W - 1, H - 1);
  }
  void Outline(int X, int Y, int W, int H, QRgb Colour) {
    setPen(QPen(QColor(Colour), 1, Qt::DotLine));
    drawRect(X, Y, W - 1, H - 1);
  }
  void Arrow(int X1, int X2, int Y, QRgb Colour, bool Double = false) {
    setPen(QColor(Colour));
    setBrush(QColor(Colour));
    const int dir = X2 > X1 ? 1 : -1;
    fillRect(std::min(X1, X2 - dir * 3), Y - 1, std::abs(X2 - X1) - 2, 3, QColor(Colour));
    for (int head = 0; head < (Double ? 2 : 1); ++head) {
      const int tip = X2 - dir * head * 4;
      drawPolygon(QPolygon({QPoint(tip, Y), QPoint(tip - dir * 4, Y - 4), QPoint(tip - dir * 4, Y + 4)}));
    }
    setBrush(Qt::NoBrush);
  }
};

// Two file boxes side by side: left at x 0..6, right at x 9..15; a missing side is a dotted outline.
enum TSideLook { slAbsent, slPlain, slStatus };

QImage StatusImage(TSideLook Left, TSideLook Right, const char* Mark, QRgb MarkColour) {
  QImage image = Blank();
  TPen pen(image);
  auto side = [&](int X, TSideLook Look, QRgb Colour) {
    if (Look == slAbsent) pen.Outline(X, 3, 7, 11, Grey);
    else pen.Box(X, 3, 7, 11, Look == slStatus ? Colour : qRgb(235, 235, 235));
  };
  side(0, Left, Blue);
  side(9, Right, Red);
  if (*Mark) {
    pen.setPen(QColor(MarkColour));
    QFont font;
    font.setPixelSize(9);
    font.setBold(true);
    font.setStyleStrategy(QFont::NoAntialias);
    pen.setFont(font);
    pen.drawText(QRect(6, 0, 4, 16), Qt::AlignCenter, QString::fromLatin1(Mark));
  }
  return image;
}

// Every second pixel of a status picture left out: the masked look, colours still exact.
QImage MaskedImage(const QImage& Source) {
  QImage image = Source.copy();
  for (int y = 0; y < image.height(); ++y)
    for (int x = (y & 1); x < image.width(); x += 2)
      if (qAlpha(image.pixel(x, y))) image.setPixel(x, y, qRgb(255, 255, 255));
  return image;
}

// A pressed show-filter button: the status picture in a sunken frame.
QImage PressedImage(const QImage& Source) {
  QImage image = Source.copy();
  TPen pen(image);
  pen.setPen(QColor(Dark));
  pen.drawLine(0, 0, 15, 0);
  pen.drawLine(0, 0, 0, 15);
  return image;
}

QImage ArrowImage(bool ToRight, bool Double) {
  QImage image = Blank();
  TPen pen(image);
  pen.Arrow(ToRight ? 1 : 14, ToRight ? 14 : 1, 8, ToRight ? Blue : Red, Double);
  return image;
}

QImage DeleteImage(QRgb Colour) {
  QImage image = Blank();
  TPen pen(image);
  pen.setPen(QPen(QColor(Colour), 2));
  pen.drawLine(3, 3, 12, 12);
  pen.drawLine(12, 3, 3, 12);
  return image;
}

QImage TreeImage() {
  QImage image = Blank();
  TPen pen(image);
  pen.setPen(QColor(Dark));
  pen.drawLine(3, 2, 3, 13);
  pen.drawLine(3, 7, 8, 7);
  pen.drawLine(3, 13, 8, 13);
  pen.Box(8, 5, 6, 5, Folder);
  pen.Box(8, 11, 6, 5, Folder);
  pen.Box(1, 0, 6, 4, Folder);
  return image;
}

QImage ExplorerImage() {
  QImage image = Blank();
  TPen pen(image);
  pen.Box(1, 3, 6, 3, Folder);
  pen.Box(1, 5, 14, 9, Folder);
  pen.setPen(QColor(Dark));
  pen.drawEllipse(8, 7, 4, 4);
  pen.drawLine(12, 11, 14, 13);
  return image;
}

QImage FolderImage(QRgb Mark, const char* Sign) {
  QImage image = Blank();
  TPen pen(image);
  pen.Box(0, 4, 12, 10, Folder);
  pen.setPen(QPen(QColor(Mark), 2));
  if (Sign[0] == '+') {
    pen.drawLine(12, 1, 12, 7);
    pen.drawLine(9, 4, 15, 4);
  } else {
    pen.drawLine(9, 1, 15, 7);
    pen.drawLine(15, 1, 9, 7);
  }
  return image;
}

}  // namespace

QImage BuildRootBitmap() {
  QImage image = Blank();
  TPen pen(image);
  pen.setPen(QColor(qRgb(128, 128, 128)));
  pen.setBrush(QColor(qRgb(0, 0, 160)));
  pen.drawEllipse(0, 0, 15, 15);
  pen.setPen(QColor(Qt::white));
  QFont font;
  font.setPixelSize(12);
  font.setBold(true);
  font.setStyleStrategy(QFont::NoAntialias);
  pen.setFont(font);
  pen.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("?"));
  return image;
}

QList<QImage> BuildImageList1() {
  QList<QImage> images(29, Blank());
  images[1] = StatusImage(slStatus, slAbsent, "", Dark);
  images[2] = StatusImage(slStatus, slPlain, ">", Blue);
  images[3] = StatusImage(slPlain, slStatus, "<", Red);
  images[4] = StatusImage(slAbsent, slStatus, "", Dark);
  images[5] = StatusImage(slPlain, slPlain, "=", Dark);
  images[6] = StatusImage(slStatus, slStatus, "!", Dark);
  for (int i = 1; i <= 6; ++i) images[i + 10] = MaskedImage(images[i]);
  images[7] = MaskedImage(images[5]);
  images[8] = DeleteImage(Blue);
  images[9] = DeleteImage(Red);
  images[17] = ArrowImage(true, false);
  images[18] = ArrowImage(true, true);
  images[19] = ArrowImage(false, true);
  images[20] = ArrowImage(false, false);
  images[21] = TreeImage();
  images[22] = ExplorerImage();
  for (int i = 1; i <= 5; ++i) images[i + 22] = PressedImage(images[i]);
  images[28] = BuildRootBitmap();
  return images;
}

QList<QImage> BuildImageList2() {
  QImage both = Blank();
  {
    TPen pen(both);
    pen.Arrow(1, 14, 4, Blue);
    pen.Arrow(14, 1, 11, Red);
  }
  QImage delBoth = Blank();
  {
    TPen pen(delBoth);
    pen.drawImage(-3, 0, DeleteImage(Blue));
    pen.drawImage(4, 0, DeleteImage(Red));
  }
  return {ArrowImage(true, true),  delBoth,
          DeleteImage(Blue),       DeleteImage(Red),
          ArrowImage(false, false), ArrowImage(true, false),
          FolderImage(Blue, "+"),  FolderImage(Red, "+"),
          both,                    ArrowImage(false, true)};
}

QImage BuildMainIcon() {
  QImage image = Blank(32);
  TPen pen(image);
  pen.Box(1, 6, 18, 22, qRgb(0, 0, 200));
  pen.Box(13, 4, 18, 22, qRgb(200, 0, 0));
  pen.setPen(QPen(QColor(Qt::white), 2));
  pen.drawLine(6, 17, 26, 17);
  pen.drawLine(22, 13, 26, 17);
  pen.drawLine(22, 21, 26, 17);
  return image;
}
