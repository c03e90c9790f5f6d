#pragma once
// The states of the settings dialogs as far as the settings file carries them: the filter
// histories of the options dialog, the smart-select box and recent location pairs of the
// select-directories dialog, the snapshot dialog's history and the converters table. The engine
// owns one of each for the run; each dialog loads its widgets from its state and stores them back.
// The options and converters dialogs exist from start-up; the select-directories and snapshot
// dialogs only from their first use (Exists), and until then the settings code leaves their
// stored values alone. GUI thread only.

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

struct TSelSnapshotFormState {
  bool Exists = false;
  QStringList ListView1;  // the "History" column: one folder per item
  // What the snapshot command presets and reads after OK (FileSelectDirectoryforSnapshot1Click).
  QString FSelectedDir;  // the folder to record; empty when none is chosen
  QString EditRootName;  // hint "Root of files to log - use selection if blank"
  QString EditSnapShotFileName;  // the catalogue's file name
  TCheckBoxState CheckBoxIncludeMD5{.Caption = QStringLiteral("Include MD5"), .Checked = true};
  TCheckBoxState CheckBoxDBOUT{.Caption = QStringLiteral("Create sql batch")};
};

// A converter to text: the extension it serves (the row's caption), the program and its arguments.
struct TConverterItem {
  QString Caption;
  QString Converter;
  QString ConvArgs;
  friend bool operator==(const TConverterItem&, const TConverterItem&) = default;
};

struct TBinaryToAsciiConvertersFrmState {
  std::vector<TConverterItem> ListView1;  // the converters table, in its order
};
