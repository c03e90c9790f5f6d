#pragma once
// TdfsSystemTreeView: a folder tree of the file system for the select-directories and snapshot
// dialogs: a QTreeView over a folders-only QFileSystemModel rooted at "/", which loads each
// folder when it is first shown (a folder of 100,000 entries opens at once). What holds:
// - Selection is the path of the selected folder, empty when none.
// - SetSelection (the Selection setter): an empty path does nothing; a path set before the tree
//   is shown is remembered and applied when it is; the path already selected does nothing; a path
//   that is not an existing folder (or not an absolute path) leaves the selection as it was.
//   Any folder the system reaches can be selected, however long its path.
// - OnChange runs after every change of the selection, unless the caller switched it off; with
//   OnlyUserChanges, only after a change the user made with a click or a key in the tree (a
//   node's expansion or collapse changes no selection). Taking the focus selects nothing by
//   itself (a view would make its first folder current).
// - "Show all" shows hidden folders too; F2 renames the selected folder in place through the
//   model; the tree never accepts drops, which would move folders on disk.
// Paths have no short forms here: ShortPathOf and LongPathName give their text back.
// GUI thread only.

#include <QString>
#include <QTreeView>
#include <functional>

class QFileSystemModel;

class TdfsSystemTreeView : public QTreeView {
 public:
  explicit TdfsSystemTreeView(QWidget* Parent);

  QString Selection() const;
  void SetSelection(const QString& Value);
  QString Directory() const { return Selection(); }
  void SetDirectory(const QString& Value) { SetSelection(Value); }
  // Shows hidden folders too ("&Show all"), or not.
  void SetShowAll(bool Value);
  // Reads the shown folders afresh.
  void Reset();
  // The caption of the selected node; empty when none is selected.
  QString SelectedCaption() const;
  QFileSystemModel* FileSystemModel() const { return FModel; }

  std::function<void()> OnChange;
  bool ChangeEventEnabled = true;
  bool OnlyUserChanges = false;

 protected:
  void showEvent(QShowEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  bool viewportEvent(QEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void SelectIndex(const QModelIndex& Index);
  // Expands the folders above Index and scrolls it into view.
  void ShowIndex(const QModelIndex& Index);
  QFileSystemModel* FModel;
  QString FLastSelection;
  int FUserInput = 0;  // nesting of the user's clicks and keys being handled
  bool FShowPending = false;  // the selected folder is kept in view until the user moves
};

QString ShortPathOf(const QString& Path);
QString LongPathName(const QString& Path);
