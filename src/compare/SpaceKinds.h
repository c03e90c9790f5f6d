#pragma once
// What the file operations need to know of a file space's kind, and the gauge units of a number
// of bytes. Kinds are told by the names the spaces give themselves, so a space that does not
// exist yet (FTP, ZIP, RAR) is recognised once it does.

#include "foundation/FileSpace.h"
#include "foundation/FileSpaceWin.h"
#include "foundation/WinTypes.h"

inline bool IsLocalSpace(const TFileSpace* Space) { return dynamic_cast<const TFileSpaceWin*>(Space) != nullptr; }
inline bool IsFtpSpace(const TFileSpace* Space) { return Space->Name() == u"FTP File Space"; }
inline bool IsArchiveSpace(const TFileSpace* Space) {
  return Space->Name() == u"ZIP File Space" || Space->Name() == u"RAR File Space";
}

// Round(Amount / Scaling); 0 while the scaling is not above 0 (no command set a range).
inline int GaugeUnits(double Amount, double Scaling) { return Scaling > 0.0 ? int(Round(Amount / Scaling)) : 0; }
