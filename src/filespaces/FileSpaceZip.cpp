/*
 * Presents the contents of a ZIP archive as folders and files that can be listed, fetched, stored,
 * renamed and deleted. An operation splits its location into archive file and inner path, then
 * looks that path up in the index that Load keeps for the archive read last. Changes start in
 * BeginChange, are collected on a TZipArchive and reach the disk in CommitChange. Copies share
 * FPrepared and FDoneByBatch: files announced through PrepareCopyOfFile are handled together by
 * the first fetch or store, and the calls that follow collect their results. EnterState drops this
 * batch when another kind of work begins.
 */
#include "filespaces/FileSpaceZip.h"

#include "filespaces/ExtractTarget.h"
#include "filespaces/GuiThreadOutput.h"
#include "filespaces/ZipArchive.h"
#include "foundation/FileNameCodec.h"
#include "foundation/LocalFileCopy.h"
#include "foundation/MessageBoxes.h"
#include "foundation/StrUtil.h"
#include "foundation/UrlPaths.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder part of an inner path: "a/b/c.txt" gives "a/b", and "c.txt" gives an empty string,
// which stands for the archive's root in index look-ups.
QString FolderOf(const QString& Inner) { return Inner.contains(u'/') ? CopyBeforeLast(Inner, u'/') : QString(); }
// Without a slash lastIndexOf gives -1, so mid(0) returns the whole path.
QString LeafOf(const QString& Inner) { return Inner.mid(Inner.lastIndexOf(u'/') + 1); }

WIN32_FIND_DATAW FolderEntry(const QString& Name) {
  WIN32_FIND_DATAW data;
  data.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
  data.cFileName = Name;
  return data;
}

WIN32_FIND_DATAW EntryOf(const TZipChild& Child) {
  WIN32_FIND_DATAW data;
  data.dwFileAttributes = Child.Attributes;
  data.ftLastWriteTime = Child.LastWrite;
  data.setFileSize(Child.Size);
  data.dwReserved1 = Child.Size > 0 ? 1 : 0;
  data.cFileName = Child.Name;
  return data;
}

QString DigestText(const TZipChild& Child) {
  // Folders get an empty text, so a listing can still hold one digest per entry.
  return Child.IsDirectory ? QString() : QString::fromLatin1(Child.Digest.toHex().toUpper());
}

// Exists is false for any failure of stat, not just a missing file; the returned structure is then
// all zeros. Symbolic links are followed.
struct stat StatOf(const QString& Path, bool& Exists) {
  struct stat st {};
  Exists = stat(EncodeFileName(Path).constData(), &st) == 0;
  return st;
}

bool IsRegularFile(const QString& Path) {
  bool exists = false;
  const struct stat st = StatOf(Path, exists);
  return exists && S_ISREG(st.st_mode);
}

// A path that the archive can hold and give back: no NUL, no empty, "." or ".." component.
bool StorableInner(const QString& Inner) {
  if (Inner.isEmpty() || Inner.contains(QChar(0))) return false;
  // Split keeps empty parts, so "/a", "a/" and "a//b" are refused as well as "a/../b".
  for (const QString& part : Inner.split(u'/'))
    if (part.isEmpty() || part == u"." || part == u"..") return false;
  return true;
}

}  // namespace

// One archive state and its index.
struct TFileSpaceZip::TLoaded {
  QString Archive;
  dev_t Device = 0;
  ino_t Inode = 0;
  off_t Size = 0;
  timespec Modified{};
  bool Catalogue = false;
  std::unique_ptr<TZipListingIndex> Index;

  // Device and inode notice a file put in place of the old one under the same name; size and the
  // modification time down to nanoseconds notice writing into the same file.
  bool Matches(const QString& Path, const struct stat& St) const {
    return Path == Archive && St.st_dev == Device && St.st_ino == Inode && St.st_size == Size &&
           St.st_mtim.tv_sec == Modified.tv_sec && St.st_mtim.tv_nsec == Modified.tv_nsec;
  }
};

