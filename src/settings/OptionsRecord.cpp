/*
 * Fills an options record from an open registry key, using tables that tie a value's name to a
 * member of the record. ReadOptionValues comes first and ApplyOptionDefaults second, because
 * reading leaves some missing values empty or zero for the defaults to replace. A profile's record
 * starts as a copy of the global one, so leaving a field alone means inheriting it. The copy and
 * restore pair at the end protects a record while a dialog is open.
 */
#include "settings/OptionsRecord.h"

#include "foundation/NameCompare.h"
#include "foundation/Registry.h"
#include "foundation/StrUtil.h"
#include "foundation/TempFolder.h"

#include <algorithm>

namespace {

// The member pointer lets one loop serve all the texts; a further text needs just a row in the
// table.
struct TTextOption {
  const char* Name;
  QString TOptionsRecord::*Field;
};

struct TFilterOption {
  const char* Name;
  TFilterDefinition TOptionsRecord::*Field;
};

// What a missing or empty switch value gives in the global record (a profile always keeps the
// global value).
enum class TWhenMissing { False, True, Keep };

// The stored name is separate from the member, and the two can differ: "UseYYYYMMDDDateFormat"
// fills DateFormatYYYYMMDD. Changing a name here would lose the values already stored under it.
struct TSwitchOption {
  const char* Name;
  bool TOptionsRecord::*Field;
  TWhenMissing WhenMissing;
  bool TrueOnlyForYes;  // else a non-empty value is true unless it is "NO"
};

// The six texts taken whenever stored non-empty; ScratchFolder has a rule of its own.
const TTextOption TextOptions[] = {
    {"Editor", &TOptionsRecord::Editor},
    {"Windiff", &TOptionsRecord::Windiff},
    {"Explorer", &TOptionsRecord::Explorer},
    {"ExplorerCommandLineSwitches", &TOptionsRecord::ExplorerCommandLineSwitches},
    {"ExplorerDualPaneCommandLineSwitches", &TOptionsRecord::ExplorerDualPaneCommandLineSwitches},
    {"Proxy", &TOptionsRecord::Proxy},
};

const TFilterOption FilterOptions[] = {
    {"FileFilters", &TOptionsRecord::FileFilters},
    {"DirectoryFilters", &TOptionsRecord::DirectoryFilters},
    {"FileFiltersIn", &TOptionsRecord::FileFiltersIn},
    {"DirectoryFiltersIn", &TOptionsRecord::DirectoryFiltersIn},
};

// Two rows stand apart: FilterZeroSizeOnDisk is true for "YES" alone, and IgnoreTargetAttributes
// keeps what the record held when its value is missing.
const TSwitchOption SwitchOptions[] = {
    {"IgnoreDaylightSavingDifferences", &TOptionsRecord::IgnoreDaylightSavingDifferences, TWhenMissing::True, false},
    {"FilterZeroSizeOnDisk", &TOptionsRecord::FilterZeroSizeOnDisk, TWhenMissing::False, true},
    {"UseYYYYMMDDDateFormat", &TOptionsRecord::DateFormatYYYYMMDD, TWhenMissing::True, false},
    {"UseMetricPrefixForFileSizes", &TOptionsRecord::UseMetricPrefixForFileSizes, TWhenMissing::True, false},
    {"ShowConfirmationDialog", &TOptionsRecord::ShowConfirmationDialog, TWhenMissing::True, false},
    {"ShowNetworkDriveBackground", &TOptionsRecord::ShowNetworkDriveBackground, TWhenMissing::True, false},
    {"IgnoreTargetAttributes", &TOptionsRecord::IgnoreTargetAttributes, TWhenMissing::Keep, false},
    {"SendDeletedFilesToRecycleBin", &TOptionsRecord::SendDeletedFilesToRecycleBin, TWhenMissing::False, false},
    {"AdjustLocalTimeStamp", &TOptionsRecord::AdjustLocalTimeStamp, TWhenMissing::True, false},
};

// Upper-casing first makes "no" and "No" equal to "NO". An unknown word such as "maybe" gives true
// for an ordinary switch and false for one that is true only for "YES".
void ReadSwitch(const TRegistry& Registry, const TSwitchOption& Option, bool bProfile, TOptionsRecord& Options) {
  const QString value = AsciiUpperCase(Registry.ReadString(QLatin1String(Option.Name)));
  bool& field = Options.*Option.Field;
  if (!value.isEmpty())
    field = Option.TrueOnlyForYes ? value == u"YES" : value != u"NO";
  else if (!bProfile && Option.WhenMissing != TWhenMissing::Keep)
    field = Option.WhenMissing == TWhenMissing::True;
}

// A missing value changes nothing: a fresh record keeps 0 until ApplyOptionDefaults makes it 10. A
// stored -5 becomes 1. A value that cannot be read as an integer gives 10 globally, while a
// profile keeps the inherited number.
void ReadOldFilesAge(const TRegistry& Registry, bool bProfile, int& OldFilesAge) {
  const QString name = QStringLiteral("OldFilesAge");
  if (!Registry.ValueExists(name)) return;
  try {
    OldFilesAge = std::max(Registry.ReadInteger(name), 1);
  } catch (const ERegistryException&) {
    if (!bProfile) OldFilesAge = DefaultOldFilesAge;
  }
}

// A profile inherits only when the value is empty; a text that is no number gives 0 there too, not
// the global scheme.
void ReadColorScheme(const TRegistry& Registry, bool bProfile, int& ColorScheme) {
  const QString value = Registry.ReadString(QStringLiteral("ColorScheme"));
  if (bProfile && value.isEmpty()) return;
  int scheme = 0;
  ColorScheme = TryStrToInt(value, scheme) ? scheme : 0;
}

// A folder containing a double quote is treated like a missing one: the default for the global
// record, the inherited folder for a profile.
void ReadScratchFolder(const TRegistry& Registry, bool bProfile, QString& ScratchFolder) {
  const QString value = Registry.ReadString(QStringLiteral("ScratchFolder"));
  if (!value.isEmpty() && !value.contains(u'"'))
    ScratchFolder = value;
  else if (!bProfile)
    ScratchFolder = DefaultScratchFolder();
}

void DefaultIfEmpty(QString& Field, const QString& Default) {
  if (Field.isEmpty()) Field = Default;
}

}  // namespace

