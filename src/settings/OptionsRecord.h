#pragma once
// TOptionsRecord: the user's options. The engine holds GlobalOptionsRecord, ProfileOptionsRecord
// and CurrentOptionsRecord (a POptionsRecord at the one in force; every reader of an option goes
// through it) beside GlobalFilterZeroSizeOnDisk. A record copies by value. A fresh record has
// empty texts, zero numbers and false switches; loading (ReadOptionValues, then
// ApplyOptionDefaults) gives every field its value. Each filter's Filter and Lengths are always
// set together through CompileFilter. GUI thread only.

#include "foundation/NameFilters.h"

#include <QString>

class TRegistry;

struct TOptionsRecord {
  QString Editor;
  QString Windiff;
  QString Explorer;
  QString ExplorerCommandLineSwitches;
  QString ExplorerDualPaneCommandLineSwitches;  // "%L" and "%R" stand for the two folders
  QString Proxy;                                // empty: direct FTP connections
  QString ScratchFolder;                        // base of the work folders, ends in "/"
  int OldFilesAge = 0;                          // days
  TFilterDefinition FileFilters;                // filter-out masks
  TFilterDefinition DirectoryFilters;
  TFilterDefinition FileFiltersIn;              // filter-in masks
  TFilterDefinition DirectoryFiltersIn;
  bool FilterZeroSizeOnDisk = false;
  bool IgnoreDaylightSavingDifferences = false;
  bool IgnoreTargetAttributes = false;
  bool DateFormatYYYYMMDD = false;  // stored as "UseYYYYMMDDDateFormat"
  bool UseMetricPrefixForFileSizes = false;
  bool SendDeletedFilesToRecycleBin = false;
  bool ShowConfirmationDialog = false;
  bool AdjustLocalTimeStamp = false;
  bool ShowNetworkDriveBackground = false;
  int ColorScheme = 0;  // 0 to 5: "Blue/Red", "Green/Red", "Blue/Pink", "Green/Pink", "Blue/Yellow", "Red/Green"
};

using POptionsRecord = TOptionsRecord*;

// Defaults of the texts that have one (programs found on Linux) and of the age limit, which the
// settings file leaves unset until the user first gives one.
inline const QString DefaultEditor = QStringLiteral("xdg-open");
inline const QString DefaultWindiff = QStringLiteral("meld");
inline const QString DefaultExplorer = QStringLiteral("xdg-open");
inline const QString DefaultExplorerCommandLineSwitches = QString();
inline const QString DefaultExplorerDualPaneCommandLineSwitches = QStringLiteral("%L %R");
inline const QString DefaultFilterIn = QStringLiteral("*.*");
inline constexpr int DefaultOldFilesAge = 10;

// Sets a filter's text and compiles it at once.
void SetFilterText(TFilterDefinition& Filter, const QString& Text);

// The scratch folder used when none is stored: the per-user temporary folder.
QString DefaultScratchFolder();

// Reads the option values of the key Registry has open into Options. For the global record
// (bProfile false) each value follows its own rule for a missing or empty value; for a profile
// (Options already a copy of the global record) only non-empty values count, so a profile never
// blanks a global text or filter. Switches are "Yes"/"No" ignoring case; "OldFilesAge" is an
// integer value (below 1 gives 1); "ColorScheme" a decimal text. Afterwards
// GlobalFilterZeroSizeOnDisk takes the loaded FilterZeroSizeOnDisk.
void ReadOptionValues(const TRegistry& Registry, bool bProfile, TOptionsRecord& Options,
                      bool& GlobalFilterZeroSizeOnDisk);

// After loading, global or profile: empty program texts and filter-in filters get their defaults,
// and an age limit below 1 gets DefaultOldFilesAge.
void ApplyOptionDefaults(TOptionsRecord& Options);

// The options the start-scan question must not change: what KeepOptionsCopy takes from the global
// record is put back by RestoreOptionsCopy, the seven texts, OldFilesAge, the four filters and
// seven switches. FilterZeroSizeOnDisk, ShowNetworkDriveBackground and ColorScheme are not part
// of the copy.
TOptionsRecord KeepOptionsCopy(const TOptionsRecord& GlobalOptions);
void RestoreOptionsCopy(const TOptionsRecord& Copy, TOptionsRecord& GlobalOptions);
