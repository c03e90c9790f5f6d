// The synchronization switches end to end: the built program without a display, in a settings
// folder and TMPDIR of the test's own, on two small trees that hold every status, one-sided
// directories on both sides and files masked by the settings file's filter; and the signals that
// stop such a run.

#include "WindowFixture.h"
#include "foundation/FailureCause.h"
#include "foundation/Registry.h"
#include "settings/SettingsKeys.h"
#include "support/DefaultAcl.h"
#include "support/FileSizeLimit.h"
#include "support/WaitUntil.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::int64_t T0 = 1600000000;

// Sends Signal to Process while it runs, nothing once it has ended: its id is 0 then, and
// kill(0) would signal the test's whole process group, the test runner included.
void SignalWhileRunning(QProcess& Process, int Signal) {
  const qint64 pid = Process.processId();
  if (pid > 0) kill(pid_t(pid), Signal);
}
using TFiles = std::map<QString, QByteArray>;

// The permission bits of Path (07777 on failure, which no file here has).
mode_t ModeOf(const QString& Path) {
  struct stat st{};
  return stat(QFile::encodeName(Path).constData(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

// A command line that runs the rest of it under the umask Mask.
QStringList UnderUmask(const char* Mask) {
  return {QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral("umask %1 && exec \"$@\"").arg(QLatin1String(Mask)),
          QStringLiteral("sh")};
}

class SyncEndToEndTest : public TWindowTest {
 protected:
  SyncEndToEndTest() {
    const QString bin = Folder(QStringLiteral("bin"));
    Program = bin + QStringLiteral("forvik");
    EXPECT_TRUE(QFile::copy(QStringLiteral(FORVIK_BINARY), Program));
    TRegistry settings(bin + QStringLiteral("Forvik.ini"));
    settings.OpenKey(ForvikKey, true);
    settings.WriteString(QStringLiteral("FileFilters"), QStringLiteral("*.bak"));
    settings.UpdateFile();
    Day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
  }

  // Fresh trees for one run under Name: L and R.
  void MakeTrees(const QString& Name) {
    L = Folder(Name + QStringLiteral("/L")).chopped(1);
    R = Folder(Name + QStringLiteral("/R")).chopped(1);
    WriteFile(L + "/same.txt", "same", T0);
    WriteFile(R + "/same.txt", "same", T0);
    WriteFile(L + "/left-only.txt", "left only", T0);
    WriteFile(R + "/right-only.txt", "right only", T0);
    WriteFile(L + "/left-newer.txt", "left newer", T0 + 100);
    WriteFile(R + "/left-newer.txt", "right older", T0);
    WriteFile(L + "/right-newer.txt", "left older", T0);
    WriteFile(R + "/right-newer.txt", "right newer", T0 + 100);
    WriteFile(L + "/conflict.txt", "left bytes", T0);
    WriteFile(R + "/conflict.txt", "right", T0);
    Folder(Name + QStringLiteral("/L/ldir/deep"));
    WriteFile(L + "/ldir/deep/f.txt", "f", T0);
    Folder(Name + QStringLiteral("/R/rdir"));
    WriteFile(R + "/rdir/g.txt", "g", T0);
    Folder(Name + QStringLiteral("/L/both"));
    Folder(Name + QStringLiteral("/R/both"));
    WriteFile(L + "/both/b.txt", "b", T0);
    WriteFile(R + "/both/b.txt", "b", T0);
    WriteFile(R + "/both/keep.bak", "masked", T0);
  }
  // Adds a right-only directory that holds nothing but a masked file.
  void AddMaskedRightDirectory() {
    ASSERT_TRUE(QDir().mkpath(R + "/rmasked"));
    WriteFile(R + "/rmasked/x.bak", "masked dir", T0);
  }

  struct TRun {
    int Status = -1;
    QString Err;
  };
  // Starts the program on L and R with Args (see StopAtOpen); Finish waits for its end.
  void Start(QProcess& Process, QStringList Args, const QStringList& Prefix = {}) {
    Args = QStringList{L, R, QStringLiteral("-TIMESTAMP"), QStringLiteral("-SIZE")} + Args +
           QStringList{QStringLiteral("-QUIT_WHEN_CLEAN"), QStringLiteral("-NOGUI")};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QLatin1String(name));
    env.insert(QStringLiteral("HOME"), Folder(QStringLiteral("home")));
    env.insert(QStringLiteral("TMPDIR"), Folder(QStringLiteral("tmp")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), Folder(QStringLiteral("xdg")));
    if (!StopAtOpen.isEmpty()) {
      env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(FORVIK_STOP_AT_OPEN_LIBRARY));
      env.insert(QStringLiteral("FORVIK_STOP_AT_OPEN"), StopAtOpen);
      env.insert(QStringLiteral("FORVIK_STOP_AT_OPEN_IN"), StopAtOpenIn);
      // A sanitizer's runtime then no longer comes first, which it would take for an error.
      env.insert(QStringLiteral("ASAN_OPTIONS"),
                 env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
    }
    Process.setProcessEnvironment(env);
    Process.setWorkingDirectory(Dir.path());
    if (Prefix.isEmpty()) Process.start(Program, Args);
    else Process.start(Prefix[0], Prefix.mid(1) + QStringList{Program} + Args);
  }
  // The run's status and standard error; Status -1 when it crashed or had not ended by Limit.
  static TRun Finish(QProcess& Process, int LimitMs = int(GenerousWait.count())) {
    TRun run;
    if (Process.state() != QProcess::NotRunning && !Process.waitForFinished(LimitMs)) {
      Process.kill();
      Process.waitForFinished();
      ADD_FAILURE() << "forvik did not end";
      return run;
    }
    run.Status = Process.exitStatus() == QProcess::NormalExit ? Process.exitCode() : -1;
    run.Err = QString::fromUtf8(Process.readAllStandardError());
    return run;
  }
  TRun Forvik(const QStringList& Args, const QStringList& Prefix = {}) {
    QProcess process;
    Start(process, Args, Prefix);
    return Finish(process);
  }

  // Every file below Root (relative path -> bytes), without masked files and backups.
  static TFiles Files(const QString& Root, bool WithHidden = false) {
    TFiles files;
    QDirIterator it(Root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      const QString rel = path.mid(Root.size() + 1);
      if (!WithHidden && (rel.endsWith(QLatin1String(".bak")) || rel.contains(QLatin1String("Obsolete/")))) continue;
      QFile f(path);
      files[rel] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    return files;
  }
  static QByteArray Read(const QString& Path) {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
  }
  // WriteFile, its folders made first.
  static void Put(const QString& Path, const QByteArray& Text, std::int64_t ModifiedSeconds) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(Path).path()));
    WriteFile(Path, Text, ModifiedSeconds);
  }
  // The directory filter of the settings file ("" for none).
  void FilterDirectories(const QString& Filter) {
    TRegistry settings(Folder(QStringLiteral("bin")) + QStringLiteral("Forvik.ini"));
    settings.OpenKey(ForvikKey, true);
    settings.WriteString(QStringLiteral("DirectoryFilters"), Filter);
    settings.UpdateFile();
  }
  // Every file below Root in an "Obsolete" folder: relative path -> bytes and modification time.
  static std::map<QString, std::pair<QByteArray, std::int64_t>> Backups(const QString& Root) {
    std::map<QString, std::pair<QByteArray, std::int64_t>> backups;
    for (const auto& [file, bytes] : Files(Root, true))
      if (file.startsWith(QLatin1String("Obsolete/")) || file.contains(QLatin1String("/Obsolete/")))
        backups[file] = {bytes, QFileInfo(Root + u'/' + file).lastModified().toSecsSinceEpoch()};
    return backups;
  }

  QString Program, L, R, Day;
  // When set, a run started stops itself (SIGSTOP) where it first opens a file of the folder
  // StopAtOpenIn whose name holds StopAtOpen.
  QString StopAtOpen, StopAtOpenIn;
};

}  // namespace

TEST_F(SyncEndToEndTest, SynchronizeLeftToRightMakesTheRightAnImageButKeepsMaskedFiles) {
  MakeTrees(QStringLiteral("plain"));
  const TRun run = Forvik({QStringLiteral("-SYNCHRONIZE_LEFT_TO_RIGHT")});
  EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
  EXPECT_EQ(Files(R), Files(L));
  EXPECT_EQ(Read(R + "/both/keep.bak"), "masked");
  EXPECT_FALSE(QFile::exists(R + "/rdir"));
}

TEST_F(SyncEndToEndTest, ATargetOnlyDirectoryHoldingAMaskedFileGivesTheFailureStatus) {
  MakeTrees(QStringLiteral("masked"));
  AddMaskedRightDirectory();
  const TRun run = Forvik({QStringLiteral("-SYNCHRONIZE_LEFT_TO_RIGHT"), QStringLiteral("-SINGLETHREADED")});
  EXPECT_EQ(run.Status, 3) << run.Err.toStdString();
  EXPECT_TRUE(run.Err.contains(QStringLiteral("directory not removed: ") + R + "/rmasked")) << run.Err.toStdString();
  EXPECT_EQ(Files(R), Files(L));
  EXPECT_EQ(Read(R + "/rmasked/x.bak"), "masked dir");
}

TEST_F(SyncEndToEndTest, BackupMovesEveryOverwrittenOrRemovedFileIntoTodaysFolder) {
  MakeTrees(QStringLiteral("backup"));
  const TRun run = Forvik({QStringLiteral("-SYNCHRONIZE_LEFT_TO_RIGHT"), QStringLiteral("-BACKUP")});
  EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
  EXPECT_EQ(Files(R), Files(L));
  const QString obsolete = R + "/Obsolete/" + Day;
  EXPECT_EQ(Read(obsolete + "/right-only.txt"), "right only");
  EXPECT_EQ(Read(obsolete + "/left-newer.txt"), "right older");
  EXPECT_EQ(Read(obsolete + "/right-newer.txt"), "right newer");
  EXPECT_EQ(Read(obsolete + "/conflict.txt"), "right");
  EXPECT_EQ(Read(R + "/rdir/Obsolete/" + Day + "/g.txt"), "g");
  EXPECT_EQ(Read(R + "/both/keep.bak"), "masked");
}

