// Synchronizations on local folders: targets that run through a symbolic link (which the scan
// never walks, so nothing may be written through one), and pairs that differ in attributes only.

#include "compare/OptionsRecord.h"
#include "compare/ScanMode.h"
#include "fileops/SyncFixture.h"
#include "foundation/EntryList.h"
#include "support/PutFile.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

class LocalSync : public LocalSidesTest {
 protected:
  void Scan() {
    LocalSidesTest::Scan();
    E.Result.TreeView1.Selected = E.Result.TreeView1.Items.GetFirstNode();
  }
};

}  // namespace

TEST_F(LocalSync, NothingIsWrittenThroughASymbolicLinkOnTheTarget) {
  const QString outside = Dir.path() + "/outside";
  ASSERT_TRUE(QDir().mkpath(outside));
  PutFile(L + "/d/f.txt", "f");
  PutFile(L + "/g.txt", "g");
  ASSERT_EQ(symlink(QFile::encodeName(outside).constData(), QFile::encodeName(R + "/d").constData()), 0);
  Scan();
  EXPECT_TRUE(E.FileCommands.PerformSynchronization(LeftSide, false, false, 0x10, 0x4E, 0x10, 0x2, false));
  // Neither the plan nor its silent retry writes there.
  EXPECT_TRUE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
  EXPECT_EQ(ReadFileBytes(R + "/g.txt"), "g");
  EXPECT_FALSE(E.Tally.gSynchronizationProblems.isEmpty());
}

