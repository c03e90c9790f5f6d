/*
 * Fills the gaps that loading leaves in an options record, and keeps and restores whole records.
 * Both the defaults and the restore walk the option table and reach fields through its member
 * pointers, so a new option needs a table row, not code here.
 */
#include "compare/OptionsRecord.h"

#include "compare/OptionTable.h"
#include "foundation/TempFolder.h"

#include <variant>

namespace {

void ApplyDefault(const TOptionDef& Option, TOptionsRecord& Options) {
  if (!Option.Default) return;
  const QString value = QString::fromUtf8(Option.Default);
  switch (Option.Type) {
    case TOptionType::Program:
    case TOptionType::Text:
      if (OptionValue<QString>(Option, Options).isEmpty()) OptionValue<QString>(Option, Options) = value;
      break;
    case TOptionType::Filter: {
      TFilterDefinition& filter = OptionValue<TFilterDefinition>(Option, Options);
      if (FilterText(filter.Filter).isEmpty()) SetFilterText(filter, value);
      break;
    }
    case TOptionType::Days:
      // A missing or invalid age, such as 0, becomes the table's 10.
      if (OptionValue<int>(Option, Options) < 1) OptionValue<int>(Option, Options) = value.toInt();
      break;
    // No default is applied here: a false switch could equally be a stored "No", so replacing it
    // would lose the user's choice.
    case TOptionType::Folder:
    case TOptionType::Switch:
    case TOptionType::Choice: break;
  }
}

void CopyOption(const TOptionDef& Option, const TOptionsRecord& From, TOptionsRecord& To) {
  std::visit([&](auto Field) { To.*Field = From.*Field; }, Option.Field);
}

}  // namespace

void SetFilterText(TFilterDefinition& Filter, const QString& Text) {
  Filter.Filter = Text;
  CompileFilter(Filter.Filter, Filter.Lengths);
}

QString DefaultScratchFolder() { return GetUserTempFolder(); }

void ApplyOptionDefaults(TOptionsRecord& Options) {
  for (const TOptionDef& option : OptionTable()) ApplyDefault(option, Options);
}

TOptionsRecord KeepOptionsCopy(const TOptionsRecord& GlobalOptions) { return GlobalOptions; }

void RestoreOptionsCopy(const TOptionsRecord& Copy, TOptionsRecord& GlobalOptions) {
  // Taken before the overwrite, or the flagged values would be lost. If ColorScheme went from 0 to
  // 3, the copy brings back 0 and the loop then sets 3 again.
  const TOptionsRecord changed = GlobalOptions;
  GlobalOptions = Copy;
  for (const TOptionDef& option : OptionTable())
    if (option.Flags & ofNotRestored) CopyOption(option, changed, GlobalOptions);
}