// Three runs with backups on one day, the source changed before each: each brings the target up
// to date and keeps the version it replaces with its own time, also when the name in the day
// folder is taken (the backup then takes a free one beside it), with and without the backup
// folders left out by the directory filter.
TEST_F(SyncEndToEndTest, ThreeBackupRunsOnOneDayKeepEveryVersion) {
  for (const bool filtered : {false, true}) {
    SCOPED_TRACE(filtered ? "Obsolete filtered out" : "no directory filter");
    FilterDirectories(filtered ? QStringLiteral("Obsolete") : QString());
    const QString name = filtered ? QStringLiteral("three-filtered") : QStringLiteral("three");
    L = Folder(name + QStringLiteral("/L")).chopped(1);
    R = Folder(name + QStringLiteral("/R")).chopped(1);
    Put(R + "/f.txt", "v1", T0);
    std::multiset<std::pair<QByteArray, std::int64_t>> expected;
    for (int v = 2; v <= 4; ++v) {
      Put(L + "/f.txt", "v" + QByteArray::number(v), T0 + v * 100);
      const TRun run = Forvik({QStringLiteral("-SYNCHRONIZE_LEFT_TO_RIGHT"), QStringLiteral("-BACKUP")});
      EXPECT_EQ(run.Status, 0) << "run " << v - 1 << ": " << run.Err.toStdString();
      EXPECT_EQ(Read(R + "/f.txt"), "v" + QByteArray::number(v)) << "run " << v - 1;
      expected.insert({"v" + QByteArray::number(v - 1), v == 2 ? T0 : T0 + (v - 1) * 100});
      std::multiset<std::pair<QByteArray, std::int64_t>> kept;
      for (const auto& [file, backup] : Backups(R)) kept.insert(backup);
      EXPECT_EQ(kept, expected) << "run " << v - 1;
    }
    if (filtered) {
      const QString day = R + "/Obsolete/" + Day;
      EXPECT_EQ(QDir(day).entryList(QDir::Files),
                QStringList({QStringLiteral("f (2).txt"), QStringLiteral("f (3).txt"), QStringLiteral("f.txt")}));
      EXPECT_FALSE(QFile::exists(day + "/Obsolete"));
    }
  }
}

// With "Obsolete" left out by the directory filter, no later run, in any direction, with or
// without backups, deletes, copies, backs up or nests a backup folder, nor removes the folder
// that holds one; here both sides hold a backup folder of the same name with other contents.
TEST_F(SyncEndToEndTest, FilteredBackupFoldersAreLeftAloneByEveryRun) {
  FilterDirectories(QStringLiteral("Obsolete"));
  const struct {
    QStringList Args;
    bool ToLeft;  // f.txt goes from right to left
  } runs[] = {
      {{QStringLiteral("-SYNCHRONIZE_LEFT_TO_RIGHT")}, false},
      {{QStringLiteral("-SYNCHRONIZE_LEFT_TO_RIGHT"), QStringLiteral("-BACKUP")}, false},
      {{QStringLiteral("-SYNCHRONIZE_RIGHT_TO_LEFT")}, true},
      {{QStringLiteral("-SYNCHRONIZE_RIGHT_TO_LEFT"), QStringLiteral("-BACKUP")}, true},
      {{QStringLiteral("-SYNCHRONIZE_TWO_WAY")}, false},
      {{QStringLiteral("-SYNCHRONIZE_TWO_WAY"), QStringLiteral("-BACKUP")}, false},
  };
  for (const auto& [args, toLeft] : runs) {
    SCOPED_TRACE(args.join(u' ').toStdString());
    const QString name = args.join(QString()).remove(u'-');
    L = Folder(name + QStringLiteral("/L")).chopped(1);
    R = Folder(name + QStringLiteral("/R")).chopped(1);
    Put(L + "/Obsolete/2020-01-01/a.txt", "left backup", T0);
    Put(R + "/Obsolete/2020-01-01/a.txt", "right backup, longer", T0 + 50);
    Put(L + "/lsub/Obsolete/2020-01-01/b.txt", "only a backup on the left", T0);
    Put(R + "/rsub/Obsolete/2020-01-01/c.txt", "only a backup on the right", T0);
    Put(L + "/f.txt", "left newer", T0 + 100);
    Put(R + "/f.txt", "right older", T0);
    Put(L + "/left-only.txt", "left only", T0);
    Put(R + "/right-only.txt", "right only", T0);
    const auto leftBefore = Backups(L);
    const auto rightBefore = Backups(R);
    const TRun run = Forvik(args);
    EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
    // The run did its work ...
    EXPECT_EQ(Read(toLeft ? L + "/f.txt" : R + "/f.txt"), toLeft ? "right older" : "left newer");
    // ... and every earlier backup is where it was, as it was; new ones only in today's folders.
    for (const auto& [side, before] : {std::pair{L, leftBefore}, std::pair{R, rightBefore}}) {
      auto after = Backups(side);
      for (auto it = after.begin(); it != after.end();)
        it = it->first.contains(QStringLiteral("Obsolete/") + Day + u'/') ? after.erase(it) : std::next(it);
      EXPECT_EQ(after, before) << side.toStdString();
      for (const auto& [file, backup] : Backups(side))
        EXPECT_EQ(file.count(QStringLiteral("Obsolete/")), 1) << "nested: " << file.toStdString();
    }
    EXPECT_TRUE(QFileInfo(L + "/lsub").isDir());
    EXPECT_TRUE(QFileInfo(R + "/rsub").isDir());
  }
}

// Backup folders as ordinary contents (no directory filter), on both sides with other bytes under
// one name: a run with backups in any direction loses neither side's backup; the one it replaces
// is kept in a backup folder of its own.
TEST_F(SyncEndToEndTest, BackupFoldersOnBothSidesLoseNothingToARunWithBackups) {
  FilterDirectories(QString());
  const QStringList directions{QStringLiteral("-SYNCHRONIZE_LEFT_TO_RIGHT"), QStringLiteral("-SYNCHRONIZE_RIGHT_TO_LEFT"),
                               QStringLiteral("-SYNCHRONIZE_TWO_WAY")};
  for (const QString& direction : directions) {
    SCOPED_TRACE(direction.toStdString());
    L = Folder(QStringLiteral("both-sides") + direction + QStringLiteral("/L")).chopped(1);
    R = Folder(QStringLiteral("both-sides") + direction + QStringLiteral("/R")).chopped(1);
    Put(L + "/Obsolete/2020-01-01/a.txt", "the left's backup", T0 + 100);
    Put(R + "/Obsolete/2020-01-01/a.txt", "the right's backup", T0);
    const TRun run = Forvik({direction, QStringLiteral("-BACKUP")});
    EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
    for (const auto& [side, bytes] : {std::pair{L, QByteArray("the left's backup")}, std::pair{R, QByteArray("the right's backup")}}) {
      bool kept = false;
      for (const auto& [file, backup] : Backups(side)) kept = kept || backup.first == bytes;
      EXPECT_TRUE(kept) << "lost on " << side.toStdString() << ": " << bytes.constData();
    }
  }
}

// A folder that exists when the plan creates it counts as created: a two-way run with backups
// makes "Obsolete" on the left for its own backup, and the second direction, which creates the
// right's backup folder on the left, finds it there.
TEST_F(SyncEndToEndTest, AFolderThatIsThereAlreadyCountsAsCreated) {
  L = Folder(QStringLiteral("exists/L")).chopped(1);
  R = Folder(QStringLiteral("exists/R")).chopped(1);
  Put(L + "/a.txt", "a new", T0 + 100);
  Put(R + "/a.txt", "a old", T0);
  Put(R + "/b.txt", "b new", T0 + 100);
  Put(L + "/b.txt", "b old", T0);
  const TRun run = Forvik({QStringLiteral("-SYNCHRONIZE_TWO_WAY"), QStringLiteral("-BACKUP")});
  EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
  EXPECT_FALSE(run.Err.contains(QStringLiteral("not created"))) << run.Err.toStdString();
  EXPECT_EQ(Read(R + "/a.txt"), "a new");
  EXPECT_EQ(Read(L + "/b.txt"), "b new");
  EXPECT_EQ(Read(R + "/Obsolete/" + Day + "/a.txt"), "a old");
  EXPECT_EQ(Read(L + "/Obsolete/" + Day + "/b.txt"), "b old");
}

TEST_F(SyncEndToEndTest, KeepRecentSparesNewerTargetFiles) {
  MakeTrees(QStringLiteral("recent"));
  const TRun run = Forvik({QStringLiteral("-SYNCHRONIZE_LEFT_TO_RIGHT"), QStringLiteral("-KEEP_RECENT")});
  EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
  TFiles expected = Files(L);
  expected[QStringLiteral("right-newer.txt")] = "right newer";
  EXPECT_EQ(Files(R), expected);
}

TEST_F(SyncEndToEndTest, SynchronizeRightToLeftMakesTheLeftAnImage) {
  MakeTrees(QStringLiteral("rtl"));
  const TRun run = Forvik({QStringLiteral("-SYNCHRONIZE_RIGHT_TO_LEFT")});
  EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
  EXPECT_EQ(Files(L), Files(R));
  EXPECT_FALSE(QFile::exists(L + "/ldir"));
  EXPECT_FALSE(QFile::exists(L + "/both/keep.bak"));  // masked: not copied
}

TEST_F(SyncEndToEndTest, TwoWayAndCopiesDeleteNothing) {
  const struct {
    const char* Switch;
    bool ToRight, ToLeft;
  } cases[] = {{"-SYNCHRONIZE_TWO_WAY", true, true}, {"-COPY_LEFT_TO_RIGHT", true, false}, {"-COPY_RIGHT_TO_LEFT", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Switch);
    MakeTrees(QString::fromLatin1(c.Switch).mid(1));
    const TFiles left = Files(L, true);
    const TFiles right = Files(R, true);
    const TRun run = Forvik({QString::fromLatin1(c.Switch)});
    // conflict.txt: the two-way run leaves it different, which it names; copies leave it by design.
    const bool twoWay = c.ToRight && c.ToLeft;
    EXPECT_EQ(run.Status, twoWay ? 3 : 0) << run.Err.toStdString();
    EXPECT_EQ(run.Err.contains(QStringLiteral("left different, neither side newer: /conflict.txt")), twoWay)
        << run.Err.toStdString();
    for (const auto& [name, bytes] : left) EXPECT_TRUE(QFile::exists(L + u'/' + name)) << name.toStdString();
    for (const auto& [name, bytes] : right) EXPECT_TRUE(QFile::exists(R + u'/' + name)) << name.toStdString();
    EXPECT_EQ(Read(R + "/left-only.txt"), c.ToRight ? "left only" : "<none>");
    EXPECT_EQ(Read(R + "/ldir/deep/f.txt"), c.ToRight ? "f" : "<none>");
    EXPECT_EQ(Read(R + "/left-newer.txt"), c.ToRight ? "left newer" : "right older");
    EXPECT_EQ(Read(L + "/right-only.txt"), c.ToLeft ? "right only" : "<none>");
    EXPECT_EQ(Read(L + "/right-newer.txt"), c.ToLeft ? "right newer" : "left older");
    EXPECT_EQ(Read(R + "/conflict.txt"), "right");  // neither newer: copies leave it
  }
}

