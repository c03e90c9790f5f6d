/*
 * Checks the path, temporary file and drive helpers against literal expected values. The parsing
 * helpers get fixed text, such as mount lines and device paths, so those results do not depend on
 * the machine, while the tests that write files work in temporary folders. Some helpers take their
 * search places from the environment, so ScopedEnv sets TMPDIR or PATH before they are called.
 * Several tests also check what must stay as it was: files outside the temp folder, the targets of
 * links, and an output argument after a failed search.
 */
#include "foundation/Drives.h"
#include "foundation/Exceptions.h"
#include "foundation/FileNameCodec.h"
#include "foundation/FileUtil.h"
#include "foundation/ScopedEnv.h"
#include "foundation/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that cannot be opened gives "<missing>", so it is never mistaken for an empty one.
std::string ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "<missing>";
}

void WriteFile(const QString& path, const QByteArray& data = "x") {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(data);
}

}  // namespace

TEST(FileUtil, SplitPathLinuxForms) {
  // The extension starts at the first dot of the last name, so "archive.tar.gz" splits into
  // "archive" and ".tar.gz", and ".profile" is all extension. A dot in a folder name does not
  // count. For a share, dir repeats the drive, so joining all four parts would double it.
  const struct { const char *path, *drive, *dir, *name, *ext; } cases[] = {
      {"/dir/archive.tar.gz", "", "/dir/", "archive", ".tar.gz"},
      {"a.b.c", "", "", "a", ".b.c"},
      {"/dir/noext", "", "/dir/", "noext", ""},
      {"/dir.d/file", "", "/dir.d/", "file", ""},
      {"/dir/", "", "/dir/", "", ""},
      {"/dir/.profile", "", "/dir/", "", ".profile"},
      {"C:\\dir\\x.txt", "", "", "C:\\dir\\x", ".txt"},  // "\" and ":" are name characters here
      {"//server/share/sub/y.txt", "//server/share", "//server/share/sub/", "y", ".txt"},
      {"//server/share", "//server/share", "//server/", "share", ""},
      {"", "", "", "", ""},
  };
  for (const auto& c : cases) {
    // The question marks show up any part that SplitPath leaves unset.
    QString drive = "?", dir = "?", name = "?", ext = "?";
    SplitPath(c.path, drive, dir, name, ext);
    EXPECT_EQ(drive, c.drive) << c.path;
    EXPECT_EQ(dir, c.dir) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
    EXPECT_EQ(ext, c.ext) << c.path;
  }
}

TEST(FileUtil, CountCharIsExact) {
  EXPECT_EQ(CountChar("a/b/c/", u'/'), 3);
  EXPECT_EQ(CountChar("aAa", u'a'), 2);  // no case folding
  EXPECT_EQ(CountChar("", u'a'), 0);
  // The literal is split because "\xa9e" would be read as one longer hex escape.
  EXPECT_EQ(CountChar(QString::fromUtf8("\xc3\xa9" "e\xc3\xa9"), QChar(0x00E9)), 2);
}

TEST(FileUtil, LongPathAtTheLimit) {
  // 3 + 244 makes 247 characters, the longest path left as it is; one more brings the prefix.
  const QString short247 = "C:\\" + QString(244, u'x');
  ASSERT_EQ(short247.size(), 247);
  EXPECT_EQ(LongPath(short247), short247);
  const QString local248 = short247 + u'y';
  EXPECT_EQ(LongPath(local248), "\\\\?\\" + local248);
  // The share prefix has 15 characters, and 15 + 233 = 248. The two leading backslashes are
  // replaced by the UNC prefix, not kept behind it.
  const QString unc248 = "\\\\server\\share\\" + QString(233, u'z');
  ASSERT_EQ(unc248.size(), 248);
  EXPECT_EQ(LongPath(unc248), "\\\\?\\UNC\\server\\share\\" + QString(233, u'z'));
  EXPECT_EQ(LongPath("/home/me"), "/home/me");
}

class FileUtilAppendLine : public ::testing::Test {
 protected:
  // Must stay ahead of tmpdir_, whose initializer reads its path. Destruction runs the other way
  // round, so TMPDIR is restored before the folder goes.
  QTemporaryDir dir_;
  ScopedEnv tmpdir_{"TMPDIR", EncodeFileName(dir_.path())};
  QString Temp(const QString& name) const { return dir_.path() + u'/' + name; }
};

TEST_F(FileUtilAppendLine, CreatesThenAppendsUtf8Lines) {
  const QString path = AppendLineToTempFile("ForvikLog.txt", "12:00:00.000: one");
  EXPECT_EQ(path, Temp("ForvikLog.txt"));
  EXPECT_EQ(AppendLineToTempFile("ForvikLog.txt", QString::fromUtf8("Gr\xc3\xbc\xc3\x9f" "e")), path);
  EXPECT_EQ(ReadAll(path), "12:00:00.000: one\nGr\xc3\xbc\xc3\x9f" "e\n");
  struct stat st{};
  ASSERT_EQ(stat(EncodeFileName(path).constData(), &st), 0);
  // The log is readable and writable for its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A name with bytes that are not UTF-8 is logged with those bytes.
  AppendLineToTempFile("ForvikLog.txt", DecodeFileName(QByteArray("bad\xff")));
  EXPECT_TRUE(ReadAll(path).ends_with("bad\xff\n"));
}

