#pragma once
// What the main window tells at a glance, as data: the caption naming the locations or the
// profile (shortened to the window's width), the shortening of a path to a pixel width, the
// colours of the two directory labels per colour scheme, and the watermark labels of network
// and remote sides. Pure functions; text widths come from the caller (the window's fonts).

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

using TTextWidthFunc = std::function<int(const QString& Text)>;

// Path shortened to MaxWidth: its head (the prefix and host of a server's location, "//server"
// of a share) stays, and its directories make way for "..." from the first on (/.../b/file,
// /.../file), then .../file, then the last component alone. Path itself when it fits; the last component when
// nothing fits.
QString MinimizeName(const QString& Path, int MaxWidth, const TTextWidthFunc& TextWidth);

// The caption: "Forvik :: Using Profile "name"" with a profile; "Forvik :: Comparing "L" and "R""
// when both working roots are set, the shown locations shortened to the window's width (less the
// caption's own text and 200 pixels) and inner double quotes doubled; else "Forvik". The two
// names together stay below 224 characters.
QString WindowCaption(const QString& ProfileName, const QString& LeftRoot, const QString& RightRoot,
                      const QString& LeftShown, const QString& RightShown, int WindowWidth,
                      const TTextWidthFunc& CaptionTextWidth);

// TColor values (0x00BBGGRR) of LeftDirLabel and RightDirLabel in a colour scheme (0 to 5);
// nothing for any other scheme, which changes no label.
struct TDirLabelColors {
  std::uint32_t Left;
  std::uint32_t Right;
};
std::optional<TDirLabelColors> DirLabelColorsOfScheme(int Scheme);

// A location drawn as network in the watermark: a share ("//server/share") or a location of a
// server or an archive ("ftp://", "sftp://", "dav://", "zip://", "rar://").
bool IsNetworkLocation(const QString& Location);
// The watermark label of a network side: its scheme ("ftp") or "network drive", with
// 13 - (length div 2) - length leading blanks when that is positive.
QString WatermarkLabel(const QString& Location);
