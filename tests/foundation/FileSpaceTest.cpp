/*
 * Checks what a file space does apart from listing and copying entries: joining paths, counting
 * living spaces, Assign, progress rounding, pause and stop, temporary files and the work folder.
 * The work folder is shared state: SetWorkTempDirectory sets gWorkTempDirectory, and when the last
 * living space goes, the folder is removed unless a file is left in it. Tests therefore put spaces
 * in inner blocks and look at the disk after the block ends. WorkFolderTest keeps all this inside
 * a test folder and collects the message boxes.
 */
#include "support/LocalTreeFixture.h"
#include "ScopedEnv.h"
#include "foundation/FileNameCodec.h"
#include "foundation/FileSpaceWin.h"
#include "foundation/MessageBoxes.h"

#include <QRegularExpression>

#include <sys/file.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Filled by RecordCursor, which is installed as the screen cursor function; cleared before each
// call that is measured.
std::vector<TCursor> gCursors;
void RecordCursor(TCursor Cursor) { gCursors.push_back(Cursor); }
void IgnoreLog(const QString&, const QString&) {}
// Its address is what counts below: Assign must carry the pointer over.
int NameLength(const QString& S1, const QString& S2) { return int(S1.size() - S2.size()); }

// Work-folder tests: the user's temporary folder is a test folder, and no work folder outlives
// a test.
class WorkFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    // A space left over from elsewhere would keep the count above zero, and the work folder would
    // then outlive the test.
    ASSERT_EQ(gFileSpaceCount, 0);
    gWorkTempDirectory.clear();
    // The function captures this, so TearDown has to take it out again before the fixture is
    // destroyed.
    SetMessageBoxFunc([this](const QString& Text, const QString&, std::uint32_t) {
      Boxes << Text;
      return IDOK;
    });
  }
  void TearDown() override {
    { TFileSpaceWin last; }  // the last space takes the work folder along
    // Removing the folder leaves its path in the global, so the text is cleared separately.
    gWorkTempDirectory.clear();
    SetMessageBoxFunc(nullptr);
  }
  QByteArray Base() const { return Dir / "scratch"; }

  TTestDir Dir;
  // Declared after Dir because it needs Dir's path when it is initialised.
  const ScopedEnv Tmp{"TMPDIR", Dir.Path()};
  QStringList Boxes;
};

}  // namespace

TEST(FileSpace, ConcatJoinsTheNonEmptyParts) {
  TFileSpaceWin space;
  // A part that already ends in "/" gets no second one: "a/", "b/" and "c" give "a/b/c".
  const struct {
    const char *A, *B, *C, *Result;
  } cases[] = {
      {"a", "b", "c", "a/b/c"}, {"a/", "b/", "c", "a/b/c"}, {"a", "b", "", "a/b"}, {"a", "", "c", "a/c"},
      {"", "", "c", "c"},       {"a", "", "", "a"},         {"", "", "", ""},
      {"", "b", "c", "b"},  // b moves into a, and c is dropped
  };
  for (const auto& c : cases) EXPECT_EQ(space.Concat(c.A, c.B, c.C), QLatin1String(c.Result)) << c.A << "|" << c.B << "|" << c.C;
  EXPECT_EQ(space.DisplayNameOf("unused", "/data/sub/a.txt"), "a.txt");
  EXPECT_EQ(space.DisplayNameOf("", "ftp://host/dir/x"), "x");
}

TEST(FileSpace, CountsLivingSpacesAndAssignCopiesOnlyTheSharedWiring) {
  // Counts are compared with this starting value, so the test does not rely on being the only user
  // of spaces.
  const int before = gFileSpaceCount;
  auto source = std::make_unique<TFileSpaceWin>();
  {
    TFileSpaceWin target;
    EXPECT_EQ(gFileSpaceCount, before + 2);
    EXPECT_EQ(target.Name(), "Windows File Space");
    EXPECT_EQ(target.ProgressBarScaling(), 0.0);
    EXPECT_FALSE(target.Interrupting() || target.Paused());

    class NoPanel : public TPanel {
      QString Caption() const override { return {}; }
      void SetCaption(const QString&) override {}
      void Repaint() override {}
    } panel;
    source->SetStatusPanel(&panel);
    // The pointer is compared and never followed; the cast merely supplies a recognisable value
    // that is not null.
    source->SetMemo(reinterpret_cast<TMemo*>(&panel));
    source->SetCompareFunc(&NameLength);
    source->SetLoggingProc(&IgnoreLog);
    source->SetProgressBar([](int) {});
    source->SetProgressBarScaling(2.0);
    source->SetName("Other");
    target.Assign(*source);
    EXPECT_EQ(target.StatusPanel(), &panel);
    EXPECT_EQ(target.Memo(), source->Memo());
    EXPECT_EQ(target.CompareFunc(), &NameLength);
    // From here on the target must still have its own defaults, though the source was given a
    // value for each of these.
    EXPECT_EQ(target.LoggingProc(), nullptr);
    EXPECT_FALSE(target.ProgressBar());
    EXPECT_EQ(target.ProgressBarScaling(), 0.0);
    EXPECT_EQ(target.Name(), "Windows File Space");
  }
  source.reset();
  EXPECT_EQ(gFileSpaceCount, before);
}