TEST_F(FileUtilAppendLine, SubFoldersOfTheTempFolderOnly) {
  ASSERT_TRUE(QDir(dir_.path()).mkdir("sub"));
  EXPECT_EQ(AppendLineToTempFile("sub/ThreadLog0.txt", "x"), Temp("sub/ThreadLog0.txt"));
  EXPECT_EQ(ReadAll(Temp("sub/ThreadLog0.txt")), "x\n");

  QTemporaryDir outside;
  // An absolute path, a share, a climb out of the folder, and a climb that first enters "sub". A
  // name that leaves the temp folder gives an empty result, not an exception as the failures in
  // the next test do.
  for (const QString& name : {outside.path() + "/log.txt", QString("//srv/share/log.txt"),
                              QString("../log.txt"), QString("sub/../../log.txt")})
    EXPECT_EQ(AppendLineToTempFile(name, "x"), QString()) << name.toStdString();
  EXPECT_TRUE(QDir(outside.path()).isEmpty());
  // This is where "../log.txt" would have ended up.
  EXPECT_FALSE(QFile::exists(QFileInfo(dir_.path()).path() + "/log.txt"));
}

TEST_F(FileUtilAppendLine, FailuresRaiseAndTouchNothing) {
  ASSERT_TRUE(QDir(dir_.path()).mkdir("adir"));
  EXPECT_THROW(AppendLineToTempFile("adir", "x"), EInOutError);
  // A missing subfolder is not created for the log.
  EXPECT_THROW(AppendLineToTempFile("missing/log.txt", "x"), EInOutError);

  // A link planted at the log's name is not followed.
  QTemporaryDir outside;
  const QString victim = outside.path() + "/victim";
  WriteFile(victim, "keep");
  ASSERT_TRUE(QFile::link(victim, Temp("ForvikLog.txt")));
  EXPECT_THROW(AppendLineToTempFile("ForvikLog.txt", "x"), EInOutError);
  EXPECT_EQ(ReadAll(victim), "keep");
}

TEST(FileUtil, RemoveEmptySubdirsKeepsFilesAndLinks) {
  QTemporaryDir root, outside;
  QDir r(root.path());
  for (const char* d : {"a/b/c", "d/e", "d/f/g", "h"}) ASSERT_TRUE(r.mkpath(d));
  WriteFile(root.path() + "/d/e/file.txt");
  WriteFile(root.path() + "/top.txt");
  ASSERT_TRUE(QDir(outside.path()).mkpath("empty/inner"));
  ASSERT_TRUE(QFile::link(outside.path(), root.path() + "/link"));

  // Works from the bottom up: once c is gone b is empty, and then a. The folder d stays because
  // d/e holds a file, while d/f goes along with g. The root itself is kept, and a trailing slash
  // makes no difference.
  RemoveEmptySubdirs(root.path() + u'/');

  EXPECT_TRUE(r.exists("d/e/file.txt"));
  EXPECT_TRUE(r.exists("top.txt"));
  for (const char* gone : {"a", "d/f", "h"}) EXPECT_FALSE(r.exists(gone)) << gone;
  EXPECT_TRUE(QFileInfo(root.path() + "/link").isSymLink());
  EXPECT_TRUE(QDir(outside.path()).exists("empty/inner"));  // never reached through the link
  EXPECT_TRUE(r.exists());

  QTemporaryDir bare;
  EXPECT_TRUE(RemoveEmptySubdirs(bare.path()));  // no subfolder
  EXPECT_TRUE(QDir(bare.path()).exists());
}