// The text goes in first because CompileFilter works on Filter.Filter itself and sets Lengths to
// match. Assigning Filter alone would leave Lengths belonging to the previous text.
void SetFilterText(TFilterDefinition& Filter, const QString& Text) {
  Filter.Filter = Text;
  CompileFilter(Filter.Filter, Filter.Lengths);
}

QString DefaultScratchFolder() { return GetUserTempFolder(); }

void ReadOptionValues(const TRegistry& Registry, bool bProfile, TOptionsRecord& Options,
                      bool& GlobalFilterZeroSizeOnDisk) {
  for (const TTextOption& option : TextOptions) {
    const QString value = Registry.ReadString(QLatin1String(option.Name));
    if (!value.isEmpty()) Options.*option.Field = value;
  }
  for (const TFilterOption& option : FilterOptions) {
    const QString value = Registry.ReadString(QLatin1String(option.Name));
    TFilterDefinition& filter = Options.*option.Field;
    if (!value.isEmpty())
      SetFilterText(filter, value);
    else if (filter.Filter.isEmpty())
      SetFilterText(filter, QString());  // a fresh record's filter gets its compiled empty form
  }
  ReadOldFilesAge(Registry, bProfile, Options.OldFilesAge);
  for (const TSwitchOption& option : SwitchOptions) ReadSwitch(Registry, option, bProfile, Options);
  ReadColorScheme(Registry, bProfile, Options.ColorScheme);
  ReadScratchFolder(Registry, bProfile, Options.ScratchFolder);
  // Has to follow the switches, which set the field; for a profile it is the inherited value
  // unless the profile stores its own.
  GlobalFilterZeroSizeOnDisk = Options.FilterZeroSizeOnDisk;
}

// Proxy and the two filter-out filters are left out, so they may stay empty after loading.
void ApplyOptionDefaults(TOptionsRecord& Options) {
  DefaultIfEmpty(Options.Editor, DefaultEditor);
  DefaultIfEmpty(Options.Windiff, DefaultWindiff);
  DefaultIfEmpty(Options.Explorer, DefaultExplorer);
  DefaultIfEmpty(Options.ExplorerCommandLineSwitches, DefaultExplorerCommandLineSwitches);
  DefaultIfEmpty(Options.ExplorerDualPaneCommandLineSwitches, DefaultExplorerDualPaneCommandLineSwitches);
  for (TFilterDefinition* filter : {&Options.FileFiltersIn, &Options.DirectoryFiltersIn})
    if (FilterText(filter->Filter).isEmpty()) SetFilterText(*filter, DefaultFilterIn);
  // A stored integer was already raised to at least 1, so this catches the 0 of a record for which
  // no age was stored.
  if (Options.OldFilesAge < 1) Options.OldFilesAge = DefaultOldFilesAge;
}

// Copies the whole record; which fields are exempt is decided in RestoreOptionsCopy.
TOptionsRecord KeepOptionsCopy(const TOptionsRecord& GlobalOptions) { return GlobalOptions; }

// Sets the three exempt values aside, overwrites the record and puts them back: a ColorScheme of 1
// in the copy and 3 now stays 3. A field added to the record is restored from the copy unless it
// is exempted here as well.
void RestoreOptionsCopy(const TOptionsRecord& Copy, TOptionsRecord& GlobalOptions) {
  const bool filterZeroSizeOnDisk = GlobalOptions.FilterZeroSizeOnDisk;
  const bool showNetworkDriveBackground = GlobalOptions.ShowNetworkDriveBackground;
  const int colorScheme = GlobalOptions.ColorScheme;
  GlobalOptions = Copy;
  GlobalOptions.FilterZeroSizeOnDisk = filterZeroSizeOnDisk;
  GlobalOptions.ShowNetworkDriveBackground = showNetworkDriveBackground;
  GlobalOptions.ColorScheme = colorScheme;
}
