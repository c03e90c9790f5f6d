// Failures partway through a listing, a read or a write, injected into the sides' file spaces:
// the scan and the copy report them, a folder whose listing broke off is not listable (never
// empty), and nothing half-written is left under a real name.

#include "TestEngine.h"
#include "support/FaultySpace.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t kBig = 2 << 20;  // several copy chunks, so a stop lands halfway

// Sides on memory trees; every file space sits inside a fault-injecting wrapper that Arm sets.
class TFaultyEngine : public TTestEngine {
 public:
  // Called from NewFileSpace as a space is made, so it has to be set before the scan creates the
  // spaces. Left unset, the wrapper is created without a fault.
  std::function<void(TFaultySpace& Space, bool IsLeft)> Arm;

 protected:
  std::unique_ptr<TFileSpace> NewFileSpace(const TLocation& Location, bool IsLeft) override {
    std::unique_ptr<TFileSpace> inner = TTestEngine::NewFileSpace(Location, IsLeft);
    auto faulty = std::make_unique<TFaultySpace>(std::move(inner));
    if (Arm) Arm(*faulty, IsLeft);
    return faulty;
  }
};

class Faults : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // Both trees get the same names, contents and times, so the pairs compare equal unless a
    // failure is set on one side.
    for (TMemoryTree* tree : {Left.get(), Right.get()}) {
      for (const char* name : {"a.txt", "locked/1", "locked/2", "locked/3", "locked/deeper/4"})
        ASSERT_TRUE(tree->AddFile(QLatin1String(name), name, {.LastWriteTime = TestTime(0)}));
      ASSERT_TRUE(tree->AddGeneratedFile(QStringLiteral("big"), kBig, 5, {.LastWriteTime = TestTime(0)}));
    }
  }
  // A whole scan as the Start button runs it (multithreaded as the test's parameter says).
  QString Scan(TFaultyEngine& Engine, unsigned Mode = coSize | coTimeStamp) {
    Engine.LeftTree = Left;
    Engine.RightTree = Right;
    Engine.Side(true).TypedRoot = Left->Root();
    Engine.Side(false).TypedRoot = Right->Root();
    Engine.ScanStart.UpdateNodeNames();
    Engine.Options.gCompareMode = Mode;
    // The test parameter drives both the dialog's check box and the work-sharing switch, so the
    // two settings never disagree within a run.
    Engine.StoredDialogs.RestartScanDlg.CheckBoxMultiThreaded.Checked = GetParam();
    Engine.Scan.ForceFetchWorkSharing = GetParam();
    Engine.ScanStart.ButtonStartScanClick();
    // The dump below is the final result only if the scan is over when the click returns, in the
    // multithreaded run too.
    EXPECT_EQ(Engine.gBusyState, bsIdle);
    return DumpTreeData(Engine);
  }

  std::shared_ptr<TMemoryTree> Left = std::make_shared<TMemoryTree>(QStringLiteral("mem://left"));
  std::shared_ptr<TMemoryTree> Right = std::make_shared<TMemoryTree>(QStringLiteral("mem://right"));
};

TEST_P(Faults, AListingBrokenOffPartwayMarksTheFolderNotListable) {
  TFaultyEngine scripted;
  // The memory tree's own scripted failure supplies the expected dump, which the broken-off
  // listing has to reproduce exactly.
  ASSERT_TRUE(Left->SetListingFails(QStringLiteral("locked")));
  const QString expected = Scan(scripted);
  // Both scans use the fixture's trees. With the scripted failure left on, the second scan would
  // match for that reason and prove nothing about the wrapper.
  ASSERT_TRUE(Left->SetListingFails(QStringLiteral("locked"), false));
  // Guards the reference itself: two equal dumps would mean little if the scripted failure had not
  // marked the folder.
  ASSERT_TRUE(expected.contains(QStringLiteral("locked image 28/"))) << expected.toStdString();

  // The folder has four entries of its own (1, 2, 3 and deeper), so the limits 0 and 3 both stop
  // short of a whole listing.
  for (const int entries : {0, 3}) {
    SCOPED_TRACE(entries);
    TFaultyEngine engine;
    engine.Arm = [entries](TFaultySpace& Space, bool IsLeft) {
      if (IsLeft) Space.Arm(TFaultOp::Listing, 1, entries, QStringLiteral("/locked"));
    };
    EXPECT_EQ(Scan(engine), expected) << "the folder is not listable, never empty or partly listed";
  }
}

TEST_P(Faults, AReadStoppedHalfwayLeavesThePairDifferentByContent) {
  TFaultyEngine scripted;
  ASSERT_TRUE(Left->SetReadFails(QStringLiteral("big")));
  // Size and time of the two big files agree, so coContent is needed for the failed read to make a
  // difference.
  const QString expected = Scan(scripted, coContent | coSize | coTimeStamp);
  ASSERT_TRUE(Left->SetReadFails(QStringLiteral("big"), false));

  TFaultyEngine engine;
  engine.Arm = [](TFaultySpace& Space, bool IsLeft) {
    // Half of kBig is 1,048,576 of 2,097,152 bytes, and those bytes match the right side, so a
    // comparison that ignored the failure could take the pair for equal.
    if (IsLeft) Space.Arm(TFaultOp::Read, 1, kBig / 2, QStringLiteral("/big"));
  };
  const QString dump = Scan(engine, coContent | coSize | coTimeStamp);
  EXPECT_EQ(dump, expected) << "a file read halfway is unreadable, never equal";

  // No fault and no scripted failure remain here. If this dump matched too, the comparison above
  // would hold without the fault having any effect.
  TFaultyEngine clean;
  EXPECT_NE(Scan(clean, coContent | coSize | coTimeStamp), expected) << "the same pair compares equal when read whole";
}

