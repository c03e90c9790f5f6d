// The synchronization switches end to end: the built program without a display, in a settings
// folder and TMPDIR of the test's own, on two small trees that hold every status, one-sided
// directories on both sides and files masked by the settings file's filter; and the signals that
// stop such a run.

#include "WindowFixture.h"
#include "foundation/Registry.h"
#include "settings/SettingsKeys.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <csignal>
#include <poll.h>
#include <sys/inotify.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::int64_t T0 = 1600000000;
using TFiles = std::map<QString, QByteArray>;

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
  // Starts the program on L and R with Args; Finish waits for its end.
  void Start(QProcess& Process, QStringList Args, const QStringList& Prefix = {}) {
    Args = QStringList{L, R, QStringLiteral("-TIMESTAMP"), QStringLiteral("-SIZE")} + Args +
           QStringList{QStringLiteral("-QUIT_WHEN_CLEAN"), QStringLiteral("-NOGUI")};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QLatin1String(name));
    env.insert(QStringLiteral("HOME"), Folder(QStringLiteral("home")));
    env.insert(QStringLiteral("TMPDIR"), Folder(QStringLiteral("tmp")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), Folder(QStringLiteral("xdg")));
    Process.setProcessEnvironment(env);
    Process.setWorkingDirectory(Dir.path());
    if (Prefix.isEmpty()) Process.start(Program, Args);
    else Process.start(Prefix[0], Prefix.mid(1) + QStringList{Program} + Args);
  }
  // The run's status and standard error; Status -1 when it crashed or had not ended by Limit.
  static TRun Finish(QProcess& Process, int LimitMs = 60000) {
    TRun run;
    if (!Process.waitForFinished(LimitMs)) {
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

  QString Program, L, R, Day;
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
    EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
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

TEST_F(SyncEndToEndTest, QuitWithConfirmationReportsTheCounts) {
  MakeTrees(QStringLiteral("confirm"));
  QStringList args{QStringLiteral("-SYNCHRONIZE_TWO_WAY")};
  const TRun run = Forvik(args + QStringList{QStringLiteral("-QUIT_WITH_CONFIRMATION")});
  EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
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

namespace {

// Paths of the files Pid has open.
QStringList OpenFiles(qint64 Pid) {
  QStringList paths;
  const QString fds = QStringLiteral("/proc/%1/fd").arg(Pid);
  for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
    paths.append(QFile::symLinkTarget(fds + u'/' + fd));
  return paths;
}

// True once Pid is stopped or has ended.
bool StoppedOrEnded(qint64 Pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(Pid));
  if (!stat.open(QIODevice::ReadOnly)) return true;
  const QByteArray line = stat.readAll();
  const qsizetype end = line.lastIndexOf(')');
  return end < 0 || QByteArray("TtZX").contains(line.mid(end + 2, 1));
}

// Watches a folder for files being opened, and stops (SIGSTOP) the process that opens them.
class TOpenCatcher {
 public:
  explicit TOpenCatcher(const QString& Folder)
      : FFolder(Folder), FFd(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    EXPECT_GE(inotify_add_watch(FFd, QFile::encodeName(Folder).constData(), IN_OPEN), 0);
  }
  ~TOpenCatcher() { close(FFd); }
  TOpenCatcher(const TOpenCatcher&) = delete;
  TOpenCatcher& operator=(const TOpenCatcher&) = delete;

  // Waits for Process to open a file of the folder whose name contains NamePart and stops it
  // there: true when it is stopped holding such a file open. False when it ended first.
  bool StopInside(QProcess& Process, const QString& NamePart) {
    const qint64 pid = Process.processId();
    while (Process.state() == QProcess::Running) {
      pollfd ready{FFd, POLLIN, 0};
      if (poll(&ready, 1, 10) <= 0) {
        Process.waitForFinished(0);
        continue;
      }
      alignas(inotify_event) char events[4096];
      const ssize_t got = read(FFd, events, sizeof events);
      bool opened = false;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        opened = opened || (event->len > 0 && QString::fromLocal8Bit(event->name).contains(NamePart));
        at += ssize_t(sizeof(inotify_event) + event->len);
      }
      if (!opened) continue;
      kill(pid_t(pid), SIGSTOP);
      while (!StoppedOrEnded(pid)) usleep(100);
      for (const QString& path : OpenFiles(pid))
        if (path.startsWith(FFolder + u'/') && path.mid(FFolder.size()).contains(NamePart)) return true;
      kill(pid_t(pid), SIGCONT);  // the file was closed again before the stop took hold
    }
    return false;
  }

 private:
  QString FFolder;
  int FFd;
};

}  // namespace

// SIGINT and SIGTERM in a run without a display act as the Stop button. The program is stopped
// (SIGSTOP) as it opens a file for the step under test, gets the signal there and goes on: the
// step is dropped, no further step starts, the run ends at once with the failure status, and no
// file of the target is half written.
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
      {"SIGTERM during the first direction of a two-way run", SIGTERM, {QStringLiteral("-SYNCHRONIZE_TWO_WAY")}, Copying},
      {"SIGINT while contents are compared", SIGINT,
       {QStringLiteral("-CONTENT"), QStringLiteral("-SYNCHRONIZE_LEFT_TO_RIGHT")}, Comparing},
  };
  // Files large enough that a copy or a digest takes many rounds of the event loop.
  constexpr int BigFiles = 4;
  constexpr int BigSize = 48 << 20;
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

    // A copy opens its temporary file in R; a digest, a big file of L.
    TOpenCatcher catcher(c.Step == Copying ? R : L);
    QProcess process;
    Start(process, c.Switches);
    ASSERT_TRUE(process.waitForStarted());
    const bool stopped = catcher.StopInside(process, c.Step == Copying ? QStringLiteral(".~forvik-") : QStringLiteral("big"));
    ASSERT_TRUE(stopped) << "the run ended before the step was caught: " << Finish(process).Err.toStdString();
    kill(pid_t(process.processId()), c.Signal);
    kill(pid_t(process.processId()), SIGCONT);
    const TRun run = Finish(process, 20000);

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
