/*
 * Loads and saves options by walking the option table, with the type of each entry choosing how
 * its value is read or written. Reading runs from ReadOptionValues through ReadOption to one
 * reader per type. Writing the global record stores its values outright, while a profile stores
 * just what differs from the global record and deletes the rest. That matches the reading side,
 * where a value missing from a profile leaves the inherited one in place.
 */
#include "settings/OptionsStore.h"

#include "compare/OptionTable.h"
#include "foundation/NameCompare.h"
#include "foundation/Registry.h"
#include "foundation/StrUtil.h"

#include <algorithm>

namespace {

QString YesNo(bool Value) { return Value ? QStringLiteral("Yes") : QStringLiteral("No"); }

// An empty stored text never blanks the field. A folder is stricter: one with a double quote is
// refused, and the global record then falls back to the default folder.
void ReadText(const TOptionDef& Option, const QString& Value, bool bProfile, TOptionsRecord& Options) {
  QString& field = OptionValue<QString>(Option, Options);
  if (Option.Type == TOptionType::Folder) {
    if (!Value.isEmpty() && !Value.contains(u'"'))
      field = Value;
    else if (!bProfile)
      field = DefaultScratchFolder();
  } else if (!Value.isEmpty()) {
    field = Value;
  }
}

// Needs no profile flag: an inherited filter that is not empty is kept, and an empty one is
// compiled as for a fresh record.
void ReadFilter(const TOptionDef& Option, const QString& Value, TOptionsRecord& Options) {
  TFilterDefinition& filter = OptionValue<TFilterDefinition>(Option, Options);
  if (!Value.isEmpty())
    SetFilterText(filter, Value);
  else if (filter.Filter.isEmpty())
    SetFilterText(filter, QString());  // a fresh record's filter gets its compiled empty form
}

// An integer value; below 1 gives 1.
void ReadDays(const TRegistry& Registry, const TOptionDef& Option, bool bProfile, TOptionsRecord& Options) {
  const QString name = QLatin1String(Option.Key);
  if (!Registry.ValueExists(name)) return;
  int& days = OptionValue<int>(Option, Options);
  try {
    days = std::max(Registry.ReadInteger(name), 1);
  } catch (const ERegistryException&) {
    // The default is held as text in the table, so it is converted here; a profile keeps the
    // inherited number instead.
    if (!bProfile) days = QString::fromLatin1(Option.Default).toInt();
  }
}

// An entry whose Default is null keeps the record's value when nothing is stored, even in the
// global record. Otherwise Default must be spelled exactly "Yes" to give true, as it is not
// upper-cased like the stored value.
void ReadSwitch(const TOptionDef& Option, const QString& Value, bool bProfile, TOptionsRecord& Options) {
  const QString value = AsciiUpperCase(Value);
  bool& field = OptionValue<bool>(Option, Options);
  if (!value.isEmpty())
    field = Option.YesOnly ? value == u"YES" : value != u"NO";
  else if (!bProfile && Option.Default)
    field = QLatin1String(Option.Default) == u"Yes";
}

// An empty value is inherited by a profile and gives 0 globally; a text that is not a number gives
// 0 in both.
void ReadChoice(const TOptionDef& Option, const QString& Value, bool bProfile, TOptionsRecord& Options) {
  if (bProfile && Value.isEmpty()) return;
  int index = 0;
  OptionValue<int>(Option, Options) = TryStrToInt(Value, index) ? index : 0;
}

void ReadOption(const TRegistry& Registry, const TOptionDef& Option, bool bProfile, TOptionsRecord& Options) {
  // Days leave before the text read because they are stored as an integer; their case below merely
  // completes the switch.
  if (Option.Type == TOptionType::Days) return ReadDays(Registry, Option, bProfile, Options);
  const QString value = Registry.ReadString(QLatin1String(Option.Key));
  switch (Option.Type) {
    case TOptionType::Program:
    case TOptionType::Text:
    case TOptionType::Folder: ReadText(Option, value, bProfile, Options); break;
    case TOptionType::Filter: ReadFilter(Option, value, Options); break;
    case TOptionType::Switch: ReadSwitch(Option, value, bProfile, Options); break;
    case TOptionType::Choice: ReadChoice(Option, value, bProfile, Options); break;
    case TOptionType::Days: break;
  }
}

// The value as a text value holds it (every type but Days).
QString StoredText(const TOptionDef& Option, const TOptionsRecord& Options) {
  switch (Option.Type) {
    case TOptionType::Program:
    case TOptionType::Text:
    case TOptionType::Folder: return OptionValue<QString>(Option, Options);
    case TOptionType::Filter: return FilterText(OptionValue<TFilterDefinition>(Option, Options).Filter);
    case TOptionType::Switch: return YesNo(OptionValue<bool>(Option, Options));
    case TOptionType::Days:
    case TOptionType::Choice: return QString::number(OptionValue<int>(Option, Options));
  }
  return QString();
}

// An age of 0 or less is not written, which leaves an earlier stored age in place. A choice of 0
// or less is deleted, and ReadChoice turns the missing value back into 0.
void WriteGlobalOption(TRegistry& Registry, const TOptionDef& Option, const TOptionsRecord& Options) {
  const QString name = QLatin1String(Option.Key);
  if (Option.Type == TOptionType::Days) {
    if (const int days = OptionValue<int>(Option, Options); days > 0) Registry.WriteInteger(name, days);
  } else if (Option.Type == TOptionType::Choice && OptionValue<int>(Option, Options) <= 0) {
    Registry.DeleteValue(name);
  } else {
    Registry.WriteString(name, StoredText(Option, Options));
  }
}

// With a global age of 10, a profile age of 30 is written and one of 10 is deleted. Deleting equal
// values lets a later change of the global option reach the profile.
void WriteProfileOption(TRegistry& Registry, const TOptionDef& Option, const TOptionsRecord& Global,
                        const TOptionsRecord& Profile) {
  const QString name = QLatin1String(Option.Key);
  if (Option.Type == TOptionType::Days) {
    const int global = OptionValue<int>(Option, Global), profile = OptionValue<int>(Option, Profile);
    // Unless both ages are set there is nothing to compare, so the stored value is left untouched.
    if (global <= 0 || profile <= 0) return;
    if (profile == global) Registry.DeleteValue(name);
    else Registry.WriteInteger(name, profile);
    return;
  }
  // A profile choice of 0 under a global 2 is written as "0", not deleted as in the global record,
  // since a missing value would bring back the 2.
  const QString profile = StoredText(Option, Profile);
  if (profile == StoredText(Option, Global)) Registry.DeleteValue(name);
  else Registry.WriteString(name, profile);
}

}  // namespace