INSTANTIATE_TEST_SUITE_P(Scans, Faults, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& Info) {
                           return std::string(Info.param ? "MultiThreaded" : "SingleThreaded");
                         });

// CopyFileAcrossSpaces from the left tree to the right one, with a fault armed first.
class CopyFaults : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Left->AddGeneratedFile(QStringLiteral("big"), kBig, 9, {.LastWriteTime = TestTime(0)}));
    ASSERT_TRUE(Right->AddFile(QStringLiteral("kept"), "older", {.LastWriteTime = TestTime(0)}));
    E.LeftTree = Left;
    E.RightTree = Right;
    E.UseRoots(Left->Root(), Right->Root());
  }
  bool Copy(const QString& Target, bool FailIfExists) {
    // The entry is filled in by hand with the generated file's size and time, so no lookup on the
    // source side can use up the armed fault before the copy.
    TEntryMetadata entry{kBig, TestTime(0), TestTime(0), FILE_ATTRIBUTE_ARCHIVE};
    return E.SideFiles.CopyFileAcrossSpaces(Left->Root() + QStringLiteral("/big"), Right->Root() + u'/' + Target, FailIfExists,
                                  true, entry, false, false);
  }
  TFaultySpace& Side(bool IsLeft) {
    // The cast relies on NewFileSpace having wrapped the space; a reference cast throws
    // std::bad_cast if it has not.
    return dynamic_cast<TFaultySpace&>(*E.Side(IsLeft).FileSpace[0]);
  }
  QStringList RightNames() {
    TFileSpace& space = *E.Side(false).FileSpace[0];
    QStringList names;
    WIN32_FIND_DATAW data;
    QString md5;
    const TFindHandle handle = space.FileNameFindFirst(Right->Root() + QStringLiteral("/*.*"), Right->Root(), data,
                                                       md5, false);
    // A failed listing returns a marker name, so it cannot pass for an empty folder in a
    // comparison.
    if (handle == INVALID_FIND_HANDLE) return {QStringLiteral("<not listable>")};
    // FileNameFindFirst has already filled data with the first entry, so the loop handles it
    // before asking for the next.
    do
      if (data.cFileName != u"." && data.cFileName != u"..") names << data.cFileName;
    while (space.FileNameFindNext(handle, data, md5));
    space.FileNameFindClose(handle);
    return names;
  }
  QByteArray RightContents(const QString& Name) {
    TEntryMetadata entry;
    QString local, localRoot;
    if (!E.Side(false).FileSpace[0]->GetLocalCopyOfFile(Right->Root() + u'/' + Name, Right->Root(), entry, local,
                                                        localRoot, false))
      return "<unreadable>";
    return ReadFileBytes(local);
  }

  std::shared_ptr<TMemoryTree> Left = std::make_shared<TMemoryTree>(QStringLiteral("mem://left"));
  std::shared_ptr<TMemoryTree> Right = std::make_shared<TMemoryTree>(QStringLiteral("mem://right"));
  TFaultyEngine E;
};

TEST_F(CopyFaults, AReadOrWriteStoppedHalfwayFailsAndLeavesTheTargetAsItWas) {
  struct Case {
    const char* Label;
    bool SourceSide;
    TFaultOp Op;
  };
  // A read fault belongs to the source on the left, a write fault to the target on the right.
  for (const Case& c : {Case{"read", true, TFaultOp::Read}, Case{"write", false, TFaultOp::Write}}) {
    SCOPED_TRACE(c.Label);
    Side(c.SourceSide).Arm(c.Op, 1, kBig / 2);
    EXPECT_FALSE(Copy(QStringLiteral("new"), true));
    // Armed anew for the second copy. Nothing disarms the space before the last copy succeeds, so
    // a fault does not outlast the copy it stopped.
    Side(c.SourceSide).Arm(c.Op, 1, kBig / 2);
    // Replacing an existing file is the harder case: the old contents must survive although
    // overwriting was allowed.
    EXPECT_FALSE(Copy(QStringLiteral("kept"), false));
    EXPECT_EQ(RightNames(), QStringList{QStringLiteral("kept")}) << "nothing half-copied, not even a temporary name";
    EXPECT_EQ(RightContents(QStringLiteral("kept")), "older");
  }
  ASSERT_TRUE(Copy(QStringLiteral("new"), true)) << "the copy works once nothing fails";
  // Both calls use 9 and kBig, so the generated bytes are the source's contents and the whole file
  // is compared, not just its size.
  EXPECT_EQ(RightContents(QStringLiteral("new")), GeneratedMemoryContents(9, kBig));
}

}  // namespace
