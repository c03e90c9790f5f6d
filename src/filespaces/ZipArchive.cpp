/*
 * Lists, extracts and changes the members of one ZIP file through a single libzip handle. Opening
 * decides whether the file is consistent, a catalogue or damaged, and that decision later steers
 * how member times are read. The index in a listed member is what extraction, renaming and
 * deletion take. Changes gather in the handle and reach the disk in Commit, which gives the handle
 * up; the archive must be opened again before further use.
 */
#include "filespaces/ZipArchive.h"

#include "filespaces/ZipUnicodePaths.h"

#include "foundation/FileNameCodec.h"

#include <QSaveFile>

#include <cerrno>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace {

// Extra-field ids are stored low byte first, so 0x4B46 lies in the file as 0x46 0x4B, the letters
// F and K.
constexpr std::uint16_t DigestTag = 0x4B46;  // "FK"
constexpr std::uint16_t DigestBlockSize = 19;  // "MD5" + 16 bytes
constexpr std::uint8_t CatalogueHost = 0x0B;

bool MadeOnDosOrWindows(std::uint8_t Host) {
  return Host == ZIP_OPSYS_DOS || Host == ZIP_OPSYS_WINDOWS_NTFS || Host == ZIP_OPSYS_VFAT || Host == CatalogueHost;
}

// Why Path cannot be extracted below a folder; empty when it can.
QString UnsafePathReason(const QByteArray& Path) {
  // The caller has taken trailing slashes off, so "a/b/" arrives as "a/b" and passes, while "a//b"
  // fails on its empty part. The leading slash is tested before the split, which would otherwise
  // report "/a" as an empty component.
  if (Path.isEmpty()) return QStringLiteral("an empty name");
  if (Path.startsWith('/')) return QStringLiteral("an absolute path");
  for (const QByteArray& part : Path.split('/')) {
    if (part.isEmpty()) return QStringLiteral("an empty path component");
    if (part == "." || part == "..") return QStringLiteral("a \".\" or \"..\" component");
  }
  return {};
}

// libzip read the DOS fields as local time; a catalogue stores them as UTC.
FILETIME MemberTime(time_t LocalReading, bool Utc) {
  // localtime_r undoes libzip's conversion and gives back the fields as stored; timegm then reads
  // the same fields as UTC. In a zone two hours ahead of UTC, a stored 12:00 arrives as 10:00 UTC,
  // becomes 12:00 again and, for a catalogue, ends as 12:00 UTC.
  struct tm fields {};
  localtime_r(&LocalReading, &fields);
  if (fields.tm_year < 80) return {};
  if (!Utc) return UnixTimeToFileTime(LocalReading);
  return UnixTimeToFileTime(timegm(&fields));
}

