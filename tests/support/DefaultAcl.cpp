/*
 * Builds and reads POSIX ACLs in the binary form the kernel uses for its extended attributes: a
 * version header, then fixed-size little-endian entries. Both writers join entries made by one
 * helper and replace the whole attribute; the reader walks the same layout.
 */
#include "support/DefaultAcl.h"

#include <cstdint>
#include <cstring>
#include <endian.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

QByteArray Entry(std::uint16_t Tag, unsigned Perm, std::uint32_t Id = std::uint32_t(ACL_UNDEFINED_ID)) {
  const posix_acl_xattr_entry entry{htole16(Tag), htole16(std::uint16_t(Perm & 7)), htole32(Id)};
  return QByteArray(reinterpret_cast<const char*>(&entry), sizeof entry);
}

}  // namespace

bool SetDefaultAcl(const QByteArray& Folder, unsigned Owner, unsigned Group, unsigned Other) {
  const posix_acl_xattr_header head{htole32(POSIX_ACL_XATTR_VERSION)};
  // The kernel accepts the entries only in this order of tags: owner, named users, group, mask,
  // other.
  const QByteArray acl = QByteArray(reinterpret_cast<const char*>(&head), sizeof head) +
                         Entry(ACL_USER_OBJ, Owner) + Entry(ACL_GROUP_OBJ, Group) + Entry(ACL_MASK, Group) +
                         Entry(ACL_OTHER, Other);
  return setxattr(Folder.constData(), "system.posix_acl_default", acl.constData(), std::size_t(acl.size()), 0) == 0;
}

bool AddUserAclEntry(const QByteArray& File, unsigned User, unsigned Perm) {
  struct stat st{};
  if (stat(File.constData(), &st) != 0) return false;
  const unsigned group = (st.st_mode >> 3) & 7;
  const posix_acl_xattr_header head{htole32(POSIX_ACL_XATTR_VERSION)};
  // The ACL is rebuilt from the mode. Mode 0640 with Perm 6 gives owner 6, the user 6, group 4,
  // mask 4 | 6 = 6 and other 0.
  const QByteArray acl = QByteArray(reinterpret_cast<const char*>(&head), sizeof head) +
                         Entry(ACL_USER_OBJ, (st.st_mode >> 6) & 7) + Entry(ACL_USER, Perm, User) +
                         Entry(ACL_GROUP_OBJ, group) + Entry(ACL_MASK, group | Perm) + Entry(ACL_OTHER, st.st_mode & 7);
  return setxattr(File.constData(), "system.posix_acl_access", acl.constData(), std::size_t(acl.size()), 0) == 0;
}

int UserAclEntry(const QByteArray& File, unsigned User) {
  char buffer[1024];
  const ssize_t size = getxattr(File.constData(), "system.posix_acl_access", buffer, sizeof buffer);
  // A failed getxattr leaves size at -1, so the loop does not run and the answer is -1. Only
  // entries that lie wholly within size are read.
  for (ssize_t at = sizeof(posix_acl_xattr_header); size > 0 && at + ssize_t(sizeof(posix_acl_xattr_entry)) <= size;
       at += sizeof(posix_acl_xattr_entry)) {
    posix_acl_xattr_entry entry{};
    // Copied out because the char buffer promises no alignment for the struct.
    std::memcpy(&entry, buffer + at, sizeof entry);
    if (le16toh(entry.e_tag) == ACL_USER && le32toh(entry.e_id) == User) return le16toh(entry.e_perm);
  }
  return -1;
}
