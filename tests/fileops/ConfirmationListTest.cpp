// The confirmation window's lines: a synchronization's plan made on demand, its notes and
// fallbacks, and the lines a copy to the clipboard takes.

#include "fileops/SyncFixture.h"

#include <gtest/gtest.h>

namespace {

class ConfirmationList : public testing::Test {
 protected:
  void SetUp() override {
    TTreeNode* root = E.Result.TreeView1.Items.AddChild(nullptr, QStringLiteral("Root"));
    Gone = E.Result.TreeView1.Items.AddChild(root, QStringLiteral("gone"));
    NewRight = E.Result.TreeView1.Items.AddChild(root, QStringLiteral("newr"));
    NewLeft = E.Result.TreeView1.Items.AddChild(root, QStringLiteral("newl"));
    // The order matters: backups first, then deletions, then copies, since BackupCount and
    // DeleteCount mark off the groups by position. The second record has the purpose apCopy like
    // the last two and becomes a deletion through its place.
    Records = {Record(apBackup, "/R/a.txt", "/R/Obsolete/2024-01-02/a.txt"), Record(apCopy, "", "/R/b.txt"),
               Record(apCopy, "/L/c.txt", "/R/c.txt"), Record(apCopy, "/L/d.txt", "/R/d.txt")};
    TFileChangeConfirmationState& form = E.FileCommandDialogs.FileChangeConfirmationFormNew;
    E.FileCommands.ResetConfirmationList(1);
    form.OwnerData = true;
    form.PrefixLeftSide = QStringLiteral("/L");
    form.PrefixRightSide = QStringLiteral("/R");
    form.LeftToRight = true;
    // The form gets pointers to the fixture's lists, so a test that fills Delete or the others
    // later changes the plan without setting the form up again.
    form.DirsToDelete = &Delete;
    form.DirsToCreateRight = &CreateRight;
    form.DirsToCreateLeft = &CreateLeft;
    form.CopyInfoList = &Owned;
    form.BackupCount = 1;
    form.DeleteCount = 1;
    for (TExtCopyMoveInfo& r : Records) Owned.push_back(std::make_unique<TExtCopyMoveInfo>(r));
    // Seven stands for four records and one directory in each of the three lists. Those lists are
    // still empty here, so a test that goes by the count calls Recount first.
    form.OwnerDataCount = 7;
  }
  static TExtCopyMoveInfo Record(TActionPurpose Purpose, const char* Source, const char* Target) {
    TExtCopyMoveInfo info;
    info.Purpose = Purpose;
    info.SourceFile = QString::fromLatin1(Source);
    info.TargetFile = QString::fromLatin1(Target);
    return info;
  }
  // Each directory and each record takes one line, so the count is the sum of the four lists. It
  // has to be taken again after a test changes them.
  void Recount() {
    E.FileCommandDialogs.FileChangeConfirmationFormNew.OwnerDataCount =
        int(Delete.size() + CreateRight.size() + CreateLeft.size() + Owned.size());
  }
  QStringList Lines() {
    Recount();
    QStringList lines;
    for (int i = 0; i < E.FileCommandDialogs.FileChangeConfirmationFormNew.ItemCount(); ++i)
      lines.append(E.FileCommands.ConfirmationLineText(i));
    return lines;
  }

  TSyncEngine E;
  TTreeNode* Gone = nullptr;
  TTreeNode* NewRight = nullptr;
  TTreeNode* NewLeft = nullptr;
  std::vector<TExtCopyMoveInfo> Records;
  TCopyMoveRecords Owned;
  std::vector<TTreeNode*> Delete;
  std::vector<TTreeNode*> CreateRight;
  std::vector<TTreeNode*> CreateLeft;
};

}  // namespace