namespace {

// A tmpfs of its own mounted on a folder for the object's life, where the test may mount one
// (as root with the capability to).
class TSmallTmpfs {
 public:
  TSmallTmpfs(const QString& Folder, const char* Options) : FFolder(QFile::encodeName(Folder)) {
    FMounted = mount("tmpfs", FFolder.constData(), "tmpfs", 0, Options) == 0;
    if (!FMounted) FError = QString::fromLocal8Bit(strerror(errno));
  }
  ~TSmallTmpfs() {
    if (FMounted) umount2(FFolder.constData(), MNT_DETACH);
  }
  TSmallTmpfs(const TSmallTmpfs&) = delete;
  TSmallTmpfs& operator=(const TSmallTmpfs&) = delete;
  bool Mounted() const { return FMounted; }
  const QString& Error() const { return FError; }

 private:
  QByteArray FFolder;
  bool FMounted = false;
  QString FError;
};

// The lines of Text that begin with Prefix.
QStringList LinesStartingWith(const QString& Text, const QString& Prefix) {
  QStringList lines;
  for (const QString& line : Text.split(QRegularExpression(QStringLiteral("\r?\n"))))
    if (line.startsWith(Prefix)) lines << line;
  return lines;
}

}  // namespace

// Twenty files of 1 MiB onto a target that fills up: the run gives the failure status, and every
// line that names a file still not copied names the cause the system gave. The target is an 8 MiB
// tmpfs where one can be mounted ("No space left on device"), and always a file-size limit of
// the run ("File too large"); plain and with backups of the older files it replaces.
TEST_F(SyncEndToEndTest, EveryFailureLineOfAFullTargetNamesItsCause) {
  constexpr int MiB = 1 << 20;
  const struct {
    const char* Way;
    bool Backup;
  } cases[] = {{"tmpfs", false}, {"tmpfs", true}, {"limit", false}, {"limit", true}};
  for (const auto& c : cases) {
    const QString name = QLatin1String(c.Way) + (c.Backup ? QStringLiteral("-backup") : QStringLiteral("-plain"));
    SCOPED_TRACE(name.toStdString());
    L = Folder(name + QStringLiteral("/L")).chopped(1);
    R = Folder(name + QStringLiteral("/R")).chopped(1);
    std::optional<TSmallTmpfs> tmpfs;
    QString cause = QStringLiteral("File too large");
    if (QLatin1String(c.Way) == QLatin1String("tmpfs")) {
      tmpfs.emplace(R, "size=8m");
      if (!tmpfs->Mounted()) {
        std::printf("no tmpfs can be mounted here (%s): the file-size limit stands for the full disk\n",
                    tmpfs->Error().toLocal8Bit().constData());
        continue;
      }
      cause = QStringLiteral("No space left on device");
    }
    QStringList names;
    for (int i = 0; i < 20; ++i) {
      names << QStringLiteral("f%1.bin").arg(i, 2, 10, QChar(u'0'));
      WriteFile(L + u'/' + names.last(), QByteArray(MiB, char('a' + i)), T0 + 100);
      if (c.Backup) WriteFile(R + u'/' + names.last(), "old", T0);
    }
    QStringList args{QStringLiteral("-SYNCHRONIZE_LEFT_TO_RIGHT")};
    if (c.Backup) args << QStringLiteral("-BACKUP");
    TRun run;
    if (tmpfs) {
      run = Forvik(args);
    } else {
      const TFileSizeLimit limit(MiB / 2);
      run = Forvik(args);
    }
    EXPECT_EQ(run.Status, 3) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(QStringLiteral("Still not copied:"))) << run.Err.toStdString();
    const QStringList failures = LinesStartingWith(run.Err, L + u'/');
    EXPECT_FALSE(failures.isEmpty()) << run.Err.toStdString();
    for (const QString& line : failures) EXPECT_TRUE(line.endsWith(QStringLiteral(": ") + cause)) << line.toStdString();
    for (int i = 0; i < 20; ++i) {
      const QByteArray bytes = Read(R + u'/' + names[i]);
      if (bytes != QByteArray(MiB, char('a' + i))) {
        EXPECT_EQ(bytes, c.Backup ? QByteArray("old") : QByteArray("<none>")) << names[i].toStdString();
      }
    }
  }
}

// A pair that a two-way run leaves different, neither side newer (the same time and another
// size; the same time and size and other contents under -CONTENT): named on standard error and
// in the log (-LOGSTATUS), the run's status 3, both files untouched, and the rest synchronized.
TEST_F(SyncEndToEndTest, TwoWayNamesThePairsItLeavesDifferent) {
  const struct {
    const char* Name;
    QStringList Args;
    QByteArray Left, Right;
  } cases[] = {{"size", {}, "left bytes", "right"},
               {"content", {QStringLiteral("-CONTENT")}, "left", "rite"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString name = QStringLiteral("twoway-") + QLatin1String(c.Name);
    L = Folder(name + QStringLiteral("/L")).chopped(1);
    R = Folder(name + QStringLiteral("/R")).chopped(1);
    WriteFile(L + "/pair.txt", c.Left, T0);
    WriteFile(R + "/pair.txt", c.Right, T0);
    WriteFile(L + "/left-only.txt", "left only", T0);
    QFile::remove(Folder(QStringLiteral("tmp")) + QStringLiteral("ForvikLog.txt"));
    const TRun run = Forvik(c.Args + QStringList{QStringLiteral("-SYNCHRONIZE_TWO_WAY"), QStringLiteral("-LOGSTATUS")});
    EXPECT_EQ(run.Status, 3) << run.Err.toStdString();
    const QString line = QStringLiteral("left different, neither side newer: /pair.txt");
    EXPECT_EQ(run.Err.count(line), 1) << run.Err.toStdString();
    EXPECT_TRUE(Read(Folder(QStringLiteral("tmp")) + QStringLiteral("ForvikLog.txt")).contains(line.toUtf8()));
    EXPECT_EQ(Read(L + "/pair.txt"), c.Left);
    EXPECT_EQ(Read(R + "/pair.txt"), c.Right);
    EXPECT_EQ(Read(R + "/left-only.txt"), "left only");
  }
}

TEST_F(SyncEndToEndTest, QuitWithConfirmationReportsTheCounts) {
  MakeTrees(QStringLiteral("confirm"));
  QStringList args{QStringLiteral("-SYNCHRONIZE_TWO_WAY")};
  const TRun run = Forvik(args + QStringList{QStringLiteral("-QUIT_WITH_CONFIRMATION")});
  EXPECT_EQ(run.Status, 3) << run.Err.toStdString();  // conflict.txt is left different
  EXPECT_TRUE(run.Err.contains(QStringLiteral("synchronization completed:"))) << run.Err.toStdString();
  // Both directions: the one-sided file, the newer file and the one-sided directory's file each way.
  EXPECT_TRUE(run.Err.contains(QStringLiteral("Files copied: 6"))) << run.Err.toStdString();
  EXPECT_TRUE(run.Err.contains(QStringLiteral("Files deleted: 0")));
  EXPECT_TRUE(run.Err.contains(QStringLiteral("Failed: 0")));
}

TEST_F(SyncEndToEndTest, BothSynchronizeDirectionsAreRefusedAndChangeNothing) {
  MakeTrees(QStringLiteral("both"));
  const TFiles left = Files(L, true);
  const TFiles right = Files(R, true);
  const TRun run = Forvik({QStringLiteral("-SYNCHRONIZE_LEFT_TO_RIGHT"), QStringLiteral("-SYNCHRONIZE_RIGHT_TO_LEFT")});
  EXPECT_NE(run.Status, 0);
  EXPECT_TRUE(run.Err.contains(QStringLiteral("Not allowed to pass both SYNCHRONIZE_LEFT_TO_RIGHT and SYNCHRONIZE_RIGHT_TO_LEFT")))
      << run.Err.toStdString();
  EXPECT_EQ(Files(L, true), left);
  EXPECT_EQ(Files(R, true), right);
}

TEST_F(SyncEndToEndTest, AnUnreadableSourceFolderLeavesItsCounterpartAlone) {
  MakeTrees(QStringLiteral("unreadable"));
  ASSERT_TRUE(QDir().mkpath(L + "/locked"));
  WriteFile(L + "/locked/inside.txt", "inside", T0);
  ASSERT_TRUE(QDir().mkpath(R + "/locked/sub"));
  WriteFile(R + "/locked/only-right.txt", "keep me", T0);
  WriteFile(R + "/locked/sub/deep.txt", "keep me too", T0);
  ASSERT_EQ(chmod(QFile::encodeName(L + "/locked").constData(), 0), 0);
  QStringList prefix;
  if (geteuid() == 0) {
    // Root reads any folder: the run drops the capabilities that let it.
    prefix = {QStringLiteral("/usr/bin/setpriv"), QStringLiteral("--inh-caps=-dac_override,-dac_read_search"),
              QStringLiteral("--bounding-set=-dac_override,-dac_read_search")};
    QProcess probe;
    probe.start(prefix[0], prefix.mid(1) + QStringList{QStringLiteral("/bin/ls"), L + "/locked"});
    probe.waitForFinished();
    if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() == 0) {
      chmod(QFile::encodeName(L + "/locked").constData(), 0755);
      GTEST_SKIP() << "capabilities cannot be dropped here, so root reads the folder";
    }
  }
  const TFiles before = Files(R + "/locked", true);
  const TRun run = Forvik({QStringLiteral("-SYNCHRONIZE_LEFT_TO_RIGHT")}, prefix);
  chmod(QFile::encodeName(L + "/locked").constData(), 0755);
  EXPECT_EQ(run.Status, 3) << run.Err.toStdString();
  EXPECT_TRUE(run.Err.contains(QStringLiteral("left out (not listable): /locked"))) << run.Err.toStdString();
  EXPECT_EQ(Files(R + "/locked", true), before);
  EXPECT_EQ(Read(R + "/left-only.txt"), "left only");  // the rest is synchronized
  EXPECT_FALSE(QFile::exists(R + "/right-only.txt"));
}