// A pair that differs in its attributes only (status 6, or 16 when both files are masked)
// becomes a job that sets the target's attributes only when both digests are known and equal;
// otherwise the file is copied in full. The left file is read-only, the right one writable, the
// times equal. The digests stand for what a content comparison found.
TEST_F(LocalSync, OnlyEqualKnownDigestsMakeAnAttributesOnlyJob) {
  const QString abc = QStringLiteral("900150983cd24fb0d6963f7d28e17f72");
  const QString xyz = QStringLiteral("d16fb36f0911f878998c136191af705e");
  const struct {
    const char* What;
    const char* Name;
    QByteArray RightBytes;
    QString LeftDigest, RightDigest;
    bool Backup;
    bool AttributesOnly;
  } cases[] = {
      {"equal", "f.txt", "abc", abc, abc, false, true},
      {"equal in other letter case", "f.txt", "abc", abc, abc.toUpper(), false, true},
      {"equal, both masked", "f.bak", "abc", abc.toUpper(), abc, false, true},
      {"different", "f.txt", "xyz", abc, xyz, false, false},
      {"left empty", "f.txt", "xyz", QString(), xyz, false, false},
      {"right empty", "f.bak", "xyz", abc, QString(), false, false},
      {"both empty", "f.txt", "xyz", QString(), QString(), false, false},
      // The backup moves the target away: what is copied back must be the whole file.
      {"equal, the target backed up", "f.txt", "abc", abc, abc, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const QString name = QLatin1String(c.Name);
    const QString left = L + u'/' + name;
    const QString right = R + u'/' + name;
    for (const QString& path : {L, R}) {
      QDir(path).removeRecursively();
      ASSERT_TRUE(QDir().mkpath(path));
    }
    PutFile(left, "abc");
    PutFile(right, c.RightBytes);
    ASSERT_EQ(chmod(QFile::encodeName(left).constData(), 0444), 0);
    struct stat before {};
    ASSERT_EQ(stat(QFile::encodeName(right).constData(), &before), 0);

    SetFilterText(E.Options.CurrentOptionsRecord->FileFilters, QStringLiteral("*.bak"));
    E.Tally.gSynchronizationProblems.clear();
    E.Options.gCompareMode = coSize | coTimeStamp | coAttribute;
    Scan();
    TBothDirInfo* pair = E.Result.TreeView1.Selected->Data;
    ASSERT_TRUE(pair && pair->Left().Files && pair->Right().Files.List());
    ASSERT_EQ(pair->Left().Files->Count(), 1);
    EntryAt(*pair->Left().Files, 0)->FMD5 = c.LeftDigest;
    EntryAt(*pair->Right().Files, 0)->FMD5 = c.RightDigest;

    E.Options.CurrentOptionsRecord->ShowConfirmationDialog = true;
    E.ConfirmationAnswers = {mrOk};
    const DirectoryStatus copyMask = 0x4E | (DirectoryStatus(1) << 16);
    EXPECT_TRUE(E.FileCommands.PerformSynchronization(LeftSide, false, false, 0x10, copyMask, 0x10, 0x2, c.Backup));
    const auto copy = std::find_if(E.ConfirmedRecords.begin(), E.ConfirmedRecords.end(),
                                   [](const TExtCopyMoveInfo& r) { return r.Purpose == apCopy; });
    ASSERT_NE(copy, E.ConfirmedRecords.end());
    EXPECT_EQ(copy->Status, c.AttributesOnly ? 9 : name.endsWith(QLatin1String(".bak")) ? 16 : 6);

    // Either way the right file ends as the left one: its bytes, read-only. Only a copy makes a
    // new file.
    EXPECT_TRUE(E.Tally.gSynchronizationProblems.isEmpty())
        << E.Tally.gSynchronizationProblems.join(u'\n').toStdString();
    EXPECT_EQ(ReadFileBytes(right), "abc");
    struct stat after {};
    ASSERT_EQ(stat(QFile::encodeName(right).constData(), &after), 0);
    EXPECT_EQ(after.st_mode & 0222, 0u);
    EXPECT_EQ(after.st_ino == before.st_ino, c.AttributesOnly);
    if (c.Backup) {
      const QString day = QDate::currentDate().toString(u"yyyy-MM-dd");
      EXPECT_EQ(ReadFileBytes(R + "/Obsolete/" + day + u'/' + name), c.RightBytes);
    }
    chmod(QFile::encodeName(right).constData(), 0644);
    chmod(QFile::encodeName(left).constData(), 0644);
  }
}

// Without a display the copies between the local sides run ahead on worker threads: each lands
// whole with its time, is counted once, and a read-only target that refuses the first copy is
// still copied by the silent retry, as a copy on the window's thread would be.
TEST_F(LocalSync, CopiesMadeAheadLandWholeWithTheirTimes) {
  QStringList names;
  for (int i = 0; i < 40; ++i) {
    const QString name = QStringLiteral("d%1/f%2.txt").arg(i % 6).arg(i);
    names << name;
    PutFile(L + '/' + name, QByteArray(i * 100, char('a' + i % 26)), i);
    if (i % 4 == 0) PutFile(R + '/' + name, "older", -1000);
  }
  ASSERT_EQ(chmod(QFile::encodeName(R + '/' + names[8]).constData(), 0444), 0);
  PutFile(R + "/gone.txt", "right only");
  Scan();
  EXPECT_TRUE(E.FileCommands.PerformSynchronization(LeftSide, false, false, 0x10, 0x4E, 0x10, 0x2, false));
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_EQ(ReadFileBytes(R + '/' + name), ReadFileBytes(L + '/' + name));
    EXPECT_EQ(QFileInfo(R + '/' + name).lastModified(), QFileInfo(L + '/' + name).lastModified());
  }
  EXPECT_FALSE(QFile::exists(R + "/gone.txt"));
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(QDir(R + QStringLiteral("/d%1").arg(k)).entryList(QDir::Files | QDir::Hidden).size(),
              QDir(L + QStringLiteral("/d%1").arg(k)).entryList(QDir::Files | QDir::Hidden).size());
  EXPECT_EQ(E.Tally.giFilesCopied, 39u);  // the read-only target's copy came with the retry
  EXPECT_TRUE(E.Tally.gSynchronizationProblems.isEmpty()) << E.Tally.gSynchronizationProblems.join('\n').toStdString();
}

namespace {

// The names that left Folder (moved away or deleted) while it was watched, Forvik's temporary
// files left out.
class TDepartures {
 public:
  explicit TDepartures(const QString& Folder) : FFd(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    EXPECT_GE(inotify_add_watch(FFd, QFile::encodeName(Folder).constData(), IN_MOVED_FROM | IN_DELETE), 0);
  }
  ~TDepartures() { close(FFd); }
  TDepartures(const TDepartures&) = delete;
  TDepartures& operator=(const TDepartures&) = delete;
  QStringList Names() const {
    QStringList names;
    alignas(inotify_event) char events[8192];
    for (ssize_t got; (got = read(FFd, events, sizeof events)) > 0;)
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        const QString name = event->len > 0 ? QString::fromLocal8Bit(event->name) : QString();
        if (!name.isEmpty() && !name.startsWith(QLatin1String(".~forvik-"))) names << name;  // temporary files go
        at += ssize_t(sizeof(inotify_event) + event->len);
      }
    return names;
  }

 private:
  int FFd;
};

}  // namespace

