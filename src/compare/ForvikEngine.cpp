/*
 * Gives the engine usable defaults before settings or a window exist, empties the result tree at
 * its end, and marks tree nodes with the images of their statuses.
 */
#include "compare/ForvikEngine.h"

#include "compare/EngineLog.h"
#include "foundation/MessageBoxes.h"

TForvikEngine::TForvikEngine() {
  // CreateFileSpaces hands this pointer to every space it makes, so it has a target even without a
  // window.
  StatusLine.StatusPanelText = &FDefaultStatusPanel;
  // Until settings are loaded, the options have their defaults (every name passes the filters).
  ApplyOptionDefaults(Options.GlobalOptionsRecord);
  ApplyOptionDefaults(Options.ProfileOptionsRecord);
  Changes.CreateDirectoryMonitors();
}

TForvikEngine::~TForvikEngine() {
  Result.TreeView1.Items.OnChange = nullptr;  // the window that followed the tree is gone by now
  Result.ClearTree();
}

void TForvikEngine::Log(const QString& Message) const {
  if (gWriteLogFile) FileSpaceLog(MainLogFileName, Message);
}

bool TForvikEngine::SetNodeImageFromStatus(TTreeNode* Node, DirectoryStatus Status) {
  const int image = ImageOfDirectoryStatus(Status);
  // Compares ImageIndex alone; a differing SelectedIndex is overwritten without counting as a
  // change.
  const bool changed = Node->ImageIndex != image;
  Node->ImageIndex = image;
  Node->SelectedIndex = image;
  // A node turning csClean leaves the command as it was.
  if (image != csClean) Commands[TCommand::ViewNextChange1].Enabled = true;
  TreeNodeImageChanged(Node);
  return changed;
}

void TForvikEngine::SetNodeSelectedImageFromStatus(TTreeNode* Node, DirectoryStatus Status) {
  // Lasts only until the next SetNodeImageFromStatus on the node, so call it afterwards.
  Node->SelectedIndex = SelectedImageOfDirectoryStatus(Status);
}

int TForvikEngine::MessageBox(const QString& Text, const QString& Caption, std::uint32_t Flags) {
  return ShowMessageBox(Text, Caption, Flags);
}

