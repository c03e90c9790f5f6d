// The forced retry of the failure list on local folders: attributes cleared first, what still
// fails reported under its head, long reports cut, unticked entries left alone.

#include "fileops/SyncFixture.h"
#include "foundation/UrlPaths.h"
#include "support/PutFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// Calls the forced retry directly on hand-made failure entries, without running a command that
// fails first. PrepareNotCopiedForm starts a list, AddNotCopiedEntry adds records to it, and
// DoForcedOperations retries the ticked ones. Entries that succeed leave the list, while those
// that fail stay, with their cause, and are counted and reported in the tally. The fixture owns
// the records, because the list is given plain pointers.
class ForcedRetry : public LocalSidesTest {
 protected:
  TExtCopyMoveInfo* Copy(const QString& Name) {
    auto* info = new TExtCopyMoveInfo;
    info->Position = ptLeft;
    info->SourceFile = L + u'/' + Name;
    info->TargetFile = R + u'/' + Name;
    info->SourceRoot = L;
    info->TargetRoot = R;
    // Lets the copy replace a target that already exists, which the retry over an old file depends
    // on.
    info->bCopyFailIfExists = false;
    // Gives 0 for a missing file, so a record can also be made for a source that does not exist.
    info->Size = QFileInfo(info->SourceFile).size();
    Records.emplace_back(info);
    return info;
  }
  // Sets no source. The retry treats such a record as a deletion of the target, where a record
  // with both paths is a copy.
  TExtCopyMoveInfo* Deletion(const QString& Name) {
    auto* info = new TExtCopyMoveInfo;
    info->Position = ptLeft;
    info->TargetFile = R + u'/' + Name;
    info->TargetRoot = R;
    Records.emplace_back(info);
    return info;
  }

  std::vector<std::unique_ptr<TExtCopyMoveInfo>> Records;
};

}  // namespace

TEST_F(ForcedRetry, AReadOnlyTargetIsCopiedOnRetry) {
  PutFile(L + "/f.txt", "new", 60);
  PutFile(R + "/f.txt", "old", 0);
  // Writing over a file with mode 0444 is refused for an ordinary user, so the copy works only if
  // the attribute is dealt with first.
  ASSERT_EQ(chmod(QFile::encodeName(R + "/f.txt").constData(), 0444), 0);
  Scan();
  E.FileCommands.PrepareNotCopiedForm("c", "f", "h", "n");
  E.FileCommands.AddNotCopiedEntry(Copy("f.txt"), QString());
  // No real window is opened in the test, so it is marked visible by hand. Otherwise the check
  // that it closes would pass without proving anything.
  E.FileCommandDialogs.NotCopiedForm.Visible = true;
  E.FileCommands.DoForcedOperations(false);
  EXPECT_EQ(ReadFileBytes(R + "/f.txt"), "new");
  EXPECT_EQ(E.Tally.giFilesFailed, 0u);
  EXPECT_TRUE(E.FileCommandDialogs.NotCopiedForm.Entries.empty());
  EXPECT_FALSE(E.FileCommandDialogs.NotCopiedForm.Visible);  // nothing ticked is left: the window closes
}

