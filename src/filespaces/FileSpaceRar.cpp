#include "filespaces/FileSpaceRar.h"

#include "filespaces/GuiThreadOutput.h"
#include "filespaces/RarExtraction.h"
#include "foundation/FileNameCodec.h"
#include "foundation/FileSpaceUi.h"
#include "foundation/LocalFileCopy.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NameFilters.h"
#include "foundation/StrUtil.h"
#include "foundation/UrlPaths.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace {

WIN32_FIND_DATAW EntryOf(const TRarCatalogue& C, const QString& Name, int Member) {
  if (Member < 0) return DirectoryEntry(Name);
  const TRarMember& m = C.Members[std::size_t(Member)];
  WIN32_FIND_DATAW data;
  data.cFileName = Name;
  data.ftLastWriteTime = m.LastWrite;
  if (m.Directory) {
    data.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
  } else {
    data.dwFileAttributes = m.Attributes;
    data.setFileSize(m.Size);
    data.dwReserved1 = m.Size > 0 ? 1 : 0;
  }
  return data;
}

bool IsFile(const QString& Path) {
  struct stat st {};
  return stat(EncodeFileName(Path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

TFileSpaceRar::TFileSpaceRar() { SetName(QStringLiteral("RAR File Space")); }

void TFileSpaceRar::EnterState(TArchiveState State) {
  if (FState != State && State != TArchiveState::asCopy) {
    FListOfFilesToCopy.clear();
    FExtracted.clear();
    FPreparedListIsProcessed = false;
  }
  FState = State;
}

void TFileSpaceRar::Report(const QString& Text) {
  ShowStatusText(FStatusPanel, Text);
  Log(Text);
}

std::shared_ptr<const TRarCatalogue> TFileSpaceRar::Catalogue(const QString& ArchiveFile) {
  const bool gui = OnGuiThread();
  std::shared_ptr<const TRarCatalogue> c = RarCatalogueOf(ArchiveFile, [this, gui](const QString& Path, int Count) {
    if (gui || Count % 10 == 0)
      ShowStatusText(FStatusPanel, QStringLiteral("Reading %1 (total: %2)").arg(Path).arg(Count));
    if (gui && Count % 10 == 0) ProcessMessages();
  });
  if (c != FLastCatalogue) {
    FLastCatalogue = c;
    for (const QString& line : c->Refused) Log(line);
    if (!c->Error.isEmpty()) {
      Log(QStringLiteral("Error: ") + c->Error);
      ShowMessageBoxLater(QStringLiteral("Error: ") + c->Error, QStringLiteral("Forvik"), MB_OK | MB_ICONERROR);
    }
  }
  return c;
}

std::vector<TListedEntry> TFileSpaceRar::ListEntries(const TRarCatalogue& C, const QString& Inner) const {
  std::vector<TListedEntry> entries;
  const QString last = Inner.section(u'/', -1);
  if (!Inner.isEmpty() && !HasWildcard(last)) {
    int member = -1;
    if (C.Find(Inner, member)) entries.push_back({EntryOf(C, last, member), QString()});
    return entries;
  }
  const qsizetype slash = Inner.lastIndexOf(u'/');
  const QString folderPath = slash < 0 ? QString() : Inner.left(slash);
  const QString mask = last.isEmpty() ? QStringLiteral("*") : last;
  const TRarFolder* folder = C.Folder(folderPath);
  int self = -1;
  if (!folder || (!folderPath.isEmpty() && C.Find(folderPath, self) && self >= 0 && !C.Members[self].Directory))
    return entries;
  for (const auto& [name, member] : folder->Children)
    if (MatchesMaskList(name, mask)) entries.push_back({EntryOf(C, name, member), QString()});
  const bool all = mask == u"*" || mask == u"*.*";
  if (entries.empty() && !all) return entries;
  entries.insert(entries.begin(), {TListedEntry{DirectoryEntry(QStringLiteral(".")), QString()},
                                   TListedEntry{DirectoryEntry(QStringLiteral("..")), QString()}});
  return entries;
}

TFindHandle TFileSpaceRar::FileNameFindFirst(const QString& lpFileName, const QString& RootDir,
                                             WIN32_FIND_DATAW& lpFindFileData, QString& MD5, bool) {
  EnterState(TArchiveState::asList);
  MD5.clear();
  QString scheme, archive, inner;
  SplitArchiveUrl(lpFileName, RootDir, scheme, archive, inner);
  const std::shared_ptr<const TRarCatalogue> c = Catalogue(ToLocalPath(archive));
  if (!c->Error.isEmpty()) return INVALID_FIND_HANDLE;
  std::vector<TListedEntry> entries = ListEntries(*c, inner);
  if (entries.empty()) return INVALID_FIND_HANDLE;
  return FHandles.Open(std::move(entries), lpFindFileData, MD5);
}

bool TFileSpaceRar::FileNameFindNext(TFindHandle hFindFile, WIN32_FIND_DATAW& lpFindFileData, QString& MD5) {
  EnterState(TArchiveState::asList);
  return FHandles.Next(hFindFile, lpFindFileData, MD5);
}

bool TFileSpaceRar::FileNameFindClose(TFindHandle hFindFile) {
  EnterState(TArchiveState::asList);
  return FHandles.Close(hFindFile);
}

bool TFileSpaceRar::DirectoryExists(const QString& FullPathName, const QString& RootDir) {
  WIN32_FIND_DATAW data;
  QString md5;
  const TFindHandle h = FileNameFindFirst(FullPathName, RootDir, data, md5, false);
  if (h == INVALID_FIND_HANDLE) return false;
  FileNameFindClose(h);
  return data.isDirectory();
}

bool TFileSpaceRar::DirectorySetTimeStampAndAttributes(const QString&, const QString&, const FILETIME&,
                                                       const FILETIME&, DWORD) {
  return true;
}

bool TFileSpaceRar::PrepareCopyOfFile(const QString& FullPathName, const QString& RootDir, std::int64_t FileSize,
                                      const FILETIME&, DWORD) {
  EnterState(TArchiveState::asCopy);
  QString scheme, archive, inner;
  SplitArchiveUrl(FullPathName, RootDir, scheme, archive, inner);
  if (inner.isEmpty()) return false;
  FListOfFilesToCopy.insert(inner, FileSize);
  FPreparedListIsProcessed = false;
  return true;
}

bool TFileSpaceRar::Extract(const QString& ArchiveFile, const QString& Inner, const QString& ExtractFolder) {
  if (FPreparedListIsProcessed && FExtracted.contains(Inner) && IsFile(ExtractFolder + Inner)) return true;
  QSet<QString> wanted{Inner};
  if (!FPreparedListIsProcessed)
    for (auto it = FListOfFilesToCopy.cbegin(); it != FListOfFilesToCopy.cend(); ++it) wanted.insert(it.key());
  const std::shared_ptr<const TRarCatalogue> c = Catalogue(ArchiveFile);
  for (auto it = wanted.begin(); it != wanted.end();) {
    int member = -1;
    const bool file = c->Find(*it, member) && member >= 0 && !c->Members[member].Directory;
    it = file || *it == Inner ? std::next(it) : wanted.erase(it);
  }
  double bytes = 0;
  int reported = 0;
  const TRarExtraction result = ExtractRarMembers(
      ArchiveFile, wanted, ExtractFolder,
      [this, &bytes, &reported](std::int64_t n) {
        if (!FProgressBar || FProgressBarScaling <= 0.0) return;
        bytes += double(n);
        const int units = int(Round(bytes / FProgressBarScaling));
        if (units != reported) FProgressBar(units - reported);
        reported = units;
      },
      [this] { return Interrupting(); });
  FPreparedListIsProcessed = true;
  FExtracted = result.Extracted;
  for (const QString& member : result.Extracted) RegisterTempFile(ExtractFolder + member);
  if (!result.Error.isEmpty()) Report(QStringLiteral("Error: ") + result.Error);
  return result.Extracted.contains(Inner);
}

bool TFileSpaceRar::GetLocalCopyOfFile(const QString& FullPathName, const QString& RootDir, std::int64_t&,
                                       FILETIME&, FILETIME& FileTime, DWORD& Attributes, QString& LocalName,
                                       QString& LocalRoot, bool bFailIfExists) {
  EnterState(TArchiveState::asCopy);
  if (bFailIfExists && !LocalName.isEmpty() && IsFile(LocalName)) return false;
  const QString work = GetWorkTempDirectory();
  QString scheme, archive, inner;
  SplitArchiveUrl(FullPathName, RootDir, scheme, archive, inner);
  if (work.isEmpty() || inner.isEmpty()) return false;
  QString identifier = archive;
  MakeIdentifier(identifier);
  const QString folder = work + identifier + u'/';
  if (!ForceUrlDirectories(folder)) return false;
  const QString localArchive = ToLocalPath(archive);
  const bool extracted = Extract(localArchive, inner, folder);
  FListOfFilesToCopy.remove(inner);
  if (!extracted) return false;
  const QString file = folder + inner;
  LocalRoot = work;
  if (LocalName.isEmpty()) {
    LocalName = file;
    return true;
  }
  const QByteArray from = EncodeFileName(file);
  const QByteArray to = EncodeFileName(LocalName);
  FExtracted.remove(inner);
  if (bFailIfExists) return MoveLocalNoReplace(from, to);
  if (std::rename(from.constData(), to.constData()) == 0) return true;
  if (errno != EXDEV) return false;
  struct stat st {};
  std::int64_t size = stat(from.constData(), &st) == 0 ? st.st_size : 0;
  const bool copied = CopyLocalFile(this, from, to, false, FileTime, size, Attributes);
  std::remove(from.constData());
  return copied;
}
