/*
 * Converts between an options record and the values a dialog page shows, and judges what the user
 * typed. OptionsPageOf builds a page by running PageValueOf over the option table, and
 * TakePageValue is the way back for each type but Days, whose text goes through DaysTextTaken. The
 * program and filter checks work on plain texts and keep no state.
 */
#include "settings/OptionsPages.h"

#include "foundation/Launch.h"

#include <QFileInfo>
#include <QSet>
#include <QStringList>

const QVariant& TOptionsPage::operator[](TOptionField Field) const {
  // The distance of the option from the start of the table is its index, which fits because Values
  // has the table's order. A page whose Values is still empty must not be indexed.
  return Values[static_cast<std::size_t>(&OptionOf(Field) - OptionTable().data())];
}

QVariant PageValueOf(const TOptionDef& Option, const TOptionsRecord& Options) {
  switch (Option.Type) {
    case TOptionType::Program:
    case TOptionType::Text:
    case TOptionType::Folder: return OptionValue<QString>(Option, Options);
    case TOptionType::Filter: return FilterText(OptionValue<TFilterDefinition>(Option, Options).Filter);
    case TOptionType::Days: return QString::number(OptionValue<int>(Option, Options));
    case TOptionType::Switch: return OptionValue<bool>(Option, Options);
    case TOptionType::Choice: return OptionValue<int>(Option, Options);
  }
  return {};
}

TOptionsPage OptionsPageOf(const TOptionsRecord& Options) {
  TOptionsPage page;
  for (const TOptionDef& option : OptionTable()) page.Values.push_back(PageValueOf(option, Options));
  return page;
}

void TakePageValue(const TOptionDef& Option, const QVariant& Value, TOptionsRecord& Options) {
  switch (Option.Type) {
    case TOptionType::Program:
    case TOptionType::Text:
    case TOptionType::Folder: OptionValue<QString>(Option, Options) = Value.toString(); break;
    case TOptionType::Filter: SetFilterText(OptionValue<TFilterDefinition>(Option, Options), Value.toString()); break;
    case TOptionType::Switch: OptionValue<bool>(Option, Options) = Value.toBool(); break;
    case TOptionType::Choice: OptionValue<int>(Option, Options) = Value.toInt(); break;
    case TOptionType::Days: break;
  }
}

namespace {

bool ProgramExists(QString Candidate) {
  Candidate = Candidate.trimmed();
  // The length test matters for a lone quote, which both starts and ends with one.
  if (Candidate.size() >= 2 && Candidate.startsWith(u'"') && Candidate.endsWith(u'"')) Candidate = Candidate.mid(1, Candidate.size() - 2);
  if (Candidate.isEmpty()) return false;
  if (Candidate.contains(u'/')) {
    const QFileInfo info(Candidate);
    // A directory can carry the executable bit too, hence the test for a file.
    return info.isFile() && info.isExecutable();
  }
  return ResolveExePath(Candidate) != Candidate;
}

// As sets, the masks lose order, case and repeats: "Bin; obj;bin" gives "bin" and "obj".
QSet<QString> Masks(const QString& Text) {
  QSet<QString> masks;
  for (const QString& mask : Text.split(u';', Qt::SkipEmptyParts))
    if (!mask.trimmed().isEmpty()) masks.insert(mask.trimmed().toLower());
  return masks;
}

}  // namespace

bool CommandLineProgramExists(const QString& CommandLine) {
  if (ProgramExists(CommandLine)) return true;
  // For "/opt/my tool -x" this tries "/opt/my tool", then "/opt/my". Stopping at 0 avoids an empty
  // program and a search from -1, which would start again at the end of the text.
  for (qsizetype blank = CommandLine.lastIndexOf(u' '); blank > 0; blank = CommandLine.lastIndexOf(u' ', blank - 1))
    if (ProgramExists(CommandLine.left(blank))) return true;
  return false;
}

bool DaysTextAcceptable(const QString& Text) {
  bool ok = Text.isEmpty();
  if (!ok) Text.toInt(&ok);
  return ok;
}

bool DaysTextTaken(const QString& Text, int Stored, int& Days) {
  bool ok = false;
  const int value = Text.toInt(&ok);
  // Comes before the range test so that a stored value below 1 can stand unchanged.
  if (ok && value == Stored) {
    Days = Stored;
    return true;
  }
  // 0 would make every file "old", and so would a negative number.
  if (!ok || value < 1) return false;
  Days = value;
  return true;
}

bool DirectoriesOnlyNarrowed(const QString& OldOut, const QString& NewOut, const QString& OldIn, const QString& NewIn) {
  const QSet<QString> oldOut = Masks(OldOut), newOut = Masks(NewOut), oldIn = Masks(OldIn), newIn = Masks(NewIn);
  // Every set contains the empty set, so without this test an empty old filter-out or new
  // filter-in would count as narrowed. Going from "a" to "a;b" in filter-out, with filter-in
  // unchanged at "*.*", gives true; the way back gives false.
  if (oldOut.isEmpty() || newIn.isEmpty()) return false;
  return newOut.contains(oldOut) && oldIn.contains(newIn);
}
