/*
 * Answers listings and single lookups from the archive's catalogue, and delivers file contents
 * through shared extraction runs. Both paths first split a location into the archive and the path
 * inside it. PrepareCopyOfFile collects inner paths, the first GetLocalCopyOfFile has Extract
 * unpack them together, and later calls find their file already on disk. The state, the prepared
 * list and the processed flag tie these calls together: a listing between announcing and fetching
 * empties the batch, and each file is then extracted by itself.
 */
#include "filespaces/FileSpaceRar.h"

#include "filespaces/ByteGauge.h"
#include "filespaces/GuiThreadOutput.h"
#include "filespaces/RarExtraction.h"
#include "filespaces/RarStaging.h"
#include "foundation/FileNameCodec.h"
#include "foundation/FileSpaceUi.h"
#include "foundation/LocalFileCopy.h"
#include "foundation/MessageBoxes.h"
#include "foundation/StrUtil.h"
#include "foundation/UrlPaths.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace {

// Member is an index into C.Members, or negative for a folder without a member of its own, which
// gets a plain directory entry. A stored folder keeps its time but shows only the directory
// attribute.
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

}  // namespace

TFileSpaceRar::TFileSpaceRar() { SetName(QStringLiteral("RAR File Space")); }

// Going from asCopy to asList empties the batch; going from asList to asCopy, or repeating the
// current state, leaves it alone.
void TFileSpaceRar::EnterState(TArchiveState State) {
  if (FState != State && State != TArchiveState::asCopy) {
    FListOfFilesToCopy.clear();
    FDoneByBatch.clear();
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
    // Off the GUI thread the status changes only at every tenth member, and messages are processed
    // only on the GUI thread.
    if (gui || Count % 10 == 0)
      ShowStatusText(FStatusPanel, QStringLiteral("Reading %1 (total: %2)").arg(Path).arg(Count));
    if (gui && Count % 10 == 0) ProcessMessages();
  });
  // Compared by pointer: the same catalogue object reports its refusals and error once. Holding it
  // here also keeps its address from being reused by a newer one.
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

std::shared_ptr<const TRarCatalogue> TFileSpaceRar::CatalogueOf(const QString& Location, const QString& RootDir,
                                                                QString& Inner) {
  QString scheme, archive;
  SplitArchiveUrl(Location, RootDir, scheme, archive, Inner);
  while (Inner.endsWith(u'/')) Inner.chop(1);
  std::shared_ptr<const TRarCatalogue> c = Catalogue(ToLocalPath(archive));
  // A catalogue with a read error is withheld even if it holds some members, so a listing fails
  // rather than showing a part.
  return c->Error.isEmpty() ? c : nullptr;
}

bool TFileSpaceRar::ReadWholeDirectory(const QString& Dir, const QString& RootDir, bool, TWholeListing& Listing) {
  EnterState(TArchiveState::asList);
  QString inner;
  const std::shared_ptr<const TRarCatalogue> c = CatalogueOf(Dir, RootDir, inner);
  const TRarFolder* folder = c ? c->Folder(inner) : nullptr;
  int self = -1;
  // A path stored as a file is no folder, even where the catalogue has children for it. A negative
  // self is a folder without its own member and passes.
  if (!folder || (!inner.isEmpty() && c->Find(inner, self) && self >= 0 && !c->Members[self].Directory)) return false;
  Listing.Entries = {DirectoryEntry(QStringLiteral(".")), DirectoryEntry(QStringLiteral(".."))};
  for (const auto& [name, member] : folder->Children) Listing.Entries.push_back(EntryOf(*c, name, member));
  return true;
}

bool TFileSpaceRar::ReadOneEntry(const QString& Path, const QString& RootDir, bool, WIN32_FIND_DATAW& Entry,
                                 QString&) {
  EnterState(TArchiveState::asList);
  QString inner;
  const std::shared_ptr<const TRarCatalogue> c = CatalogueOf(Path, RootDir, inner);
  int member = -1;
  if (!c) return false;
  if (inner.isEmpty()) {
    Entry = DirectoryEntry(QStringLiteral("."));  // the archive's top
    return true;
  }
  if (!c->Find(inner, member)) return false;
  // The entry carries the last part of the path only: "a/b/c.txt" gives "c.txt".
  Entry = EntryOf(*c, inner.section(u'/', -1), member);
  return true;
}

bool TFileSpaceRar::DirectoryExists(const QString& FullPathName, const QString& RootDir) {
  WIN32_FIND_DATAW data;
  QString md5;
  const TFindHandle h = FileNameFindFirst(FullPathName, RootDir, data, md5, false);
  if (h == INVALID_FIND_HANDLE) return false;
  FileNameFindClose(h);
  return data.isDirectory();
}