TEST_F(ForcedRetry, ReportsWhatStillFailedUnderItsHead) {
  PutFile(L + "/present.txt", "p");
  Scan();
  const struct {
    const char* What;
    bool Copy;
    bool Delete;
    QString Head;
  } cases[] = {
      {"copy", true, false, "Still not copied:"},
      {"deletion", false, true, "Still not deleted:"},
      {"both", true, true, "Still not copied/deleted:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // Starts an empty list for each case. The failed entries of the case before stay ticked and
    // would be retried and counted again.
    E.FileCommands.PrepareNotCopiedForm("c", "f", "h", "n");
    if (c.Copy) E.FileCommands.AddNotCopiedEntry(Copy("missing-source.txt"), QString());
    if (c.Delete) E.FileCommands.AddNotCopiedEntry(Deletion("missing-target.txt"), QString());
    // The box has one head for the whole report, while the tally has one for each kind. With both
    // failures the box begins "Still not copied/deleted:" and the tally has four lines, a head and
    // a path for each kind.
    QString expected = c.Head + QStringLiteral("\r\n");
    QStringList lines;
    // Each line names its cause as the system gave it; the tally keeps a head per kind.
    if (c.Copy) {
      expected += L + "/missing-source.txt: No such file or directory\r\n";
      lines << QStringLiteral("Still not copied:") << L + "/missing-source.txt: No such file or directory";
    }
    if (c.Delete) {
      expected += R + "/missing-target.txt: No such file or directory\r\n";
      lines << QStringLiteral("Still not deleted:") << R + "/missing-target.txt: No such file or directory";
    }
    expected += QStringLiteral("...");
    E.ExpectBox(expected);
    E.FileCommands.DoForcedOperations(false);
    EXPECT_EQ(E.Tally.gLastForcedFailureText, expected);
    EXPECT_EQ(E.Tally.gLastForcedFailureLines, lines);
    // The count covers one run: the cases give 1, 1 and 2, not a growing sum.
    EXPECT_EQ(E.Tally.giFilesFailed, unsigned(c.Copy) + unsigned(c.Delete));
    EXPECT_EQ(E.FileCommandDialogs.NotCopiedForm.Entries.size(),
              std::size_t(c.Copy) + std::size_t(c.Delete));  // they stay, ticked
    // The entries were added with an empty cause, so this text was filled in by the retry.
    for (const TNotCopiedEntry& entry : E.FileCommandDialogs.NotCopiedForm.Entries)
      EXPECT_EQ(entry.Cause, QStringLiteral("No such file or directory"));
  }
}

// The box's text is cut; the tally's lines keep every failure whole, without CR and "...".
TEST_F(ForcedRetry, ALongReportIsCutAtTwentyThousandCharactersInTheBoxAlone) {
  Scan();
  E.FileCommands.PrepareNotCopiedForm("c", "f", "h", "n");
  // A line has at least 230 characters with its cause and line end, so 120 of them pass 27,000 and
  // go well over the limit. The names stay below the usual limit of 255 bytes, so the cause is a
  // missing file and not a name that is too long.
  for (int i = 0; i < 120; ++i) E.FileCommands.AddNotCopiedEntry(Copy(QString(200, u'n') + QString::number(i)), QString());
  E.FileCommands.DoForcedOperations(true);  // silent: no box, but counted
  EXPECT_EQ(E.Tally.giFilesFailed, 120u);
  const QString head = QStringLiteral("Still not copied:\r\n");
  ASSERT_TRUE(E.Tally.gLastForcedFailureText.startsWith(head));
  // The limit applies to the lines after the head; the 3 is the closing "...".
  EXPECT_EQ(E.Tally.gLastForcedFailureText.size(), head.size() + 20000 + 3);
  EXPECT_TRUE(E.Tally.gLastForcedFailureText.endsWith(QStringLiteral("...")));
  const QStringList& lines = E.Tally.gLastForcedFailureLines;
  // One head and 120 failures, none of them lost to the cut.
  ASSERT_EQ(lines.size(), 121);
  EXPECT_EQ(lines[0], QStringLiteral("Still not copied:"));
  for (int i = 0; i < 120; ++i)
    EXPECT_EQ(lines[i + 1], L + u'/' + QString(200, u'n') + QString::number(i) + ": No such file or directory");
}

TEST_F(ForcedRetry, UntickedEntriesAreNeitherRetriedNorRemoved) {
  PutFile(L + "/a.txt", "a");
  PutFile(L + "/b.txt", "b");
  Scan();
  E.FileCommands.PrepareNotCopiedForm("c", "f", "h", "n");
  E.FileCommands.AddNotCopiedEntry(Copy("a.txt"), QString());
  E.FileCommands.AddNotCopiedEntry(Copy("b.txt"), QString());
  // Both copies would succeed, so the tick is the one thing that keeps b.txt from being copied.
  E.FileCommandDialogs.NotCopiedForm.Entries[1].Checked = false;
  E.FileCommandDialogs.NotCopiedForm.Visible = true;
  E.FileCommands.DoForcedOperations(false);
  EXPECT_EQ(ReadFileBytes(R + "/a.txt"), "a");
  EXPECT_FALSE(QFile::exists(R + "/b.txt"));
  ASSERT_EQ(E.FileCommandDialogs.NotCopiedForm.Entries.size(), 1u);
  EXPECT_EQ(E.FileCommandDialogs.NotCopiedForm.Entries[0].Text, L + "/b.txt");
  EXPECT_FALSE(E.FileCommandDialogs.NotCopiedForm.Visible);  // only unticked entries are left
}

// A forced move replaces the target as a forced copy does, read-only or not, and the source goes
// only with the target whole; a target that cannot be replaced (a folder) keeps the source where
// it is and is reported.
TEST_F(ForcedRetry, AForcedMoveReplacesTheTargetAndOnlyThenRemovesTheSource) {
  const struct {
    const char* What;
    bool ReadOnly;
    bool Folder;
  } cases[] = {{"over a file", false, false}, {"over a read-only file", true, false}, {"onto a folder", false, true}};
  // Gives each case its own file name, so that what one case leaves behind, such as a moved file,
  // does not meet the next.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const QString name = QStringLiteral("f%1.txt").arg(++n);
    PutFile(L + u'/' + name, "moved", 60);
    if (c.Folder) {
      // The target name is itself a folder, and not an empty one, so it cannot simply be replaced
      // by a file.
      ASSERT_TRUE(QDir().mkpath(R + u'/' + name + "/inside"));
    } else {
      PutFile(R + u'/' + name, "old", 0);
    }
    if (c.ReadOnly) {
      ASSERT_EQ(chmod(QFile::encodeName(R + u'/' + name).constData(), 0444), 0);
    }
    Scan();
    E.FileCommands.PrepareNotCopiedForm("c", "f", "h", "n");
    TExtCopyMoveInfo* move = Copy(name);
    // Turns the copy record into a move. The paths stay the same; what is added is the removal of
    // the source.
    move->Purpose = apMove;
    E.FileCommands.AddNotCopiedEntry(move, QString());
    E.FileCommandDialogs.NotCopiedForm.Visible = true;
    if (c.Folder) E.ExpectBox(QStringLiteral("Still not moved:"), IDOK);
    E.FileCommands.DoForcedOperations(false);
    // The source may remain in the folder case alone. Losing it there would lose the data, since
    // no target was written.
    EXPECT_EQ(QFile::exists(L + u'/' + name), c.Folder);
    if (c.Folder) {
      EXPECT_TRUE(QFileInfo(R + u'/' + name + "/inside").isDir());
    } else {
      EXPECT_EQ(ReadFileBytes(R + u'/' + name), "moved");
    }
    EXPECT_EQ(E.Tally.giFilesFailed, c.Folder ? 1u : 0u);
  }
}
