#pragma once
// TSelSnapshotForm: "Select Directory for Snapshot". A folder tree, a history of folders
// snapshotted before, an edit mirroring the tree's selection (typing an existing folder moves
// the tree), the catalogue's file name (which follows the chosen folder: its folder part plus the
// folder as an identifier plus ".kvb"), a root name and two options. OK needs a chosen folder; a
// double click on a history entry closes with OK. Shown over the engine's TSelSnapshotFormState:
// the widgets are loaded from it before showing and stored back after. One instance for the run,
// made on first use. GUI thread only.

#include "compare/SnapshotConverterStates.h"

#include <QDialog>

class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QTreeWidget;
class TdfsSystemTreeView;

class TSelSnapshotForm : public QDialog {
 public:
  TSelSnapshotForm(QWidget* Owner, TSelSnapshotFormState& State);

  TdfsSystemTreeView* dfsSystemTreeView1 = nullptr;
  QSplitter* Splitter1 = nullptr;
  QTreeWidget* ListView1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLineEdit* EditSnapShotFileName = nullptr;
  QPushButton* ButtonSelectSnapshotFile = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QCheckBox* CheckBoxIncludeMD5 = nullptr;
  QCheckBox* CheckBoxDBOUT = nullptr;
  QLineEdit* EditRootName = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* FinddirinTree1 = nullptr;
  QAction* Delete1 = nullptr;
  QString FSelectedDir;

  // Shows the state's values modally and stores them back; mrOk or mrCancel.
  int ShowModalOfState();
  void UpdateSnapshotFileName();

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void LoadWidgets();
  void StoreWidgets();
  void TreeChange();
  void Edit1Change();
  void HistorySelectionChanged();
  void BitBtn1Click();
  void SelectSnapshotFile();

  TSelSnapshotFormState& FState;
};
