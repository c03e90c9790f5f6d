/*
 * Builds test archives through libzip and reads them back for checking. Both writers share one
 * helper that opens the archive, adds each member with its attributes, time and central extra
 * blocks, and lets zip_close write the result; they differ only in the open flags, so one starts
 * from nothing and the other keeps the members already there. The readers open read-only and
 * discard the handle, which leaves the archive as it was.
 */
#include "ZipFixture.h"

#include "filespaces/ZipArchive.h"

#include <zip.h>

namespace {

bool WriteMembers(const QByteArray& Path, int Flags, const std::vector<TTestMember>& Members) {
  int error = 0;
  zip_t* z = zip_open(Path.constData(), Flags, &error);
  if (!z) return false;
  for (const TTestMember& m : Members) {
    zip_int64_t index;
    if (m.Name.endsWith('/')) {
      index = zip_dir_add(z, m.Name.constData(), ZIP_FL_ENC_RAW);
    } else {
      // The final 0 leaves the buffer with the caller. libzip reads it only in zip_close, so
      // Members must stay alive until then.
      zip_source_t* source = zip_source_buffer(z, m.Data.constData(), zip_uint64_t(m.Data.size()), 0);
      index = zip_file_add(z, m.Name.constData(), source, ZIP_FL_ENC_RAW);
      // libzip takes over the source only when the add succeeds; after a failure it is still ours
      // to free.
      if (index < 0) zip_source_free(source);
    }
    if (index < 0) {
      zip_discard(z);
      return false;
    }
    zip_file_set_external_attributes(z, zip_uint64_t(index), 0, m.Host, m.External);
    const std::uint32_t dos = LocalDosDateTime(m.LastWrite);
    zip_file_set_dostime(z, zip_uint64_t(index), std::uint16_t(dos), std::uint16_t(dos >> 16), 0);
    // Splits Extra into blocks, as each needs a call of its own. The header 46 4B 13 00 gives id
    // 0x4B46 and size 19, so the next block starts 23 bytes on.
    for (qsizetype at = 0; at + 4 <= m.Extra.size();) {
      const auto id = std::uint16_t(std::uint8_t(m.Extra[at]) | std::uint8_t(m.Extra[at + 1]) << 8);
      const auto size = std::uint16_t(std::uint8_t(m.Extra[at + 2]) | std::uint8_t(m.Extra[at + 3]) << 8);
      zip_file_extra_field_set(z, zip_uint64_t(index), id, ZIP_EXTRA_FIELD_NEW,
                               reinterpret_cast<const zip_uint8_t*>(m.Extra.constData() + at + 4), size,
                               ZIP_FL_CENTRAL);
      at += 4 + size;
    }
  }
  return zip_close(z) == 0;
}

}  // namespace

bool WriteTestZip(const QByteArray& Path, const std::vector<TTestMember>& Members) {
  return WriteMembers(Path, ZIP_CREATE | ZIP_TRUNCATE, Members);
}

bool AddToTestZip(const QByteArray& Path, const std::vector<TTestMember>& Members) {
  return WriteMembers(Path, ZIP_CREATE, Members);
}

QByteArray DigestBlock(const QByteArray& HexDigest) {
  // The length is given because the block holds a zero byte, where a plain C string would end. The
  // size 0x13 is 19: three letters and 16 digest bytes.
  QByteArray block("\x46\x4b\x13\x00MD5", 7);
  return block + QByteArray::fromHex(HexDigest);
}

std::vector<QByteArray> MemberNames(const QByteArray& Path) {
  std::vector<QByteArray> names;
  int error = 0;
  zip_t* z = zip_open(Path.constData(), ZIP_RDONLY, &error);
  if (!z) return names;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) names.emplace_back(zip_get_name(z, zip_uint64_t(i), ZIP_FL_ENC_RAW));
  zip_discard(z);
  return names;
}

std::vector<std::pair<QByteArray, QByteArray>> MemberContents(const QByteArray& Path) {
  std::vector<std::pair<QByteArray, QByteArray>> members;
  int error = 0;
  zip_t* z = zip_open(Path.constData(), ZIP_RDONLY, &error);
  if (!z) return members;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    QByteArray name(zip_get_name(z, zip_uint64_t(i), ZIP_FL_ENC_RAW));
    if (name.endsWith('/') || zip_stat_index(z, zip_uint64_t(i), 0, &st) != 0) continue;
    QByteArray data(qsizetype(st.size), Qt::Uninitialized);
    zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
    const zip_int64_t read = f ? zip_fread(f, data.data(), st.size) : -1;
    if (f) zip_fclose(f);
    // A member that fails to open leaves read at -1, which equals no size, so it gets the marker
    // just as a short read does.
    members.emplace_back(name, read == zip_int64_t(st.size) ? data : QByteArray("(unreadable)"));
  }
  zip_discard(z);
  return members;
}

bool MemberAttributes(const QByteArray& Path, const QByteArray& Name, std::uint8_t& Host, std::uint32_t& External) {
  int error = 0;
  zip_t* z = zip_open(Path.constData(), ZIP_RDONLY, &error);
  if (!z) return false;
  const zip_int64_t index = zip_name_locate(z, Name.constData(), ZIP_FL_ENC_RAW);
  const bool ok = index >= 0 && zip_file_get_external_attributes(z, zip_uint64_t(index), 0, &Host, &External) == 0;
  zip_discard(z);
  return ok;
}
