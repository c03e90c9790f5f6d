/*
 * Holds the constant table that ties each option's settings name, default and dialog control to a
 * member of TOptionsRecord. OptionTable hands out the whole table for loops such as those in
 * ApplyOptionDefaults and RestoreOptionsCopy, while OptionOf looks up the single row of a given
 * member. Callers then read or write the value through OptionValue, which follows the row's member
 * pointer into whichever record they pass, so the table itself holds no option values. It has
 * static storage and is never modified, so spans and references to it stay valid while the program
 * runs.
 */
#include "compare/OptionTable.h"

#include <algorithm>

namespace {

using T = TOptionType;
using R = TOptionsRecord;

// Type and Field must agree: OptionValue throws std::bad_variant_access when asked for a type the
// member does not have, for example a Days row whose Field is a QString. Designated initializers
// must follow the declaration order of TOptionDef, and whatever a row omits takes the default
// there, so these rows all have Profile scope. Slots of the Switch rows run from 0 to 8, each used
// once though not in table order. Flags combine bitwise and must fit eight bits: ofRescan |
// ofNotRestored | ofNeverLocked is 1 + 32 + 64 = 97.
const TOptionDef Table[] = {
    {.Key = "Editor", .Type = T::Program, .Field = &R::Editor, .Default = "xdg-open", .Control = "Edit1",
     .Caption = "Editor", .Flags = ofSave},
    {.Key = "Windiff", .Type = T::Program, .Field = &R::Windiff, .Default = "meld", .Control = "Edit2",
     .Caption = "File Comparison\nUtility, e.g. \"windiff\" /P", .Flags = ofSave},
    {.Key = "Explorer", .Type = T::Program, .Field = &R::Explorer, .Default = "xdg-open", .Control = "Edit3",
     .Caption = "File Manager", .Flags = ofSave},
    {.Key = "ExplorerCommandLineSwitches", .Type = T::Text, .Field = &R::ExplorerCommandLineSwitches,
     .Control = "Edit4", .Caption = "File Manager Command Line", .Flags = ofSave},
    // "%L" and "%R" stand for the two folders.
    {.Key = "ExplorerDualPaneCommandLineSwitches", .Type = T::Text, .Field = &R::ExplorerDualPaneCommandLineSwitches,
     .Default = "%L %R", .Control = "Edit4b", .Caption = "Dual Pane", .Flags = ofSave},
    {.Key = "Proxy", .Type = T::Text, .Field = &R::Proxy, .Control = "Edit6", .Caption = "Proxy for FTP",
     .Flags = ofSave},
    {.Key = "FileFilters", .Type = T::Filter, .Field = &R::FileFilters, .Control = "ComboBox1",
     .Caption = "File Filters",
     .Group = "Filter out - Matching items are not displayed (Use semicolon as the seperator)", .Flags = ofRescan},
    {.Key = "DirectoryFilters", .Type = T::Filter, .Field = &R::DirectoryFilters, .Control = "ComboBox2",
     .Caption = "Directory Filters",
     .Group = "Filter out - Matching items are not displayed (Use semicolon as the seperator)", .Flags = ofRescan},
    {.Key = "OldFilesAge", .Type = T::Days, .Field = &R::OldFilesAge, .Default = "10", .Control = "Edit5",
     .Caption = "Files are 'old', if older than"},
    {.Key = "FileFiltersIn", .Type = T::Filter, .Field = &R::FileFiltersIn, .Default = "*.*", .Control = "ComboBox3",
     .Caption = "File Filters", .Group = "Filter in - Only matching items are displayed", .Flags = ofRescan},
    {.Key = "DirectoryFiltersIn", .Type = T::Filter, .Field = &R::DirectoryFiltersIn, .Default = "*.*",
     .Control = "ComboBox4", .Caption = "Directory Filters", .Group = "Filter in - Only matching items are displayed",
     .Flags = ofRescan},
    {.Key = "IgnoreDaylightSavingDifferences", .Type = T::Switch, .Field = &R::IgnoreDaylightSavingDifferences,
     .Default = "Yes", .Control = "cbDaylightSavingDiff", .Caption = "Filter Daylight Saving Time Differences",
     .Slot = 0, .Flags = ofRescan},
    {.Key = "FilterZeroSizeOnDisk", .Type = T::Switch, .Field = &R::FilterZeroSizeOnDisk, .Default = "No",
     .YesOnly = true, .Control = "cbZeroSizeOnDisk", .Caption = "Filter Files with Zero \"Size on Disk\"", .Slot = 1,
     .Flags = ofRescan | ofNotRestored | ofNeverLocked},
    {.Key = "UseYYYYMMDDDateFormat", .Type = T::Switch, .Field = &R::DateFormatYYYYMMDD, .Default = "Yes",
     .Control = "cbDateFormat", .Caption = "Display Date in yyyymmdd Format", .Slot = 3, .Flags = ofSave | ofRelist},
    {.Key = "UseMetricPrefixForFileSizes", .Type = T::Switch, .Field = &R::UseMetricPrefixForFileSizes,
     .Default = "Yes", .Control = "cbMetricPrefix", .Caption = "Metric Prefix (e.g. KB, MB, GB)", .Slot = 7,
     .Flags = ofSave | ofRelist},
    {.Key = "ShowConfirmationDialog", .Type = T::Switch, .Field = &R::ShowConfirmationDialog, .Default = "Yes",
     .Control = "cbShowConfirmationDialog", .Caption = "Show Confirmation Dialog", .Slot = 5, .Flags = ofSave},
    // 0 to 5.
    {.Key = "ColorScheme", .Type = T::Choice, .Field = &R::ColorScheme, .Control = "ComboBoxColorScheme",
     .Caption = "Color Scheme", .Items = "Blue/Red|Green/Red|Blue/Pink|Green/Pink|Blue/Yellow|Red/Green",
     .Flags = ofSave | ofRecolor | ofNotRestored | ofNeverLocked},
    {.Key = "ShowNetworkDriveBackground", .Type = T::Switch, .Field = &R::ShowNetworkDriveBackground, .Default = "Yes",
     .Control = "cbShowNetworkDriveBackground", .Caption = "Show \"network drive\" background", .Slot = 8,
     .Flags = ofSave | ofRecaption | ofNotRestored | ofNeverLocked},
    {.Key = "IgnoreTargetAttributes", .Type = T::Switch, .Field = &R::IgnoreTargetAttributes,
     .Control = "cbIgnoreTargetAttributes", .Caption = "Ignore Attributes of Target File", .Slot = 2, .Flags = ofSave},
    {.Key = "SendDeletedFilesToRecycleBin", .Type = T::Switch, .Field = &R::SendDeletedFilesToRecycleBin,
     .Default = "No", .Control = "cbSendToRecycleBin", .Caption = "Move Local Files to Delete to Recycle Bin", .Slot = 4,
     .Flags = ofSave},
    {.Key = "AdjustLocalTimeStamp", .Type = T::Switch, .Field = &R::AdjustLocalTimeStamp, .Default = "Yes",
     .Control = "cbAdjustLocalTimeStamp", .Caption = "Adjust local time stamp after upload (FTP)", .Slot = 6,
     .Flags = ofSave},
    // The base of the work folders, ending in "/".
    {.Key = "ScratchFolder", .Type = T::Folder, .Field = &R::ScratchFolder, .Control = "EditScratchFolder",
     .Caption = "Scratch Folder", .Flags = ofSave},
};

}  // namespace

// The span takes its length from the array, so a new row reaches every loop over the table with no
// count to update.
std::span<const TOptionDef> OptionTable() { return Table; }

// Variants compare equal only when they hold the same alternative and the same member pointer, so
// a QString member never matches an int one. The first match wins, which is why a field should
// have a single row.
const TOptionDef& OptionOf(TOptionField Field) {
  // The search result is dereferenced without a test for the end, relying on a row for every
  // field: one added to TOptionsRecord needs its row before it is looked up here.
  return *std::find_if(std::begin(Table), std::end(Table), [&](const TOptionDef& o) { return o.Field == Field; });
}