TEST(FileUtil, FindFileOnDrivesSearchPathThenNamesUnderEachRoot) {
  QTemporaryDir bin, other, drive;
  WriteFile(bin.path() + "/tool.bin");
  WriteFile(other.path() + "/Revkeep.exe");
  ASSERT_TRUE(QDir(other.path()).mkdir("adir"));
  ASSERT_TRUE(QDir(drive.path()).mkpath("Zendrel/Util/Revkeep"));
  WriteFile(drive.path() + "/Zendrel/Util/Revkeep/Revkeep");
  ScopedEnv path("PATH", EncodeFileName(bin.path()) + ":/usr/bin:/bin");
  const QStringList root{"/"};

  QString found = "unchanged";
  // Neither full path exists, so the last name, "tool.bin", is looked up along PATH. The third
  // argument turns that search on, and drive letters may be lower case.
  EXPECT_TRUE(FindFileOnDrives({"/nowhere/x", "/somewhere/else/tool.bin"}, found, true, u'c', u'e', root));
  EXPECT_EQ(found, bin.path() + "/tool.bin");
  EXPECT_TRUE(FindFileOnDrives({"/nowhere/x", other.path() + "/Revkeep.exe"}, found, false, u'C', u'Z', root));
  EXPECT_EQ(found, other.path() + "/Revkeep.exe");
  // A Windows name under the second root, found without its ".exe".
  EXPECT_TRUE(FindFileOnDrives({"\\Zendrel\\Util\\Revkeep\\Revkeep.exe"}, found, false, u'C', u'Z',
                               {"/no/such/root", drive.path() + "/"}));
  EXPECT_EQ(found, drive.path() + "/Zendrel/Util/Revkeep/Revkeep");

  found = "unchanged";
  EXPECT_FALSE(FindFileOnDrives({"/somewhere/else/tool.bin"}, found, false, u'C', u'Z', root));  // no path search
  // A folder does not count as a found file, and a relative name is not tried.
  EXPECT_FALSE(FindFileOnDrives({other.path() + "/adir", "relative/Revkeep.exe"}, found, false, u'C', u'Z', root));
  // The file exists, but the range from E to C holds no drive, so nothing is searched.
  EXPECT_FALSE(FindFileOnDrives({other.path() + "/Revkeep.exe"}, found, true, u'E', u'C', root));  // empty range
  EXPECT_FALSE(FindFileOnDrives({"/Zendrel/Util/Revkeep/Revkeep.exe"}, found, false, u'C', u'Z', {}));  // no root
  // Holds after all five failed searches: the output is written only on success.
  EXPECT_EQ(found, "unchanged");
}

TEST(Drives, FixedDriveRootsAreRootAndLocalDisksOnly) {
  const std::vector<TMountEntry> mounts = ParseMountInfo(
      "20 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
      "21 20 8:3 / /home rw - ext4 /dev/sda3 rw\n"
      "22 20 0:5 / /proc rw - proc proc rw\n"
      "23 20 0:30 / /tmp rw - tmpfs tmpfs rw\n"
      "24 20 7:1 / /snap/core/1 ro - squashfs /dev/loop1 ro\n"
      "25 20 11:0 / /media/cd ro - iso9660 /dev/sr0 ro\n"
      "26 20 8:17 / /media/stick rw - vfat /dev/sdb1 rw\n"
      "27 20 0:40 / /mnt/share rw - cifs //server/share rw\n"
      "28 20 8:4 / /data\\040disk rw - xfs /dev/sda4 rw\n"
      "29 20 8:3 / /home rw - ext4 /dev/sda3 rw\n");
  // The callback marks removable mounts, so the stick is left out by that answer. Virtual, loop,
  // optical and network mounts drop out by themselves, and /home, listed twice, appears once.
  const QStringList roots = FixedDriveRootsOf(mounts, [](const QByteArray& MountPoint) { return MountPoint == "/media/stick"; });
  EXPECT_EQ(roots, QStringList({"/", "/home", "/data disk"}));
  EXPECT_EQ(FixedDriveRoots().value(0), QStringLiteral("/"));
}

TEST(Drives, FreeBytesBusTypeAndControlCode) {
  // Device << 16, access << 14, function << 2 and method are combined: 0x2D0000 + 0x1400 =
  // 0x2D1400, and 0x10000 + 0x4000 + 8 + 3 = 0x1400B.
  EXPECT_EQ(CtlCode(0x2D, 0x500, 0, 0), 0x2D1400u);
  EXPECT_EQ(CtlCode(1, 2, 3, 1), 0x1400Bu);

  EXPECT_GE(DriveFreeBytes("/"), 0);
  // -1 means the space could not be read, which keeps 0 free for a full drive.
  EXPECT_EQ(DriveFreeBytes("/no/such/folder/here"), -1);
  EXPECT_EQ(DriveFreeBytes(""), -1);
  EXPECT_EQ(DriveBusType("/no/such/folder/here"), 0u);

  // The USB and the ATA disk both have host and target parts in their paths, so the usb or ata
  // part has to decide. A virtio or purely virtual device gives 0.
  const struct { const char* path; std::uint32_t bus; } cases[] = {
      {"/sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb/sdb1", 7},
      {"/sys/devices/pci0000:00/0000:00:17.0/ata3/host2/target2:0:0/2:0:0:0/block/sda/sda2", 0xB},
      {"/sys/devices/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1/nvme0n1p2", 0x11},
      {"/sys/devices/pci0000:00/0000:00:14.5/mmc_host/mmc0/mmc0:aaaa/block/mmcblk0/mmcblk0p1", 0xC},
      {"/sys/devices/pci0000:00/0000:00:05.0/virtio2/block/vda", 0},
      {"/sys/devices/virtual/block/dm-0", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(BusTypeOfDevicePath(c.path), c.bus) << c.path;
}

TEST(Drives, ScratchDriveIsTheUserTempFolder) {
  const QString drive = FixedDriveWithMostFreeSpace();
  EXPECT_EQ(drive, GetUserTempFolder());
  // The closing slash lets callers append a name directly.
  EXPECT_TRUE(drive.endsWith(u'/'));
  EXPECT_GE(DriveFreeBytes(drive), 0);
}
