#pragma once
// The states of the options and select-directories dialogs as far as the settings file carries
// them: the filter histories of the options dialog, the smart-select box and recent location
// pairs of the select-directories dialog. The settings routines (TSettingsCommands) own one of
// each for the run; each dialog loads its widgets from its state and stores them back. The options
// dialog exists from start-up; the select-directories dialog only from its first use (Exists), and
// until then the settings code leaves its stored values alone. GUI thread only.

#include "foundation/ControlState.h"

#include <QString>
#include <QStringList>
#include <map>
#include <vector>

// A combo box: its drop-down list and its edit text.
struct TComboBoxState {
  QStringList Items;
  QString Text;
};

struct TOptionsFormState {
  QString Caption = QStringLiteral("Options");
  int PageIndex = 0;  // PageControl1's active page: 0 general, 1 the profile page
  TControlState TabSheet2{.Caption = QStringLiteral("Profile Options"), .Visible = false};
  // The filters' histories by the filter's value name ("FileFilters", ...): on the general page,
  // on the profile page.
  std::map<QString, TComboBoxState> FilterHistories[2];
};

// One recent location with the location it was last compared with (empty: none).
struct TRecentName {
  QString Location;
  QString Partner;
  friend bool operator==(const TRecentName&, const TRecentName&) = default;
};

struct TSelDirsState {
  bool Exists = false;
  TCheckBoxState CheckBox1{.Caption = QStringLiteral("Smart select (Each combobox selects 2 directories)"),
                           .Checked = true};
  std::vector<TRecentName> FItems1;  // left locations, most recent first
  std::vector<TRecentName> FItems2;  // right locations
};
