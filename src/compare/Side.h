#pragma once
// TSide: what belongs to one side of a comparison, held once per side by the engine and reached
// through TForvikEngine::Side. GUI thread only, like the engine.
//
// What holds:
// - Item 0 of FileSpace serves the GUI thread, items 1.. the fetch threads; until the engine has
//   made the side's spaces they are null and no scan runs on the side.
// - Modifications owns its TModificationInfo records.

#include "compare/SideRules.h"
#include "filespaces/SpaceSettings.h"
#include "foundation/DirectoryMonitor.h"
#include "foundation/FetchCoordinator.h"
#include "foundation/FetchThread.h"
#include "foundation/FileSpace.h"
#include "foundation/SortStringList.h"

#include <QSet>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

using TFileSpaceArray = std::array<std::unique_ptr<TFileSpace>, 5>;

class TSide {
 public:
  explicit TSide(bool IsLeft);
  TSide(const TSide&) = delete;
  TSide& operator=(const TSide&) = delete;

  const bool IsLeft;
  QString TypedRoot;  // the location as typed and shown
  QString Root;       // the working root: "/" separators, no credentials
  QString UserName;
  QString Password;  // plain text, in memory only
  std::uint16_t Port = 0;
  TFtpSpaceSettings Ftp;  // the settings of the side's FTP server, stored per server
  // The style of the side's server's listings ("UNIX" or "MS-DOS") for a space whose listed times
  // follow it, asked at the start of a scan; else empty.
  QString ServerListingStyle;
  // The memo the side's spaces write their server transcript to; made with the side's first
  // spaces, and declared before them so that it outlives them.
  std::unique_ptr<TMemo> Transcript;
  TFileSpaceArray FileSpace;
  // The links items 1.. left out before DropFetchSpaces freed them; emptied when the side's spaces
  // are made anew.
  QSet<QString> LinksLeftOutByDroppedSpaces;
  // The records the side's fetch threads handed over; the tree build empties them.
  TDiskInfoList Collected;
  // Queued monitor changes (TModificationInfo records, owned).
  TSortStringList Modifications;
  // The side's rules for the comparison, worked out when a scan starts (WorkOutRules).
  TSideRules Rules;
  // Why the last scan could not start the side's watcher; empty when it started.
  QString MonitorStartError;
  // Declared last: it stops its watcher before the rest of the side goes.
  TDirectoryMonitor Monitor;

  TPositionType Position() const { return PositionOf(IsLeft); }
  // The GUI thread's space (item 0); null until the side's spaces are made.
  TFileSpace* Space() const { return FileSpace[0].get(); }
  // What the side's space declares; the local kind's declaration while it has none.
  TFileSpaceAbilities Abilities() const;
  // Rules := the rules of the side against Other with the user's zero-size-on-disk switch; a
  // side without a space keeps no rule of its kind.
  void WorkOutRules(const TSide& Other, bool FilterZeroSizeOnDisk);
  // Whether every item of FileSpace is made.
  bool SpacesReady() const;
  // How many links the side's listings left to no walk since its spaces were made (each once,
  // whichever item listed it).
  qsizetype LinksLeftOut() const;
  // Root followed by a tree path ("" or "/a/b").
  QString PathOf(const QString& TreePath) const;
  // Whether the tree path names a directory of the side (false without a space).
  bool HasDirectory(const QString& TreePath) const;

  // Starts watching Root, leaving out changes below directories that match DirMasks (again, when
  // the watcher had stopped); MonitorStartError := the watcher's error when Root cannot be watched,
  // else empty. Returns it.
  QString StartMonitor(const QString& DirMasks);
  // Queues a copy of every record of a monitor batch, in order.
  void QueueChanges(const TSortStringList& Batch);

  // The side as the fetch threads list it: Root and items 1..Threads, cut off from the window.
  TFetchSide FetchSide(int Threads);
  // Frees the fetch threads' items (1..).
  void DropFetchSpaces();
  // Interrupts every item made: a listing or login under way on any of them gives up at once.
  void InterruptSpaces();
};

// Whether names pair in sanitized form (a server's "a:b" is a local "a_b"): when either side's
// space declares so (TFileSpaceAbilities::MatchesSanitizedNames).
bool PairsSanitizedNames(const TSide& Left, const TSide& Right);

// The line that tells how many links both sides' listings left out and what became of them;
// empty when none.
QString LinksLeftOutLine(const TSide& Left, const TSide& Right);
