#pragma once
// A row of the profile editor: the profile's name, its stored locations and the display text of
// its stored scan mode.

#include <QString>

struct TProfileRow {
  QString Caption;
  QString NameLeft;
  QString NameRight;
  QString ScanMode;
  friend bool operator==(const TProfileRow&, const TProfileRow&) = default;
};
