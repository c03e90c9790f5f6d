// The writing operations of the RAR space: each runs `rar` once (an add once for its whole
// batch) and then forgets the archive's cached catalogue, so the next use reads it again.

#include "filespaces/ArchiveMemberPath.h"
#include "filespaces/ByteGauge.h"
#include "filespaces/FileSpaceRar.h"
#include "filespaces/RarStaging.h"
#include "foundation/StrUtil.h"
#include "foundation/UrlPaths.h"

#include <optional>

namespace {

struct TArchivePath {
  QString Archive;  // local path of the archive file
  QString Inner;    // member path, checked; empty when unsafe or the archive's top
};

// An unsafe member path and the archive's own top both come back as an empty Inner, so the two
// can't be told apart afterwards. The operations below therefore refuse an empty Inner before they
// run rar.
TArchivePath Split(const QString& Location, const QString& Root) {
  QString scheme, archive, inner;
  SplitArchiveUrl(Location, Root, scheme, archive, inner);
  const std::optional<QString> safe = SafeMemberPath(inner);
  return {ToLocalPath(archive), safe ? *safe : QString()};
}

}  // namespace

// Collects what one rar run can add along with Target, which stays at index 0: RunAdd names it in
// its error text and leaves it out of FDoneByBatch. The other entries come from
// FListOfFilesToCopy. One that doesn't qualify is skipped without a message and stays in the list,
// to be judged again by its own call.
std::vector<TFileSpaceRar::TAddition> TFileSpaceRar::AddBatch(const TAddition& Target, const QString& LocalRoot,
                                                              const TRarCatalogue& C, bool bFailIfExists) const {
  std::vector<TAddition> batch{Target};
  const QString root = IncludeTrailingSlash(LocalRoot);
  for (auto it = FListOfFilesToCopy.cbegin(); it != FListOfFilesToCopy.cend(); ++it) {
    const QString& inner = it.key();
    const QString local = root + it->Relative;
    int member = -1;
    // Skipped are Target itself, members an earlier run added, paths that SafeMemberPath rejects
    // or would change, and sources that aren't regular files. A member already in the archive is
    // skipped when replacing is forbidden or when it is a folder. C.Find can succeed with a
    // negative index, so the sign is tested before Members is indexed.
    if (inner == Target.Inner || FDoneByBatch.contains(inner) || SafeMemberPath(inner) != inner ||
        !IsRegularLocalFile(local) || (C.Find(inner, member) && (bFailIfExists || member < 0 || C.Members[member].Directory)))
      continue;
    batch.push_back({local, inner, it->LastWrite, it->Size});
  }
  return batch;
}

// Adds the whole batch with one rar run. The files must lie under one folder at their member
// paths, so they are used where they are when that already holds and otherwise go through a
// staging folder first.
bool TFileSpaceRar::RunAdd(const QString& Archive, const std::vector<TAddition>& Batch, const QString& LocalRoot) {
  std::int64_t total = 0;
  for (const TAddition& a : Batch) total += a.Size;
  TByteGauge gauge(*this);
  // No progress is reported while rar runs, so the gauge is set to half before the work and to the
  // full total after it. Files of 1000 and 500 bytes show 750 and then 1500, also when rar fails.
  gauge.Reached(total / 2);
  if (Interrupting()) return false;
  QString folder = IncludeTrailingSlash(LocalRoot);
  bool inPlace = true;
  // With LocalRoot "/src", the member "docs/a.txt" is in place only when its local file is
  // "/src/docs/a.txt" and still has the write time to be stored. One file that differs sends the
  // whole batch through staging.
  for (const TAddition& a : Batch) inPlace = inPlace && a.Local == folder + a.Inner && HasLastWrite(a.Local, a.LastWrite);
  // Declared outside the block so that the staging object lives until rar has read from its
  // folder.
  std::optional<TRarStaging> staging;
  if (!inPlace) {
    staging.emplace();
    for (const TAddition& a : Batch)
      if (!staging->PutFile(a.Local, a.Inner, a.LastWrite)) {
        Report(QStringLiteral("Cannot prepare ") + a.Local + QStringLiteral(" for the RAR archive"));
        return false;
      }
    folder = staging->Folder();
  }
  QStringList members;
  // The names are passed in reverse, which puts the target last: a batch of T, a, b becomes b, a,
  // T.
  for (auto a = Batch.rbegin(); a != Batch.rend(); ++a) members.append(a->Inner);
  QString output;
  const int code = FArchiver.Add(Archive, members, folder, output);
  // Done before the exit code is looked at, because a run that failed may have changed the archive
  // too.
  ForgetRarCatalogue(Archive);
  gauge.Reached(total);
  FPreparedListIsProcessed = true;
  if (code != 0) {
    // Whatever rar did, an add it reports as failed counts as failed: a member found afterwards
    // may be the one it was to replace.
    Report(QStringLiteral("Cannot add ") + Batch.front().Inner + QStringLiteral(" to ") + Archive +
           QStringLiteral(": ") + output);
    return false;
  }
  // Starts at 1 because the caller reports the target itself. The others wait in FDoneByBatch
  // until their own calls come and claim them.
  for (std::size_t i = 1; i < Batch.size(); ++i) FDoneByBatch.insert(Batch[i].Inner);
  return true;
}

