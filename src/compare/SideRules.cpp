/*
 * Copies one side's abilities into its rules; only the zero-size mask also needs the other side
 * and the user's switch.
 */
#include "compare/SideRules.h"

TSideRules SideRulesOf(const TFileSpaceAbilities& Own, const TFileSpaceAbilities& Other, bool FilterZeroSizeOnDisk) {
  return {.MasksZeroSizeOnDisk = FilterZeroSizeOnDisk && Own.SizeOnDiskKnown && Other.SizeOnDiskKnown,
          .TrustsWatcher = Own.Watchable,
          .DigestsByPath = Own.DigestsByPath,
          .LocalCopyRoute = Own.LocalCopyRoute};
}