TEST(FileSpace, ProgressRoundsHalvesToEvenAndNeedsAScaling) {
  TFileSpaceWin space;
  std::vector<int> deltas;
  space.SetProgressBar([&deltas](int Delta) { deltas.push_back(Delta); });
  space.ReportProgress(5.0);  // scaling still 0.0: nothing
  EXPECT_TRUE(deltas.empty());
  space.SetProgressBarScaling(2.0);
  for (const double bytes : {5.0, 7.0, 1.0}) space.ReportProgress(bytes);
  // The second argument is added without scaling: 0.0 / 2.0 + 1 gives 1, whereas a scaled 1 would
  // have been rounded to 0.
  space.ReportProgress(0.0, 1);
  EXPECT_EQ(deltas, (std::vector<int>{2, 4, 0, 1}));  // 2.5 -> 2, 3.5 -> 4, 0.5 -> 0
}

TEST(FileSpace, SnoozeReturnsAtOnceWhenStoppedAndLeavesTheBusyCursor) {
  SetScreenCursorFunc(&RecordCursor);
  TFileSpaceWin space;
  gCursors.clear();
  space.Snooze();
  EXPECT_EQ(gCursors, (std::vector<TCursor>{TCursor::crHourGlass}));
  space.PauseCurrentAction();
  // The stop has to win over the pause, or Snooze would wait for a resume that nobody sends.
  space.InterruptCurrentAction();
  gCursors.clear();
  space.Snooze();  // would sleep in steps of 1.5 s if it waited
  EXPECT_EQ(gCursors, (std::vector<TCursor>{TCursor::crHourGlass}));
  // Returning early does not end the pause; that takes FinishedPause.
  EXPECT_TRUE(space.Paused());
  space.FinishedPause();
  EXPECT_FALSE(space.Paused());
  SetScreenCursorFunc(nullptr);
}

TEST_F(WorkFolderTest, TemporaryFilesAreNewEmptyRegisteredAndGoWithTheirSpace) {
  QStringList made;
  {
    TFileSpaceWin space;
    for (const QString& ext : {QString(), QStringLiteral(".txt")}) {
      QString name;
      // With false the file goes to the user's temporary folder, here Dir; with true, as below, it
      // goes to the work folder.
      ASSERT_TRUE(space.CreateTempFile(name, ext, false));
      const QString file = name.mid(name.lastIndexOf(u'/') + 1);
      EXPECT_TRUE(QRegularExpression(QStringLiteral("^RVK[0-9A-F]+") + QRegularExpression::escape(ext) + u'$')
                      .match(file)
                      .hasMatch())
          << file.toStdString();
      EXPECT_EQ(name.left(name.lastIndexOf(u'/') + 1), Dir.Location() + u'/');
      bool ok = false;
      EXPECT_TRUE(ReadBytes(EncodeFileName(name), &ok).isEmpty());
      EXPECT_TRUE(ok);
      made << name;
    }
    ASSERT_TRUE(WriteBytes(Dir / "extracted", "x"));
    // Registering hands over a file the space did not make, and it is deleted along with the
    // others.
    space.RegisterTempFile(DecodeFileName(Dir / "extracted"));
    QString name;
    EXPECT_FALSE(space.CreateTempFile(name, ".txt", true)) << "no work folder: nowhere to put it";
  }
  for (const QString& name : made) EXPECT_FALSE(Exists(EncodeFileName(name)));
  EXPECT_FALSE(Exists(Dir / "extracted"));
}