// The first call of a command adds its own file and every listed one that qualifies; later calls
// for those files only collect the result. After a failed run nothing is noted as done, so the
// next call builds a batch again, without the target that failed, since that has left the list.
bool TFileSpaceRar::AddLocalFileToFileSpace(const QString& LocalName, const QString& LocalRoot,
                                            const QString& RemoteName, const QString& RemoteRoot,
                                            TEntryMetadata& Entry, bool bFailIfExists) {
  EnterState(TArchiveState::asCopy);
  if (Interrupting()) return false;
  const TArchivePath target = Split(RemoteName, RemoteRoot);
  if (target.Inner.isEmpty()) return false;
  // This test has to come before the catalogue is read: the member is in the archive by now, so
  // with bFailIfExists the check below would take the batch's own work for a conflict.
  if (FPreparedListIsProcessed && FDoneByBatch.contains(target.Inner)) {
    // Added by the run of an earlier call of the same command, its bytes reported then.
    FDoneByBatch.remove(target.Inner);
    FListOfFilesToCopy.remove(target.Inner);
    ReportProgress(0.0, 1);
    return true;
  }
  const std::shared_ptr<const TRarCatalogue> c = Catalogue(target.Archive);
  int member = -1;
  const bool present = c->Find(target.Inner, member);
  // An unreadable catalogue stops the add, as nothing could be said about what it would replace. A
  // folder is never replaced by a file, whatever bFailIfExists says.
  if (!c->Error.isEmpty() || (present && (bFailIfExists || member < 0 || c->Members[member].Directory))) {
    FListOfFilesToCopy.remove(target.Inner);
    return false;
  }
  const bool added =
      RunAdd(target.Archive, AddBatch({LocalName, target.Inner, Entry.FileTime, Entry.Size}, LocalRoot, *c, bFailIfExists),
             LocalRoot);
  FListOfFilesToCopy.remove(target.Inner);
  if (added) ReportProgress(0.0, 1);
  return added;
}

bool TFileSpaceRar::CreateEmptyDirectory(const QString& FullPathName, const QString& RootDir) {
  EnterState(TArchiveState::asAddDir);
  const TArchivePath target = Split(FullPathName, RootDir);
  int member = -1;
  if (Interrupting() || target.Inner.isEmpty()) return false;
  const std::shared_ptr<const TRarCatalogue> c = Catalogue(target.Archive);
  // Only the last level is made, as a folder is made on a disk.
  const QString parent = target.Inner.contains(u'/') ? target.Inner.section(u'/', 0, -2) : QString();
  if (!c->Error.isEmpty() || c->Find(target.Inner, member) || !c->Folder(parent)) return false;
  // rar adds from the disk, so a local folder with the same member path is made for it to pick up.
  TRarStaging staging;
  if (!staging.PutFolder(target.Inner)) return false;
  QString output;
  const int code = FArchiver.Add(target.Archive, {target.Inner}, staging.Folder(), output);
  ForgetRarCatalogue(target.Archive);
  if (code != 0)
    Report(QStringLiteral("Cannot add the folder ") + target.Inner + QStringLiteral(" to ") + target.Archive +
           QStringLiteral(": ") + output);
  return code == 0;
}

