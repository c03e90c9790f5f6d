#pragma once
// Pieces of the profiles that need no engine: what a typed profile name must be, and a row of
// the profile editor. Profile names are the key names as typed; the settings store compares them
// ignoring case.

#include <QString>

// A name the store can hold as one key and that names something: no "\", not blank, no line
// break (which would split its section line).
bool IsValidProfileName(const QString& Name);

// A row of the profile editor: the profile's name, its stored locations and the display text of
// its stored scan mode.
struct TProfileRow {
  QString Caption;
  QString NameLeft;
  QString NameRight;
  QString ScanMode;
  friend bool operator==(const TProfileRow&, const TProfileRow&) = default;
};