TEST_F(SyncEndToEndTest, AnOperationThatKeepsFailingGivesTheFailureStatus) {
  MakeTrees(QStringLiteral("failing"));
  // ldir must become a directory on the right, but a file has its name there since... always.
  WriteFile(R + "/ldir", "a file in the way", T0);
  const TRun run = Forvik({QStringLiteral("-COPY_LEFT_TO_RIGHT")});
  EXPECT_EQ(run.Status, 3) << run.Err.toStdString();
  EXPECT_TRUE(run.Err.contains(QStringLiteral("Still not copied:"))) << run.Err.toStdString();
  EXPECT_EQ(Read(R + "/ldir"), "a file in the way");
  EXPECT_EQ(Read(R + "/left-only.txt"), "left only");
}

// Every failure of a large run is named on standard error, one whole line each ending in LF
// alone, none cut and no "..." after them: 5,000 copies into a folder whose name a file holds on
// the target (which fails for root as for anyone).
TEST_F(SyncEndToEndTest, EveryFailureOfALargeRunIsNamedOnALineOfItsOwn) {
  constexpr int Failures = 5000;
  L = Folder(QStringLiteral("large/L")).chopped(1);
  R = Folder(QStringLiteral("large/R")).chopped(1);
  Folder(QStringLiteral("large/L/ldir"));
  QStringList names;
  for (int i = 0; i < Failures; ++i) {
    names << L + QStringLiteral("/ldir/f%1.txt").arg(i, 4, 10, QLatin1Char('0'));
    WriteFile(names.last(), "x", T0);
  }
  WriteFile(R + "/ldir", "a file in the way", T0);
  const TRun run = Forvik({QStringLiteral("-COPY_LEFT_TO_RIGHT")});
  EXPECT_EQ(run.Status, 3);
  EXPECT_FALSE(run.Err.contains(u'\r'));
  EXPECT_TRUE(run.Err.endsWith(u'\n'));
  const QStringList lines = run.Err.split(u'\n');
  EXPECT_FALSE(lines.contains(QStringLiteral("..."))) << "nothing was cut";
  std::set<QString> named;
  for (const QString& line : LinesStartingWith(run.Err, L + QStringLiteral("/ldir/"))) {
    const qsizetype colon = line.indexOf(QStringLiteral(": "));
    ASSERT_GT(colon, 0) << "a cause: " << line.toStdString();
    named.insert(line.left(colon));
  }
  EXPECT_EQ(named.size(), std::size_t(Failures));
  for (const QString& name : names) EXPECT_TRUE(named.count(name)) << name.toStdString();
  EXPECT_EQ(Read(R + "/ldir"), "a file in the way");
}

// Backups that cannot be made (the folder "Obsolete" is a file) are named as backups, and the
// files they guard stay as they were.
TEST_F(SyncEndToEndTest, BackupsThatCannotBeMadeAreNamedAsBackups) {
  L = Folder(QStringLiteral("nobackup/L")).chopped(1);
  R = Folder(QStringLiteral("nobackup/R")).chopped(1);
  WriteFile(L + "/f.txt", "newer", T0 + 100);
  WriteFile(R + "/f.txt", "older", T0);
  WriteFile(R + "/Obsolete", "a file in the way", T0);
  const TRun run = Forvik({QStringLiteral("-COPY_LEFT_TO_RIGHT"), QStringLiteral("-BACKUP")});
  EXPECT_EQ(run.Status, 3) << run.Err.toStdString();
  const QStringList lines = run.Err.split(u'\n');
  const qsizetype head = lines.indexOf(QStringLiteral("Still not backed up:"));
  ASSERT_GE(head, 0) << run.Err.toStdString();
  ASSERT_LT(head + 1, lines.size());
  EXPECT_TRUE(lines[head + 1].startsWith(R + "/f.txt")) << run.Err.toStdString();
  EXPECT_FALSE(run.Err.contains(QStringLiteral("Still not moved"))) << run.Err.toStdString();
  EXPECT_EQ(Read(R + "/f.txt"), "older");
}

namespace {

// Waits until Process stands stopped (true) or has ended (false), for at most two minutes.
bool WaitUntilStopped(QProcess& Process) {
  const QString stat = QStringLiteral("/proc/%1/stat").arg(Process.processId());
  const QDeadlineTimer deadline(GenerousWait);
  while (Process.state() == QProcess::Running && !deadline.hasExpired()) {
    QFile file(stat);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = file.readAll();
    const qsizetype end = line.lastIndexOf(')');
    if (end < 0 || QByteArray("ZX").contains(line.mid(end + 2, 1))) return false;
    if (line.mid(end + 2, 1) == "T") return true;
    Process.waitForFinished(10);
  }
  return false;
}

}  // namespace

namespace {

// Counts the names created, moved in and moved out in the given folders and the folders below
// them that exist when it starts. Folders made later are not watched: a watch added after the
// program has already written into such a folder would see a share of its events that depends
// on timing, and the count must be the same for every run of the same work.
class TTreeEvents {
 public:
  explicit TTreeEvents(const QStringList& Roots) : FFd(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    for (const QString& root : Roots) {
      Watch(root);
      QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
      while (it.hasNext()) Watch(it.next());
    }
  }
  ~TTreeEvents() { close(FFd); }
  TTreeEvents(const TTreeEvents&) = delete;
  TTreeEvents& operator=(const TTreeEvents&) = delete;

  // Waits until Count events are seen: true then; false when Process ended first.
  bool WaitFor(QProcess& Process, int Count) {
    while (FSeen < Count) {
      if (ReadReady()) continue;
      Process.waitForFinished(0);
      if (Process.state() != QProcess::Running) {
        while (ReadReady()) {
        }
        return FSeen >= Count;
      }
    }
    return true;
  }

  // Waits until Process ends and returns every event seen.
  int CountUntilEnd(QProcess& Process) {
    while (Process.state() == QProcess::Running) {
      if (!ReadReady()) Process.waitForFinished(0);
    }
    while (ReadReady()) {
    }
    return FSeen;
  }

 private:
  void Watch(const QString& Folder) {
    inotify_add_watch(FFd, QFile::encodeName(Folder).constData(), IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO);
  }
  // Reads the events that are ready or come within a moment; false when none came.
  bool ReadReady() {
    pollfd ready{FFd, POLLIN, 0};
    if (poll(&ready, 1, 10) <= 0) return false;
    alignas(inotify_event) char events[16384];
    const ssize_t got = read(FFd, events, sizeof events);
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      at += ssize_t(sizeof(inotify_event) + event->len);
      if (event->len > 0) ++FSeen;
    }
    return got > 0;
  }
  int FFd;
  int FSeen = 0;
};

// The file name a backup was made from: the last component without a " (n)" before the suffix.
QString BackedUpName(const QString& Path) {
  QString name = Path.mid(Path.lastIndexOf(u'/') + 1);
  static const QRegularExpression number(QStringLiteral(" \\(\\d+\\)(?=\\.[^.]*$|$)"));
  return name.remove(number);
}

}  // namespace

// A run with backups killed (SIGKILL) at moments spread over it, after the Nth name created or
// moved in the sides' folders (a whole run of the same work, not killed, counts them first):
// every target path still holds its old or its new bytes, a removed file is in its backup, every
// backup is a true copy of the file it was made from; the run after it completes the work and
// keeps all that. One way with the backup folders as ordinary contents, two ways with them left
// out by the directory filter.
TEST_F(SyncEndToEndTest, AKillAtAnyMomentOfABackupRunLosesNothing) {
  constexpr int Pairs = 120;
  constexpr int OneSided = 15;
  const auto bytes = [](const char* What, int I) {
    return QByteArray(What) + QByteArray(64 + (I * 97) % 4000, char('a' + I % 26));
  };
  for (const bool twoWay : {false, true}) {
    FilterDirectories(twoWay ? QStringLiteral("Obsolete") : QString());
    const QStringList args{twoWay ? QStringLiteral("-SYNCHRONIZE_TWO_WAY") : QStringLiteral("-SYNCHRONIZE_LEFT_TO_RIGHT"),
                           QStringLiteral("-BACKUP")};
    // Per side: the bytes each name had (old) and the bytes the run gives it (new; absent: removed).
    std::map<QString, QByteArray> old[2], fresh[2];
    const auto makePair = [&](const QString& Name) {
      L = Folder(Name + QStringLiteral("/L")).chopped(1);
      R = Folder(Name + QStringLiteral("/R")).chopped(1);
      for (auto& side : old) side.clear();
      for (auto& side : fresh) side.clear();
      for (int i = 0; i < Pairs; ++i) {
        const QString file = QStringLiteral("d%1/f%2.bin").arg(i % 3).arg(i);
        const bool leftNewer = !twoWay || i % 2 == 0;
        const QByteArray l = bytes("left", i), r = bytes("right", i);
        Put(L + u'/' + file, l, T0 + (leftNewer ? 100 : 0));
        Put(R + u'/' + file, r, T0 + (leftNewer ? 0 : 100));
        old[0][file] = l;
        old[1][file] = r;
        fresh[0][file] = leftNewer ? l : r;
        fresh[1][file] = leftNewer ? l : r;
      }
      for (int i = 0; i < OneSided; ++i) {
        const QString file = QStringLiteral("d%1/r%2.bin").arg(i % 3).arg(i);
        Put(R + u'/' + file, bytes("right only", i), T0);
        old[1][file] = bytes("right only", i);
        if (twoWay) fresh[1][file] = fresh[0][file] = old[1][file];
      }
    };
    makePair(QStringLiteral("count-%1").arg(twoWay));
    int events = 0;
    {
      TTreeEvents counter({L, R});
      QProcess process;
      Start(process, args);
      ASSERT_TRUE(process.waitForStarted());
      events = counter.CountUntilEnd(process);
      ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }
    ASSERT_GT(events, Pairs) << "a whole run made too few events to spread kills over";
    for (const int k : {1, events / 10, events / 3, 2 * events / 3, events * 9 / 10}) {
      SCOPED_TRACE((twoWay ? "two-way, killed after event " : "one way, killed after event ") + std::to_string(k));
      makePair(QStringLiteral("kill-%1-%2").arg(twoWay).arg(k));
      const auto check = [&](bool Finished) {
        for (int side = 0; side < 2; ++side) {
          const QString root = side == 0 ? L : R;
          SCOPED_TRACE(side == 0 ? "left" : "right");
          const TFiles now = Files(root, true);
          std::set<QByteArray> backedUp;
          for (const auto& [file, data] : now) {
            if (file.contains(QLatin1String(".~forvik-"))) continue;
            if (file.contains(QLatin1String("Obsolete/"))) {
              const QString from = file.left(file.indexOf(QLatin1String("Obsolete/"))) + BackedUpName(file);
              const auto earlier = old[side].find(from);
              EXPECT_TRUE(earlier != old[side].end() && earlier->second == data) << "not a true backup: " << file.toStdString();
              backedUp.insert(data);
              continue;
            }
            const auto before = old[side].find(file);
            const auto after = fresh[side].find(file);
            const bool oldBytes = before != old[side].end() && before->second == data;
            const bool newBytes = after != fresh[side].end() && after->second == data;
            EXPECT_TRUE(Finished ? newBytes : oldBytes || newBytes) << "neither old nor new: " << file.toStdString();
          }
          for (const auto& [file, data] : old[side]) {
            const bool present = now.count(file) > 0;
            if (!present) {
              EXPECT_FALSE(fresh[side].count(file)) << "missing: " << file.toStdString();
            }
            if ((!present || now.at(file) != data) && !backedUp.count(data))
              ADD_FAILURE() << "lost, no backup holds it: " << file.toStdString();
          }
          for (const auto& [file, data] : fresh[side]) {
            if (Finished) {
              EXPECT_EQ(now.count(file), 1u) << "not there: " << file.toStdString();
            }
          }
        }
      };
      {
        TTreeEvents events({L, R});
        QProcess process;
        Start(process, args);
        ASSERT_TRUE(process.waitForStarted());
        const bool reached = events.WaitFor(process, k);
        SignalWhileRunning(process, SIGKILL);
        process.waitForFinished(60000);
        ASSERT_TRUE(reached) << "the run ended before event " << k;
      }
      check(false);
      const TRun rerun = Forvik(args);
      EXPECT_EQ(rerun.Status, 0) << rerun.Err.toStdString();
      check(true);
    }
  }
}