TFileSpaceZip::TFileSpaceZip() { SetName(QStringLiteral("ZIP File Space")); }

// Defined here because the header only declares TLoaded, and unique_ptr needs the complete type to
// delete it.
TFileSpaceZip::~TFileSpaceZip() = default;

TFileSpaceZip::TLocation TFileSpaceZip::Split(const QString& Location, const QString& RootDir) const {
  QString scheme;
  TLocation where;
  // Without a root the location serves as its own root.
  SplitArchiveUrl(Location, RootDir.isEmpty() ? Location : RootDir, scheme, where.Archive, where.Inner);
  while (where.Inner.endsWith(u'/')) where.Inner.chop(1);
  return where;
}

// Returns the cached index while the file is unchanged and otherwise reads the archive's members
// anew. The result belongs to FLoaded, so it must not be used after a later Load that finds
// another archive or another file state.
const TFileSpaceZip::TLoaded* TFileSpaceZip::Load(const QString& Archive) {
  bool exists = false;
  const struct stat st = StatOf(Archive, exists);
  if (!exists || !S_ISREG(st.st_mode)) {
    Log(QStringLiteral("No archive file ") + Archive);
    return nullptr;
  }
  if (FLoaded && FLoaded->Matches(Archive, st)) return FLoaded.get();
  // The old index goes before the new read, so a failure below cannot leave an outdated one
  // behind.
  FLoaded.reset();
  // Identifies this state of the file for Unreadable, so that a changed file is reported again.
  const QString state = QStringLiteral("%1 %2 %3 %4.%5")
                            .arg(Archive)
                            .arg(st.st_ino)
                            .arg(st.st_size)
                            .arg(st.st_mtim.tv_sec)
                            .arg(st.st_mtim.tv_nsec);
  TZipArchive zip;
  if (!zip.Open(Archive, false)) return Unreadable(zip.ErrorText(), state);
  QStringList rejected;
  const std::optional<std::vector<TZipMember>> members = zip.ReadMembers(rejected);
  // Rejected members are logged even when reading fails as a whole; they do not make the archive
  // unreadable by themselves.
  for (const QString& line : rejected) Log(QStringLiteral("Left out of ") + Archive + QStringLiteral(": ") + line);
  if (!members) return Unreadable(Archive + QStringLiteral(": ") + zip.ErrorText(), state);
  auto loaded = std::make_unique<TLoaded>();
  // These values come from the stat taken before the archive was opened. If the file changes
  // during the read, the next Load finds a mismatch and reads again.
  loaded->Archive = Archive;
  loaded->Device = st.st_dev;
  loaded->Inode = st.st_ino;
  loaded->Size = st.st_size;
  loaded->Modified = st.st_mtim;
  loaded->Catalogue = zip.IsCatalogue();
  loaded->Index = std::make_unique<TZipListingIndex>(*members);
  FLoaded = std::move(loaded);
  return FLoaded.get();
}

const TFileSpaceZip::TLoaded* TFileSpaceZip::Unreadable(const QString& Why, const QString& State) {
  const QString text = QStringLiteral("Cannot read the archive ") + Why;
  Log(text);
  // Repeated listings of a broken archive would otherwise raise a box each time. Only the last
  // state is remembered, so two broken archives used in turn are each reported again.
  if (State != FReportedUnreadable) {
    FReportedUnreadable = State;
    ShowMessageBoxLater(QStringLiteral("Error: ") + text, QStringLiteral("Forvik"), MB_OK | MB_ICONERROR);
  }
  return nullptr;
}

// Entering asCopy keeps the batch, since announcing, fetching and storing all use that state. Any
// other new state forgets the announced files; a listing still keeps the names already done, while
// moving, deleting or adding folders clears those too.
void TFileSpaceZip::EnterState(TArchiveState State) {
  if (State != FState && State != TArchiveState::asCopy) {
    FPrepared.clear();
    FPreparedListIsProcessed = false;
    if (State != TArchiveState::asList) FDoneByBatch.clear();
  }
  FState = State;
}