void ReadOptionValues(const TRegistry& Registry, bool bProfile, TOptionsRecord& Options,
                      bool& GlobalFilterZeroSizeOnDisk) {
  // Entries outside the profile scope are skipped for a profile and so keep the values copied from
  // the global record.
  for (const TOptionDef& option : OptionTable())
    if (!bProfile || option.Scope == TOptionScope::Profile) ReadOption(Registry, option, bProfile, Options);
  GlobalFilterZeroSizeOnDisk = Options.FilterZeroSizeOnDisk;
}

void WriteGlobalOptions(TRegistry& Registry, const TOptionsRecord& Options, const QString& Initials) {
  for (const TOptionDef& option : OptionTable()) {
    WriteGlobalOption(Registry, option, Options);
    // Initials are no table entry, so their write hangs on this one: without
    // ShowNetworkDriveBackground in the table they would not be stored.
    if (option.Field == TOptionField(&TOptionsRecord::ShowNetworkDriveBackground))
      Registry.WriteString(QStringLiteral("Initials"), Initials);
  }
}

void WriteProfileOptions(TRegistry& Registry, const TOptionsRecord& Global, const TOptionsRecord& Profile) {
  for (const TOptionDef& option : OptionTable())
    if (option.Scope == TOptionScope::Profile) WriteProfileOption(Registry, option, Global, Profile);
}
