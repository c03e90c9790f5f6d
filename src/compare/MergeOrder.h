#pragma once
// The order the linear merges rely on: every key of a list compares below the next under the
// comparison's name comparer. Checked in debug builds only (Q_ASSERT); a list out of this order
// would pair nothing and report every name as one-sided.

#include "foundation/NameCompare.h"
#include "foundation/SortStringList.h"

[[maybe_unused]] inline bool IsSortedUnder(const TSortStringList* List, TCompareFunc Compare) {
  for (int i = 1; List && i < List->Count(); ++i)
    if (Compare(List->Strings(i - 1), List->Strings(i)) >= 0) return false;
  return true;
}
