#include "support/DefaultAcl.h"

#include <cstdint>
#include <endian.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <sys/xattr.h>

namespace {

QByteArray Entry(std::uint16_t Tag, unsigned Perm) {
  const posix_acl_xattr_entry entry{htole16(Tag), htole16(std::uint16_t(Perm & 7)),
                                    htole32(std::uint32_t(ACL_UNDEFINED_ID))};
  return QByteArray(reinterpret_cast<const char*>(&entry), sizeof entry);
}

}  // namespace

bool SetDefaultAcl(const QByteArray& Folder, unsigned Owner, unsigned Group, unsigned Other) {
  const posix_acl_xattr_header head{htole32(POSIX_ACL_XATTR_VERSION)};
  const QByteArray acl = QByteArray(reinterpret_cast<const char*>(&head), sizeof head) +
                         Entry(ACL_USER_OBJ, Owner) + Entry(ACL_GROUP_OBJ, Group) + Entry(ACL_MASK, Group) +
                         Entry(ACL_OTHER, Other);
  return setxattr(Folder.constData(), "system.posix_acl_default", acl.constData(), std::size_t(acl.size()), 0) == 0;
}