// With backups, a file that a copy then replaces never leaves its place: its backup is a second
// name in the day folder (the very file, with its time), and the copy's rename replaces it. A
// file the run removes is moved into the day folder. In a two-way run both sides do the same.
TEST_F(LocalSync, ABackupOfAReplacedFileNeverTakesItAway) {
  const QString day = QDate::currentDate().toString(u"yyyy-MM-dd");
  for (const bool twoWay : {false, true}) {
    SCOPED_TRACE(twoWay ? "two-way" : "left to right");
    QDir(L).removeRecursively();
    QDir(R).removeRecursively();
    PutFile(L + "/f.txt", "new left", 100);
    PutFile(R + "/f.txt", "old right", 10);
    PutFile(L + "/g.txt", "old left", 10);
    PutFile(R + "/g.txt", "new right", 100);
    PutFile(R + "/gone.txt", "right only", 5);
    struct stat before{};
    ASSERT_EQ(stat(QFile::encodeName(R + "/f.txt").constData(), &before), 0);
    Scan();
    const TDepartures leftR(R), leftL(L);
    if (twoWay) {
      EXPECT_TRUE(E.FileCommands.PerformSynchronization(LeftSide, false, false, 0, 0x6, 0, 0x2, true));
      EXPECT_TRUE(E.FileCommands.PerformSynchronization(RightSide, false, false, 0, 0x18, 0, 0x10, true));
    } else {
      EXPECT_TRUE(E.FileCommands.PerformSynchronization(LeftSide, false, false, 0x10, 0x4E, 0x10, 0x2, true));
    }
    EXPECT_TRUE(E.Tally.gSynchronizationProblems.isEmpty())
        << E.Tally.gSynchronizationProblems.join('\n').toStdString();
    EXPECT_EQ(ReadFileBytes(R + "/f.txt"), "new left");
    const QString backup = R + "/Obsolete/" + day + "/f.txt";
    EXPECT_EQ(ReadFileBytes(backup), "old right");
    struct stat kept{};
    ASSERT_EQ(stat(QFile::encodeName(backup).constData(), &kept), 0);
    EXPECT_EQ(kept.st_ino, before.st_ino);
    EXPECT_EQ(QFileInfo(backup).lastModified(), QDateTime(QDate(2020, 6, 15), QTime(12, 0, 10), QTimeZone::utc()));
    if (twoWay) {
      EXPECT_EQ(ReadFileBytes(L + "/g.txt"), "new right");
      EXPECT_EQ(ReadFileBytes(L + "/Obsolete/" + day + "/g.txt"), "old left");
      EXPECT_EQ(ReadFileBytes(L + "/gone.txt"), "right only");  // copied, nothing removed
      EXPECT_EQ(leftL.Names(), QStringList()) << "a target left its place";
      EXPECT_EQ(leftR.Names(), QStringList());
    } else {
      EXPECT_EQ(ReadFileBytes(R + "/g.txt"), "old left");
      EXPECT_EQ(ReadFileBytes(R + "/Obsolete/" + day + "/g.txt"), "new right");
      EXPECT_FALSE(QFile::exists(R + "/gone.txt"));
      EXPECT_EQ(ReadFileBytes(R + "/Obsolete/" + day + "/gone.txt"), "right only");
      EXPECT_EQ(leftR.Names(), QStringList{QStringLiteral("gone.txt")}) << "a target left its place";
    }
  }
}

// A file that appears on the target after the plan, where the plan saw none, is never replaced
// by the silent retry (nobody asked for that): it is reported and stays as it came, with and
// without backups; the rest of the run goes on.
TEST_F(LocalSync, ATargetThatAppearsAfterThePlanIsKeptAndReported) {
  for (const bool backup : {false, true}) {
    SCOPED_TRACE(backup ? "with backups" : "without backups");
    QDir(L).removeRecursively();
    QDir(R).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(R));
    PutFile(L + "/new.txt", "from the left", 10);
    PutFile(L + "/other.txt", "other", 10);
    Scan();
    E.Options.CurrentOptionsRecord->ShowConfirmationDialog = true;
    E.ConfirmationAnswers = {mrOk};
    E.OnConfirmation = [this] { PutFile(R + "/new.txt", "appeared", 20); };
    E.Tally.gSynchronizationProblems.clear();
    E.FileCommands.PerformSynchronization(LeftSide, false, false, 0x10, 0x4E, 0x10, 0x2, backup);
    E.OnConfirmation = nullptr;
    E.Options.CurrentOptionsRecord->ShowConfirmationDialog = false;
    EXPECT_EQ(ReadFileBytes(R + "/new.txt"), "appeared");
    EXPECT_EQ(ReadFileBytes(R + "/other.txt"), "other");
    EXPECT_EQ(E.Tally.giFilesFailed, 1u);
    EXPECT_EQ(E.Tally.gSynchronizationProblems,
              (QStringList{QStringLiteral("Still not copied:"), L + "/new.txt: File exists"}));
  }
}
