#pragma once
// Local file system details of the file commands: attributes as Linux keeps them, whether a
// path below a side's root runs through a symbolic link (which the scan never walks, so no
// command may write through one), and backups that leave their file in place.

#include "foundation/FileSpace.h"
#include "foundation/WinTypes.h"

#include <QSet>
#include <QString>

// Each of these notes the cause of its failure or refusal (FailureCause.h).

// Attr's read-only bit (0x1) as the owner write bit of a file: set clears the bit, clear sets it.
// A directory keeps its write bit. False when the path cannot be reached. Unprotected, when
// given, tells whether a read-only file was made writable.
bool SetLocalAttributes(const QString& Path, const QString& Root, DWORD Attr, bool* Unprotected = nullptr);

// True when a folder of Path between Root and Path's last component is a symbolic link (or
// cannot be examined). Folders found plain are remembered in Checked, so a caller that asks for
// many paths examines each folder once.
bool LocalPathRunsThroughLink(const QString& Path, const QString& Root, QSet<QString>& Checked);

// A backup of File under the name Backup, both below Root on a local side, that leaves File in
// place with its time (KeepLocalCopy, LocalFileCopy.h); an existing Backup is replaced only with
// bReplace. File must be as the row of the step under way showed it (RowPromise.h).
bool KeepLocalBackup(const QString& File, const QString& Backup, const QString& Root, bool bReplace = false);

// A space on the local file system (the only kind these rules apply to).
inline bool SpaceHas(const TFileSpace* Space, bool TFileSpaceAbilities::*Ability) {
  return Space && Space->Abilities().*Ability;
}
