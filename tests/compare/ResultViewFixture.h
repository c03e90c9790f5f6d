#pragma once
// A result tree built by hand on in-memory sides, and an engine that records what the file
// list's hooks were told (answered by its engine in ResultViewFixture.cpp), for the tests of the
// result view.

#include "TestEngine.h"
#include "compare/ResultListTexts.h"
#include "foundation/MessageBoxes.h"

#include <gtest/gtest.h>

#include <map>

class TViewEngine : public TTestEngine {
 public:
  TViewEngine();

  int ItemCountChanges = 0;
  int SelectionChanges = 0;
  int ColumnChanges = 0;
  int TopIndex = 0;
  int ScrolledTo = -1;
  std::map<int, int> ColumnWidths;        // by visual column
  std::vector<TTreeNode*> Selections;     // the tree's selection while UseSelections
  bool UseSelections = false;
  std::map<QString, QStringList> RevkeepLines;  // by file name
  QStringList RevkeepLookups;
};

// Members are public so that tables of cases can build their rows.
class ResultView : public testing::Test {
 public:
  void SetUp() override;

  // A directory pair below Parent (the top node "Root" when Parent is null), present on the
  // sides asked for.
  TTreeNode* AddPair(TTreeNode* Parent, const QString& Text, bool Left = true, bool Right = true);
  // An entry on one side: size, last-write time in seconds after the test epoch, attributes.
  TClWin32FindData* File(TTreeNode* Node, bool Left, const QString& Name, std::int64_t Size, double Seconds = 0,
                         DWORD Attributes = 0x20);
  // A name on both sides with statuses by construction (time and size are the criteria).
  void Same(TTreeNode* Node, const QString& Name, std::int64_t Size = 10);
  void LeftNewer(TTreeNode* Node, const QString& Name);
  void RightNewer(TTreeNode* Node, const QString& Name);
  void Different(TTreeNode* Node, const QString& Name);

  // The side's memory space declares Abilities: LocalFolder for a side that stands for a local
  // folder, a server's kind for a remote side.
  void Declare(bool Left, const TFileSpaceAbilities& Abilities);
  static constexpr TFileSpaceAbilities LocalFolder{.Kind = TFileSpaceKind::Memory, .ProgramsOpenPaths = true};

  // The tree's selection moves to Node and its rows are built.
  void Show(TTreeNode* Node);
  QStringList Names() const;
  int RowOf(const QString& Name) const;
  void Select(const QStringList& Names);
  QStringList SelectedNames() const;

  TViewEngine E;
  TTreeNode* Root = nullptr;
};