// SIGINT, SIGTERM and SIGHUP in a run without a display act as the Stop button. The program is
// stopped (SIGSTOP) as it opens a file for the step under test, gets the signal there and goes on:
// the step is dropped, no further step starts, the run ends at once with the failure status, and
// no file of the target is half written.
TEST_F(SyncEndToEndTest, ASignalStopsTheRunAsTheStopButtonDoes) {
  enum TStep { Copying, Comparing };
  const struct {
    const char* What;
    int Signal;
    QStringList Switches;
    TStep Step;
  } cases[] = {
      {"SIGTERM during a copy", SIGTERM, {QStringLiteral("-SYNCHRONIZE_LEFT_TO_RIGHT")}, Copying},
      {"SIGINT during a copy", SIGINT, {QStringLiteral("-SYNCHRONIZE_LEFT_TO_RIGHT")}, Copying},
      {"SIGHUP during a copy", SIGHUP, {QStringLiteral("-SYNCHRONIZE_LEFT_TO_RIGHT")}, Copying},
      {"SIGTERM during the first direction of a two-way run", SIGTERM, {QStringLiteral("-SYNCHRONIZE_TWO_WAY")}, Copying},
      {"SIGINT while contents are compared", SIGINT,
       {QStringLiteral("-CONTENT"), QStringLiteral("-SYNCHRONIZE_LEFT_TO_RIGHT")}, Comparing},
  };
  // Files large enough that a copy or a digest takes many rounds of the event loop, and four times
  // as many as there are copy-ahead workers, so that the copies already running when the signal
  // arrives can never be all of them.
  constexpr int BigFiles = 16;
  constexpr int BigSize = 12 << 20;
  const QString bigName = QStringLiteral("big%1.bin");
  auto bigBytes = [&](int I) {
    QByteArray bytes(BigSize, Qt::Uninitialized);
    for (int k = 0; k < BigSize; ++k) bytes[k] = char((k * 7 + I) ^ (k >> 12));
    return bytes;
  };
  L = Folder(QStringLiteral("L")).chopped(1);
  for (int i = 1; i <= BigFiles; ++i) WriteFile(L + u'/' + bigName.arg(i), bigBytes(i), T0);
  WriteFile(L + "/left-only.txt", "left only", T0);
  const TFiles left = Files(L, true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    R = Folder(QString::fromLatin1(c.What).replace(u' ', u'-')).chopped(1);
    // The same files on the right: only their digests tell them apart.
    for (int i = 1; i <= BigFiles && c.Step == Comparing; ++i) WriteFile(R + u'/' + bigName.arg(i), bigBytes(i), T0);
    WriteFile(R + "/right-only.txt", "right only", T0);
    const TFiles rightBefore = Files(R, true);

    // A copy to a new file opens its file without a name first; a digest, a big file of L.
    StopAtOpen = c.Step == Copying ? QStringLiteral("O_TMPFILE") : QStringLiteral("big");
    StopAtOpenIn = c.Step == Copying ? R : L;
    QProcess process;
    Start(process, c.Switches);
    ASSERT_TRUE(process.waitForStarted());
    ASSERT_TRUE(WaitUntilStopped(process)) << "the run ended before the step, with " << process.exitCode() << ": "
                                           << process.readAllStandardError().toStdString();
    SignalWhileRunning(process, c.Signal);
    SignalWhileRunning(process, SIGCONT);
    const TRun run = Finish(process);

    EXPECT_EQ(run.Status, 3) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(QStringLiteral("Stopped by a signal"))) << run.Err.toStdString();
    EXPECT_EQ(Files(L, true), left) << "the other direction ran after the signal";
    const TFiles right = Files(R, true);
    for (const auto& [file, bytes] : right) {
      EXPECT_FALSE(file.startsWith(QLatin1String(".~forvik-"))) << "left behind: " << file.toStdString();
      EXPECT_TRUE(!left.count(file) || bytes == left.at(file)) << "half written: " << file.toStdString();
    }
    if (c.Step == Comparing) {
      EXPECT_EQ(right, rightBefore);  // nothing is synchronized from a comparison that was stopped
    } else {
      int copied = 0;
      for (int i = 1; i <= BigFiles; ++i) copied += int(right.count(bigName.arg(i)));
      EXPECT_LT(copied, BigFiles) << "the copies went on after the signal";
    }
  }
}

namespace {

// Watches a folder for the first event of a kind (a name made or removed) and stops the process
// there (SIGSTOP), so that the test changes the tree at that point of the run.
class TEventStopper {
 public:
  TEventStopper(const QString& Folder, std::uint32_t Mask) : FFd(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    EXPECT_GE(inotify_add_watch(FFd, QFile::encodeName(Folder).constData(), Mask), 0);
  }
  ~TEventStopper() { close(FFd); }
  TEventStopper(const TEventStopper&) = delete;
  TEventStopper& operator=(const TEventStopper&) = delete;

  // True once Process is stopped after the first event; false when it ended first.
  bool StopAtFirstEvent(QProcess& Process) {
    const qint64 pid = Process.processId();
    while (Process.state() == QProcess::Running) {
      pollfd ready{FFd, POLLIN, 0};
      if (poll(&ready, 1, 10) <= 0) {
        Process.waitForFinished(0);
        continue;
      }
      if (pid > 0) kill(pid_t(pid), SIGSTOP);
      return WaitUntilStopped(Process);
    }
    return false;
  }

 private:
  int FFd;
};

// Every name below Root, links not followed, with the bytes of its files.
TFiles NamesAndBytes(const QString& Root) {
  TFiles tree;
  QDirIterator it(Root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile f(path);
    tree[path.mid(Root.size() + 1)] =
        it.fileInfo().isSymLink() ? "<link>" : it.fileInfo().isDir() ? "<folder>" : f.open(QIODevice::ReadOnly) ? f.readAll() : "<unreadable>";
  }
  return tree;
}

// The names whose presence or bytes differ between two trees, the first few of them; empty when
// none does.
std::string TreeDifference(const TFiles& A, const TFiles& B) {
  QStringList names;
  for (const auto& [name, bytes] : A)
    if (!B.count(name) || B.at(name) != bytes) names.append(name);
  for (const auto& [name, bytes] : B)
    if (!A.count(name)) names.append(name);
  if (names.size() > 10) names = names.mid(0, 10) + QStringList{QStringLiteral("...")};
  return names.join(u' ').toStdString();
}

// Gives Path and everything below it to the user and group Id (links themselves, not followed).
void GiveTree(const QString& Path, uid_t Id) {
  ASSERT_EQ(lchown(QFile::encodeName(Path).constData(), Id, Id), 0);
  QDirIterator it(Path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) ASSERT_EQ(lchown(QFile::encodeName(it.next()).constData(), Id, Id), 0);
}

constexpr uid_t Nobody = 65534;

}  // namespace