// The result is false in every case, so a failing method can report and return in one statement.
bool TFileSpaceZip::Status(const QString& Text) const {
  if (FStatusPanel) FStatusPanel->SetCaption(Text);
  Log(Text);
  return false;
}

bool TFileSpaceZip::ReadWholeDirectory(const QString& Dir, const QString& RootDir, bool, TWholeListing& Listing) {
  EnterState(TArchiveState::asList);
  const TLocation where = Split(Dir, RootDir);
  const TLoaded* loaded = Load(where.Archive);
  const std::vector<TZipChild>* children = loaded ? loaded->Index->Children(where.Inner) : nullptr;
  // Null means an unreadable archive or no such folder; an existing empty folder has an empty
  // vector and passes.
  if (!children) return false;
  // Entries and MD5s run in parallel, so the two dot entries need empty digests to keep the
  // indexes aligned.
  Listing.Entries = {FolderEntry(QStringLiteral(".")), FolderEntry(QStringLiteral(".."))};
  Listing.MD5s = {QString(), QString()};
  for (const TZipChild& child : *children) {
    Listing.Entries.push_back(EntryOf(child));
    Listing.MD5s.push_back(DigestText(child));
  }
  return true;
}

bool TFileSpaceZip::ReadOneEntry(const QString& Path, const QString& RootDir, bool, WIN32_FIND_DATAW& Entry,
                                 QString& MD5) {
  EnterState(TArchiveState::asList);
  const TLocation where = Split(Path, RootDir);
  const TLoaded* loaded = Load(where.Archive);
  // The archive's root has no parent folder to be found in, so an empty inner path gives no entry.
  const TZipChild* child =
      loaded && !where.Inner.isEmpty() ? loaded->Index->Find(FolderOf(where.Inner), LeafOf(where.Inner)) : nullptr;
  if (!child) return false;
  Entry = EntryOf(*child);
  MD5 = DigestText(*child);
  return true;
}

bool TFileSpaceZip::DirectoryExists(const QString& FullPathName, const QString& RootDir) {
  EnterState(TArchiveState::asList);
  const TLocation where = Split(FullPathName, RootDir);
  const TLoaded* loaded = Load(where.Archive);
  return loaded && loaded->Index->FolderExists(where.Inner);
}

// Must come before any change to Zip. A missing archive is no error here: the catalogue check is
// skipped and Open is asked for a writable archive. Callers then get null from Load and treat
// every name as absent.
bool TFileSpaceZip::BeginChange(const QString& Archive, TZipArchive& Zip) {
  if (Interrupting()) return false;
  bool exists = false;
  StatOf(Archive, exists);
  if (exists) {
    const TLoaded* loaded = Load(Archive);
    if (!loaded) return false;
    if (loaded->Catalogue) return Status(Archive + QStringLiteral(" is a snapshot catalogue and cannot be changed"));
  }
  if (!Zip.Open(Archive, true)) return Status(QStringLiteral("Cannot open the archive ") + Zip.ErrorText());
  return true;
}

bool TFileSpaceZip::CommitChange(TZipArchive& Zip, std::int64_t Bytes) {
  ++FArchiveWrites;
  std::int64_t reported = 0;
  // Turns running totals into increments and ignores steps backwards. With Bytes = 1000, the
  // fractions 0.25, 0.2 and 0.6 report 250, nothing and 350; the closing call adds the last 400.
  const auto report = [this, &reported](std::int64_t Now) {
    if (Now > reported) ReportProgress(double(Now - reported));
    reported = std::max(reported, Now);
  };
  const bool written = Zip.Commit([&](double Fraction) {
    report(std::int64_t(Fraction * double(Bytes)));
    // Returning false asks Commit to stop.
    return !Interrupting();
  });
  // A stop by the user gets its own text instead of the archive's error.
  if (!written) return Status(Interrupting() ? QStringLiteral("Writing the archive was stopped") : Zip.ErrorText());
  report(Bytes);
  return true;
}

