#include "compare/WindowCaption.h"

#include "foundation/Location.h"
#include "foundation/WinTypes.h"

#include <QStringList>

namespace {

constexpr int CaptionLengthLimit = 255;
constexpr int CaptionTextLength = 31;  // the caption around the two names, as the limit counts it
constexpr int NameLengthWhenCut = 111;

// The prefix of a location that names a server or an archive ("ftp://"); empty for a local path.
QString KindPrefix(const QString& Location) { return LocationPrefix(LocationKindOf(Location)); }

// The head kept before "...": the prefix and host of a server's location (the prefix and what
// follows it up to the next "/" for an archive), "//server" of a share, else nothing (a leading
// "/" stays with the components).
qsizetype HeadLength(const QString& Path) {
  const QString prefix = KindPrefix(Path);
  if (!prefix.isEmpty()) {
    const qsizetype host = Path.indexOf(u'/', prefix.size());
    return host < 0 ? Path.size() : host;
  }
  if (Path.startsWith(QLatin1String("//"))) {
    const qsizetype server = Path.indexOf(u'/', 2);
    return server < 0 ? Path.size() : server;
  }
  return 0;
}

QString Quoted(QString Name) { return u'"' + Name.replace(u'"', QLatin1String("\"\"")) + u'"'; }

QString CutToLength(const QString& Name, qsizetype Length) {
  return Name.size() <= Length ? Name : QStringLiteral("...") + Name.right(Length - 3);
}

}  // namespace

QString MinimizeName(const QString& Path, int MaxWidth, const TTextWidthFunc& TextWidth) {
  if (TextWidth(Path) <= MaxWidth) return Path;
  const qsizetype headLength = HeadLength(Path);
  const QStringList parts = Path.mid(headLength).split(u'/');
  const qsizetype start = parts.front().isEmpty() && parts.size() > 1 ? 1 : 0;  // after a leading "/"
  const QString kept = Path.left(headLength) + (start == 1 ? QStringLiteral("/...") : QStringLiteral("..."));
  for (qsizetype from = start + 1; from < parts.size(); ++from) {
    const QString candidate = kept + u'/' + parts.mid(from).join(u'/');
    if (TextWidth(candidate) <= MaxWidth) return candidate;
  }
  const QString tail = QStringLiteral(".../") + parts.back();
  if (parts.size() > 1 && TextWidth(tail) <= MaxWidth) return tail;
  return parts.back();
}

QString WindowCaption(const QString& ProfileName, const QString& LeftRoot, const QString& RightRoot,
                      const QString& LeftShown, const QString& RightShown, int WindowWidth,
                      const TTextWidthFunc& CaptionTextWidth) {
  if (!ProfileName.isEmpty()) return QStringLiteral("Forvik :: Using Profile \"") + ProfileName + u'"';
  if (LeftRoot.isEmpty() || RightRoot.isEmpty()) return QStringLiteral("Forvik");
  const int w0 = CaptionTextWidth(QStringLiteral("Forvik :: Comparing \"\" and \"\""));
  QString left;
  QString right;
  // The side that fits gives its spare room to the other; the room shrinks until the names are
  // short enough. Below no room at all nothing shortens further: long last components are cut.
  for (int b = WindowWidth - w0 - 200;; --b) {
    const int half = int(Round(b / 2.0));
    left = MinimizeName(LeftShown, half, CaptionTextWidth);
    right = MinimizeName(RightShown, half, CaptionTextWidth);
    if (left != LeftShown)
      left = MinimizeName(LeftShown, b - CaptionTextWidth(right), CaptionTextWidth);
    else
      right = MinimizeName(RightShown, b - CaptionTextWidth(left), CaptionTextWidth);
    if (left.size() + right.size() + CaptionTextLength < CaptionLengthLimit) break;
    if (b < 0) {
      left = CutToLength(left, NameLengthWhenCut);
      right = CutToLength(right, NameLengthWhenCut);
      break;
    }
  }
  return QStringLiteral("Forvik :: Comparing ") + Quoted(left) + QStringLiteral(" and ") + Quoted(right);
}

std::optional<TDirLabelColors> DirLabelColorsOfScheme(int Scheme) {
  constexpr std::uint32_t clBlue = 0xFF0000;
  constexpr std::uint32_t clRed = 0x0000FF;
  constexpr std::uint32_t clFuchsia = 0xFF00FF;
  constexpr std::uint32_t Green = 0x00C000;
  constexpr std::uint32_t DarkYellow = 48830;  // 0x00BEBE: red and green 190
  static const TDirLabelColors Schemes[] = {{clBlue, clRed},   {Green, clRed},        {clBlue, clFuchsia},
                                            {Green, clFuchsia}, {clBlue, DarkYellow}, {clRed, Green}};
  if (Scheme < 0 || Scheme >= int(std::size(Schemes))) return std::nullopt;
  return Schemes[Scheme];
}

bool IsNetworkLocation(const QString& Location) {
  return Location.startsWith(QLatin1String("//")) || !KindPrefix(Location).isEmpty();
}

QString WatermarkLabel(const QString& Location) {
  const QString prefix = KindPrefix(Location);
  const QString label = prefix.isEmpty() ? QStringLiteral("network drive") : prefix.chopped(3);
  const qsizetype blanks = 13 - label.size() / 2 - label.size();
  return blanks > 0 ? QString(blanks, u' ') + label : label;
}
