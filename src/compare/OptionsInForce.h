#pragma once
// The options records and the criteria in force. CurrentOptionsRecord points at
// GlobalOptionsRecord (global mode) or ProfileOptionsRecord (a profile in force); it is never
// copied, so that the pointer cannot leave its own records. GUI thread only.

#include "compare/OptionsRecord.h"
#include "compare/ScanMode.h"

#include <QString>

struct TOptionsInForce {
  TOptionsInForce() = default;
  TOptionsInForce(const TOptionsInForce&) = delete;
  TOptionsInForce& operator=(const TOptionsInForce&) = delete;

  TOptionsRecord GlobalOptionsRecord;
  TOptionsRecord ProfileOptionsRecord;
  POptionsRecord CurrentOptionsRecord = &GlobalOptionsRecord;
  // The zero-size-on-disk switch as last loaded or set; each scan works out the sides' rules from
  // it (TSide::Rules).
  bool GlobalFilterZeroSizeOnDisk = false;
  TCompareSet gCompareMode = DefaultCompareSet;
  // The user's initials on Revkeep notes.
  QString GlobalInitials;
};
