/*
 * Connects the engine under test to a scripted fixture, so that tests can drive the result view
 * without a window. Calls the engine makes to its list hooks land in TViewHooksEngine, which
 * counts them or answers from the public fields of TViewEngine. ResultView builds the data: SetUp
 * makes two in-memory sides and a root node, AddPair and File fill the tree, and Show selects a
 * node and builds its rows. The row helpers read what Show produced, so a test must call Show
 * before it looks up or selects names.
 */
#include "ResultViewFixture.h"

#include "ScriptedEngine.h"
#include "foundation/EntryList.h"

namespace {

// The file list's hooks answer from the fixture.
class TViewHooksEngine : public TScriptedEngine {
 public:
  using TScriptedEngine::TScriptedEngine;

 protected:
  void ListItemCountChanged() override { ++Script().ItemCountChanges; }
  void ShowListSelection() override { ++Script().SelectionChanges; }
  void ListColumnsChanged() override { ++Script().ColumnChanges; }
  int ListColumnWidth(int VisualColumn) const override {
    const auto it = Script().ColumnWidths.find(VisualColumn);
    // -1 tells the caller that the test scripted no width for this column, which keeps it apart
    // from a scripted width of 0.
    return it == Script().ColumnWidths.end() ? -1 : it->second;
  }
  int GetListViewTopIndex() const override { return Script().TopIndex; }
  void ScrollItemToTop(int Index) override { Script().ScrolledTo = Index; }
  std::vector<TTreeNode*> TreeViewSelections() const override {
    // The separate flag lets a test script an empty selection; judging by an empty vector would
    // fall back to the base engine instead.
    return Script().UseSelections ? Script().Selections : TScriptedEngine::TreeViewSelections();
  }
  void ShowLastRevkeepLine(const QString& FileName, QStringList& Lines) override {
    Script().RevkeepLookups << FileName;
    // operator[] yields an empty list for a file without scripted lines, so Lines is overwritten
    // in either case and keeps nothing from before.
    Lines = Script().RevkeepLines[FileName];
  }

 private:
  // The downcast holds because this engine is created only by TViewEngine's constructor, which
  // passes its own object as the fixture.
  TViewEngine& Script() const { return static_cast<TViewEngine&>(Fixture()); }
};

}  // namespace

TViewEngine::TViewEngine()
    : TTestEngine([](TTestEngine& Fixture) -> std::unique_ptr<TScriptedEngine> {
        // The base constructor receives this factory before TViewEngine's own counters and maps
        // are initialised, so it does no more than pass the reference on.
        return std::make_unique<TViewHooksEngine>(Fixture);
      }) {}

void ResultView::SetUp() {
  E.LeftTree = std::make_shared<TMemoryTree>(QStringLiteral("mem://left"));
  E.RightTree = std::make_shared<TMemoryTree>(QStringLiteral("mem://right"));
  E.UseRoots(QStringLiteral("mem://left"), QStringLiteral("mem://right"));
  E.Side(true).TypedRoot = QStringLiteral("/L");
  E.Side(false).TypedRoot = QStringLiteral("/R");
  Root = AddPair(nullptr, QStringLiteral("Root"));
}

void ResultView::Declare(bool Left, const TFileSpaceAbilities& Abilities) {
  // The cast to a reference throws if the side's space is not a memory space, so a wrong setup
  // stops the test at once. The spaces must exist by then, which SetUp sees to.
  dynamic_cast<TFileSpaceMemory&>(*E.Side(Left).Space()).DeclareAbilities(Abilities);
}

TTreeNode* ResultView::AddPair(TTreeNode* Parent, const QString& Text, bool Left, bool Right) {
  TTreeNode* node = E.Result.TreeView1.Items.AddChild(Parent, Text);
  node->Data = new TBothDirInfo;
  if (Left) node->Data->Left().Files.Listing();
  if (Right) node->Data->Right().Files.Listing();
  // The image is set by hand, as no scan runs here. It reflects only which sides are present and
  // is not updated when files are added later.
  node->ImageIndex = Left && Right ? csClean : Left ? csLeftOnly : csRightOnly;
  return node;
}

TClWin32FindData* ResultView::File(TTreeNode* Node, bool Left, const QString& Name, std::int64_t Size, double Seconds,
                                   DWORD Attributes) {
  TClWin32FindData* entry = MakeEntry(Name, Size, Seconds, Attributes);
  // The side must have a list, so the pair has to be added as present there. The returned pointer
  // is the entry in the list, which a test may still alter before Show.
  AddEntry(Node->Data->Side(Left).Files.List(), entry);
  return entry;
}

void ResultView::Same(TTreeNode* Node, const QString& Name, std::int64_t Size) {
  File(Node, true, Name, Size);
  File(Node, false, Name, Size);
}

void ResultView::LeftNewer(TTreeNode* Node, const QString& Name) {
  // The sizes are equal and the left time is an hour later, so time alone decides the status.
  File(Node, true, Name, 10, 3600);
  File(Node, false, Name, 10);
}

void ResultView::RightNewer(TTreeNode* Node, const QString& Name) {
  File(Node, true, Name, 10);
  File(Node, false, Name, 10, 3600);
}

void ResultView::Different(TTreeNode* Node, const QString& Name) {
  File(Node, true, Name, 10);
  // Both times are 0 and only the size differs, 10 against 11, so neither side can count as newer.
  File(Node, false, Name, 11);
}

void ResultView::Show(TTreeNode* Node) {
  E.Result.TreeView1.Selected = Node;
  E.View.BuildViewForDirectory(&E.Result.TreeView1, Node);
}

QStringList ResultView::Names() const {
  QStringList names;
  for (const auto& row : E.Result.ListViewItems) names << row->Name;
  return names;
}

int ResultView::RowOf(const QString& Name) const { return int(Names().indexOf(Name)); }

void ResultView::Select(const QStringList& Names) {
  for (const QString& name : Names) {
    const int row = RowOf(name);
    // A failed assertion leaves only this function. The calling test goes on, with the names
    // before the missing one already selected.
    ASSERT_GE(row, 0) << name.toStdString();
    E.View.ListView1.SetSelected(row, true);
  }
}

QStringList ResultView::SelectedNames() const {
  QStringList names;
  // Each call continues after the row just found, and a negative index ends the walk.
  for (int i = E.View.ListView1.NextSelected(); i >= 0; i = E.View.ListView1.NextSelected(i))
    names << E.Result.ListViewItems[std::size_t(i)]->Name;
  return names;
}