// Someone renames a folder of the target away and puts a link to a folder outside both trees in
// its place, at the first deletion (into the trash too) or the first file made in it. Nothing
// outside is deleted, written, replaced or put into the trash, whether the run is root's or an
// unprivileged user's whose trees they are; what the moved folder still held fails and gives the
// failure status, and a file trashed is one of the moved folder's.
// (The folder moved in the middle of a run: AFolderMovedDuringTheRunTakesNoFurtherChange below.)
TEST_F(SyncEndToEndTest, AFolderSwappedForALinkDuringTheRunLeadsNowhereOutside) {
  constexpr int Files = 3000;
  const struct {
    const char* What;
    bool Deleting;
    bool AsNobody;
    bool ToTrash = false;
  } cases[] = {
      {"at the first deletion, as root", true, false},
      {"at the first deletion into the trash, as root", true, false, true},
      {"at the first file made, as root", false, false},
      {"at the first deletion, as an unprivileged user", true, true},
      {"at the first deletion into the trash, as an unprivileged user", true, true, true},
      {"at the first file made, as an unprivileged user", false, true},
  };
  const QString trash = Folder(QStringLiteral("xdg/Trash/files")).chopped(1);
  if (geteuid() == 0) {
    ASSERT_EQ(chmod(QFile::encodeName(Dir.path()).constData(), 0777), 0);
    for (const char* folder : {"bin", "home", "tmp", "xdg"})
      ASSERT_EQ(chmod(QFile::encodeName(Folder(QLatin1String(folder))).constData(), 0777), 0);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    if (c.AsNobody && geteuid() != 0) continue;  // already unprivileged: the root cases cover it
    const QString name = QString::fromLatin1(c.What).replace(u' ', u'-').remove(u',');
    L = Folder(name + QStringLiteral("/L")).chopped(1);
    R = Folder(name + QStringLiteral("/R")).chopped(1);
    const QString outside = Folder(name + QStringLiteral("/OUTSIDE")).chopped(1);
    Folder(name + QStringLiteral("/R/sub"));
    WriteFile(L + "/x.txt", "x", T0);
    const QByteArray block(4096, 'n');
    for (int i = 0; i < Files; ++i) {
      const QString file = QStringLiteral("/f%1.dat").arg(i, 4, 10, QLatin1Char('0'));
      WriteFile(outside + file, "outside " + file.toUtf8(), T0);
      if (c.Deleting) {
        WriteFile(R + "/sub" + file, "right only", T0);
      } else {
        if (i == 0) Folder(name + QStringLiteral("/L/sub"));
        WriteFile(L + "/sub" + file, block, T0 + 100);
        WriteFile(R + "/sub" + file, "older", T0);
      }
    }
    if (c.AsNobody) GiveTree(Dir.path() + u'/' + name, Nobody);
    ASSERT_TRUE(QDir(trash).removeRecursively() && QDir().mkpath(trash));
    if (c.AsNobody) GiveTree(Folder(QStringLiteral("xdg")), Nobody);
    TRegistry settings(Folder(QStringLiteral("bin")) + QStringLiteral("Forvik.ini"));
    settings.OpenKey(ForvikKey, true);
    settings.WriteString(QStringLiteral("SendDeletedFilesToRecycleBin"), QLatin1String(c.ToTrash ? "Yes" : "No"));
    settings.UpdateFile();
    const TFiles outsideBefore = NamesAndBytes(outside);
    const QStringList prefix = c.AsNobody ? QStringList{QStringLiteral("/usr/bin/setpriv"), QStringLiteral("--reuid=65534"),
                                                        QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")}
                                          : QStringList{};

    TEventStopper stopper(R + "/sub", c.ToTrash ? IN_MOVED_FROM : c.Deleting ? IN_DELETE : IN_CREATE);
    QProcess process;
    Start(process, {QStringLiteral("-SYNCHRONIZE_LEFT_TO_RIGHT")}, prefix);
    ASSERT_TRUE(process.waitForStarted());
    ASSERT_TRUE(stopper.StopAtFirstEvent(process)) << Finish(process).Err.toStdString();
    ASSERT_EQ(rename(QFile::encodeName(R + "/sub").constData(), QFile::encodeName(R + "/sub.moved").constData()), 0);
    ASSERT_EQ(symlink(QFile::encodeName(outside).constData(), QFile::encodeName(R + "/sub").constData()), 0);
    SignalWhileRunning(process, SIGCONT);
    const TRun run = Finish(process, 300000);

    EXPECT_EQ(TreeDifference(NamesAndBytes(outside), outsideBefore), "");
    EXPECT_TRUE(QFileInfo(R + "/sub").isSymLink());
    const TFiles moved = NamesAndBytes(R + "/sub.moved");
    for (const auto& [file, bytes] : moved)
      EXPECT_TRUE(bytes == (c.Deleting ? "right only" : "older") || bytes == block) << file.toStdString();
    // A deleting run cannot remove the folder, now a link, whatever else it did first.
    const bool workLeft = c.Deleting || std::any_of(moved.begin(), moved.end(), [](const auto& f) {
                            return f.second == "older";
                          });
    EXPECT_EQ(run.Status, workLeft ? 3 : 0) << run.Err.toStdString();
    EXPECT_EQ(Read(R + "/x.txt"), "x");
    // Each step that failed names the folder by what happened to it, never by the link's error.
    EXPECT_FALSE(run.Err.contains(QStringLiteral("symbolic link"))) << run.Err.toStdString();
    EXPECT_FALSE(run.Err.contains(ErrorText(ELOOP))) << run.Err.toStdString();
    if (!c.Deleting) {
      EXPECT_TRUE(run.Err.contains(QStringLiteral(": the folder ") + R + QStringLiteral("/sub was replaced by a link\n")))
          << run.Err.toStdString();
    }
    const TFiles trashed = NamesAndBytes(trash);
    for (const auto& [file, bytes] : trashed) EXPECT_EQ(bytes, "right only") << file.toStdString();
    if (c.ToTrash) {
      EXPECT_EQ(moved.size() + trashed.size(), std::size_t(Files)) << "every file is in the moved folder or the trash";
      EXPECT_FALSE(trashed.empty()) << "the first file went into the trash";
    }
  }
}

// Someone else moves a folder of the target away, out of both trees or within the target, or
// removes it, at the first file a mirror run copies into it or deletes in it. Beyond the changes
// already under way then (one per worker: the copies run on four, the deletions on the window's
// thread), nothing more reaches the moved folder; the steps left fail, standard error names the
// folder by its target path as moved, the run gives the failure status, and the folder is not
// made again.
TEST_F(SyncEndToEndTest, AFolderMovedDuringTheRunTakesNoFurtherChange) {
  constexpr int Files = 3000;
  constexpr int CopyWorkers = 4;
  constexpr int DeleteWorkers = 1;
  // AboveRoot: the folder holding the target's root is renamed and a new one with an empty root
  // made in its place.
  enum class TMove { Outside, Within, Removed, AboveRoot };
  const struct {
    const char* What;
    bool Deleting;
    TMove Move;
  } cases[] = {
      {"filled, moved out of the trees", false, TMove::Outside},
      {"filled, moved within the target", false, TMove::Within},
      {"filled, removed", false, TMove::Removed},
      {"emptied, moved out of the trees", true, TMove::Outside},
      {"emptied, moved within the target", true, TMove::Within},
      {"emptied, removed", true, TMove::Removed},
      {"filled, the folder above the root moved", false, TMove::AboveRoot},
      {"emptied, the folder above the root moved", true, TMove::AboveRoot},
  };
  TRegistry settings(Folder(QStringLiteral("bin")) + QStringLiteral("Forvik.ini"));
  settings.OpenKey(ForvikKey, true);
  settings.WriteString(QStringLiteral("SendDeletedFilesToRecycleBin"), QStringLiteral("No"));
  settings.UpdateFile();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const QString name = QString::fromLatin1(c.What).replace(u' ', u'-').remove(u',');
    const bool aboveRoot = c.Move == TMove::AboveRoot;
    const QString right = name + (aboveRoot ? QStringLiteral("/top/R") : QStringLiteral("/R"));
    L = Folder(name + QStringLiteral("/L")).chopped(1);
    R = Folder(right).chopped(1);
    WriteFile(L + "/x.txt", "x", T0);
    const QString sub = R + (c.Deleting ? "/old/sub" : "/new/sub");
    Folder(right + sub.mid(R.size()));
    for (int i = 0; i < Files; ++i) {
      const QString file = QStringLiteral("/f%1.dat").arg(i, 4, 10, QLatin1Char('0'));
      if (c.Deleting) WriteFile(sub + file, "right only", T0);
      else Put(L + "/new/sub" + file, "left " + file.toUtf8(), T0);
    }
    const QString top = Folder(name + QStringLiteral("/top")).chopped(1);
    const QString moved = c.Move == TMove::Within  ? R + QStringLiteral("/kept")
                          : aboveRoot ? top + QStringLiteral(".moved") + sub.mid(top.size())
                                      : Folder(name + QStringLiteral("/OUTSIDE")) + QStringLiteral("sub");

    TEventStopper stopper(sub, c.Deleting ? IN_DELETE : IN_CREATE);
    QProcess process;
    Start(process, {QStringLiteral("-SYNCHRONIZE_LEFT_TO_RIGHT")});
    ASSERT_TRUE(process.waitForStarted());
    ASSERT_TRUE(stopper.StopAtFirstEvent(process)) << Finish(process).Err.toStdString();
    if (c.Move == TMove::Removed) {
      ASSERT_TRUE(QDir(sub).removeRecursively());
    } else if (aboveRoot) {
      ASSERT_EQ(rename(QFile::encodeName(top).constData(), QFile::encodeName(top + ".moved").constData()), 0);
      ASSERT_TRUE(QDir().mkpath(R));
    } else {
      ASSERT_EQ(rename(QFile::encodeName(sub).constData(), QFile::encodeName(moved).constData()), 0);
    }
    const TFiles atTheMove = NamesAndBytes(moved);
    SignalWhileRunning(process, SIGCONT);
    const TRun run = Finish(process, 300000);

    const TFiles after = NamesAndBytes(moved);
    int changed = 0;
    for (const auto& [file, bytes] : after) changed += !atTheMove.count(file) || atTheMove.at(file) != bytes;
    for (const auto& [file, bytes] : atTheMove) changed += !after.count(file);
    EXPECT_LE(changed, c.Deleting ? DeleteWorkers : CopyWorkers) << TreeDifference(after, atTheMove);
    EXPECT_FALSE(QFileInfo::exists(sub)) << "the moved folder is not made again";
    EXPECT_EQ(run.Status, 3) << run.Err.toStdString();
    if (aboveRoot) {
      // The new root is not the one compared: nothing is made or removed in it.
      EXPECT_EQ(QDir(R).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
      EXPECT_TRUE(run.Err.contains(QStringLiteral("moved during the run")) ||
                  run.Err.contains(QStringLiteral("changed since the comparison")))
          << run.Err.toStdString();
      continue;
    }
    EXPECT_EQ(Read(R + "/x.txt"), "x");
    EXPECT_TRUE(run.Err.contains(QStringLiteral("the folder ") + sub + QStringLiteral(" moved during the run")))
        << run.Err.toStdString();
    // Its own removal says so too, naming it once.
    if (c.Deleting) {
      EXPECT_TRUE(run.Err.contains(QStringLiteral("directory not removed: ") + sub + QStringLiteral(": moved during the run\n")))
          << run.Err.toStdString();
    }
    EXPECT_FALSE(run.Err.contains(sub + QStringLiteral(": the folder ") + sub + u' ')) << run.Err.toStdString();
  }
}

// A source whose first and last MiB are rewritten while it is being copied: that copy fails and
// the target never holds a state the source never had; nor does the silent retry copy it, the
// source being no longer as the comparison listed it: it is named, and the run fails.
// Every read of the source waits for the test's leave (fanotify): the rewrite comes after the
// first read is allowed and before the second.
TEST_F(SyncEndToEndTest, ASourceRewrittenDuringItsCopyArrivesWholeOrNotAtAll) {
  constexpr int BigSize = 8 << 20;
  constexpr int MiB = 1 << 20;
  L = Folder(QStringLiteral("rewrite/L")).chopped(1);
  R = Folder(QStringLiteral("rewrite/R")).chopped(1);
  const QString big = L + QStringLiteral("/big.bin");
  QByteArray bytes(BigSize, Qt::Uninitialized);
  for (int k = 0; k < BigSize; ++k) bytes[k] = char((k * 13) ^ (k >> 10));
  WriteFile(big, bytes, T0);
  WriteFile(L + "/small.txt", "small", T0);
  // Closing the gate lets every held read go on.
  struct TGate {
    int Fd = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY);
    ~TGate() { Close(); }
    void Close() {
      if (Fd >= 0) close(Fd);
      Fd = -1;
    }
  } holder;
  const int gate = holder.Fd;
  if (gate < 0) GTEST_SKIP() << "reads cannot be held here (fanotify: " << strerror(errno) << ")";
  ASSERT_EQ(fanotify_mark(gate, FAN_MARK_ADD, FAN_ACCESS_PERM, AT_FDCWD, QFile::encodeName(big).constData()), 0);

  QProcess process;
  Start(process, {QStringLiteral("-SYNCHRONIZE_LEFT_TO_RIGHT")});
  ASSERT_TRUE(process.waitForStarted());
  int reads = 0;
  while (process.state() == QProcess::Running) {
    pollfd ready{gate, POLLIN, 0};
    if (poll(&ready, 1, 10) <= 0) {
      process.waitForFinished(0);
      continue;
    }
    alignas(fanotify_event_metadata) char events[4096];
    ssize_t got = read(gate, events, sizeof events);
    for (auto* event = reinterpret_cast<fanotify_event_metadata*>(events); FAN_EVENT_OK(event, got);
         event = FAN_EVENT_NEXT(event, got)) {
      if (event->fd < 0) continue;
      if (++reads == 2) {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_EQ(file.write(QByteArray(MiB, 'F')), MiB);
        ASSERT_TRUE(file.seek(BigSize - MiB));
        ASSERT_EQ(file.write(QByteArray(MiB, 'L')), MiB);
      }
      const fanotify_response allow{event->fd, FAN_ALLOW};
      ASSERT_EQ(write(gate, &allow, sizeof allow), ssize_t(sizeof allow));
      close(event->fd);
    }
  }
  holder.Close();
  const TRun run = Finish(process, 300000);
  EXPECT_GE(reads, 2);
  EXPECT_EQ(run.Status, 3) << run.Err.toStdString();
  EXPECT_TRUE(run.Err.contains(big + QStringLiteral(": changed since the comparison"))) << run.Err.toStdString();
  EXPECT_EQ(TreeDifference(Files(R, true), TFiles{{QStringLiteral("small.txt"), "small"}}), "");
}