bool TFileSpaceZip::CreateEmptyDirectory(const QString& FullPathName, const QString& RootDir) {
  EnterState(TArchiveState::asAddDir);
  const TLocation where = Split(FullPathName, RootDir);
  if (!StorableInner(where.Inner)) return false;
  TZipArchive zip;
  if (!BeginChange(where.Archive, zip)) return false;
  const TLoaded* loaded = Load(where.Archive);
  const QStringList parts = where.Inner.split(u'/');
  QString level;
  bool added = false;
  for (const QString& part : parts) {
    level = level.isEmpty() ? part : level + u'/' + part;
    // For "a/b/c" with "a" present, this skips "a"; "a/b" and "a/b/c" are then added and written
    // in a single commit.
    if (loaded && loaded->Index->FolderExists(level)) continue;
    if (loaded && loaded->Index->Find(FolderOf(level), part)) return false;  // a file holds the name
    // The trailing slash is what marks a folder member in a ZIP archive.
    if (!zip.AddDirectory(level + u'/', CurrentFileTimeUtc())) return Status(zip.ErrorText());
    added = true;
  }
  // If all levels existed already, the call succeeds without rewriting the archive.
  return !added || CommitChange(zip);
}

// Reports success without storing anything, so a copy that sets folder times does not fail here.
bool TFileSpaceZip::DirectorySetTimeStampAndAttributes(const QString&, const QString&, const TEntryMetadata&) {
  return true;
}

bool TFileSpaceZip::PrepareCopyOfFile(const QString& FullPathName, const QString& RootDir,
                                      const TEntryMetadata& Entry) {
  EnterState(TArchiveState::asCopy);
  // The previous batch has been worked off, so this announcement begins a new one and its
  // leftovers must not mix in.
  if (FPreparedListIsProcessed) {
    FPrepared.clear();
    FDoneByBatch.clear();
  }
  const TLocation where = Split(FullPathName, RootDir);
  QString relative = where.Inner;
  // With the root at "sub" inside the archive, the file "sub/a/b.txt" has the key "sub/a/b.txt"
  // but the relative path "a/b.txt", which is where StoreBatch looks below LocalRoot.
  if (FullPathName.startsWith(RootDir + u'/')) relative = FullPathName.mid(RootDir.size() + 1);
  FPrepared[where.Inner] = TPrepared{relative, Entry};
  // Makes the next fetch or store process the batch instead of looking for finished results.
  FPreparedListIsProcessed = false;
  return true;
}

bool TFileSpaceZip::ExtractOne(TZipArchive& Zip, const TLoaded& Loaded, const QString& Base, const QString& Inner) {
  const TZipChild* child = Loaded.Index->Find(FolderOf(Inner), LeafOf(Inner));
  // A negative Member is no index: cast to unsigned for ExtractTo it would become a huge number.
  if (!child || child->IsDirectory || child->Member < 0) return Status(Inner + QStringLiteral(" is not in the archive"));
  // This check has to precede any use of Zip, because ExtractBatch does not open it for a
  // catalogue.
  if (Loaded.Catalogue)
    return Status(Inner + QStringLiteral(" is an entry of a snapshot catalogue and holds no data"));
  TExtractTarget target;
  if (!target.Open(EncodeFileName(Base), EncodeFileName(Inner)))
    return Status(QStringLiteral("Cannot create the local copy of ") + Inner);
  const bool extracted = Zip.ExtractTo(std::uint64_t(child->Member), target.Fd(), [this](std::int64_t Bytes) {
    ReportProgress(double(Bytes));
    return !Interrupting();
  });
  if (!extracted) return Status(QStringLiteral("Cannot extract ") + Inner + QStringLiteral(": ") + Zip.ErrorText());
  // Mode 0 counts as not reported, which leaves MemberMode with just the read-only attribute to go
  // by.
  const std::optional<std::uint32_t> reported = child->Mode ? std::optional(child->Mode) : std::nullopt;
  if (!target.Commit(child->LastWrite, MemberMode(reported, child->Attributes & FILE_ATTRIBUTE_READONLY)))
    return Status(QStringLiteral("Cannot create the local copy of ") + Inner);
  // The bytes were already reported during extraction, so none are added here.
  ReportProgress(0.0, 1);
  RegisterTempFile(Base + Inner);
  return true;
}

