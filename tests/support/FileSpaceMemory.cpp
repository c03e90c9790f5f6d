/*
 * Keeps a directory tree in memory and serves it as a file space that can be listed, copied to and
 * from local files, renamed and deleted. Paths are split into parts below the root and followed
 * from the top node under the tree's mutex, shared for reading and exclusive for changes. A file's
 * contents are either stored bytes or a seed from which they are computed on demand. Local reads
 * and writes happen outside the lock, so a slow or paused copy does not block other users of the
 * tree.
 */
#include "support/FileSpaceMemory.h"

#include "foundation/FileNameCodec.h"
#include "foundation/ForvikTempFiles.h"
#include "foundation/LocalFileCopy.h"
#include "foundation/LocalPathAt.h"
#include "foundation/UrlPaths.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

// What few files have: contents given as bytes, a digest, a read failure, an entry that
// listings cannot read.
struct TMemoryFileExtra {
  QByteArray Bytes;
  // Tells given contents from generated ones; Bytes alone cannot, since a given file may be empty.
  bool HasBytes = false;
  QString MD5;
  bool ReadFails = false;
  // Makes a listing of the folder incomplete and a lookup of the entry fail. Reading the contents
  // is governed by ReadFails alone.
  bool Unreadable = false;
};

class TMemoryFolder;

// One file or directory. Folder, not the attribute bit, decides which of the two it is, and a null
// Name marks a gap in its folder. Extra is allocated only for nodes that need it, which keeps
// plain generated files small.
struct TMemoryNode {
  QString Name;
  std::int64_t Size = 0;
  std::uint64_t Seed = 0;  // of the generated contents, unless Extra holds bytes
  FILETIME CreationTime;
  FILETIME LastWriteTime;
  DWORD Attributes = 0;
  DWORD SizeOnDisk = 0;
  std::unique_ptr<TMemoryFileExtra> Extra;
  std::unique_ptr<TMemoryFolder> Folder;  // set for directories only
};

// A folder's entries in the order they were made. A large folder keeps a name index, and a
// removed entry leaves a gap (a null name) until gaps are half the entries, so that many lookups
// and removals in one large folder stay linear. Lookups change nothing (readers share the tree).
class TMemoryFolder {
 public:
  // Fails the listing of this folder only; paths that lead through it are still found.
  bool ListingFails = false;

  bool Empty() const { return FEntries.size() == FGaps; }
  // The entry's position, -1 when there is none of that name.
  qsizetype IndexOf(const QString& Name) const;
  // The reference points into the vector, so an Add or Take on the same folder can invalidate it.
  // Index must come from IndexOf with no such change in between.
  TMemoryNode& At(qsizetype Index) { return FEntries[std::size_t(Index)]; }
  TMemoryNode& Add(TMemoryNode&& Node);
  TMemoryNode Take(qsizetype Index);
  void Rename(qsizetype Index, const QString& Name);
  void Reserve(std::size_t Count) { FEntries.reserve(Count); }
  // The live entries, in order.
  template <class Visit>
  void ForEach(Visit&& Visitor) const;
  // The entries of a folder being generated, and the index made once they are all there.
  std::vector<TMemoryNode>& Generated() { return FEntries; }
  void Reindex();

 private:
  static constexpr std::size_t IndexedFrom = 32;
  void Compact();

  std::vector<TMemoryNode> FEntries;
  std::size_t FGaps = 0;
  QHash<QString, qsizetype> FIndex;  // kept while the folder has IndexedFrom entries or more
  bool FIndexed = false;
};

qsizetype TMemoryFolder::IndexOf(const QString& Name) const {
  if (FIndexed) return FIndex.value(Name, -1);
  // A gap's null name would compare equal to an empty one; the names looked up here come from
  // split paths, which have no empty parts.
  for (std::size_t i = 0; i < FEntries.size(); ++i)
    if (FEntries[i].Name == Name) return qsizetype(i);
  return -1;
}

TMemoryNode& TMemoryFolder::Add(TMemoryNode&& Node) {
  // Done before the push, while the size is still the new entry's position and Node still has its
  // name.
  if (FIndexed) FIndex.insert(Node.Name, qsizetype(FEntries.size()));
  FEntries.push_back(std::move(Node));
  // Below the threshold this merely leaves the folder without an index; the 32nd live entry makes
  // it build one.
  if (!FIndexed) Reindex();
  return FEntries.back();
}

TMemoryNode TMemoryFolder::Take(qsizetype Index) {
  TMemoryNode node = std::move(FEntries[std::size_t(Index)]);
  // The blank node keeps the positions of the later entries, and with them the index, valid.
  FEntries[std::size_t(Index)] = TMemoryNode();
  if (FIndexed) FIndex.remove(node.Name);
  // Of 10 entries, 5 removals leave gaps (10 > 10 is false) and the sixth closes them. Each costly
  // pass is thus paid for by many cheap removals. Positions held from before are void afterwards.
  if (++FGaps * 2 > FEntries.size()) Compact();
  return node;
}

void TMemoryFolder::Rename(qsizetype Index, const QString& Name) {
  TMemoryNode& node = FEntries[std::size_t(Index)];
  if (FIndexed) {
    // The old name has to leave the index before the node loses it. The position stays, so a
    // renamed entry keeps its place in listings.
    FIndex.remove(node.Name);
    FIndex.insert(Name, Index);
  }
  node.Name = Name;
}

