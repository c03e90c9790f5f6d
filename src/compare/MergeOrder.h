#pragma once
// The order the linear merges rely on: every key of a list compares below the next under the
// comparison's name comparer. A list out of this order would pair nothing and report every name
// as one-sided. Checked while invariant checks are on (Invariants.h), once per key as a merge
// passes it.

#include "foundation/Invariants.h"
#include "foundation/NameCompare.h"
#include "foundation/SortStringList.h"

// The merges' comparison of two keys under Compare. Equal texts are equal under every name rule
// and are the common case, so they are recognised by their code units before Compare is asked.
inline int CompareMergeKeys(const QString& A, const QString& B, TCompareFunc Compare) {
  return QStringView(A) == QStringView(B) ? 0 : Compare(A, B);
}

// Reports key Index of List when it does not compare above key Index - 1.
inline void CheckKeyOrder(const TSortStringList& List, int Index, TCompareFunc Compare) {
  if (!InvariantsChecked() || Index <= 0) return;
  const QString& before = List.Strings(Index - 1);
  const QString& key = List.Strings(Index);
  if (before != key && Compare(before, key) < 0) return;
  ReportBrokenInvariant(QStringLiteral("merge order: \"%1\" does not come before \"%2\"").arg(before, key));
}
