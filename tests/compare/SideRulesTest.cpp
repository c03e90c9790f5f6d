// The rules each side keeps for a comparison, over pairs of kinds and the three ways a side is
// listed (single-threaded scan, multithreaded scan, F5): the zero-size-on-disk filter, F5 listing
// again or trusting the watchers, and where digests are read.

#include "TestEngine.h"
#include "filespaces/SpaceFactories.h"
#include "foundation/FileSpaceWin.h"
#include "foundation/Location.h"
#include "foundation/NodePaths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

enum class TKind { Local, Server };

// An in-memory tree declares the kind's abilities: a local file system's, or an FTP server's.
// Either way its tree serves its own root only.
TFileSpaceAbilities AbilitiesOf(TKind Kind) {
  TFileSpaceAbilities can = Kind == TKind::Local
                                ? LocalSpaceAbilities()
                                : NewFileSpaceFor(ParseLocation(QStringLiteral("ftp://host/x")), {}, {})->Abilities();
  can.Kind = TFileSpaceKind::Memory;
  can.ReachesEveryRoot = false;
  return can;
}

class TKindEngine : public TTestEngine {
 public:
  std::array<TKind, 2> Kinds{};

 protected:
  std::unique_ptr<TFileSpace> NewFileSpace(const TLocation& Location, bool IsLeft) override {
    std::unique_ptr<TFileSpace> space = TTestEngine::NewFileSpace(Location, IsLeft);
    if (auto* memory = dynamic_cast<TFileSpaceMemory*>(space.get()))
      memory->DeclareAbilities(AbilitiesOf(Kinds[SideIndex(IsLeft)]));
    return space;
  }
};

enum class TWay { SingleThreaded, MultiThreaded, F5 };

const char* NameOf(TWay Way) {
  switch (Way) {
    case TWay::SingleThreaded: return "single-threaded";
    case TWay::MultiThreaded: return "multithreaded";
    case TWay::F5: return "F5";
  }
  return "";
}

QString DigestOf(const QByteArray& Bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(Bytes, QCryptographicHash::Md5).toHex());
}

const TClWin32FindData* EntryOf(const TTreeNode* Node, bool IsLeft, const QString& Name) {
  const TSortStringList* files = Node && Node->Data ? Node->Data->Side(IsLeft).Files.List() : nullptr;
  int index = 0;
  return files && files->Find(NameKey(Name), index) ? EntryAt(*files, index) : nullptr;
}

const QByteArray TreeBytes = "data";

// A side of E's kind on an in-memory tree whose root is the real folder Root: "empty.txt" and
// "data.txt" at the root and in "sub", in the tree and in the folder, where "data.txt" holds
// DiskBytes instead of TreeBytes.
void MakeSide(TKindEngine& E, const QString& Root, bool IsLeft, const QByteArray& DiskBytes) {
  ASSERT_TRUE(QDir().mkpath(Root + QStringLiteral("/sub")));
  auto tree = std::make_shared<TMemoryTree>(Root);
  TMemoryFileInfo info;
  info.LastWriteTime = TestTime(0);
  if (E.Kinds[SideIndex(IsLeft)] == TKind::Server) info.SizeOnDisk = 0;  // a server's listing knows no size on disk
  for (const QString& folder : {QString(), QStringLiteral("sub/")}) {
    ASSERT_TRUE(tree->AddFile(folder + QStringLiteral("empty.txt"), {}, info));
    ASSERT_TRUE(tree->AddFile(folder + QStringLiteral("data.txt"), TreeBytes, info));
    QFile empty(Root + u'/' + folder + QStringLiteral("empty.txt"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    QFile data(Root + u'/' + folder + QStringLiteral("data.txt"));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly) && data.write(DiskBytes) == DiskBytes.size());
  }
  (IsLeft ? E.LeftTree : E.RightTree) = tree;
  E.Side(IsLeft).TypedRoot = Root;
}

}  // namespace

