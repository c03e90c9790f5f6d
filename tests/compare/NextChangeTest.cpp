// F8's walk to the next changed directory, the tree's refusal of the user's changes while busy,
// and the log dump of the queued directory changes.

#include "ResultViewFixture.h"
#include "compare/EngineLog.h"
#include "foundation/ScopedEnv.h"

#include <QTemporaryDir>

namespace {

// Root (identical files; image 6 from its children)
//   a (identical)
//   b (a left-newer file)
//   c (identical files; image 6 from its child)
//     c1 (left only, no files)
//   d (identical)
class NextChange : public ResultView {
 public:
  void SetUp() override {
    ResultView::SetUp();
    Same(Root, QStringLiteral("r"));
    Root->ImageIndex = csSomethingDifferent;
    A = AddPair(Root, QStringLiteral("a"));
    Same(A, QStringLiteral("f"));
    B = AddPair(Root, QStringLiteral("b"));
    LeftNewer(B, QStringLiteral("f"));
    B->ImageIndex = csSomethingDifferent;
    C = AddPair(Root, QStringLiteral("c"));
    Same(C, QStringLiteral("f"));
    C->ImageIndex = csSomethingDifferent;
    C1 = AddPair(C, QStringLiteral("c1"), true, false);
    D = AddPair(Root, QStringLiteral("d"));
    Same(D, QStringLiteral("f"));
  }
  QString F8From(TTreeNode* Selected) {
    E.Result.TreeView1.Selected = Selected;
    E.View.ViewNextChange1Click();
    return E.Result.TreeView1.Selected ? E.Result.TreeView1.Selected->Text : QString();
  }
  // c and c1 go, with their data.
  void RemoveC() {
    for (TTreeNode* node : {C1, C}) {
      FreeBothDirInfo(node->Data);
      node->Data = nullptr;
    }
    E.Result.TreeView1.Items.Delete(C);
  }
  TTreeNode *A = nullptr, *B = nullptr, *C = nullptr, *C1 = nullptr, *D = nullptr;
};

TEST_F(NextChange, WalksInTreeOrderAndWraps) {
  const std::pair<TTreeNode* NextChange::*, const char*> cases[] = {
      {nullptr, "b"},  // no selection: from the top; the root's own files are identical
      {&NextChange::Root, "b"},
      {&NextChange::B, "c1"},  // c differs only through its child
      {&NextChange::C1, "b"},  // the last change: round from the top
      {&NextChange::D, "b"},
  };
  for (const auto& [member, expected] : cases)
    EXPECT_EQ(F8From(member ? this->*member : nullptr), QLatin1String(expected)) << expected;
}

TEST_F(NextChange, TheOnlyChangeStaysSelected) {
  RemoveC();
  EXPECT_EQ(F8From(B), u"b");
}

TEST_F(NextChange, WithoutDifferencesTheFirstNodeIsSelected) {
  B->Data->Left().Files->Clear();
  B->Data->Right().Files->Clear();
  Same(B, QStringLiteral("f"));
  B->ImageIndex = csClean;
  RemoveC();
  Root->ImageIndex = csClean;
  EXPECT_EQ(F8From(D), u"Root");
  EXPECT_EQ(F8From(nullptr), u"Root");
}

TEST(NextChangeEmpty, AnEmptyTreeSelectsNothing) {
  TTestEngine E;
  E.View.ViewNextChange1Click();
  EXPECT_EQ(E.Result.TreeView1.Selected, nullptr);
}

TEST_F(NextChange, TheUserWaitsWhileBusyTheProgramDoesNot) {
  EXPECT_TRUE(E.View.TreeView1Changing(B));
  for (const TBusyState state : {bsScanning, bsFileOperation, bsStopRequested, bsInterrupting, bsPaused}) {
    E.gBusyState = state;
    EXPECT_FALSE(E.View.TreeView1Changing(B)) << int(state);
    EXPECT_FALSE(E.View.TreeView1Expanding(B)) << int(state);
    EXPECT_FALSE(E.View.TreeView1Collapsing(B)) << int(state);
  }
  // The program's own change goes through: F8 is the walk of a command.
  E.gBusyState = bsScanning;
  EXPECT_EQ(F8From(nullptr), u"b");
  E.gBusyState = bsIdle;
  EXPECT_TRUE(E.View.TreeView1Expanding(B));
  // While list work is processing messages, the selection waits too.
  {
    const TResultView::TListWorkGuard work(E.View);
    EXPECT_FALSE(E.View.TreeView1Changing(B));
    Show(B);  // a rebuild asked for meanwhile does nothing
    EXPECT_TRUE(E.Result.ListViewItems.empty());
  }
  Show(B);
  EXPECT_EQ(Names(), QStringList({"f"}));
}

TEST_F(NextChange, TheTreeShowsANodeAndReselectsForItsMenu) {
  E.Result.TreeView1.Selected = A;
  E.View.TreeView1Change(&E.Result.TreeView1, B);
  EXPECT_EQ(E.View.ListView1.ItemFocused, 0);
  EXPECT_EQ(E.StatusLine.gLastStatusText, u"Ready");
  // The pop-up menu on an unselected node selects it, except during a file operation.
  E.gBusyState = bsFileOperation;
  E.View.TreeView1ContextPopup(D);
  EXPECT_EQ(E.Result.TreeView1.Selected, A);
  E.gBusyState = bsIdle;
  E.View.TreeView1ContextPopup(D);
  EXPECT_EQ(E.Result.TreeView1.Selected, D);
  // A node of the selection keeps it as it is.
  E.UseSelections = true;
  E.Selections = {A, D};
  E.View.TreeView1ContextPopup(A);
  EXPECT_EQ(E.Result.TreeView1.Selected, D);
  E.UseSelections = false;
  // Expanding with nothing selected selects the node.
  E.Result.TreeView1.Selected = nullptr;
  E.View.TreeView1Expanded(C);
  EXPECT_EQ(E.Result.TreeView1.Selected, C);
}

TEST(ModificationsDump, LogLinesOfBothQueues) {
  QTemporaryDir dir;
  const ScopedEnv tmp("TMPDIR", dir.path().toUtf8());
  TViewEngine E;
  auto queue = [](TSortStringList& List, const QString& Path, TTypeOfModification Type, bool Dir) {
    auto* info = new TModificationInfo;
    info->TypeOfModification = Type;
    info->IsDir = Dir;
    info->Win32FindData.cFileName = Path.mid(Path.lastIndexOf(u'/') + 1);
    info->Win32FindData.dwFileAttributes = Dir ? 0x10 : 0x20;
    info->Win32FindData.ftLastWriteTime = TestTime(0);
    info->Win32FindData.setFileSize(Dir ? 0 : 5);
    List.AddObject(Path, info);
  };
  queue(E.Side(true).Modifications, QStringLiteral("/l/new.txt"), TOM_Added, false);
  queue(E.Side(false).Modifications, QStringLiteral("/r/sub"), TOM_Removed, true);
  queue(E.Side(false).Modifications, QStringLiteral("/r/x.txt"), TOM_Rewritten, false);
  gWriteLogFile = false;
  E.View.DebugDumpModifications1Click();  // logging off: nothing
  EXPECT_TRUE(LogLines(dir.path()).isEmpty());
  gWriteLogFile = true;
  E.View.DebugDumpModifications1Click();
  gWriteLogFile = false;
  QStringList texts;
  for (const QString& line : LogLines(dir.path())) texts << line.mid(14);  // after "hh:nn:ss.zzz: "
  EXPECT_EQ(texts, QStringList({"Modifications LEFT", "/l/new.txt(Added, new.txt: FILE, 20200615, 12:00:00, 5)", "======",
                                "Modifications RIGHT", "/r/sub(Removed, sub: DIR)",
                                "/r/x.txt(Rewritten, x.txt: FILE, 20200615, 12:00:00, 5)", "======"}));
  EXPECT_EQ(E.Side(false).Modifications.Count(), 2);  // the queues stay as they are
}

}  // namespace
