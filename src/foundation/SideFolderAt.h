#pragma once
// The folder a local change is made in, opened from the side's root name by name, and the name
// the change is made to in it, for the *at() calls:
// - The root is opened as given (a root that is a link is the user's choice); every folder below
//   it with O_NOFOLLOW, so no change is ever made through a symbolic link below the root, also
//   not one put in a folder's place during the run (errno ELOOP).
// - Each level that was listed (ListedFolders.h) must still be that folder: one put in its place
//   since fails (FailWith ChangedSinceComparison, FailureCause.h), one no longer there fails as
//   moved (FailWith MovedDuringRun, the folder noted).
// - A path that does not lie below Root (or an empty Root) opens its own parent folder as the
//   path names it; so does the root itself.
// - While a TFolderHandleScope lives on the thread (FolderHandles.h), the handles of the folders
//   below Root are kept there: a folder checked once serves every later change in it, and the
//   walk begins at the deepest folder kept. Each Open reads first which kept folders someone
//   else moved, renamed or removed, and asks the watch of the deepest kept folder on the way: a
//   folder on the way, or above the root, that was and is not back fails as moved. Below a
//   folder that cannot be watched, and where nothing is kept, each level is opened by name.
// Paths are local bytes of any length. Any thread.

#include "foundation/FolderHandles.h"
#include "foundation/ListedFolders.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <vector>

class TSideFolderAt {
 public:
  TSideFolderAt() = default;
  TSideFolderAt(const TSideFolderAt&) = delete;
  TSideFolderAt& operator=(const TSideFolderAt&) = delete;
  ~TSideFolderAt();

  // False with errno set when the folder cannot be opened or is not the one listed.
  bool Open(const QByteArray& Root, const QByteArray& Path);
  // Open, with the moves left unread for the next Open on the thread (a copy's target, after its
  // source; the change after a look that changes nothing): NoneMovedOnTheWay() then tells
  // whether this folder's way is still in place.
  bool OpenLeavingMovesUnread(const QByteArray& Root, const QByteArray& Path);
  // False (FailWith MovedDuringRun, the folder noted) once a kept folder on the way was found moved.
  bool NoneMovedOnTheWay() const;
  int Dir() const { return FDir; }
  const char* Name() const { return FName.constData(); }
  // The key of the folder Path names, for a folder made, renamed or removed there.
  TFolderKey Key() const;
  // The key of the folder Dir() is.
  TFolderKey FolderKey() const { return FFolderKey; }
  // Notes the identity of the folder now under Name() (one just made or renamed there).
  void NoteFolderMade() const;
  // The device of the folder Dir() is, 0 when unknown.
  dev_t Device() const { return FDevice; }
  // After a change here failed with errno ENOENT: a folder removed or moved by someone else, the
  // folder Name() names (one listed or made) or Dir() itself (removed), turns errno into
  // MovedDuringRun (FailWith) with that folder noted. Always false.
  bool Failed() const;

 private:
  bool OpenReadingMoves(const QByteArray& Root, const QByteArray& Path, bool bReadMoves);
  bool OpenBelow(const QByteArray& Root, const std::vector<QByteArrayView>& Names, bool bReadMoves);
  bool OpenParentAsNamed(const QByteArray& Path);
  // Dir() is Fd, the folder Key with Identity (Device 0: unknown); owned unless kept (FHeld).
  void UseFolder(int Fd, TFolderKey Key, const TFolderIdentity& Identity, bool Owned);

  int FDir = -1;
  bool FOwned = false;
  QByteArray FPath;  // as opened
  TFolderHandlePtr FHeld;  // the kept handle Dir() is, held while this lives
  TFolderWatchPtr FWatched;  // the watch of the deepest kept folder on the way
  std::size_t FLevelsBelowWatched = 0;  // from that folder down to Dir()
  QByteArray FName;
  TFolderKey FFolderKey;  // the key of the folder Dir() is
  dev_t FDevice = 0;
};

// The words a refusal of TSideFolderAt::Open gives for errno: "changed since the comparison"
// for ChangedSinceComparison (FailureCause.h), "runs through a symbolic link" for ELOOP, empty otherwise.
QString SideFolderRefusal(int Error);