// Extracts the other announced files first and the requested one last; only the latter decides the
// result. A file that fails is not entered in FDoneByBatch, so its own call tries it again.
bool TFileSpaceZip::ExtractBatch(const QString& Archive, const QString& Base, const QString& Inner) {
  const TLoaded* loaded = Load(Archive);
  if (!loaded) return false;
  TZipArchive zip;
  if (!loaded->Catalogue && !zip.Open(Archive, false)) return Status(zip.ErrorText());
  FPreparedListIsProcessed = true;
  bool done = false;
  for (const auto& [inner, prepared] : FPrepared) {
    if (inner == Inner || FDoneByBatch.contains(inner)) continue;
    if (ExtractOne(zip, *loaded, Base, inner)) FDoneByBatch.insert(inner);
  }
  done = ExtractOne(zip, *loaded, Base, Inner);
  return done;
}

bool TFileSpaceZip::GetLocalCopyOfFile(const QString& FullPathName, const QString& RootDir, TEntryMetadata& Entry,
                                       QString& LocalName, QString& LocalRoot, bool bFailIfExists) {
  EnterState(TArchiveState::asCopy);
  if (Interrupting()) return false;
  // Checked before extracting, so that an existing target costs no work.
  if (bFailIfExists && !LocalName.isEmpty() && access(EncodeFileName(LocalName).constData(), F_OK) == 0)
    return false;
  const QString work = GetWorkTempDirectory();
  if (work.isEmpty()) return Status(QStringLiteral("There is no work folder to extract into"));
  const TLocation where = Split(FullPathName, RootDir);
  QString identifier = where.Archive;
  MakeIdentifier(identifier);
  const QString base = work + identifier + u'/';
  // A batch result counts only while its file still lies in the work folder; otherwise it is
  // extracted again.
  const bool extracted = FPreparedListIsProcessed && FDoneByBatch.contains(where.Inner) &&
                         IsRegularFile(base + where.Inner);
  const bool ok = extracted || ExtractBatch(where.Archive, base, where.Inner);
  // Each result is handed out once, and a failed file is dropped too, so later batches do not pick
  // it up again.
  FDoneByBatch.remove(where.Inner);
  FPrepared.erase(where.Inner);
  if (!ok) return false;
  const TLoaded* loaded = Load(where.Archive);
  if (const TZipChild* child = loaded ? loaded->Index->Find(FolderOf(where.Inner), LeafOf(where.Inner)) : nullptr) {
    Entry.Size = child->Size;
    Entry.FileTime = child->LastWrite;
    Entry.Attr = child->Attributes;
  }
  const QString extractedName = base + where.Inner;
  // With no target name the caller receives the extracted file itself, and LocalRoot plus "/" plus
  // the inner path gives LocalName.
  if (LocalName.isEmpty()) {
    LocalName = extractedName;
    LocalRoot = ExcludeTrailingSlash(base);
    return true;
  }
  const QByteArray from = EncodeFileName(extractedName);
  const QByteArray to = EncodeFileName(LocalName);
  if (bFailIfExists) return MoveLocalNoReplace(from, to);
  // On one file system rename replaces an existing target in a single step, without copying data.
  if (rename(from.constData(), to.constData()) == 0) return true;
  // EXDEV means that the work folder and the target lie on different file systems, where only a
  // copy can help.
  if (errno != EXDEV) return false;
  std::int64_t size = Entry.Size;
  return CopyLocalFile(this, from, to, false, Entry.FileTime, size, Entry.Attr);
}

