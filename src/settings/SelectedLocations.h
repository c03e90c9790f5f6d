#pragma once
// What the select-directories dialog hands back on OK: per side the composed location and, for
// a remote side, the fields of its tab. The engine takes them over (TakeSelectedLocations).

#include "settings/SelDirsLocations.h"

#include <QString>

struct TSelectedSide {
  QString ComboText;     // the side's location as the combo box shows it
  TRemoteFields Fields;  // the fields of the tab of the location's kind (remote kinds only)
  QString TimeZone;      // FTP only
  bool Passive = false;
  bool ForceUtf8 = false;
};

struct TSelectedLocations {
  TSelectedSide Left;
  TSelectedSide Right;
};
