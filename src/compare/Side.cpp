/*
 * Keeps one side's file spaces, directory watcher and queued changes together for a scan. The
 * spaces must be made before FetchSide lends items 1 and up to the fetch threads; DropFetchSpaces
 * frees them later but keeps their left-out links for the count. Comparison rules depend on both
 * sides' spaces, while paths are formed from Root. Monitor changes are queued as copies that the
 * side owns.
 */
#include "compare/Side.h"

#include "compare/SidePaths.h"
#include "foundation/Exceptions.h"
#include "foundation/FileSpaceWin.h"
#include "foundation/UrlPaths.h"

TSide::TSide(bool IsLeft) : IsLeft(IsLeft) {
  // QueueChanges allocates a record per change, and the list frees them.
  Modifications.OwnsObjects = true;
  // The watcher stays off until StartMonitor gives it the real root in place of this starting
  // directory.
  Monitor.SetEnabled(false);
  Monitor.SetOptions(AllDirWatchOptions);
  Monitor.SetWatchSubTree(true);
  Monitor.SetDirectoryName(QStringLiteral("./"));
}

TFileSpaceAbilities TSide::Abilities() const { return Space() ? Space()->Abilities() : LocalSpaceAbilities(); }

void TSide::WorkOutRules(const TSide& Other, bool FilterZeroSizeOnDisk) {
  Rules = Space() && Other.Space() ? SideRulesOf(Abilities(), Other.Abilities(), FilterZeroSizeOnDisk) : TSideRules{};
}

bool TSide::SpacesReady() const {
  for (const auto& space : FileSpace)
    if (!space) return false;
  return true;
}

qsizetype TSide::LinksLeftOut() const {
  // A set of names, so a link listed by both item 0 and item 2 counts once.
  QSet<QString> links = LinksLeftOutByDroppedSpaces;
  for (const auto& space : FileSpace)
    if (space) links.unite(space->LinksLeftOut());
  return links.size();
}

QString LinksLeftOutLine(const TSide& Left, const TSide& Right) {
  // The sides are counted separately: 2 links left and 3 right give 5, even where names coincide.
  const qsizetype links = Left.LinksLeftOut() + Right.LinksLeftOut();
  if (links == 0) return {};
  return QStringLiteral("%1 link(s) left out: links to folders and dangling links are neither compared, copied nor deleted")
      .arg(links);
}

bool PairsSanitizedNames(const TSide& Left, const TSide& Right) {
  return Left.Abilities().MatchesSanitizedNames || Right.Abilities().MatchesSanitizedNames;
}

QString TSide::PathOf(const QString& TreePath) const { return SidePath(Root, TreePath); }

bool TSide::HasDirectory(const QString& TreePath) const {
  return Space() && Space()->DirectoryExists(PathOf(TreePath), Root);
}

QString TSide::StartMonitor(const QString& DirMasks) {
  Monitor.SetDirectoryName(ToLocalPath(Root));
  Monitor.SetDirMasks(DirMasks);
  // A watcher that stopped is started again: the scan lists everything it missed.
  if (Monitor.WatcherStopped()) Monitor.SetEnabled(false);
  // Cleared before the attempt, so an earlier failure does not outlast a successful start.
  MonitorStartError.clear();
  try {
    Monitor.SetEnabled(true);
  } catch (const EDirWatchError& e) {
    MonitorStartError = e.Message;
  }
  return MonitorStartError;
}

void TSide::QueueChanges(const TSortStringList& Batch) {
  for (int i = 0; i < Batch.Count(); ++i) {
    const auto* info = static_cast<const TModificationInfo*>(Batch.Objects(i));
    // The side's list frees its records, so it needs its own copies rather than the batch's
    // pointers.
    auto* copy = new TModificationInfo;
    copy->IsDir = info->IsDir;
    copy->TypeOfModification = info->TypeOfModification;
    copy->Win32FindData = info->Win32FindData;
    Modifications.AddObject(Batch.Strings(i), copy);
  }
}

TFetchSide TSide::FetchSide(int Threads) {
  TFetchSide side;
  side.Root = Root;
  // Starts at 1 because item 0 stays with the GUI thread. Threads may be at most 4, and those
  // items must exist, since they are used without a null check.
  for (int k = 1; k <= Threads; ++k) {
    TFileSpace* space = FileSpace[std::size_t(k)].get();
    // These items serve fetch threads: nothing of the window may be reached through them.
    space->SetStatusPanel(nullptr);
    space->SetProgressBar(nullptr);
    side.FileSpaces.push_back(space);
  }
  return side;
}

void TSide::DropFetchSpaces() {
  for (std::size_t k = 1; k < FileSpace.size(); ++k) {
    // The links are merged before the reset; otherwise LinksLeftOut would drop after a scan.
    if (FileSpace[k]) LinksLeftOutByDroppedSpaces.unite(FileSpace[k]->LinksLeftOut());
    FileSpace[k].reset();
  }
}

void TSide::InterruptSpaces() {
  for (const std::unique_ptr<TFileSpace>& space : FileSpace)
    if (space) space->InterruptCurrentAction();
}