bool TFileSpaceZip::StoreBatch(const TLocation& Target, const QString& LocalName, const QString& LocalRoot,
                               const TEntryMetadata& Entry, bool bFailIfExists) {
  TZipArchive zip;
  if (!BeginChange(Target.Archive, zip)) return false;
  const TLoaded* loaded = Load(Target.Archive);
  const auto present = [&](const QString& Inner) {
    return loaded && loaded->Index->Find(FolderOf(Inner), LeafOf(Inner));
  };
  const TZipChild* existing = loaded ? loaded->Index->Find(FolderOf(Target.Inner), LeafOf(Target.Inner)) : nullptr;
  if (existing && existing->IsDirectory) return Status(Target.Inner + QStringLiteral(" is a folder in the archive"));
  // The requested file must go in or the whole store fails, whereas a batch file that cannot be
  // added below is merely left to its own call.
  if (!zip.AddFile(Target.Inner, EncodeFileName(LocalName), Entry.FileTime, Entry.Attr, !bFailIfExists))
    return Status(zip.ErrorText());
  QStringList batch;
  const QString localRoot = ExcludeTrailingSlash(LocalRoot) + u'/';
  for (const auto& [inner, prepared] : FPrepared) {
    const QString local = localRoot + prepared.Relative;
    // Skips the target itself, which is added already, files done before, names the archive cannot
    // hold, files with no local copy yet, and existing names when nothing may be replaced.
    if (inner == Target.Inner || FDoneByBatch.contains(inner) || !StorableInner(inner) || !IsRegularFile(local) ||
        (bFailIfExists && present(inner)))
      continue;
    if (zip.AddFile(inner, EncodeFileName(local), prepared.Entry.FileTime, prepared.Entry.Attr, !bFailIfExists))
      batch.append(inner);
  }
  // Only the requested file's size is reported while writing; the other files report theirs when
  // their own calls collect them.
  if (!CommitChange(zip, Entry.Size)) return false;
  // Names are marked as done only after the commit, so a failed write never passes for a stored
  // file.
  FPreparedListIsProcessed = true;
  for (const QString& inner : batch) FDoneByBatch.insert(inner);
  return true;
}

bool TFileSpaceZip::AddLocalFileToFileSpace(const QString& LocalName, const QString& LocalRoot,
                                            const QString& RemoteName, const QString& RemoteRoot,
                                            TEntryMetadata& Entry, bool bFailIfExists) {
  EnterState(TArchiveState::asCopy);
  if (Interrupting()) return false;
  const TLocation target = Split(RemoteName, RemoteRoot);
  if (!StorableInner(target.Inner)) return false;
  const bool byBatch = FPreparedListIsProcessed && FDoneByBatch.contains(target.Inner);
  bool stored = byBatch;
  if (!byBatch) {
    const TLoaded* loaded = Load(target.Archive);
    if (bFailIfExists && loaded && loaded->Index->Find(FolderOf(target.Inner), LeafOf(target.Inner))) {
      // Withdraws the refused file, so that the store of another file does not take it along.
      FPrepared.erase(target.Inner);
      return false;
    }
    stored = StoreBatch(target, LocalName, LocalRoot, Entry, bFailIfExists);
  }
  FDoneByBatch.remove(target.Inner);
  FPrepared.erase(target.Inner);
  // With files of 100 and 200 bytes in one batch, the first call reports 100 during the write and
  // passes 0 here; the second writes nothing and reports its 200 here.
  if (stored) ReportProgress(byBatch ? double(Entry.Size) : 0.0, 1);
  return stored;
}