// Writes nothing and reports success, in line with SetsDirectoryTimes being false.
bool TFileSpaceRar::DirectorySetTimeStampAndAttributes(const QString&, const QString&, const TEntryMetadata&) {
  return true;
}

bool TFileSpaceRar::PrepareCopyOfFile(const QString& FullPathName, const QString& RootDir,
                                      const TEntryMetadata& Entry) {
  EnterState(TArchiveState::asCopy);
  if (FPreparedListIsProcessed) {  // a new command
    FListOfFilesToCopy.clear();
    FDoneByBatch.clear();
    FPreparedListIsProcessed = false;
  }
  QString scheme, archive, inner;
  SplitArchiveUrl(FullPathName, RootDir, scheme, archive, inner);
  if (inner.isEmpty()) return false;
  // With the side rooted at "docs" in the archive, "docs/a/b.txt" stays the key and "a/b.txt"
  // becomes the relative path. A location not below RootDir keeps its whole inner path.
  QString relative = inner;
  if (FullPathName.startsWith(RootDir + u'/')) relative = FullPathName.mid(RootDir.size() + 1);
  FListOfFilesToCopy.insert(inner, TPrepared{relative, Entry.Size, Entry.FileTime});
  return true;
}

bool TFileSpaceRar::Extract(const QString& ArchiveFile, const QString& Inner, const QString& ExtractFolder) {
  // Both tests are needed: the mark shows that this batch wrote the file, the disk check that it
  // is still there.
  if (FPreparedListIsProcessed && FDoneByBatch.contains(Inner) && IsRegularLocalFile(ExtractFolder + Inner)) return true;
  QSet<QString> wanted{Inner};
  if (!FPreparedListIsProcessed)
    for (auto it = FListOfFilesToCopy.cbegin(); it != FListOfFilesToCopy.cend(); ++it) wanted.insert(it.key());
  const std::shared_ptr<const TRarCatalogue> c = Catalogue(ArchiveFile);
  // Announced paths that are missing from the catalogue or name folders are dropped. Inner stays
  // regardless, so the run is still asked for it.
  for (auto it = wanted.begin(); it != wanted.end();) {
    int member = -1;
    const bool file = c->Find(*it, member) && member >= 0 && !c->Members[member].Directory;
    it = file || *it == Inner ? std::next(it) : wanted.erase(it);
  }
  TByteGauge gauge(*this);
  const TRarExtraction result = ExtractRarMembers(
      ArchiveFile, wanted, ExtractFolder, [&gauge](std::int64_t n) { gauge.Add(n); },
      [this] { return Interrupting(); });
  // Set even when the run failed, so a later call extracts just its own file instead of repeating
  // the whole batch.
  FPreparedListIsProcessed = true;
  FDoneByBatch = result.Extracted;
  for (const QString& member : result.Extracted) RegisterTempFile(ExtractFolder + member);
  if (!result.Error.isEmpty()) Report(QStringLiteral("Error: ") + result.Error);
  // Only Inner decides the result; an error that hit another member is reported above but does not
  // fail this call.
  return result.Extracted.contains(Inner);
}

bool TFileSpaceRar::GetLocalCopyOfFile(const QString& FullPathName, const QString& RootDir, TEntryMetadata& Entry,
                                       QString& LocalName, QString& LocalRoot, bool bFailIfExists) {
  EnterState(TArchiveState::asCopy);
  if (Interrupting() || (bFailIfExists && !LocalName.isEmpty() && IsRegularLocalFile(LocalName))) return false;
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
  // Must follow Extract, which reads the list to build its run. The file leaves the list whether
  // or not it was extracted.
  FListOfFilesToCopy.remove(inner);
  if (!extracted) return false;
  const QString file = folder + inner;
  LocalRoot = work;
  // Without a target name the file stays in the extraction folder and keeps its done mark, so
  // asking again can return it without another run.
  if (LocalName.isEmpty()) {
    LocalName = file;
    return true;
  }
  const QByteArray from = EncodeFileName(file);
  const QByteArray to = EncodeFileName(LocalName);
  // The file is about to leave the extraction folder, so its mark goes first; another request
  // extracts it anew.
  FDoneByBatch.remove(inner);
  // The target may have appeared during the extraction, after the check at the top, so the move
  // itself must refuse to replace.
  if (bFailIfExists) return MoveLocalNoReplace(from, to);
  if (std::rename(from.constData(), to.constData()) == 0) return true;
  // A rename cannot cross file systems; only that failure falls back to copying, any other ends
  // the call.
  if (errno != EXDEV) return false;
  struct stat st {};
  std::int64_t size = stat(from.constData(), &st) == 0 ? st.st_size : 0;
  const bool copied = CopyLocalFile(this, from, to, false, Entry.FileTime, size, Entry.Attr);
  // Removed even after a failed copy, since the done mark is already gone and nothing would pick
  // the file up again.
  std::remove(from.constData());
  return copied;
}
