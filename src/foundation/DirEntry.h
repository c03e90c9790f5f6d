#pragma once
// One entry (file or directory) on one side, as that side's file space reported it.
// A new entry has every field zero, empty or false. Owned by the entry list that holds it.

#include "foundation/TObject.h"
#include "foundation/WinTypes.h"

constexpr FILETIME NullFileTime{0, 0};

// The fields a comparison reads for every name come first, so that they share cache lines.
class TClWin32FindData : public TObject {
 public:
  WIN32_FIND_DATAW Win32FindData;
  bool IsMaskedByName = false;
  bool IsMaskedByAge = false;
  bool IsMaskedBySize = false;
  bool FContentsReadable = false;
  QString FMD5;

  const QString& MD5() const { return FMD5; }
  void SetMD5(const QString& value) { FMD5 = value; }
  bool ContentsReadable() const { return FContentsReadable; }
  void SetContentsReadable(bool value) { FContentsReadable = value; }
  bool IsMasked() const { return IsMaskedByName || IsMaskedByAge || IsMaskedBySize; }
};
