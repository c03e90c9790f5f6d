#pragma once
// TOptionsRecord: the user's options. The engine holds GlobalOptionsRecord, ProfileOptionsRecord
// and CurrentOptionsRecord (a POptionsRecord at the one in force; every reader of an option goes
// through it) beside GlobalFilterZeroSizeOnDisk. A record copies by value. A fresh record has
// empty texts, zero numbers and false switches; loading (ReadOptionValues of
// settings/OptionsStore.h, then ApplyOptionDefaults) gives every field its value. Each filter's
// Filter and Lengths are always set together through CompileFilter. GUI thread only.

#include "foundation/NameFilters.h"

#include <QString>

// Each field is declared with its value name, type, default and dialog control in OptionTable.h.
struct TOptionsRecord {
  QString Editor;
  QString Windiff;
  QString Explorer;
  QString ExplorerCommandLineSwitches;
  QString ExplorerDualPaneCommandLineSwitches;
  QString Proxy;          // empty: direct FTP connections
  QString ScratchFolder;  // base of the work folders, ends in "/"
  int OldFilesAge = 0;    // days
  TFilterDefinition FileFilters;  // filter-out masks
  TFilterDefinition DirectoryFilters;
  TFilterDefinition FileFiltersIn;  // filter-in masks
  TFilterDefinition DirectoryFiltersIn;
  bool FilterZeroSizeOnDisk = false;
  bool IgnoreDaylightSavingDifferences = false;
  bool IgnoreTargetAttributes = false;
  bool DateFormatYYYYMMDD = false;
  bool UseMetricPrefixForFileSizes = false;
  bool SendDeletedFilesToRecycleBin = false;
  bool ShowConfirmationDialog = false;
  bool AdjustLocalTimeStamp = false;
  bool ShowNetworkDriveBackground = false;
  int ColorScheme = 0;  // 0 to 5
};

using POptionsRecord = TOptionsRecord*;

// Sets a filter's text and compiles it at once.
void SetFilterText(TFilterDefinition& Filter, const QString& Text);

// The scratch folder used when none is stored: the per-user temporary folder.
QString DefaultScratchFolder();

// After loading, global or profile: empty texts and filters that have a default get it, and an
// age limit below 1 gets its default.
void ApplyOptionDefaults(TOptionsRecord& Options);

// The options the start-scan question must not change: what KeepOptionsCopy takes from the global
// record is put back by RestoreOptionsCopy, all but the options flagged ofNotRestored.
TOptionsRecord KeepOptionsCopy(const TOptionsRecord& GlobalOptions);
void RestoreOptionsCopy(const TOptionsRecord& Copy, TOptionsRecord& GlobalOptions);