// Read-only targets that refuse the first attempt are forced by the silent retry, as the
// failure list's force button does: each one so treated is named on standard error.
TEST_F(SyncEndToEndTest, ReadOnlyTargetsForcedByTheSilentRetryAreNamed) {
  L = Folder(QStringLiteral("readonly/L")).chopped(1);
  R = Folder(QStringLiteral("readonly/R")).chopped(1);
  WriteFile(L + "/ro.txt", "newer", T0 + 100);
  WriteFile(R + "/ro.txt", "older", T0);
  WriteFile(R + "/rodel.txt", "right only", T0);
  WriteFile(R + "/plain.txt", "right only, writable", T0);
  for (const char* file : {"/ro.txt", "/rodel.txt"}) ASSERT_EQ(chmod(QFile::encodeName(R + QLatin1String(file)).constData(), 0444), 0);
  const TRun run = Forvik({QStringLiteral("-SYNCHRONIZE_LEFT_TO_RIGHT")});
  EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
  EXPECT_EQ(Files(R, true), Files(L, true));
  for (const char* file : {"/ro.txt", "/rodel.txt"})
    EXPECT_TRUE(run.Err.contains(QStringLiteral("Read-only protection overridden: ") + R + QLatin1String(file)))
        << run.Err.toStdString();
  EXPECT_EQ(run.Err.count(QStringLiteral("Read-only protection overridden")), 2) << run.Err.toStdString();
}

// A read-only file and a writable one, both replaced by a run with backups (the read-only one
// forced by the silent retry): each backup keeps the old contents, mode and time.
TEST_F(SyncEndToEndTest, TheBackupOfAReplacedFileKeepsItsContentsModeAndTime) {
  L = Folder(QStringLiteral("backupmodes/L")).chopped(1);
  R = Folder(QStringLiteral("backupmodes/R")).chopped(1);
  const struct {
    const char* Name;
    mode_t Mode;
  } files[] = {{"/ronew.txt", 0444}, {"/shared.txt", 0640}};
  for (const auto& f : files) {
    WriteFile(L + QLatin1String(f.Name), "new version", T0 + 100);
    WriteFile(R + QLatin1String(f.Name), "old", T0);
    ASSERT_EQ(chmod(QFile::encodeName(R + QLatin1String(f.Name)).constData(), f.Mode), 0);
  }
  const TRun run = Forvik({QStringLiteral("-SYNCHRONIZE_LEFT_TO_RIGHT"), QStringLiteral("-BACKUP")});
  EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
  EXPECT_EQ(Files(R), Files(L));
  const QString obsolete = R + "/Obsolete/" + Day;
  for (const auto& f : files) {
    SCOPED_TRACE(f.Name);
    const QString backup = obsolete + QLatin1String(f.Name);
    EXPECT_EQ(Read(backup), "old");
    EXPECT_EQ(ModeOf(backup), f.Mode);
    EXPECT_EQ(QFileInfo(backup).lastModified().toSecsSinceEpoch(), T0);
  }
}

// New files and folders get what plain `cp -r` gives in the same folder under the same umask: the
// source's bits narrowed by the umask, or by a default ACL of the folder in its place; the
// set-group-ID bit of a folder as cp leaves it.
TEST_F(SyncEndToEndTest, NewFilesAndFoldersTakeTheModeCpGivesInTheirFolder) {
  const struct {
    const char* Umask;
    bool DefaultAcl;
  } cases[] = {{"022", false}, {"077", false}, {"022", true}, {"077", true}};
  const struct {
    const char* Name;
    mode_t Mode;
    bool Folder;
  } sources[] = {{"m644", 0644, false}, {"m755", 0755, false}, {"m600", 0600, false},
                 {"d700", 0700, true},  {"d750", 0750, true},  {"d2775", 02775, true}};
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("umask ") + c.Umask + (c.DefaultAcl ? " with a default ACL" : ""));
    const QString pair = QStringLiteral("modes%1").arg(++round);
    L = Folder(pair + QStringLiteral("/L")).chopped(1);
    R = Folder(pair + QStringLiteral("/R")).chopped(1);
    if (c.DefaultAcl && !SetDefaultAcl(QFile::encodeName(R), 7, 5, 0)) {
      ASSERT_EQ(errno, EOPNOTSUPP) << strerror(errno);
      GTEST_SKIP() << "the test folder's file system has no ACLs";
    }
    for (const auto& s : sources) {
      const QString source = L + u'/' + QLatin1String(s.Name);
      if (s.Folder) {
        ASSERT_TRUE(QDir().mkpath(source));
      }
      WriteFile(s.Folder ? source + QStringLiteral("/f.txt") : source, s.Name, T0);
      ASSERT_EQ(chmod(QFile::encodeName(source).constData(), s.Mode), 0);
    }
    const TRun run = Forvik({QStringLiteral("-SYNCHRONIZE_LEFT_TO_RIGHT")}, UnderUmask(c.Umask));
    EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
    for (const auto& s : sources) {
      SCOPED_TRACE(s.Name);
      const QString made = R + u'/' + QLatin1String(s.Name);
      const QString byCp = R + QStringLiteral("/cp-") + QLatin1String(s.Name);
      const QStringList cp = UnderUmask(c.Umask) + QStringList{QStringLiteral("cp"), QStringLiteral("-r"),
                                                               L + u'/' + QLatin1String(s.Name), byCp};
      ASSERT_EQ(QProcess::execute(cp[0], cp.mid(1)), 0);
      EXPECT_EQ(Read(s.Folder ? made + QStringLiteral("/f.txt") : made), s.Name);
      EXPECT_EQ(ModeOf(made), ModeOf(byCp)) << "cp -r gives " << std::oct << ModeOf(byCp) << ", the run " << ModeOf(made);
    }
  }
}

// A run with backups over a link in the target to a file outside both trees: the link itself goes
// into the backup folder as a link, the new file takes its place, and the file it led to stays
// as it was.
TEST_F(SyncEndToEndTest, ABackupOverALinkKeepsTheLinkAndWritesNothingThroughIt) {
  L = Folder(QStringLiteral("backuplink/L")).chopped(1);
  R = Folder(QStringLiteral("backuplink/R")).chopped(1);
  const QString outside = Folder(QStringLiteral("backuplink/outside")) + QStringLiteral("v.txt");
  WriteFile(outside, "outside", T0);
  WriteFile(L + "/v.txt", "new version", T0 + 100);
  ASSERT_EQ(symlink(QFile::encodeName(outside).constData(), QFile::encodeName(R + "/v.txt").constData()), 0);
  const TRun run = Forvik({QStringLiteral("-SYNCHRONIZE_LEFT_TO_RIGHT"), QStringLiteral("-BACKUP")});
  EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
  EXPECT_EQ(Read(outside), "outside");
  EXPECT_EQ(QFileInfo(outside).lastModified().toSecsSinceEpoch(), T0);
  EXPECT_FALSE(QFileInfo(R + "/v.txt").isSymLink());
  EXPECT_EQ(Read(R + "/v.txt"), "new version");
  const QString backup = R + "/Obsolete/" + Day + "/v.txt";
  EXPECT_TRUE(QFileInfo(backup).isSymLink());
  EXPECT_EQ(QFileInfo(backup).symLinkTarget(), outside);
}