bool TFileSpaceRar::RenameFileOrDir(const QString& lpExistingFileName, const QString& RootDir,
                                    const QString& lpNewFileName, const TEntryMetadata&) {
  EnterState(TArchiveState::asMove);
  const TArchivePath from = Split(lpExistingFileName, RootDir);
  const TArchivePath to = Split(lpNewFileName, RootDir);
  // A move to another archive is refused, and so is moving a folder into itself: "a" can't become
  // "a/b", while "ab" passes because the slash is part of the test.
  if (Interrupting() || from.Inner.isEmpty() || to.Inner.isEmpty() || from.Archive != to.Archive ||
      to.Inner.startsWith(from.Inner + u'/'))
    return false;
  int member = -1;
  // An existing target is never replaced. This also refuses a rename to the same name.
  if (Catalogue(to.Archive)->Find(to.Inner, member)) return false;
  QString output;
  const int code = FArchiver.Rename(from.Archive, from.Inner, to.Inner, output);
  ForgetRarCatalogue(from.Archive);
  if (code != 0) {
    Report(QStringLiteral("Cannot rename ") + from.Inner + QStringLiteral(" in ") + from.Archive +
           QStringLiteral(": ") + output);
    return false;
  }
  // Exit code 0 alone isn't enough: the catalogue, forgotten above, is read again and must show
  // the new name.
  return Catalogue(to.Archive)->Find(to.Inner, member);
}

bool TFileSpaceRar::DeleteFile(const QString& lpExistingFileName, const QString& RootDir) {
  EnterState(TArchiveState::asDelete);
  const TArchivePath target = Split(lpExistingFileName, RootDir);
  int member = -1;
  if (Interrupting() || target.Inner.isEmpty()) return false;
  const std::shared_ptr<const TRarCatalogue> c = Catalogue(target.Archive);
  // Folders are refused here and left to DeleteEmptyDir, so a call meant for one file can't take a
  // folder.
  if (!c->Find(target.Inner, member) || member < 0 || c->Members[member].Directory) return false;
  QString output;
  const int code = FArchiver.Delete(target.Archive, target.Inner, QString(), output);
  ForgetRarCatalogue(target.Archive);
  if (code != 0)
    Report(QStringLiteral("Cannot delete ") + target.Inner + QStringLiteral(" from ") + target.Archive +
           QStringLiteral(": ") + output);
  return code == 0;
}

bool TFileSpaceRar::DeleteEmptyDir(const QString& lpDirName, const QString& RootDir) {
  EnterState(TArchiveState::asDelete);
  const TArchivePath target = Split(lpDirName, RootDir);
  if (Interrupting()) return false;
  const std::shared_ptr<const TRarCatalogue> c = Catalogue(target.Archive);
  const TRarFolder* folder = target.Inner.isEmpty() ? nullptr : c->Folder(target.Inner);
  // The folder must have no children and an entry of its own. With a negative Self there is no
  // entry for rar to delete.
  if (!folder || !folder->Children.empty() || folder->Self < 0) return false;
  QString output;
  const int code = FArchiver.Delete(target.Archive, target.Inner, ExtractUrlDir(target.Archive), output);
  ForgetRarCatalogue(target.Archive);
  if (code != 0)
    Report(QStringLiteral("Cannot delete the folder ") + target.Inner + QStringLiteral(" from ") + target.Archive +
           QStringLiteral(": ") + output);
  return code == 0;
}
