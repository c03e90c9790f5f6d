// The writing operations of the RAR space: each runs `rar` once and then forgets the archive's
// cached catalogue, so the next use reads it again.

#include "filespaces/ArchiveMemberPath.h"
#include "filespaces/FileSpaceRar.h"
#include "filespaces/RarStaging.h"
#include "foundation/StrUtil.h"
#include "foundation/UrlPaths.h"

namespace {

struct TArchivePath {
  QString Archive;  // local path of the archive file
  QString Inner;    // member path, checked; empty when unsafe or the archive's top
};

TArchivePath Split(const QString& Location, const QString& Root) {
  QString scheme, archive, inner;
  SplitArchiveUrl(Location, Root, scheme, archive, inner);
  const std::optional<QString> safe = SafeMemberPath(inner);
  return {ToLocalPath(archive), safe ? *safe : QString()};
}

}  // namespace

bool TFileSpaceRar::AddLocalFileToFileSpace(const QString& LocalName, const QString& LocalRoot,
                                            const QString& RemoteName, const QString& RemoteRoot,
                                            std::int64_t& FileSize, FILETIME&, FILETIME&, DWORD&,
                                            bool bFailIfExists) {
  EnterState(TArchiveState::asCopy);
  const TArchivePath target = Split(RemoteName, RemoteRoot);
  if (target.Inner.isEmpty()) return false;
  // A file of the local side must keep its name; an intermediate copy of a remote side's file
  // (outside LocalRoot) is stored under the target's name.
  const QString rel = StripPrefix(IncludeTrailingSlash(LocalRoot), LocalName);
  const bool belowRoot = rel != LocalName;
  if (belowRoot && !RemoteName.endsWith(u'/' + ExtractUrlFileName(LocalName))) return false;
  int member = -1;
  if (bFailIfExists && Catalogue(target.Archive)->Find(target.Inner, member)) return false;

  QString folder = IncludeTrailingSlash(LocalRoot);
  TRarStaging staging;
  if (!belowRoot || rel != target.Inner) {
    if (!staging.PutFile(LocalName, target.Inner)) {
      Report(QStringLiteral("Cannot prepare ") + LocalName + QStringLiteral(" for the RAR archive"));
      return false;
    }
    folder = staging.Folder();
  }
  QString output;
  ReportProgress(double(FileSize) / 2);
  const int code = FArchiver.Add(target.Archive, {target.Inner}, folder, output);
  ReportProgress(double(FileSize) / 2);
  ForgetRarCatalogue(target.Archive);
  if (code == 0) return true;
  Report(QStringLiteral("Cannot add ") + target.Inner + QStringLiteral(" to ") + target.Archive + QStringLiteral(": ") +
         output);
  return Catalogue(target.Archive)->Find(target.Inner, member);
}

bool TFileSpaceRar::CreateEmptyDirectory(const QString& FullPathName, const QString& RootDir) {
  EnterState(TArchiveState::asAddDir);
  const TArchivePath target = Split(FullPathName, RootDir);
  int member = -1;
  if (target.Inner.isEmpty() || Catalogue(target.Archive)->Find(target.Inner, member)) return false;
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
                                    const QString& lpNewFileName, std::int64_t&, const FILETIME&, const FILETIME&,
                                    DWORD&) {
  EnterState(TArchiveState::asMove);
  const TArchivePath from = Split(lpExistingFileName, RootDir);
  const TArchivePath to = Split(lpNewFileName, RootDir);
  if (from.Inner.isEmpty() || to.Inner.isEmpty() || from.Archive != to.Archive) return false;
  int member = -1;
  if (Catalogue(to.Archive)->Find(to.Inner, member)) return false;
  QString output;
  const int code = FArchiver.Rename(from.Archive, from.Inner, to.Inner, output);
  ForgetRarCatalogue(from.Archive);
  if (code != 0) {
    Report(QStringLiteral("Cannot rename ") + from.Inner + QStringLiteral(" in ") + from.Archive +
           QStringLiteral(": ") + output);
    return false;
  }
  return Catalogue(to.Archive)->Find(to.Inner, member);
}

bool TFileSpaceRar::DeleteFile(const QString& lpExistingFileName, const QString& RootDir) {
  EnterState(TArchiveState::asDelete);
  const TArchivePath target = Split(lpExistingFileName, RootDir);
  int member = -1;
  const std::shared_ptr<const TRarCatalogue> c = Catalogue(target.Archive);
  if (target.Inner.isEmpty() || !c->Find(target.Inner, member) || member < 0 || c->Members[member].Directory)
    return false;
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
  const std::shared_ptr<const TRarCatalogue> c = Catalogue(target.Archive);
  const TRarFolder* folder = target.Inner.isEmpty() ? nullptr : c->Folder(target.Inner);
  if (!folder || !folder->Children.empty() || folder->Self < 0) return false;
  QString output;
  const int code = FArchiver.Delete(target.Archive, target.Inner, ExtractUrlDir(target.Archive), output);
  ForgetRarCatalogue(target.Archive);
  if (code != 0)
    Report(QStringLiteral("Cannot delete the folder ") + target.Inner + QStringLiteral(" from ") + target.Archive +
           QStringLiteral(": ") + output);
  return code == 0;
}
