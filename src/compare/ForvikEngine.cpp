#include "compare/ForvikEngine.h"

#include "compare/EngineLog.h"
#include "compare/FetchLaunchers.h"
#include "filespaces/FileSpaceFtp.h"
#include "filespaces/FileSpaceRar.h"
#include "filespaces/FileSpaceSftp.h"
#include "filespaces/FileSpaceZip.h"
#include "foundation/FileSpaceWin.h"
#include "foundation/MessageBoxes.h"
#include "foundation/UrlPaths.h"

TForvikEngine::TForvikEngine() : StatusPanelText(&FDefaultStatusPanel) {
  // Until settings are loaded, the options have their defaults (every name passes the filters).
  ApplyOptionDefaults(GlobalOptionsRecord);
  ApplyOptionDefaults(ProfileOptionsRecord);
  CreateDirectoryMonitors();
}

TForvikEngine::~TForvikEngine() {
  TreeView1.Items.OnChange = nullptr;  // the window that followed the tree is gone by now
  DisposeListViewItems();
  for (TTreeNode* node = TreeView1.Items.GetFirstNode(); node; node = node->getNextSibling()) FreeTreeData(node);
  TreeView1.Selected = nullptr;
  TreeView1.Items.Clear();
}

void TForvikEngine::FreeTreeData(TTreeNode* Node) {
  for (int i = Node->Count() - 1; i >= 0; --i) FreeTreeData(Node->Item(i));
  FreeBothDirInfo(Node->Data);
  Node->Data = nullptr;
}

TFileSpaceKind FileSpaceKindOf(const QString& RootName) {
  static const std::pair<const char*, TFileSpaceKind> Prefixes[] = {
      {"ftp://", TFileSpaceKind::Ftp}, {"dav://", TFileSpaceKind::Dav}, {"sftp://", TFileSpaceKind::Sftp},
      {"zip://", TFileSpaceKind::Zip}, {"rar://", TFileSpaceKind::Rar}};
  for (const auto& [prefix, kind] : Prefixes)
    if (RootName.startsWith(QLatin1String(prefix))) return kind;
  return TFileSpaceKind::Local;
}

int CompareNamesFtp(const QString& a, const QString& b) {
  return EntryNameCompare()(SanitizeFileName(a), SanitizeFileName(b));
}

int CompareTreeNodes(const TTreeNode* Node1, const TTreeNode* Node2) {
  return EntryNameCompare()(NameKey(Node1->Text), NameKey(Node2->Text));
}

int CompareTreeNodesFtp(const TTreeNode* Node1, const TTreeNode* Node2) {
  return CompareNamesFtp(Node1->Text, Node2->Text);
}

TFileSpaceKind TForvikEngine::SideKind(bool IsLeft) const { return Side(IsLeft).Kind(); }

bool TForvikEngine::FtpComparison() const {
  return Side(true).Root.startsWith(QLatin1String("ftp")) || Side(false).Root.startsWith(QLatin1String("ftp"));
}

void TForvikEngine::SetTreeNodeCompare(bool bFtp) { FTreeNodeCompare = bFtp ? CompareTreeNodesFtp : CompareTreeNodes; }

void TForvikEngine::Log(const QString& Message) const {
  if (gWriteLogFile) FileSpaceLog(MainLogFileName, Message);
}

bool TForvikEngine::SetNodeImageFromStatus(TTreeNode* Node, DirectoryStatus Status) {
  const int image = ImageOfDirectoryStatus(Status);
  const bool changed = Node->ImageIndex != image;
  Node->ImageIndex = image;
  Node->SelectedIndex = image;
  if (image != csClean) ViewNextChange1.Enabled = true;
  TreeNodeImageChanged(Node);
  return changed;
}

void TForvikEngine::SetNodeSelectedImageFromStatus(TTreeNode* Node, DirectoryStatus Status) {
  Node->SelectedIndex = SelectedImageOfDirectoryStatus(Status);
}

void TForvikEngine::DisposeListViewItems() {
  for (CompareData* row : ListViewItems) delete row;
  ListViewItems.clear();
}

int TForvikEngine::MessageBox(const QString& Text, const QString& Caption, std::uint32_t Flags) {
  return ShowMessageBox(Text, Caption, Flags);
}

void TForvikEngine::ProcessPendingMessages() { ProcessMessages(); }

void TForvikEngine::SetCursor(TCursor Cursor) { SetScreenCursor(Cursor); }

std::unique_ptr<TFileSpace> TForvikEngine::NewFileSpace(TFileSpaceKind Kind, bool IsLeft) {
  if (Kind == TFileSpaceKind::Sftp) return NewSftpSpace(IsLeft);
  if (Kind == TFileSpaceKind::Rar) return std::make_unique<TFileSpaceRar>();
  if (Kind == TFileSpaceKind::Dav) return NewDavFileSpace(IsLeft);
  if (Kind == TFileSpaceKind::Zip) return std::make_unique<TFileSpaceZip>();
  if (Kind == TFileSpaceKind::Ftp) return std::make_unique<TFileSpaceFtp>();
  auto space = std::make_unique<TFileSpaceWin>();
  space->FSendDeletedFilesToRecycleBin = CurrentOptionsRecord->SendDeletedFilesToRecycleBin;
  return space;
}

std::unique_ptr<TFileSpace> TForvikEngine::NewSftpSpace(bool IsLeft) const {
  auto space = std::make_unique<TFileSpaceSftp>();
  ApplySftpCredentials(space.get(), IsLeft);
  return space;
}

void TForvikEngine::ApplySftpCredentials(TFileSpace* Space, bool IsLeft) const {
  auto* sftp = dynamic_cast<TFileSpaceSftp*>(Space);
  if (!sftp) return;
  sftp->SetUserName(Side(IsLeft).UserName);
  sftp->SetPassword(Side(IsLeft).Password);
  const std::uint16_t port = Side(IsLeft).Port;
  sftp->SetPort(port ? port : 22);
}