void TMemoryFolder::Reindex() {
  FIndex.clear();
  // Live entries are counted, so a folder that has shrunk below the threshold goes back to plain
  // scanning when it is compacted.
  FIndexed = FEntries.size() - FGaps >= IndexedFrom;
  if (!FIndexed) return;
  FIndex.reserve(qsizetype(FEntries.size() - FGaps));
  for (std::size_t i = 0; i < FEntries.size(); ++i)
    if (!FEntries[i].Name.isNull()) FIndex.insert(FEntries[i].Name, qsizetype(i));
}

void TMemoryFolder::Compact() {
  // The order survives but the positions shift, so the index must be rebuilt.
  std::erase_if(FEntries, [](const TMemoryNode& Node) { return Node.Name.isNull(); });
  FGaps = 0;
  Reindex();
}

template <class Visit>
void TMemoryFolder::ForEach(Visit&& Visitor) const {
  for (const TMemoryNode& node : FEntries)
    if (!node.Name.isNull()) Visitor(node);
}

// A snapshot of one file, taken under the lock and used after it is released. The byte array
// shares its data with the node, and stays whole even if the tree's file is replaced meanwhile.
struct TFileSpaceMemory::TFileContents {
  std::int64_t Size = 0;
  std::uint64_t Seed = 0;
  QByteArray Bytes;
  bool HasBytes = false;
  FILETIME CreationTime;
  FILETIME LastWriteTime;
  DWORD Attributes = 0;
};

namespace {

// 256 KiB: the most that is moved between two looks at the stop and pause state.
constexpr std::int64_t kChunk = 262144;
constexpr std::uint64_t kGamma = 0x9E3779B97F4A7C15ull;

// Kept apart from the generator, so that the n-th word of a sequence can be computed directly
// without the ones before it.
std::uint64_t Mix(std::uint64_t X) {
  X = (X ^ (X >> 30)) * 0xBF58476D1CE4E5B9ull;
  X = (X ^ (X >> 27)) * 0x94D049BB133111EBull;
  return X ^ (X >> 31);
}

// splitmix64: small, fast, and the same sequence on every platform (unlike std:: distributions).
class TSplitMix {
 public:
  explicit TSplitMix(std::uint64_t Seed) : FState(Seed) {}
  // The state is advanced before it is mixed, so the n-th result is Mix(Seed + n * kGamma),
  // counted from 1.
  std::uint64_t Next() { return Mix(FState += kGamma); }
  // N must not be 0.
  std::uint64_t Below(std::uint64_t N) { return Next() % N; }

