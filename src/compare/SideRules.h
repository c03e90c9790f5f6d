#pragma once
// TSideRules: how the engine treats one side for the length of a comparison, worked out once when
// a scan starts (ClearResults) from the abilities of both sides' spaces and the options in force.
// The single-threaded and multithreaded scans, the refresh command, the change queue, the digests
// and the copy route read it; none of them asks the abilities again.

#include "foundation/FileSpaceAbilities.h"

struct TSideRules {
  // Files that take no space on disk are masked by size: the user's switch, where both sides
  // know sizes on disk (a listing that knows none gives every file zero).
  bool MasksZeroSizeOnDisk = false;
  // While the side's watcher runs, F5 applies the watcher's changes instead of listing again.
  bool TrustsWatcher = false;
  // The digest pool and its read-ahead read the side's files by path.
  bool DigestsByPath = false;
  // The side's files are copied by this machine's file routines by path.
  bool LocalCopyRoute = false;
};

// The rules of a side whose space declares Own, compared with a side whose space declares Other;
// FilterZeroSizeOnDisk is the user's zero-size-on-disk switch.
TSideRules SideRulesOf(const TFileSpaceAbilities& Own, const TFileSpaceAbilities& Other, bool FilterZeroSizeOnDisk);
