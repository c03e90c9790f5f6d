#pragma once
// Drive routines as Linux sees them. There are no drive letters: a "drive" is the file system
// holding a path. None keeps state, none raises; all may run on any thread.

#include "foundation/MountTable.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

// Where Forvik places its work and scratch folders "on the fixed drive with most free space":
// the per-user temporary folder (TempFolder.h, ending "/"), where the scratch space lives on
// Linux. Callers that take the temporary folder when it lies on this "drive" thus always take it,
// and none places a folder at the root of a mount point, which a user may not write.
QString FixedDriveWithMostFreeSpace();

// Bytes available to the calling user on the file system holding Path (statvfs); -1 when the
// query fails.
std::int64_t DriveFreeBytes(const QString& Path);

// The Windows device-control code: DeviceType << 16 | Access << 14 | Function << 2 | Method.
std::uint32_t CtlCode(std::uint32_t DeviceType, std::uint32_t Function, std::uint32_t Method,
                      std::uint32_t Access);

// Windows storage bus type values that Linux can tell.
constexpr std::uint32_t BusTypeUnknown = 0;
constexpr std::uint32_t BusTypeUsb = 7;
constexpr std::uint32_t BusTypeSata = 0xB;
constexpr std::uint32_t BusTypeSd = 0xC;
constexpr std::uint32_t BusTypeNvme = 0x11;

// The bus type of the block device holding Root (its sysfs device path, BusTypeOfDevicePath);
// 0 when it cannot be read, e.g. for file systems without a block device (tmpfs, network).
std::uint32_t DriveBusType(const QString& Root);

// The bus type named by a resolved sysfs block-device path such as
// "/sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb/sdb1":
// a component "usb..." gives USB; "nvme..." NVMe; "mmc..." SD; "ata<digits>" SATA; else 0.
std::uint32_t BusTypeOfDevicePath(const QString& DevicePath);

// The roots a search "on the fixed drives" looks at (FindFileOnDrives): "/" first, then the mount
// points of Mounts, in their order and each once, that hold a local disk: a block device under
// "/dev/" that is no loop device, no CD or DVD file system (iso9660, udf), and not Removable.
QStringList FixedDriveRootsOf(const std::vector<TMountEntry>& Mounts,
                              const std::function<bool(const QByteArray& MountPoint)>& Removable);
// The same over the live mount table; a disk on a USB or SD bus counts as removable.
QStringList FixedDriveRoots();