 private:
  std::uint64_t FState;
};

// The parts of a "/"-separated path; nullopt when one is "." or "..".
std::optional<QStringList> SplitRelative(QStringView Path) {
  QStringList parts;
  // Empty parts are dropped: "a//b/" gives a and b, and an empty path gives no parts, which stands
  // for the top itself.
  for (const QStringView part : Path.split(u'/', Qt::SkipEmptyParts)) {
    if (part == u"." || part == u"..") return std::nullopt;
    parts.append(part.toString());
  }
  return parts;
}

// The parts of Path below Root; nullopt when Path does not lie below Root.
std::optional<QStringList> PartsBelowRoot(const QString& Root, const QString& Path) {
  // A root given as "/top/" is also met by "/top", the same folder without its slash.
  if (Root.endsWith(u'/') && Path.size() + 1 == Root.size() && Root.startsWith(Path)) return QStringList();
  if (!Path.startsWith(Root)) return std::nullopt;
  const QStringView rest = QStringView(Path).mid(Root.size());
  // Keeps a neighbour with the same beginning out: with root "/top" the path "/topper" leaves
  // "per", which does not start with a slash.
  if (!rest.isEmpty() && !Root.endsWith(u'/') && rest.front() != u'/') return std::nullopt;
  return SplitRelative(rest);
}

// The entry reached by the first Count parts, and its parent (the top is its own parent).
TMemoryNode* NodeAt(TMemoryNode& Top, const QStringList& Parts, qsizetype Count, TMemoryNode** Parent = nullptr) {
  // The result is valid while the caller holds the lock and leaves the folder's entries in place.
  // Parent is written only when the whole path was found.
  TMemoryNode* node = &Top;
  TMemoryNode* parent = &Top;
  for (qsizetype i = 0; i < Count; ++i) {
    if (!node->Folder) return nullptr;
    const qsizetype at = node->Folder->IndexOf(Parts[i]);
    if (at < 0) return nullptr;
    parent = node;
    node = &node->Folder->At(at);
  }
  if (Parent) *Parent = parent;
  return node;
}

TMemoryFolder* FolderAt(TMemoryNode& Top, const QStringList& Parts, qsizetype Count) {
  TMemoryNode* node = NodeAt(Top, Parts, Count);
  return node ? node->Folder.get() : nullptr;
}

TMemoryNode DirectoryNode(const QString& Name, const FILETIME& Time, DWORD Attributes) {
  TMemoryNode node;
  node.Name = Name;
  node.CreationTime = node.LastWriteTime = Time;
  node.Attributes = Attributes | FILE_ATTRIBUTE_DIRECTORY;
  node.SizeOnDisk = 1;
  node.Folder = std::make_unique<TMemoryFolder>();
  return node;
}

// The directory reached by the first Count parts, made where missing; null when a part is a file.
// Nothing is made before a failure: below a new directory every part is new.
TMemoryNode* MakeDirectories(TMemoryNode& Top, const QStringList& Parts, qsizetype Count) {
  TMemoryNode* node = &Top;
  for (qsizetype i = 0; i < Count && node->Folder; ++i) {
    TMemoryFolder& folder = *node->Folder;
    const qsizetype at = folder.IndexOf(Parts[i]);
    // The pointer into this folder's vector holds, because the next round adds to the child's
    // folder and not to this one.
    node = at >= 0 ? &folder.At(at) : &folder.Add(DirectoryNode(Parts[i], {}, FILE_ATTRIBUTE_DIRECTORY));
  }
  return node->Folder ? node : nullptr;
}

// Fills in what Info leaves out: a creation time of 0 becomes the write time, and the size on disk
// becomes 1 for a file with contents, 0 for an empty one. The directory bit is removed. The caller
// still has to set the name and the contents.
TMemoryNode FileNode(std::int64_t Size, const TMemoryFileInfo& Info) {
  TMemoryNode node;
  node.Size = Size;
  node.LastWriteTime = Info.LastWriteTime;
  node.CreationTime = Info.CreationTime.ticks() == 0 ? Info.LastWriteTime : Info.CreationTime;
  node.Attributes = Info.Attributes & ~FILE_ATTRIBUTE_DIRECTORY;
  node.SizeOnDisk = Info.SizeOnDisk.value_or(Size > 0 ? 1 : 0);
  if (!Info.MD5.isEmpty()) {
    node.Extra = std::make_unique<TMemoryFileExtra>();
    node.Extra->MD5 = Info.MD5;
  }
  return node;
}

TMemoryFileExtra& ExtraOf(TMemoryNode& Node) {
  if (!Node.Extra) Node.Extra = std::make_unique<TMemoryFileExtra>();
  return *Node.Extra;
}

// Puts a file into Folder; an existing file of its name is replaced in place when Replace is set.
// Never replaces a directory.
bool PutFile(TMemoryFolder& Folder, TMemoryNode&& Node, bool Replace) {
  const qsizetype at = Folder.IndexOf(Node.Name);
  if (at < 0) {
    Folder.Add(std::move(Node));
    return true;
  }
  TMemoryNode& existing = Folder.At(at);
  if (existing.Folder || !Replace) return false;
  // The name is the same and the position is kept, so the index needs no change.
  existing = std::move(Node);
  return true;
}

// The name is passed separately so that a folder can also be listed as "." or "..".
WIN32_FIND_DATAW Describe(const TMemoryNode& Node, const QString& Name) {
  WIN32_FIND_DATAW data;
  data.dwFileAttributes = Node.Attributes;
  data.ftCreationTime = Node.CreationTime;
  data.ftLastAccessTime = Node.LastWriteTime;
  data.ftLastWriteTime = Node.LastWriteTime;
  data.setFileSize(Node.Size);
  data.dwReserved1 = Node.SizeOnDisk;
  data.cFileName = Name;
  return data;
}

QString MD5Of(const TMemoryNode& Node) { return Node.Extra ? Node.Extra->MD5 : QString(); }
bool Unreadable(const TMemoryNode& Node) { return Node.Extra && Node.Extra->Unreadable; }

// --- Generated trees ---

constexpr char16_t kNameLetters[] = u"abcdefghijklmnopqrstuvwxyzQXZ\u00e9-_";
// 32 letters and the terminator, so the index R & 31 stays within the letters.
static_assert(std::size(kNameLetters) == 33, "five bits per letter");
constexpr std::int64_t kGeneratedEpoch = 1577836800;  // 2020-01-01 00:00:00 UTC
// 1095 days. As 2020 is a leap year, the last generated time is 2022-12-30 23:59:59 UTC.
constexpr std::uint64_t kGeneratedSpanSeconds = 3 * 365 * 86400;

// Three letters from R, then Index (unique in its folder), then ".dat" for a file.
QString GeneratedName(std::uint64_t R, std::int64_t Index, bool File) {
  char16_t text[32];
  // R 0 and Index 12 give "aaa12.dat" for a file. The letters contain no digit and are exactly
  // three, so different indexes give different names; a folder and a file of the same index differ
  // by the ending. At most 3 + 19 + 4 characters are needed.
  int n = 0;
  for (int i = 0; i < 3; ++i, R >>= 5) text[n++] = kNameLetters[R & 31];
  char16_t digits[20];
  int count = 0;
  // The digits come out last first and are turned round below. The loop runs once even for 0,
  // which yields "0".
  do {
    digits[count++] = char16_t(u'0' + Index % 10);
    Index /= 10;
  } while (Index > 0);
  while (count > 0) text[n++] = digits[--count];
  if (File)
    for (const char16_t c : {u'.', u'd', u'a', u't'}) text[n++] = c;
  return QString(reinterpret_cast<const QChar*>(text), n);
}

FILETIME GeneratedTime(std::uint64_t R) {
  return UnixTimeToFileTime(kGeneratedEpoch + std::int64_t(R % kGeneratedSpanSeconds));
}

TMemoryNode GeneratedDirectory(TSplitMix& Random, std::int64_t Index) {
  // Drawn in a statement of its own: the order in which arguments are evaluated is unspecified,
  // and both draws in one call could differ between compilers.
  const QString name = GeneratedName(Random.Next(), Index, false);
  return DirectoryNode(name, GeneratedTime(Random.Next()), FILE_ATTRIBUTE_DIRECTORY);
}

TMemoryNode GeneratedFile(TSplitMix& Random, std::int64_t Index) {
  TMemoryNode node;
  node.Name = GeneratedName(Random.Next(), Index, true);
  const std::uint64_t size = Random.Next();
  // The low six bits make one size in 64 empty; the bits above them give 1 to 4096 bytes. A draw
  // of 130 leaves 2 in the low bits and 2 above, so the size is 3.
  node.Size = size % 64 == 0 ? 0 : std::int64_t((size >> 6) % 4096) + 1;
  node.Seed = Random.Next();
  node.CreationTime = node.LastWriteTime = GeneratedTime(Random.Next());
  node.Attributes = FILE_ATTRIBUTE_ARCHIVE;
  node.SizeOnDisk = node.Size > 0 ? 1 : 0;
  return node;
}

// Fisher-Yates with our own generator, so that the order is the same everywhere.
void Shuffle(std::vector<TMemoryNode>& Entries, TSplitMix& Random) {
  // Below(i) may return i - 1, which leaves the entry where it is. Fewer than two entries draw no
  // number.
  for (std::size_t i = Entries.size(); i > 1; --i) std::swap(Entries[i - 1], Entries[Random.Below(i)]);
}

// --- Local files ---

bool WriteAll(int Fd, const char* Data, std::int64_t Count) {
  while (Count > 0) {
    // A write may take fewer bytes than offered, so the rest is offered again. A result of 0
    // counts as failure, which prevents an endless loop.
    const ssize_t n = write(Fd, Data, std::size_t(std::min(Count, kChunk)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    Data += n;
    Count -= n;
  }
  return true;
}

// Gives the written file its time (and, when read-only, no write bits) and closes it.
bool FinishLocalFile(int Fd, const FILETIME& LastWriteTime, DWORD Attributes) {
  // The access time is left as it is; only the write time is set.
  const timespec times[2] = {{0, UTIME_OMIT}, FileTimeToTimespec(LastWriteTime)};
  struct stat st{};
  bool ok = futimens(Fd, times) == 0 && fstat(Fd, &st) == 0;
  if (ok && (Attributes & FILE_ATTRIBUTE_READONLY)) ok = fchmod(Fd, st.st_mode & 0555) == 0;
  // The close stands first so that the descriptor is released even after an earlier failure. An
  // error that only the close reports also fails the file.
  return close(Fd) == 0 && ok;
}

void UnlinkLocal(const QByteArray& Path) {
  TPathAt at;
  if (at.Open(Path)) unlinkat(at.Dir(), at.Name(), 0);
}

bool RenameLocal(const QByteArray& From, const QByteArray& To) {
  TPathAt from, to;
  return from.Open(From) && to.Open(To) && renameat(from.Dir(), from.Name(), to.Dir(), to.Name()) == 0;
}

bool LocalNameExists(const QByteArray& Path) {
  TPathAt at;
  struct stat st{};
  // Links are not followed, so a dangling symbolic link counts as an existing name.
  return at.Open(Path) && fstatat(at.Dir(), at.Name(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// A new, empty, hidden file beside Target, holding its lock (ForvikTempFiles.h); its
// descriptor, -1 when none can be made.
int CreateFileBeside(const QByteArray& Target, QByteArray& TempPath) {
  TPathAt at;
  QByteArray name;
  const int fd = at.Open(Target) ? CreateForvikTempFile(at.Dir(), at.Sibling(QByteArray()), name) : -1;
  if (fd < 0) return -1;
  fchmod(fd, 0644);  // a written file's mode, as the file system shows it to others
  // In the target's own folder, so that the later rename stays within one file system. A target
  // without a slash gives a bare name.
  TempPath = Target.left(Target.lastIndexOf('/') + 1) + name.mid(name.lastIndexOf('/') + 1);
  return fd;
}

}  // namespace

void GenerateMemoryContents(std::uint64_t Seed, std::int64_t Offset, char* Out, std::int64_t Count) {
  // Each round fills bytes from one 8-byte word. Offset 10 starts in word 10 / 8 + 1 = 2 at byte
  // 2. The result depends on the position alone, so it is the same however a file is cut into
  // chunks, and shifting makes it independent of the machine's byte order.
  for (std::int64_t i = 0; i < Count;) {
    const std::int64_t position = Offset + i;
    const std::uint64_t word = Mix(Seed + std::uint64_t(position / 8 + 1) * kGamma);
    for (int byte = int(position % 8); byte < 8 && i < Count; ++byte, ++i) Out[i] = char(word >> (8 * byte));
  }
}

QByteArray GeneratedMemoryContents(std::uint64_t Seed, std::int64_t Size) {
  QByteArray bytes(qsizetype(Size), Qt::Uninitialized);
  GenerateMemoryContents(Seed, 0, bytes.data(), Size);
  return bytes;
}

// --- TMemoryTree ---

TMemoryTree::TMemoryTree(QString Root)
    : FRoot(std::move(Root)),
      FTop(std::make_unique<TMemoryNode>(
          DirectoryNode(ExtractUrlFileName(ExcludeTrailingSlash(FRoot)), {}, FILE_ATTRIBUTE_DIRECTORY))) {}

// Defined here because deleting the top node needs its complete type.
TMemoryTree::~TMemoryTree() = default;

// Makes missing parents as well, with zero times. A directory that exists keeps its entries and
// gets the new time and attributes; an empty path addresses the top.
bool TMemoryTree::AddDirectory(const QString& Path, const FILETIME& LastWriteTime, DWORD Attributes) {
  const auto parts = SplitRelative(Path);
  if (!parts) return false;
  std::unique_lock lock(FMutex);
  TMemoryNode* dir = MakeDirectories(*FTop, *parts, parts->size());
  if (!dir) return false;
  dir->CreationTime = dir->LastWriteTime = LastWriteTime;
  dir->Attributes = Attributes | FILE_ATTRIBUTE_DIRECTORY;
  return true;
}

bool TMemoryTree::AddFile(const QString& Path, const QByteArray& Contents, const TMemoryFileInfo& Info) {
  TMemoryNode node = FileNode(Contents.size(), Info);
  TMemoryFileExtra& extra = ExtraOf(node);
  extra.Bytes = Contents;
  extra.HasBytes = true;
  return AddFileNode(Path, std::move(node));
}

bool TMemoryTree::AddGeneratedFile(const QString& Path, std::int64_t Size, std::uint64_t Seed,
                                   const TMemoryFileInfo& Info) {
  if (Size < 0) return false;
  TMemoryNode node = FileNode(Size, Info);
  node.Seed = Seed;
  return AddFileNode(Path, std::move(node));
}

bool TMemoryTree::AddFileNode(const QString& Path, TMemoryNode&& Node) {
  const auto parts = SplitRelative(Path);
  // No parts would mean the top, which cannot be a file.
  if (!parts || parts->isEmpty()) return false;
  std::unique_lock lock(FMutex);
  TMemoryNode* parent = MakeDirectories(*FTop, *parts, parts->size() - 1);
  if (!parent) return false;
  // PutFile finds the place by the node's name, so it has to be set first. An existing file is
  // replaced, an existing directory makes the call fail.
  Node.Name = parts->last();
  return PutFile(*parent->Folder, std::move(Node), true);
}

bool TMemoryTree::SetListingFails(const QString& DirPath, bool Fails) {
  const auto parts = SplitRelative(DirPath);
  if (!parts) return false;
  std::unique_lock lock(FMutex);
  TMemoryNode* node = NodeAt(*FTop, *parts, parts->size());
  if (!node || !node->Folder) return false;
  node->Folder->ListingFails = Fails;
  return true;
}

// The mark belongs to the node: it moves along with a rename and is gone once the file is replaced
// by another.
bool TMemoryTree::SetReadFails(const QString& FilePath, bool Fails) {
  const auto parts = SplitRelative(FilePath);
  if (!parts) return false;
  std::unique_lock lock(FMutex);
  TMemoryNode* node = NodeAt(*FTop, *parts, parts->size());
  if (!node || node->Folder) return false;
  ExtraOf(*node).ReadFails = Fails;
  return true;
}

bool TMemoryTree::SetEntryUnreadable(const QString& FilePath, bool Unreadable) {
  const auto parts = SplitRelative(FilePath);
  if (!parts) return false;
  std::unique_lock lock(FMutex);
  TMemoryNode* node = NodeAt(*FTop, *parts, parts->size());
  if (!node || node->Folder) return false;
  ExtraOf(*node).Unreadable = Unreadable;
  return true;
}

// Fills an empty folder with a tree that depends only on the counts and the seed. The order of the
// draws is part of the result: first the parents of all folders, then the folders, then each
// folder's files and its shuffle. Moving a draw changes every tree made from a given seed.
bool TMemoryTree::GenerateTree(const QString& Path, std::int64_t Directories, std::int64_t Files, std::uint64_t Seed) {
  const auto parts = SplitRelative(Path);
  if (!parts || Directories < 0 || Files < 0) return false;
  std::unique_lock lock(FMutex);
  TMemoryNode* base = MakeDirectories(*FTop, *parts, parts->size());
  if (!base || !base->Folder->Empty()) return false;

  // Folder 0 is Path; folder k hangs below a random earlier one, which gives a random recursive
  // tree: most folders a few levels down, a few deep ones.
  TSplitMix random(Seed);
  const std::size_t folderCount = std::size_t(Directories) + 1;
  std::vector<std::size_t> parentOf(folderCount, 0);
  std::vector<std::int64_t> entriesOf(folderCount, 0);
  // The assignment inside the index sets the parent and counts the child with it. A parent has a
  // lower number than its child, so there are no cycles and the parent exists when the child is
  // made.
  for (std::size_t k = 1; k < folderCount; ++k) ++entriesOf[parentOf[k] = std::size_t(random.Below(k))];
  const auto filesIn = [&](std::size_t Folder) {
    // The remainder goes to the first folders: 10 files in 4 folders give 3, 3, 2 and 2.
    return Files / std::int64_t(folderCount) + (std::int64_t(Folder) < Files % std::int64_t(folderCount) ? 1 : 0);
  };

  std::vector<TMemoryFolder*> folders(folderCount);
  folders[0] = base->Folder.get();
  folders[0]->Reserve(std::size_t(entriesOf[0] + filesIn(0)));
  for (std::size_t k = 1; k < folderCount; ++k) {
    std::vector<TMemoryNode>& siblings = folders[parentOf[k]]->Generated();
    // The number of folders already there is the new one's index, which makes its name unique
    // among them.
    siblings.push_back(GeneratedDirectory(random, std::int64_t(siblings.size())));
    // This points to the folder object on the heap, so it stays valid when the shuffle swaps the
    // nodes.
    folders[k] = siblings.back().Folder.get();
    folders[k]->Reserve(std::size_t(entriesOf[k] + filesIn(k)));
  }
  for (std::size_t f = 0; f < folderCount; ++f) {
    std::vector<TMemoryNode>& entries = folders[f]->Generated();
    for (std::int64_t i = 0, n = filesIn(f); i < n; ++i) entries.push_back(GeneratedFile(random, i));
    Shuffle(entries, random);
    // The entries bypassed Add, so the index is made here, after the shuffle has settled the
    // positions.
    folders[f]->Reindex();
  }
  return true;
}

// --- TFileSpaceMemory ---

TFileSpaceMemory::TFileSpaceMemory(std::shared_ptr<TMemoryTree> Tree) : FTree(std::move(Tree)) {
  FName = QStringLiteral("Memory File Space");
}

TFileSpaceMemory::~TFileSpaceMemory() = default;

std::optional<QStringList> TFileSpaceMemory::PathParts(const QString& FullPathName) const {
  return PartsBelowRoot(FTree->FRoot, FullPathName);
}

bool TFileSpaceMemory::ReadWholeDirectory(const QString& Dir, const QString& /*RootDir*/, bool /*bUseCache*/,
                                          TWholeListing& Listing) {
  const auto parts = PathParts(Dir);
  if (!parts) return false;
  std::shared_lock lock(FTree->FMutex);
  TMemoryNode* parent = nullptr;
  const TMemoryNode* dir = NodeAt(*FTree->FTop, *parts, parts->size(), &parent);
  if (!dir || !dir->Folder || dir->Folder->ListingFails) return false;
  Listing.Entries.push_back(Describe(*dir, QStringLiteral(".")));
  // For the top, the parent is the top itself, so ".." is present there too.
  Listing.Entries.push_back(Describe(*parent, QStringLiteral("..")));
  bool whole = true;
  dir->Folder->ForEach([&Listing, &whole](const TMemoryNode& Entry) {
    // The walk goes on past an unreadable entry and still gathers the others; only the result
    // tells that the listing is not whole.
    whole = whole && !Unreadable(Entry);
    const QString md5 = MD5Of(Entry);
    // Digests are rare: the list of them is made only once one turns up.
    if (!md5.isEmpty() && Listing.MD5s.empty()) Listing.MD5s.resize(Listing.Entries.size());
    // The digest list is either empty or as long as the entry list. If the third entry after the
    // two dot entries is the first with a digest, 4 empty ones are filled in and its own becomes
    // number 5.
    if (!Listing.MD5s.empty()) Listing.MD5s.push_back(md5);
    Listing.Entries.push_back(Describe(Entry, Entry.Name));
  });
  return whole;
}

// Works inside a folder whose listing is set to fail, since no listing is involved.
bool TFileSpaceMemory::ReadOneEntry(const QString& Path, const QString& /*RootDir*/, bool /*bUseCache*/,
                                    WIN32_FIND_DATAW& Entry, QString& MD5) {
  const auto parts = PathParts(Path);
  if (!parts) return false;
  std::shared_lock lock(FTree->FMutex);
  const TMemoryNode* node = NodeAt(*FTree->FTop, *parts, parts->size());
  if (!node || Unreadable(*node)) return false;
  Entry = Describe(*node, node->Name);
  MD5 = MD5Of(*node);
  return true;
}

bool TFileSpaceMemory::DirectoryExists(const QString& FullPathName, const QString& /*RootDir*/) {
  const auto parts = PathParts(FullPathName);
  if (!parts) return false;
  std::shared_lock lock(FTree->FMutex);
  const TMemoryNode* node = NodeAt(*FTree->FTop, *parts, parts->size());
  return node && node->Folder;
}

bool TFileSpaceMemory::CreateEmptyDirectory(const QString& FullPathName, const QString& /*RootDir*/) {
  const auto parts = PathParts(FullPathName);
  if (!parts || parts->isEmpty()) return false;
  std::unique_lock lock(FTree->FMutex);
  // Unlike AddDirectory, this makes no missing parents and refuses a name that is taken.
  TMemoryFolder* folder = FolderAt(*FTree->FTop, *parts, parts->size() - 1);
  if (!folder || folder->IndexOf(parts->last()) >= 0) return false;
  folder->Add(DirectoryNode(parts->last(), CurrentFileTimeUtc(), FILE_ATTRIBUTE_DIRECTORY));
  return true;
}

bool TFileSpaceMemory::DirectorySetTimeStampAndAttributes(const QString& FullPathName, const QString& /*RootDir*/,
                                                          const TEntryMetadata& Entry) {
  const auto parts = PathParts(FullPathName);
  if (!parts) return false;
  std::unique_lock lock(FTree->FMutex);
  TMemoryNode* node = NodeAt(*FTree->FTop, *parts, parts->size());
  if (!node || !node->Folder) return false;
  node->CreationTime = Entry.CreationTime;
  node->LastWriteTime = Entry.FileTime;
  // The directory bit is added whatever Entry holds, so the attributes keep agreeing with the
  // node's Folder.
  node->Attributes = Entry.Attr | FILE_ATTRIBUTE_DIRECTORY;
  return true;
}

bool TFileSpaceMemory::PrepareCopyOfFile(const QString& /*FullPathName*/, const QString& /*RootDir*/,
                                         const TEntryMetadata& /*Entry*/) {
  return true;
}

// Copies out all that a transfer needs, so that the lock can be released before any local file is
// touched. Directories and files set to fail give nullopt.
std::optional<TFileSpaceMemory::TFileContents> TFileSpaceMemory::ReadableFile(const QString& FullPathName) const {
  const auto parts = PathParts(FullPathName);
  if (!parts) return std::nullopt;
  std::shared_lock lock(FTree->FMutex);
  const TMemoryNode* node = NodeAt(*FTree->FTop, *parts, parts->size());
  if (!node || node->Folder || (node->Extra && node->Extra->ReadFails)) return std::nullopt;
  TFileContents contents;
  contents.Size = node->Size;
  contents.Seed = node->Seed;
  if (node->Extra && node->Extra->HasBytes) {
    contents.Bytes = node->Extra->Bytes;
    contents.HasBytes = true;
  }
  contents.CreationTime = node->CreationTime;
  contents.LastWriteTime = node->LastWriteTime;
  contents.Attributes = node->Attributes;
  return contents;
}

bool TFileSpaceMemory::GetLocalCopyOfFile(const QString& FullPathName, const QString& /*RootDir*/,
                                          TEntryMetadata& Entry, QString& LocalName, QString& /*LocalRoot*/,
                                          bool bFailIfExists) {
  // An empty LocalName asks for a temporary file, whose name is handed back in it. Entry is filled
  // only after success, from the same snapshot as the written bytes, so the two agree even if the
  // tree changes during the copy.
  if (Interrupting()) return false;
  const std::optional<TFileContents> contents = ReadableFile(FullPathName);
  if (!contents) return false;
  try {
    const bool fetched =
        LocalName.isEmpty() ? FetchToTempFile(*contents, LocalName) : FetchTo(*contents, LocalName, bFailIfExists);
    if (!fetched) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  Entry = {contents->Size, contents->CreationTime, contents->LastWriteTime, contents->Attributes};
  return true;
}

bool TFileSpaceMemory::WriteContents(int Fd, const TFileContents& Contents) {
  // Stored bytes are written straight from the array; generated ones need a buffer of at most one
  // chunk.
  std::vector<char> buffer(Contents.HasBytes ? 0 : std::size_t(std::min(Contents.Size, kChunk)));
  std::int64_t written = 0;
  bool first = true;
  // Runs once even for an empty file, so that it too is reported and can be stopped. 600000 bytes
  // go out as 262144, 262144 and 75712.
  do {
    const std::int64_t n = std::min(kChunk, Contents.Size - written);
    const char* data = Contents.Bytes.constData() + written;
    if (!Contents.HasBytes) {
      GenerateMemoryContents(Contents.Seed, written, buffer.data(), n);
      data = buffer.data();
    }
    if (!WriteAll(Fd, data, n)) return false;
    written += n;
    ProcessMessages();
    Snooze();
    // Also looked at after the last chunk, so a stop that arrives then still fails the copy.
    if (Interrupting()) return false;
    ReportProgress(double(n), first ? 1 : 0);
    first = false;
  } while (written < Contents.Size);
  return true;
}

// Takes over Fd: it is closed on both ways out, and the caller must not use it again.
bool TFileSpaceMemory::WriteAndClose(int Fd, const TFileContents& Contents) {
  if (!WriteContents(Fd, Contents)) {
    close(Fd);
    return false;
  }
  return FinishLocalFile(Fd, Contents.LastWriteTime, Contents.Attributes);
}

bool TFileSpaceMemory::FetchToTempFile(const TFileContents& Contents, QString& LocalName) {
  QString temp;
  if (!CreateTempFile(temp, QString(), false)) return false;
  const QByteArray path = EncodeFileName(temp);
  // Opened without O_CREAT: if the temporary file has vanished meanwhile, the fetch fails.
  const int fd = OpenLongPath(path, O_WRONLY | O_TRUNC);
  if (fd < 0 || !WriteAndClose(fd, Contents)) {
    UnlinkLocal(path);
    FTempFilesCreatedList.removeAll(temp);
    return false;
  }
  // Set only now, so that after a failure the caller does not hold the name of a removed file.
  LocalName = temp;
  return true;
}

bool TFileSpaceMemory::FetchTo(const TFileContents& Contents, const QString& LocalName, bool bFailIfExists) {
  // The contents go to a hidden file beside the target and take its name in one last step. A
  // failure or stop before that leaves an existing target as it was.
  const QByteArray target = EncodeFileName(LocalName);
  if (bFailIfExists && LocalNameExists(target)) return false;
  QByteArray temp;
  const int fd = CreateFileBeside(target, temp);
  if (fd < 0) return false;
  // A second descriptor keeps the lock until the name is gone.
  const int held = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  // The last step never replaces with bFailIfExists, even a target that appeared meanwhile.
  const bool placed = WriteAndClose(fd, Contents) && held >= 0 &&
                      (bFailIfExists ? MoveLocalNoReplace(temp, target) : RenameLocal(temp, target));
  // WriteAndClose stands first in the chain, so fd is closed even when the duplicate could not be
  // made. After success the temporary name is gone and there is nothing to unlink.
  if (!placed) UnlinkLocal(temp);
  if (held >= 0) close(held);
  return placed;
}

std::optional<QByteArray> TFileSpaceMemory::ReadLocalFile(const QString& LocalName) {
  // O_NONBLOCK: a FIFO must not hang the open; it is refused below.
  const int fd = OpenLongPath(EncodeFileName(LocalName), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st{};
  std::optional<QByteArray> result;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    QByteArray bytes;
    bytes.reserve(qsizetype(st.st_size));
    // The extra byte keeps the buffer from being empty for an empty file, where a zero-length read
    // would be taken for the end whatever the file holds by then.
    std::vector<char> buffer(std::size_t(std::min<std::int64_t>(st.st_size + 1, kChunk)));
    bool first = true;
    // The end is where read returns 0, not where st_size said, so a file that grows or shrinks
    // meanwhile is taken as it was read. A read error or a stop leaves the result at nullopt.
    for (;;) {
      const ssize_t n = read(fd, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      bytes.append(buffer.data(), n);
      ProcessMessages();
      Snooze();
      if (Interrupting()) break;
      // An empty file is reported once; the closing read of 0 after data is not.
      if (n > 0 || first) ReportProgress(double(n), first ? 1 : 0);
      first = false;
      if (n == 0) {
        // The bytes stay in the tree, so unused reserve is given back.
        bytes.squeeze();
        result = std::move(bytes);
        break;
      }
    }
  }
  close(fd);
  return result;
}

bool TFileSpaceMemory::AddLocalFileToFileSpace(const QString& LocalName, const QString& /*LocalRoot*/,
                                               const QString& RemoteName, const QString& /*RemoteRoot*/,
                                               TEntryMetadata& Entry, bool bFailIfExists) {
  if (Interrupting()) return false;
  const auto parts = PathParts(RemoteName);
  if (!parts || parts->isEmpty()) return false;
  // Must be called with the lock held. The name has to be free, or to belong to a file that may be
  // replaced.
  const auto storable = [&] {
    TMemoryFolder* folder = FolderAt(*FTree->FTop, *parts, parts->size() - 1);
    if (!folder) return false;
    const qsizetype at = folder->IndexOf(parts->last());
    return at < 0 || (!folder->At(at).Folder && !bFailIfExists);
  };
  {
    // Refuse before reading what could not be stored anyway.
    std::shared_lock lock(FTree->FMutex);
    if (!storable()) return false;
  }
  try {
    std::optional<QByteArray> bytes = ReadLocalFile(LocalName);
    if (!bytes) return false;
    const qsizetype size = bytes->size();
    TMemoryNode node = FileNode(size, {Entry.FileTime, Entry.CreationTime, Entry.Attr, std::nullopt, QString()});
    node.Name = parts->last();
    // Read before the node is moved away. It may differ from Entry.Attr, as FileNode drops the
    // directory bit.
    const DWORD stored = node.Attributes;
    TMemoryFileExtra& extra = ExtraOf(node);
    extra.Bytes = std::move(*bytes);
    extra.HasBytes = true;
    // The lock was free during the local read, so the folder is looked up again and PutFile checks
    // the name again: either may have changed since the first check.
    std::unique_lock lock(FTree->FMutex);
    TMemoryFolder* folder = FolderAt(*FTree->FTop, *parts, parts->size() - 1);
    if (!folder || !PutFile(*folder, std::move(node), !bFailIfExists)) return false;
    Entry.Size = size;
    Entry.Attr = stored;
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool TFileSpaceMemory::RenameFileOrDir(const QString& lpExistingFileName, const QString& /*RootDir*/,
                                       const QString& lpNewFileName, const TEntryMetadata& Entry) {
  ProcessMessages();
  Snooze();
  const bool moved = !Interrupting() && Move(lpExistingFileName, lpNewFileName);
  // Reported even when the move failed or was stopped, so that the progress still covers this
  // entry.
  ReportProgress(double(Entry.Size) + 1.0);
  return moved;
}

bool TFileSpaceMemory::Move(const QString& From, const QString& To) {
  const auto from = PathParts(From), to = PathParts(To);
  if (!from || !to || from->isEmpty() || to->isEmpty()) return false;
  // Moving "a" to "a/b" would cut the folder off from the top. Equal paths pass here and are
  // refused below, because the target name is taken.
  if (to->size() > from->size() && to->mid(0, from->size()) == *from) return false;  // below itself
  std::unique_lock lock(FTree->FMutex);
  TMemoryNode& top = *FTree->FTop;
  // Folders are held by pointer, so these stay valid while entries move between the vectors.
  TMemoryFolder* source = FolderAt(top, *from, from->size() - 1);
  TMemoryFolder* target = FolderAt(top, *to, to->size() - 1);
  if (!source || !target) return false;
  const qsizetype at = source->IndexOf(from->last());
  // An existing target is refused, be it a file or a directory.
  if (at < 0 || target->IndexOf(to->last()) >= 0) return false;
  if (source == target) {
    source->Rename(at, to->last());
    return true;
  }
  // Taken out before it is added, and renamed in between, as Add enters the name into the index. A
  // directory moves with its whole contents, since only the pointer to its folder changes hands.
  TMemoryNode node = source->Take(at);
  node.Name = to->last();
  target->Add(std::move(node));
  return true;
}

bool TFileSpaceMemory::Remove(const QString& Path, bool Directory) {
  if (Interrupting()) return false;
  const auto parts = PathParts(Path);
  if (!parts || parts->isEmpty()) return false;
  std::unique_lock lock(FTree->FMutex);
  TMemoryFolder* folder = FolderAt(*FTree->FTop, *parts, parts->size() - 1);
  const qsizetype at = folder ? folder->IndexOf(parts->last()) : -1;
  if (at < 0) return false;
  const TMemoryNode& node = folder->At(at);
  // A directory is removed only when it is one and has no live entries; a file only when it is not
  // a directory.
  if (Directory ? !node.Folder || !node.Folder->Empty() : bool(node.Folder)) return false;
  // node refers to the entry that is emptied here and must not be used afterwards.
  folder->Take(at);
  return true;
}

bool TFileSpaceMemory::DeleteFile(const QString& lpExistingFileName, const QString& /*RootDir*/) {
  return Remove(lpExistingFileName, false);
}

bool TFileSpaceMemory::DeleteEmptyDir(const QString& lpDirName, const QString& /*RootDir*/) {
  return Remove(lpDirName, true);
}
