/*
 * Answers questions about the file system a path lies on: its free space, the bus its disk hangs
 * on, and which mount points count as fixed disks. The bus lookup goes from path to device number
 * to resolved sysfs path to a telling component. The search roots are the mount table filtered
 * through that lookup. A failed system call gives -1 or BusTypeUnknown.
 */
#include "foundation/Drives.h"

#include "foundation/FileNameCodec.h"
#include "foundation/TempFolder.h"

#include <QStringList>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

namespace {

// At least one digit must follow the prefix: "ata1" passes, "ata" and "ata_port" do not.
bool IsAtaPort(const QString& component) {
  if (component.size() <= 3 || !component.startsWith(QStringLiteral("ata"))) return false;
  for (qsizetype i = 3; i < component.size(); ++i)
    if (!component[i].isDigit()) return false;
  return true;
}

}  // namespace

QString FixedDriveWithMostFreeSpace() { return GetUserTempFolder(); }

std::int64_t DriveFreeBytes(const QString& Path) {
  struct statvfs st{};
  if (Path.isEmpty() || statvfs(EncodeFileName(Path).constData(), &st) != 0) return -1;
  // f_bavail leaves out blocks reserved for root and counts in units of f_frsize, not f_bsize.
  return std::int64_t(st.f_bavail) * std::int64_t(st.f_frsize);
}

std::uint32_t CtlCode(std::uint32_t DeviceType, std::uint32_t Function, std::uint32_t Method, std::uint32_t Access) {
  // Nothing is masked, so a Function above 0xFFF would spill into the Access bits. Example: 0x2D,
  // 0x500, 0, 0 gives 0x2D0000 | 0x1400 = 0x2D1400.
  return (DeviceType << 16) | (Access << 14) | (Function << 2) | Method;
}

std::uint32_t DriveBusType(const QString& Root) {
  struct stat st{};
  if (Root.isEmpty() || stat(EncodeFileName(Root).constData(), &st) != 0) return BusTypeUnknown;
  const QByteArray link = "/sys/dev/block/" + QByteArray::number(major(st.st_dev)) + ':' +
                          QByteArray::number(minor(st.st_dev));
  char resolved[PATH_MAX];
  // The link is named like "8:17"; a tmpfs has no entry there, so realpath fails.
  if (!realpath(link.constData(), resolved)) return BusTypeUnknown;
  return BusTypeOfDevicePath(DecodeFileName(QByteArray(resolved)));
}

std::uint32_t BusTypeOfDevicePath(const QString& DevicePath) {
  // The component nearest the root decides, so a disk behind "usb2" is USB whatever follows.
  for (const QString& component : DevicePath.split(u'/', Qt::SkipEmptyParts)) {
    if (component.startsWith(QStringLiteral("usb"))) return BusTypeUsb;
    if (component.startsWith(QStringLiteral("nvme"))) return BusTypeNvme;
    if (component.startsWith(QStringLiteral("mmc"))) return BusTypeSd;
    if (IsAtaPort(component)) return BusTypeSata;
  }
  return BusTypeUnknown;
}

QStringList FixedDriveRootsOf(const std::vector<TMountEntry>& Mounts,
                              const std::function<bool(const QByteArray& MountPoint)>& Removable) {
  // "/" is listed without passing the filter below.
  QStringList roots{QStringLiteral("/")};
  for (const TMountEntry& m : Mounts) {
    if (!m.Source.startsWith("/dev/") || m.Source.startsWith("/dev/loop") || m.FsType == "iso9660" ||
        m.FsType == "udf" || Removable(m.MountPoint))
      continue;
    const QString root = DecodeFileName(m.MountPoint);
    if (!roots.contains(root)) roots << root;
  }
  return roots;
}

QStringList FixedDriveRoots() {
  return FixedDriveRootsOf(ReadMountTable(), [](const QByteArray& MountPoint) {
    const std::uint32_t bus = DriveBusType(DecodeFileName(MountPoint));
    // BusTypeUnknown counts as fixed, which keeps device-mapper volumes such as "dm-0".
    return bus == BusTypeUsb || bus == BusTypeSd;
  });
}
