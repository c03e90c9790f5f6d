/*
 * Orders names by the user's locale with a code-unit tie-break, and builds the lookup and sort
 * keys that go with that order. The comparers and TNameSortKey::Make draw on the same two
 * per-thread collators, so keys and comparers follow one locale rule. gbCaseInsensitiveNames
 * switches NameKey and EntryNameCompare together.
 */
#include "foundation/NameCompare.h"

#include <QCollator>

bool gbCaseInsensitiveNames = false;

namespace {

// Each thread builds its own pair on first use, so no collator is shared between threads.
QCollator& Collator(Qt::CaseSensitivity cs) {
  thread_local QCollator sensitive = [] {
    QCollator c;
    c.setCaseSensitivity(Qt::CaseSensitive);
    return c;
  }();
  thread_local QCollator insensitive = [] {
    QCollator c;
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
  }();
  return cs == Qt::CaseSensitive ? sensitive : insensitive;
}

bool IsCLocale(const QCollator& c) { return c.locale().language() == QLocale::C; }

int Sign(int v) { return (v > 0) - (v < 0); }

int CompareOrdinal(const QString& a, const QString& b) {
  return Sign(QStringView(a).compare(QStringView(b), Qt::CaseSensitive));
}

}  // namespace

int CompareNamesCaseSensitive(const QString& S1, const QString& S2) {
  const int locale = Collator(Qt::CaseSensitive).compare(S1, S2);
  return locale != 0 ? Sign(locale) : CompareOrdinal(S1, S2);
}

int CompareNamesCaseInsensitive(const QString& S1, const QString& S2) {
  const int locale = Collator(Qt::CaseInsensitive).compare(S1, S2);
  // The tie-break folds too: "a" and "A" tie in the locale step and both become "A", giving 0.
  return locale != 0 ? Sign(locale) : CompareOrdinal(AsciiUpperCase(S1), AsciiUpperCase(S2));
}

QString AsciiUpperCase(const QString& S) {
  qsizetype i = 0;
  const qsizetype n = S.size();
  while (i < n && !(S[i] >= u'a' && S[i] <= u'z')) ++i;
  if (i == n) return S;  // shares the data: nothing to change
  QString out = S;
  QChar* d = out.data();
  // Resumes at the first lower-case letter; the scan above has cleared everything before it.
  for (; i < n; ++i)
    if (d[i] >= u'a' && d[i] <= u'z') d[i] = QChar(d[i].unicode() - 32);
  return out;
}

QString NameKey(const QString& Name) { return gbCaseInsensitiveNames ? AsciiUpperCase(Name) : Name; }

TCompareFunc EntryNameCompare() {
  return gbCaseInsensitiveNames ? CompareNamesCaseInsensitive : CompareNamesCaseSensitive;
}

bool CaseSensitiveOrderIsCodeUnits() { return IsCLocale(Collator(Qt::CaseSensitive)); }

// In the C locale QCollator compares code units (folded when case-insensitive) but its sort keys
// are never folded, so the key is built here from the same rule.
TNameSortKey TNameSortKey::Make(const QString& S, bool caseSensitive) {
  const QCollator& collator = Collator(caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
  TNameSortKey key;
  if (IsCLocale(collator))
    key.FPlainKey = caseSensitive ? S : S.toCaseFolded();
  else
    key.FCollationKey = collator.sortKey(S);
  return key;
}

int TNameSortKey::Compare(const TNameSortKey& other) const {
  // Both keys must come from Make with the same caseSensitive; otherwise folded and unfolded forms
  // are compared.
  if (FCollationKey && other.FCollationKey) return Sign(FCollationKey->compare(*other.FCollationKey));
  return Sign(QStringView(FPlainKey).compare(QStringView(other.FPlainKey), Qt::CaseSensitive));
}