TEST_F(WorkFolderTest, NumberedFolderSkipsNumbersOtherInstancesHold) {
  MakeDirs(Base() + "/00000001");
  // flock belongs to the open file description, so a second descriptor in this same process can
  // play the other instance.
  const int otherInstance = open((Base() + "/00000001").constData(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(flock(otherInstance, LOCK_EX | LOCK_NB), 0);
  // Folder 2 exists but is not locked, so it counts as abandoned and is taken over.
  MakeDirs(Base() + "/00000002/old/empty/tree");
  ASSERT_TRUE(WriteBytes(Base() + "/00000002/kept.txt", "left by a dead run"));

  TFileSpaceWin space;
  SetWorkTempDirectory(DecodeFileName(Base()));
  EXPECT_EQ(gWorkTempDirectory, DecodeFileName(Base()) + QStringLiteral("/00000002/"));
  EXPECT_EQ(GetWorkTempDirectory(), gWorkTempDirectory);
  EXPECT_EQ(space.EmptyDirPath(), gWorkTempDirectory + QStringLiteral("emptydir"));
  EXPECT_EQ(NamesIn(Base() + "/00000002"), (std::vector<QByteArray>{"emptydir", "kept.txt"}))
      << "empty leftovers go, files stay";
  EXPECT_TRUE(Boxes.isEmpty());

  QString name;
  ASSERT_TRUE(space.CreateTempFile(name, ".dat", true));
  EXPECT_TRUE(name.startsWith(gWorkTempDirectory));
  close(otherInstance);
}

TEST_F(WorkFolderTest, TheLastSpaceRemovesTheWorkFolderWhenNoFileIsLeft) {
  {
    TFileSpaceWin space;
    SetWorkTempDirectory(DecodeFileName(Base()));
    ASSERT_EQ(gWorkTempDirectory, DecodeFileName(Base()) + QStringLiteral("/00000001/"));
    // Nested empty folders do not count as contents and must not keep the work folder alive.
    MakeDirs(Base() + "/00000001/extracted/deep");
  }
  EXPECT_FALSE(Exists(Base())) << "work folder and its empty base are gone";
  EXPECT_EQ(gWorkTempDirectory, DecodeFileName(Base()) + QStringLiteral("/00000001/")) << "the text stays";

  {
    TFileSpaceWin space;
    SetWorkTempDirectory(DecodeFileName(Base()));
    ASSERT_TRUE(WriteBytes(Base() + "/00000001/sub/file", "x"));
    // Two spaces end here, second first; the clean-up waits for the other one, and the file in sub
    // then stops it from removing the folder.
    TFileSpaceWin second;
  }
  EXPECT_TRUE(Exists(Base() + "/00000001/sub/file")) << "a folder holding a file stays";
  EXPECT_FALSE(Exists(Base() + "/00000001/emptydir"));
}

TEST_F(WorkFolderTest, EmptyBaseMakesAUniqueFolderInTheTemporaryFolder) {
  {
    TFileSpaceWin space;
    SetWorkTempDirectory(QString());
    // A copy of the path, taken while the folder is in use.
    const QString work = gWorkTempDirectory;
    ASSERT_TRUE(work.startsWith(Dir.Location() + QStringLiteral("/DIR"))) << work.toStdString();
    EXPECT_TRUE(work.endsWith(u'/'));
    EXPECT_TRUE(Exists(EncodeFileName(work + QStringLiteral("emptydir"))));
  }
  EXPECT_TRUE(NamesIn(Dir.Path()).empty());
  EXPECT_TRUE(Exists(Dir.Path())) << "the user's temporary folder itself stays";
}

TEST_F(WorkFolderTest, FailureShowsTheMessageAndLeavesNoWorkFolder) {
  TFileSpaceWin space;
  // A plain file in the place of the base makes it impossible to create the numbered folder below
  // it.
  ASSERT_TRUE(WriteBytes(Dir / "file", "a file where the base should be"));
  SetWorkTempDirectory(DecodeFileName(Dir / "file"));
  EXPECT_TRUE(gWorkTempDirectory.isEmpty()) << "the clean-up must never work on the base text";
  ASSERT_EQ(Boxes.size(), 1);
  // The message names the full folder that was tried, number included, and not just the base
  // passed in.
  EXPECT_EQ(Boxes[0], QStringLiteral("Not able to create the temporary directory ") + Dir.Location() +
                          QStringLiteral("/file/00000001/ !!!!\r\nAs a result, some functions will not work correctly "
                                         "(e.g. RAR & ZIP support)"));
  EXPECT_EQ(ReadBytes(Dir / "file"), "a file where the base should be");
}
