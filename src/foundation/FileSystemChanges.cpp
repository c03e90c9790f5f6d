#include "foundation/FileSystemChanges.h"

#include <algorithm>
#include <iterator>
#include <linux/magic.h>

namespace {

// The kinds another machine or a user-space server changes without this kernel's knowledge.
constexpr unsigned long ChangedElsewhere[] = {
    NFS_SUPER_MAGIC,  // nfs, nfs4
    SMB_SUPER_MAGIC,
    0xFF534D42,  // cifs
    0xFE534D42,  // smb2, smb3
    0x65735546,  // fuse: sshfs, gvfs, rclone, ntfs-3g ...
    V9FS_MAGIC,
    CEPH_SUPER_MAGIC,
    CODA_SUPER_MAGIC,
    AFS_SUPER_MAGIC,
    AFS_FS_MAGIC,
    0x7461636F,  // ocfs2
    0x01161970,  // gfs2
    0x013111A8,  // ibrix
    0x19830326,  // fhgfs, beegfs
    0x0BD00BD0,  // lustre
    0x564C,      // ncpfs
};

}  // namespace

bool KernelSeesEveryChange(unsigned long FileSystemType) {
  return std::ranges::find(ChangedElsewhere, FileSystemType) == std::end(ChangedElsewhere);
}
