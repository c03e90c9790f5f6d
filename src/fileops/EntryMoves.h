#pragma once
// Entry moves between the sorted entry lists of the result tree, gathered during a command and
// applied together: every list that changed is rebuilt once, so n moves cost about n log n
// whatever the lists' sizes (one move at a time shifts a whole list). Until Finish a list keeps
// its keys and order; a taken entry leaves a null object under its key, so look-ups by key still
// work and find nothing to take. The lists must outlive the pending moves. GUI thread only.

#include "foundation/DirEntry.h"
#include "foundation/SortStringList.h"

#include <QString>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class TEntryMoves {
 public:
  TEntryMoves() = default;
  TEntryMoves(const TEntryMoves&) = delete;
  TEntryMoves& operator=(const TEntryMoves&) = delete;
  ~TEntryMoves() { Finish(); }

  // The entry at Index of List, which leaves the list at Finish; null when it was taken already.
  std::unique_ptr<TClWin32FindData> Take(TSortStringList* List, int Index);
  // Entry joins List under Key at Finish, replacing an entry of that key.
  void Put(TSortStringList* List, const QString& Key, std::unique_ptr<TClWin32FindData> Entry);
  // Applies every pending move.
  void Finish();

 private:
  struct TListChanges {
    std::vector<std::pair<QString, std::unique_ptr<TClWin32FindData>>> Added;
  };
  std::map<TSortStringList*, TListChanges> FLists;
};