DWORD UnixAttributes(std::uint32_t Mode, bool Directory, const QByteArray& Name) {
  if (Directory) return FILE_ATTRIBUTE_DIRECTORY;
  DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
  if (!(Mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
  if (Name.startsWith('.')) attributes |= FILE_ATTRIBUTE_HIDDEN;
  return attributes;
}

}  // namespace

std::uint32_t LocalDosDateTime(const FILETIME& Utc) {
  const time_t seconds = time_t(FileTimeToUnixTime(Utc));
  struct tm local {};
  // The year has seven bits, 0 to 127 from 1980, hence the limit of 207 (2107). Seconds have five
  // bits and are halved. 2024-03-15 13:45:31 local gives the date 44<<9 | 3<<5 | 15 = 0x586F and
  // the time 13<<11 | 45<<5 | 15 = 0x6DAF, so the second comes back as 30.
  if (!localtime_r(&seconds, &local) || local.tm_year < 80 || local.tm_year > 207) return 0;
  const std::uint32_t date = std::uint32_t((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  const std::uint32_t time = std::uint32_t(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  return date << 16 | time;
}

TZipArchive::~TZipArchive() {
  if (FZip) zip_discard(FZip);
}

bool TZipArchive::Fail(const QString& What) {
  // libzip's text comes from the handle, so this has to run before the handle is discarded.
  FErrorText = What;
  if (FZip) FErrorText += QStringLiteral(": ") + QString::fromUtf8(zip_strerror(FZip));
  return false;
}

namespace {

zip* OpenZip(const QByteArray& FileName, int Flags, QString& Error) {
  int error = 0;
  zip* z = zip_open(FileName.constData(), Flags, &error);
  if (!z) {
    zip_error_t details;
    zip_error_init_with_code(&details, error);
    Error = QString::fromUtf8(zip_error_strerror(&details));
    zip_error_fini(&details);
  }
  return z;
}

}  // namespace

bool TZipArchive::Open(const QString& FileName, bool ForWriting) {
  if (FZip) zip_discard(FZip);
  FZip = nullptr;
  FCatalogue = false;
  FFileName = FileName;
  const QByteArray path = EncodeFileName(FileName);
  const int mode = ForWriting ? ZIP_CREATE : ZIP_RDONLY;
  // The central directory is taken only when every local header agrees with it: a damaged or
  // cut archive must fail, never list other names or fewer members.
  QString inconsistency;
  FZip = OpenZip(path, mode | ZIP_CHECKCONS, inconsistency);
  // A file that passes the check leaves FCatalogue false, so its times count as local whatever
  // host its members name.
  if (FZip) return true;
  QString error;
  // The second opening skips the check, just to see whether the file is a catalogue; if it is not,
  // the handle goes and the first opening's message is reported.
  FZip = OpenZip(path, mode, error);
  if (!FZip) {
    FErrorText = FileName + QStringLiteral(": ") + error;
    return false;
  }
  const zip_int64_t count = zip_get_num_entries(FZip, 0);
  FCatalogue = count > 0;
  for (zip_int64_t i = 0; i < count && FCatalogue; ++i) {
    zip_stat_t st;
    std::uint8_t host = 0;
    std::uint32_t external = 0;
    FCatalogue = zip_stat_index(FZip, zip_uint64_t(i), ZIP_FL_ENC_RAW, &st) == 0 && st.comp_size == 0 &&
                 st.crc == 0 && zip_file_get_external_attributes(FZip, zip_uint64_t(i), 0, &host, &external) == 0 &&
                 host == CatalogueHost;
  }
  if (FCatalogue) return true;  // its local-header offsets are all 0, which the check rejects
  zip_discard(FZip);
  FZip = nullptr;
  FErrorText = FileName + QStringLiteral(": a damaged archive: ") + inconsistency;
  return false;
}

// LeftOut concerns this member alone, while Unreadable makes ReadMembers give up the whole list.
// Member is completely filled for Listed and not otherwise.
TZipArchive::TMemberRead TZipArchive::ReadMember(std::uint64_t Index, TZipMember& Member, QString& Rejection) const {
  zip_stat_t st;
  std::uint8_t host = 0;
  std::uint32_t external = 0;
  if (zip_stat_index(FZip, Index, ZIP_FL_ENC_RAW, &st) != 0 ||
      zip_file_get_external_attributes(FZip, Index, 0, &host, &external) != 0) {
    Rejection = QStringLiteral("unreadable entry %1: ").arg(Index) + QString::fromUtf8(zip_strerror(FZip));
    return TMemberRead::Unreadable;
  }
  QByteArray name(st.name);
  if (MadeOnDosOrWindows(host) && host != CatalogueHost) name.replace('\\', '/');
  // The upper 16 bits hold the UNIX mode. A UNIX member with mode 0 has none to go by, so it is
  // treated like the other hosts and keeps its external attributes.
  const std::uint32_t mode = external >> 16;
  const bool unixHost = host == ZIP_OPSYS_UNIX && mode != 0;
  if (unixHost && S_ISLNK(mode)) {
    Rejection = DecodeFileName(name) + QStringLiteral(": a symbolic link");
    return TMemberRead::LeftOut;
  }
  // Has to come before the slashes are cut off, since a trailing slash may be the one sign of a
  // folder.
  Member.IsDirectory = name.endsWith('/') || (unixHost && S_ISDIR(mode));
  while (name.endsWith('/') && name.size() > 1) name.chop(1);
  const QString reason = UnsafePathReason(name);
  if (!reason.isEmpty()) {
    Rejection = DecodeFileName(name) + QStringLiteral(": ") + reason;
    return TMemberRead::LeftOut;
  }
  Member.Path = DecodeFileName(name);
  Member.Index = Index;
  Member.Size = Member.IsDirectory ? 0 : std::int64_t(st.size);
  Member.LastWrite = (st.valid & ZIP_STAT_MTIME) ? MemberTime(st.mtime, FCatalogue) : FILETIME{};
  const QByteArray leaf = name.mid(name.lastIndexOf('/') + 1);
  Member.Attributes = Member.IsDirectory ? FILE_ATTRIBUTE_DIRECTORY
                      : unixHost         ? UnixAttributes(mode, false, leaf)
                                         : external;
  Member.Mode = unixHost ? (mode & 07777) : 0;
  // ReadMembers passes the same object for each member, so a digest left from the previous one
  // would stick here.
  Member.Digest.clear();
  std::uint16_t length = 0;
  const std::uint8_t* block =
      zip_file_extra_field_get_by_id(FZip, Index, DigestTag, 0, &length, ZIP_FL_CENTRAL);
  // A digest counts when its block is the sole central extra field, has the exact length and
  // begins with MD5. The 16 bytes are copied, as the block belongs to libzip.
  if (block && length == DigestBlockSize && zip_file_extra_fields_count(FZip, Index, ZIP_FL_CENTRAL) == 1 &&
      QByteArray::fromRawData(reinterpret_cast<const char*>(block), 3) == "MD5")
    Member.Digest = QByteArray(reinterpret_cast<const char*>(block) + 3, 16);
  return TMemberRead::Listed;
}

std::optional<std::vector<TZipMember>> TZipArchive::ReadMembers(QStringList& Rejected) {
  std::vector<TZipMember> members;
  if (!FZip) return members;
  const zip_int64_t count = zip_get_num_entries(FZip, 0);
  members.reserve(std::size_t(count));
  TZipMember member;
  QString rejection;
  for (zip_int64_t i = 0; i < count; ++i) {
    switch (ReadMember(zip_uint64_t(i), member, rejection)) {
      case TMemberRead::Listed:
        members.push_back(member);
        break;
      case TMemberRead::LeftOut:
        Rejected.append(rejection);
        break;
      case TMemberRead::Unreadable:
        FErrorText = rejection;
        return std::nullopt;
    }
  }
  return members;
}

bool TZipArchive::ExtractTo(std::uint64_t Index, int Fd, const std::function<bool(std::int64_t)>& OnBytes) {
  zip_stat_t st;
  if (zip_stat_index(FZip, Index, 0, &st) != 0) return Fail(QStringLiteral("No such member"));
  zip_file_t* file = zip_fopen_index(FZip, Index, 0);
  if (!file) return Fail(QStringLiteral("Cannot open the member"));
  std::vector<char> buffer(1 << 18);
  std::int64_t total = 0;
  bool ok = true;
  for (;;) {
    const zip_int64_t got = zip_fread(file, buffer.data(), buffer.size());
    // A wrong CRC shows up here as a failed read. The text comes from the open member, so it is
    // taken before zip_fclose.
    if (got < 0) {
      FErrorText = QString::fromUtf8(zip_file_strerror(file));
      ok = false;
      break;
    }
    if (got == 0) break;
    // write may take fewer bytes than offered, so the rest is offered again; an interruption by a
    // signal is no failure.
    for (zip_int64_t done = 0; done < got;) {
      const ssize_t wrote = write(Fd, buffer.data() + done, std::size_t(got - done));
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) {
        FErrorText = QStringLiteral("Cannot write the extracted file");
        ok = false;
        break;
      }
      done += wrote;
    }
    total += got;
    if (!ok) break;
    if (!OnBytes(got)) {
      FErrorText = QStringLiteral("Stopped");
      ok = false;
      break;
    }
  }
  zip_fclose(file);
  if (ok && (st.valid & ZIP_STAT_SIZE) && total != std::int64_t(st.size)) {
    FErrorText = QStringLiteral("The member is shorter than its size");
    ok = false;
  }
  return ok;
}

std::int64_t TZipArchive::Locate(const QString& Name) const {
  return FZip ? zip_name_locate(FZip, EncodeFileName(Name).constData(), ZIP_FL_ENC_RAW) : -1;
}

bool TZipArchive::AddFile(const QString& Path, const QByteArray& LocalFile, const FILETIME& LastWrite,
                          DWORD Attributes, bool Replace) {
  // The source just refers to the file: its bytes are read when Commit writes, so the local file
  // has to stay in place until then.
  zip_source_t* source = zip_source_file(FZip, LocalFile.constData(), 0, -1);
  if (!source) return Fail(QStringLiteral("Cannot read ") + DecodeFileName(LocalFile));
  // A name that is UTF-8 is marked so (general purpose bit 11).
  const QByteArray name = EncodeFileName(Path);
  // Invalid bytes do not survive the round trip: a lone 0xE9 comes back as EF BF BD, so such a
  // name is stored raw.
  const zip_flags_t encoding = QString::fromUtf8(name).toUtf8() == name ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_RAW;
  const zip_int64_t index = zip_file_add(FZip, name.constData(), source, (Replace ? ZIP_FL_OVERWRITE : 0) | encoding);
  // After success the archive owns the source; after failure it is still this method's to free.
  // Without Replace, a name already present is such a failure.
  if (index < 0) {
    zip_source_free(source);
    return Fail(QStringLiteral("Cannot add ") + Path);
  }
  const std::uint32_t dos = LocalDosDateTime(LastWrite);
  const bool readOnly = Attributes & FILE_ATTRIBUTE_READONLY;
  constexpr DWORD DosBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  // ReadMember would turn the backslash of a DOS member into a slash and so split the name; the
  // UNIX host keeps it whole. The mode can carry just the read-only bit, as 0444 against 0644.
  if (Path.contains(u'\\'))
    zip_file_set_external_attributes(FZip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                     (readOnly ? 0100444u : 0100644u) << 16);
  else
    zip_file_set_external_attributes(FZip, zip_uint64_t(index), 0, ZIP_OPSYS_DOS,
                                     FILE_ATTRIBUTE_ARCHIVE | (Attributes & DosBits));
  // The low word is the time and the high word the date. With 0 the entry keeps the time libzip
  // gives it.
  if (dos) zip_file_set_dostime(FZip, zip_uint64_t(index), std::uint16_t(dos), std::uint16_t(dos >> 16), 0);
  return true;
}

bool TZipArchive::AddDirectory(const QString& Path, const FILETIME& LastWrite) {
  const QByteArray name = EncodeFileName(Path);
  const zip_flags_t encoding = QString::fromUtf8(name).toUtf8() == name ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_RAW;
  const zip_int64_t index = zip_dir_add(FZip, name.constData(), encoding);
  if (index < 0) return Fail(QStringLiteral("Cannot add the folder ") + Path);
  const std::uint32_t dos = LocalDosDateTime(LastWrite);
  zip_file_set_external_attributes(FZip, zip_uint64_t(index), 0, ZIP_OPSYS_DOS, FILE_ATTRIBUTE_DIRECTORY);
  if (dos) zip_file_set_dostime(FZip, zip_uint64_t(index), std::uint16_t(dos), std::uint16_t(dos >> 16), 0);
  return true;
}

// Changes this one entry; members below a renamed folder keep their old paths until each is
// renamed too.
bool TZipArchive::Rename(std::uint64_t Index, const QString& NewName) {
  if (zip_file_rename(FZip, Index, EncodeFileName(NewName).constData(), 0) != 0)
    return Fail(QStringLiteral("Cannot rename to ") + NewName);
  return true;
}

bool TZipArchive::Delete(std::uint64_t Index) {
  // The entry is just marked as deleted, so the indices of the others hold until Commit.
  if (zip_delete(FZip, Index) != 0) return Fail(QStringLiteral("Cannot delete"));
  return true;
}

std::int64_t TZipArchive::LiveMembers() const {
  std::int64_t live = 0;
  zip_stat_t st;
  const zip_int64_t count = zip_get_num_entries(FZip, 0);
  // The count still includes deleted entries, and zip_stat_index fails for those.
  for (zip_int64_t i = 0; i < count; ++i) live += zip_stat_index(FZip, zip_uint64_t(i), 0, &st) == 0 ? 1 : 0;
  return live;
}

bool TZipArchive::WriteEmptyArchive() {
  zip_discard(FZip);
  FZip = nullptr;
  // libzip would remove the file; the archive stays, empty, replaced in one step.
  QSaveFile file(FFileName);
  const QByteArray end = QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
  if (file.open(QIODevice::WriteOnly) && file.write(end) == end.size() && file.commit()) return true;
  FErrorText = QStringLiteral("Cannot write the archive: ") + file.errorString();
  return false;
}

bool TZipArchive::Commit(const std::function<bool(double)>& OnProgress) {
  if (!FZip) return false;
  // Three members, all deleted, still count as 3 with none live and take this way; a new archive
  // with nothing added counts 0 and goes on to zip_close.
  if (LiveMembers() == 0 && zip_get_num_entries(FZip, 0) > 0) return WriteEmptyArchive();
  struct TWatch {
    const std::function<bool(double)>* OnProgress;
    bool Stop = false;
  } watch{&OnProgress};
  if (OnProgress) {
    zip_register_progress_callback_with_state(
        FZip, 0.01,
        [](zip_t*, double Fraction, void* Watch) {
          auto& w = *static_cast<TWatch*>(Watch);
          // Once set, Stop stays set and OnProgress is not called again; the cancel callback
          // passes it on and zip_close fails.
          w.Stop = w.Stop || !(*w.OnProgress)(Fraction);
        },
        nullptr, &watch);
    zip_register_cancel_callback_with_state(
        FZip, [](zip_t*, void* Watch) { return static_cast<TWatch*>(Watch)->Stop ? 1 : 0; }, nullptr, &watch);
  }
  if (zip_close(FZip) == 0) {
    // A successful zip_close has freed the handle; left in place, the destructor would discard it
    // a second time. After a failure the handle still exists, so the code below reads its error
    // and then discards it.
    FZip = nullptr;
    // The archive is whole either way; without the fields unzip merely shows names differently.
    QString ignored;
    AddZipUnicodePaths(FFileName, ignored);
    return true;
  }
  Fail(QStringLiteral("Cannot write the archive"));
  zip_discard(FZip);
  FZip = nullptr;
  return false;
}
