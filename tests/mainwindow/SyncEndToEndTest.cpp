// The synchronization switches end to end: the built program without a display, in a settings
// folder and TMPDIR of the test's own, on two small trees that hold every status, one-sided
// directories on both sides and files masked by the settings file's filter.

#include "WindowFixture.h"
#include "foundation/Registry.h"
#include "settings/SettingsKeys.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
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
  TRun Forvik(QStringList Args, const QStringList& Prefix = {}) {
    Args = QStringList{L, R, QStringLiteral("-TIMESTAMP"), QStringLiteral("-SIZE")} + Args +
           QStringList{QStringLiteral("-QUIT_WHEN_CLEAN"), QStringLiteral("-NOGUI")};
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QLatin1String(name));
    env.insert(QStringLiteral("HOME"), Folder(QStringLiteral("home")));
    env.insert(QStringLiteral("TMPDIR"), Folder(QStringLiteral("tmp")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), Folder(QStringLiteral("xdg")));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(Dir.path());
    if (Prefix.isEmpty()) process.start(Program, Args);
    else process.start(Prefix[0], Prefix.mid(1) + QStringList{Program} + Args);
    TRun run;
    if (!process.waitForFinished(60000)) {
      process.kill();
      process.waitForFinished();
      ADD_FAILURE() << "forvik did not end";
      return run;
    }
    run.Status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Err = QString::fromUtf8(process.readAllStandardError());
    return run;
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