TEST_F(ConfirmationList, ShowsBackupsDeletionsDirectoriesAndCopiesInOrder) {
  Delete = {Gone};
  CreateRight = {NewRight};
  CreateLeft = {NewLeft};
  EXPECT_EQ(Lines(), QStringList({
                         "Backup \"/R/a.txt\" to \"/R/Obsolete/2024-01-02/a.txt\"",
                         "Delete \"/R/b.txt\"",
                         "Remove Directory \"/R/gone\"",
                         "Create Directory \"/R/newr\"",
                         "Create Directory \"/L/newl\"",
                         "Copy \"/L/c.txt\" to \"/R/c.txt\"",
                         "Copy \"/L/d.txt\" to \"/R/d.txt\"",
                     }));
  // Removed on the left when the plan runs from right to left.
  E.FileCommandDialogs.FileChangeConfirmationFormNew.LeftToRight = false;
  EXPECT_EQ(E.FileCommands.ConfirmationLineText(2), QStringLiteral("Remove Directory \"/L/gone\""));
}

TEST_F(ConfirmationList, NotesMaskedFoldersAndNamesTooLong) {
  Delete = {Gone};
  // The set holds the path in upper case, and the folder is found by it although the line shows
  // its own spelling.
  QSet<QString> remaining{QStringLiteral("/R/GONE")};
  E.FileCommandDialogs.FileChangeConfirmationFormNew.RemainingDirs = &remaining;
  EXPECT_EQ(E.FileCommands.ConfirmationLineText(2),
            QStringLiteral("Remove Directory \"/R/gone\" (can not be removed because of masked folder)"));
  const struct {
    int Length;
    bool Noted;
  } cases[] = {{259, false}, {260, true}, {300, true}};
  for (const auto& c : cases) {
    Owned[3]->TargetFile = QStringLiteral("/R/") + QString(c.Length - 3, u'x');
    const QString line = E.FileCommands.ConfirmationLineText(4);
    const QString note = QStringLiteral(" (cannot be copied: file name too long (") + QString::number(c.Length) +
                         QStringLiteral(" characters))");
    EXPECT_EQ(line.endsWith(note), c.Noted) << c.Length;
    EXPECT_TRUE(line.startsWith(QStringLiteral("Copy \"/L/d.txt\" to \"/R/xxx"))) << c.Length;
  }
}

TEST_F(ConfirmationList, LinesWithoutTheirRecordSayWhatIsWrong) {
  Delete = {Gone};
  E.FileCommandDialogs.FileChangeConfirmationFormNew.BackupCount = 6;  // more backups than records
  EXPECT_EQ(E.FileCommands.ConfirmationLineText(5), QStringLiteral("Index0 out of bounds"));
  // A backup record that is no backup: the line's number and both paths.
  EXPECT_EQ(E.FileCommands.ConfirmationLineText(2), QStringLiteral("2 ?? \"/L/c.txt\" .. \"/R/c.txt\""));
  E.FileCommandDialogs.FileChangeConfirmationFormNew.BackupCount = 1;
  E.FileCommandDialogs.FileChangeConfirmationFormNew.DeleteCount = 10;  // more deletions than records
  EXPECT_EQ(E.FileCommands.ConfirmationLineText(5), QStringLiteral("Index1 out of bounds"));
}

TEST_F(ConfirmationList, CopiesTheSelectedLinesOrAll) {
  Delete = {Gone};
  // The text of all lines goes by the count, which SetUp left at 7; here four records and one
  // directory make 5.
  Recount();
  EXPECT_EQ(
      E.FileCommands.ConfirmationClipboardText({0, 2}),
      QStringLiteral("Backup \"/R/a.txt\" to \"/R/Obsolete/2024-01-02/a.txt\"\r\nRemove Directory \"/R/gone\"\r\n"));
  EXPECT_EQ(E.FileCommands.ConfirmationClipboardText({}).count(QStringLiteral("\r\n")),
            5);  // 5 lines: no directories to create
  // After this reset the lines come from Items instead of the records: plain paths without quotes
  // or verbs, the two columns parted by a tab. The last line ends in a line break too.
  E.FileCommands.ResetConfirmationList(2);
  E.FileCommandDialogs.FileChangeConfirmationFormNew.Items = {{QStringLiteral("/L/a"), QStringLiteral("/R/a")},
                                                              {QStringLiteral("/L/b"), QStringLiteral("/R/b")}};
  EXPECT_EQ(E.FileCommands.ConfirmationClipboardText({1}), QStringLiteral("/L/b\t/R/b\r\n"));
  EXPECT_EQ(E.FileCommands.ConfirmationClipboardText({}), QStringLiteral("/L/a\t/R/a\r\n/L/b\t/R/b\r\n"));
}
