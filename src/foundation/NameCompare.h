#pragma once
// Name order and equality. Both comparers order by the user's locale and break ties ordinally,
// so two names compare equal only when they are the same code units (case-sensitive) or the same
// after ASCII upper-casing (case-insensitive). Safe on any thread.

#include <QCollatorSortKey>
#include <QString>

#include <optional>

using TCompareFunc = int (*)(const QString& S1, const QString& S2);

int CompareNamesCaseSensitive(const QString& S1, const QString& S2);
int CompareNamesCaseInsensitive(const QString& S1, const QString& S2);

// ASCII-only upper-casing ("a".."z" to "A".."Z"); every other code unit unchanged.
QString AsciiUpperCase(const QString& S);

// Selects how NameKey forms keys. Linux file systems are case-sensitive, so it stays false there
// and entry lists of local trees use the case-sensitive comparer.
extern bool gbCaseInsensitiveNames;

// The key under which entry lists store and look up a name.
QString NameKey(const QString& Name);

// The comparer that goes with the key rule in force: case-insensitive exactly when the keys are.
TCompareFunc EntryNameCompare();

// True when CompareNamesCaseSensitive orders by UTF-16 code units alone (the C locale), so that a
// hot path may compare the texts directly instead of calling it per comparison.
bool CaseSensitiveOrderIsCodeUnits();

// A key made once per name whose Compare orders exactly as the comparer's locale step does, for
// hot paths that sort or merge many names (a collator call per comparison is far slower).
// Equal keys still need the comparer's tie-break.
class TNameSortKey {
 public:
  static TNameSortKey Make(const QString& S, bool caseSensitive);
  int Compare(const TNameSortKey& other) const;

 private:
  std::optional<QCollatorSortKey> FCollationKey;  // the user's locale
  QString FPlainKey;                              // the C locale: the text, case-folded when insensitive
};