TEST(SideRules, EachWayOfListingAppliesTheRulesOfTheScan) {
  // Each side is an in-memory tree whose root is a real folder, watched while "Monitoring
  // Thread" is ticked: the watchers see nothing of what changes in memory, and a digest read by
  // path reads the folder's file, whose bytes differ from the tree's.
  int argc = 1;
  char program[] = "test";
  char* argv[] = {program, nullptr};
  std::unique_ptr<QCoreApplication> app;  // the watchers' notifiers need one
  if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
  const struct {
    TKind Left, Right;
    bool Masked;   // empty files are masked by size
    bool F5Lists;  // F5 lists the shown folder again rather than trust the watchers
  } pairs[] = {{TKind::Local, TKind::Local, true, false},
               {TKind::Local, TKind::Server, false, true},
               {TKind::Server, TKind::Local, false, true},
               {TKind::Server, TKind::Server, false, true}};
  const QByteArray diskBytes[] = {"left", "rite"};
  for (const auto& pair : pairs) {
    for (const TWay way : {TWay::SingleThreaded, TWay::MultiThreaded, TWay::F5}) {
      const std::string label = std::string(NameOf(way)) + (pair.Left == TKind::Local ? " local" : " server") +
                                (pair.Right == TKind::Local ? "/local" : "/server");
      QTemporaryDir dir;
      ASSERT_TRUE(dir.isValid());
      TKindEngine E;
      E.Kinds = {pair.Left, pair.Right};
      for (const bool isLeft : {true, false})
        ASSERT_NO_FATAL_FAILURE(MakeSide(E, dir.filePath(QLatin1String(isLeft ? "L" : "R")), isLeft,
                                         diskBytes[SideIndex(isLeft)]));
      E.ScanStart.UpdateNodeNames();
      // The switch as the options page leaves it: in the record in force and beside it.
      E.Options.CurrentOptionsRecord->FilterZeroSizeOnDisk = true;
      E.Options.GlobalFilterZeroSizeOnDisk = true;
      E.ViewSettings.OptionsMonitoringThread1.Checked = true;
      if (way != TWay::F5) E.Options.gCompareMode = coTimeStamp | coSize | coContent;
      E.StoredDialogs.RestartScanDlg.CheckBoxMultiThreaded.Checked = way == TWay::MultiThreaded;
      E.ScanStart.ButtonStartScanClick();
      TTreeNode* root = E.Result.TreeView1.Items.GetFirstNode();
      ASSERT_TRUE(root && root->Data) << label;
      ASSERT_TRUE(E.Side(true).Monitor.Enabled() && E.Side(false).Monitor.Enabled()) << label;

      QStringList names{QStringLiteral("empty.txt"), QStringLiteral("data.txt")};
      std::vector<TTreeNode*> nodes{root, FindNodeByPath(E.Result.TreeView1.Items, QStringLiteral("/sub"), false, nullptr)};
      if (way == TWay::F5) {
        for (const std::shared_ptr<TMemoryTree>& tree : {E.LeftTree, E.RightTree}) {
          TMemoryFileInfo info;
          info.SizeOnDisk = 0;
          ASSERT_TRUE(tree->AddFile(QStringLiteral("later.txt"), {}, info));
        }
        E.Result.TreeView1.Selected = root;
        E.Changes.ViewRefresh1Click();
        for (const bool isLeft : {true, false})
          EXPECT_EQ(EntryOf(root, isLeft, QStringLiteral("later.txt")) != nullptr, pair.F5Lists) << label;
        if (pair.F5Lists) names << QStringLiteral("later.txt");
        nodes = {root};
      }
      for (const TTreeNode* node : nodes) {
        ASSERT_TRUE(node) << label;
        for (const bool isLeft : {true, false}) {
          for (const QString& name : names) {
            const TClWin32FindData* entry = EntryOf(node, isLeft, name);
            ASSERT_TRUE(entry) << label << " " << name.toStdString();
            // Only the empty files take no space on disk where sizes on disk are known.
            EXPECT_EQ(entry->IsMaskedBySize, pair.Masked && name != QLatin1String("data.txt"))
                << label << " " << node->Text.toStdString() << " " << isLeft << " " << name.toStdString();
          }
        }
      }
      if (way != TWay::F5) {
        // A side that digests by path reads its folder's file; another side's space gives it.
        for (const bool isLeft : {true, false}) {
          const bool byPath = (isLeft ? pair.Left : pair.Right) == TKind::Local;
          const TClWin32FindData* data = EntryOf(root, isLeft, QStringLiteral("data.txt"));
          EXPECT_EQ(data->FMD5.toLower(), DigestOf(byPath ? diskBytes[SideIndex(isLeft)] : TreeBytes))
              << label << " " << isLeft;
        }
      }
      // The user's switch outlives the scan: it is what the options page shows and the settings store.
      EXPECT_TRUE(E.Options.CurrentOptionsRecord->FilterZeroSizeOnDisk) << label;
    }
  }
}