bool TFileSpaceZip::RenameFileOrDir(const QString& lpExistingFileName, const QString& RootDir,
                                    const QString& lpNewFileName, const TEntryMetadata&) {
  EnterState(TArchiveState::asMove);
  const TLocation from = Split(lpExistingFileName, RootDir);
  const TLocation to = Split(lpNewFileName, RootDir);
  // A rename works within one archive only; moving between two is refused.
  if (from.Archive != to.Archive || !StorableInner(from.Inner) || !StorableInner(to.Inner)) return false;
  if (to.Inner.startsWith(from.Inner + u'/')) return false;  // a folder never moves below itself
  TZipArchive zip;
  if (!BeginChange(from.Archive, zip)) return false;
  const TLoaded* loaded = Load(from.Archive);
  const TZipChild* source = loaded ? loaded->Index->Find(FolderOf(from.Inner), LeafOf(from.Inner)) : nullptr;
  // A source that was found implies that loaded is not null, so the second look-up may use it.
  if (!source || loaded->Index->Find(FolderOf(to.Inner), LeafOf(to.Inner))) return false;
  // The target's folder must exist already; the root needs no check.
  if (!FolderOf(to.Inner).isEmpty() && !loaded->Index->FolderExists(FolderOf(to.Inner))) return false;
  bool renamed = true;
  if (!source->IsDirectory) {
    renamed = zip.Rename(std::uint64_t(source->Member), to.Inner);
  } else {
    // Every member below the folder, its own member included, takes the new prefix.
    QStringList rejected;
    const std::optional<std::vector<TZipMember>> members = zip.ReadMembers(rejected);
    if (!members) return Status(zip.ErrorText());
    for (const TZipMember& member : *members) {
      // The slash in the prefix keeps "docs2/x" out when "docs" is renamed.
      if (member.Path != from.Inner && !member.Path.startsWith(from.Inner + u'/')) continue;
      // Renaming "a" to "b/c" turns "a/x.txt" into "b/c/x.txt" and the folder's own member into
      // "b/c/", with the slash put back for folders.
      const QString name = to.Inner + member.Path.mid(from.Inner.size()) + QLatin1String(member.IsDirectory ? "/" : "");
      // After one failure no further member is renamed, and the return below skips the commit.
      renamed = renamed && zip.Rename(member.Index, name);
    }
  }
  if (!renamed) return Status(zip.ErrorText());
  return CommitChange(zip);
}

bool TFileSpaceZip::DeleteFile(const QString& lpExistingFileName, const QString& RootDir) {
  EnterState(TArchiveState::asDelete);
  const TLocation where = Split(lpExistingFileName, RootDir);
  TZipArchive zip;
  // The empty path is tested first, so the root is refused before the archive is opened.
  if (where.Inner.isEmpty() || !BeginChange(where.Archive, zip)) return false;
  const TLoaded* loaded = Load(where.Archive);
  const TZipChild* child = loaded ? loaded->Index->Find(FolderOf(where.Inner), LeafOf(where.Inner)) : nullptr;
  if (!child || child->IsDirectory || child->Member < 0) return false;
  return zip.Delete(std::uint64_t(child->Member)) && CommitChange(zip);
}

bool TFileSpaceZip::DeleteEmptyDir(const QString& lpDirName, const QString& RootDir) {
  EnterState(TArchiveState::asDelete);
  const TLocation where = Split(lpDirName, RootDir);
  TZipArchive zip;
  if (where.Inner.isEmpty() || !BeginChange(where.Archive, zip)) return false;
  const TLoaded* loaded = Load(where.Archive);
  const TZipChild* child = loaded ? loaded->Index->Find(FolderOf(where.Inner), LeafOf(where.Inner)) : nullptr;
  const std::vector<TZipChild>* children = loaded ? loaded->Index->Children(where.Inner) : nullptr;
  // The folder must be known, be empty and have a member of its own, since that member is what
  // gets deleted.
  if (!child || !child->IsDirectory || !children || !children->empty() || child->Member < 0) return false;
  return zip.Delete(std::uint64_t(child->Member)) && CommitChange(zip);
}