// Only the temporary names Forvik makes, held by no running writer, are leftovers: a user's
// files named like them are compared and copied like any other, a real leftover goes.
TEST_F(SyncEndToEndTest, AUsersFileNamedLikeATemporaryFileIsAFileOfTheTree) {
  L = Folder(QStringLiteral("tempnames/L")).chopped(1);
  R = Folder(QStringLiteral("tempnames/R")).chopped(1);
  WriteFile(L + "/.~forvik-mine.tmp", "mine", T0);
  WriteFile(L + "/new.txt", "new", T0);
  WriteFile(R + "/.~forvik-notes.tmp", "notes", T0);
  WriteFile(R + "/.~forvik-0ld0ld00.tmp", "left over by a killed copy", T0);
  const TRun run = Forvik({QStringLiteral("-COPY_LEFT_TO_RIGHT")});
  EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
  EXPECT_EQ(Read(R + "/.~forvik-mine.tmp"), "mine");
  EXPECT_EQ(Read(R + "/.~forvik-notes.tmp"), "notes");
  EXPECT_FALSE(QFile::exists(R + "/.~forvik-0ld0ld00.tmp"));
  EXPECT_FALSE(QFile::exists(L + "/.~forvik-notes.tmp"));
}

// Two runs mirroring one pair at the same time: neither crashes, and the target ends as an image
// of the source.
TEST_F(SyncEndToEndTest, TwoInstancesOnOnePairEndWithCorrectTrees) {
  L = Folder(QStringLiteral("twice/L")).chopped(1);
  R = Folder(QStringLiteral("twice/R")).chopped(1);
  for (int d = 0; d < 20; ++d) {
    const QString dir = QStringLiteral("/d%1/e").arg(d);
    QDir().mkpath(L + dir);
    QDir().mkpath(R + QStringLiteral("/gone%1/sub").arg(d));
    for (int f = 0; f < 50; ++f) {
      WriteFile(L + dir + QStringLiteral("/f%1.txt").arg(f), QByteArray::number(d * 100 + f), T0 + 100);
      WriteFile(R + QStringLiteral("/gone%1/sub/f%2.txt").arg(d).arg(f), "right only", T0);
    }
  }
  QProcess first, second;
  Start(first, {QStringLiteral("-SYNCHRONIZE_LEFT_TO_RIGHT")});
  Start(second, {QStringLiteral("-SYNCHRONIZE_LEFT_TO_RIGHT")});
  const TRun one = Finish(first, 300000), two = Finish(second, 300000);
  for (const TRun& run : {one, two}) EXPECT_TRUE(run.Status == 0 || run.Status == 3) << run.Status << run.Err.toStdString();
  EXPECT_EQ(TreeDifference(NamesAndBytes(R), NamesAndBytes(L)), "");
}

// Another program at work while a mirror run stands just after its scan (stopped by construction
// at its first change: the removal, or with -BACKUP the backup, of a file at the top of R, whose
// rows come first): it rewrites a file the run is to replace and one it is to delete, puts an
// older version in place of a source, and adds a file to a folder the run is to remove. Each
// stays as it left it, standard error names it as changed since the comparison, and the run ends
// with status 3; a file nobody touched is copied with its source's time to the nanosecond.
TEST_F(SyncEndToEndTest, FilesChangedSinceTheComparisonAreLeftAsTheOtherProgramLeftThem) {
  const struct {
    const char* What;
    QStringList Switches;
    QStringList Named;  // below the roots: the failure lines that name the step's file
  } cases[] = {
      {"mirror", {QStringLiteral("-SYNCHRONIZE_LEFT_TO_RIGHT")},
       {QStringLiteral("/zz/t.txt"), QStringLiteral("/zz/s.txt"), QStringLiteral("/zz/d.txt"), QStringLiteral("/zz/gone")}},
      // The folder to remove keeps the backup of its file: only the files are named.
      {"mirror with backups", {QStringLiteral("-SYNCHRONIZE_LEFT_TO_RIGHT"), QStringLiteral("-BACKUP")},
       {QStringLiteral("/zz/t.txt"), QStringLiteral("/zz/s.txt"), QStringLiteral("/zz/d.txt")}},
  };
  TRegistry settings(Folder(QStringLiteral("bin")) + QStringLiteral("Forvik.ini"));
  settings.OpenKey(ForvikKey, true);
  settings.WriteString(QStringLiteral("SendDeletedFilesToRecycleBin"), QStringLiteral("No"));
  settings.UpdateFile();
  const timespec untouchedTime{T0 + 10, 123456789};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const QString name = QString::fromLatin1(c.What).replace(u' ', u'-');
    L = Folder(name + QStringLiteral("/L")).chopped(1);
    R = Folder(name + QStringLiteral("/R")).chopped(1);
    // The first change: the removal of a file only on the right, or with backups the backup of
    // one the run replaces (a second name made and opened in the day folder).
    WriteFile(R + "/stop-here.txt", "right only", T0);
    WriteFile(L + "/stop-here-newer.txt", "left newer", T0 + 100);
    WriteFile(R + "/stop-here-newer.txt", "right older", T0);
    Put(L + "/zz/t.txt", "left newer t", T0 + 100);
    Put(R + "/zz/t.txt", "right older t", T0);
    WriteFile(L + "/zz/s.txt", "left newer s", T0 + 100);
    WriteFile(R + "/zz/s.txt", "right older s", T0 + 50);
    WriteFile(R + "/zz/d.txt", "right only d", T0);
    Put(R + "/zz/gone/g.txt", "right only g", T0);
    WriteFile(L + "/zz/ok.txt", "left only, untouched", T0);
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(L + "/zz/ok.txt").constData(),
                        std::array<timespec, 2>{untouchedTime, untouchedTime}.data(), 0),
              0);

    StopAtOpen = QStringLiteral("stop-here");
    StopAtOpenIn = R;
    QProcess process;
    Start(process, c.Switches);
    ASSERT_TRUE(process.waitForStarted());
    ASSERT_TRUE(WaitUntilStopped(process)) << "the run ended before its first change, with " << process.exitCode()
                                           << ": " << process.readAllStandardError().toStdString();
    WriteFile(R + "/zz/t.txt", "t rewritten by another program", T0 + 200);
    WriteFile(L + "/zz/s.txt", "s put back older", T0);
    WriteFile(R + "/zz/d.txt", "d rewritten by another program", T0 + 200);
    WriteFile(R + "/zz/gone/new.txt", "new in a folder to remove", T0 + 200);
    SignalWhileRunning(process, SIGCONT);
    const TRun run = Finish(process);

    EXPECT_EQ(run.Status, 3) << run.Err.toStdString();
    EXPECT_EQ(Read(R + "/zz/t.txt"), "t rewritten by another program");
    EXPECT_EQ(Read(L + "/zz/s.txt"), "s put back older");
    EXPECT_EQ(Read(R + "/zz/s.txt"), "right older s");
    EXPECT_EQ(Read(R + "/zz/d.txt"), "d rewritten by another program");
    EXPECT_EQ(Read(R + "/zz/gone/new.txt"), "new in a folder to remove");
    const QStringList lines = run.Err.split(QRegularExpression(QStringLiteral("[\r\n]+")));
    for (const QString& file : c.Named) {
      SCOPED_TRACE(file.toStdString());
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& Line) {
        return (Line.contains(L + file) || Line.contains(R + file)) &&
               Line.contains(QStringLiteral("changed since the comparison"));
      })) << run.Err.toStdString();
    }
    EXPECT_EQ(Read(R + "/zz/ok.txt"), "left only, untouched");
    struct stat copied{};
    ASSERT_EQ(stat(QFile::encodeName(R + "/zz/ok.txt").constData(), &copied), 0);
    EXPECT_EQ(copied.st_mtim.tv_sec, untouchedTime.tv_sec);
    EXPECT_EQ(copied.st_mtim.tv_nsec, untouchedTime.tv_nsec);
  }
}

// A run with backups where every backup is refused (each file changed since the comparison,
// rewritten while the run stands stopped at its first look into the folder "Obsolete", as it
// makes the day folder, before any backup) ends with the failure status, names each file, and
// leaves no backup folder it made itself; an "Obsolete" that was there before stays, also empty.
// The directory filter keeps the scan out of that folder, so that the run stops only where its
// backups begin.
TEST_F(SyncEndToEndTest, BackupFoldersOfARunWhoseBackupsAllFailAreRemovedAgain) {
  const struct {
    const char* What;
    QString Before;  // the backup folder below R before the run ("" for none)
  } cases[] = {
      {"nothing there before", QString()},
      {"Obsolete there before", QStringLiteral("/Obsolete")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    FilterDirectories(c.Before.isEmpty() ? QString() : QStringLiteral("Obsolete"));
    const QString name = QString::fromLatin1(c.What).replace(u' ', u'-');
    L = Folder(name + QStringLiteral("/L")).chopped(1);
    R = Folder(name + QStringLiteral("/R")).chopped(1);
    WriteFile(R + "/gone.txt", "right only", T0);
    WriteFile(L + "/replaced.txt", "left newer", T0 + 100);
    WriteFile(R + "/replaced.txt", "right older", T0);
    if (!c.Before.isEmpty()) {
      ASSERT_TRUE(QDir().mkpath(R + c.Before));
    }

    StopAtOpen = QStringLiteral("Obsolete");
    StopAtOpenIn = R;
    QProcess process;
    Start(process, {QStringLiteral("-SYNCHRONIZE_LEFT_TO_RIGHT"), QStringLiteral("-BACKUP")});
    ASSERT_TRUE(process.waitForStarted());
    ASSERT_TRUE(WaitUntilStopped(process)) << "the run ended before its first backup, with " << process.exitCode()
                                           << ": " << process.readAllStandardError().toStdString();
    WriteFile(R + "/gone.txt", "gone rewritten by another program", T0 + 200);
    WriteFile(R + "/replaced.txt", "replaced rewritten by another program", T0 + 200);
    SignalWhileRunning(process, SIGCONT);
    const TRun run = Finish(process);

    EXPECT_EQ(run.Status, 3) << run.Err.toStdString();
    const QStringList lines = run.Err.split(QRegularExpression(QStringLiteral("[\r\n]+")));
    for (const QString& file : {R + "/gone.txt", R + "/replaced.txt"}) {
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& Line) {
        return Line.startsWith(file) && Line.contains(QStringLiteral("changed since the comparison"));
      })) << file.toStdString() << " named in: " << run.Err.toStdString();
    }
    EXPECT_EQ(Read(R + "/gone.txt"), "gone rewritten by another program");
    EXPECT_EQ(Read(R + "/replaced.txt"), "replaced rewritten by another program");
    EXPECT_EQ(QFileInfo(R + "/Obsolete").isDir(), !c.Before.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(R + "/Obsolete/" + Day));
  }
}
