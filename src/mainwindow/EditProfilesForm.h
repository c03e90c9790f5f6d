#pragma once
// TEditProfilesForm: the profile editor. One row per stored profile (name, left and right
// location, scan mode), sorted by a column that a header click chooses (a second click on it
// sorts descending). Delete and Rename act on the store at once; "Clear All" only empties the
// list, and OK then deletes every profile whose row is gone. "&Options", "&Scan Mode" and
// "&Directories" run the main window's actions on the selected profile; a double click selects it
// and compares. Renames ask again for a name with "\", a blank name or one another row has
// (letter case ignored). One instance for the run. GUI thread only.

#include "settings/Profiles.h"

#include <QDialog>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TEditProfilesForm : public QDialog {
 public:
  explicit TEditProfilesForm(QWidget* Owner);

  enum TProfileSortBy { sbDesc = 0, sbNone = 1, sbAsc = 2 };

  QTreeWidget* FListView = nullptr;
  QPushButton* ButtonDelete = nullptr;
  QPushButton* ButtonRename = nullptr;
  QPushButton* BitBtnCancel = nullptr;
  QPushButton* BitBtnOk = nullptr;
  QPushButton* ButtonClear = nullptr;
  QPushButton* ButtonOptions = nullptr;
  QPushButton* ButtonChangeScanMode = nullptr;
  QPushButton* ButtonDirectories = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* Del1 = nullptr;
  QAction* F21 = nullptr;
  int FSortColumn = 0;
  TProfileSortBy FSortBy = sbAsc;

  // The main window's actions; a row's values are read back into it after each.
  std::function<void(const QString& Name)> OnDblClick;
  std::function<void(const QString& Name, bool B)> OnShowOptions;
  std::function<bool(TProfileRow& Row, bool B)> OnChangeScanMode;
  std::function<bool(TProfileRow& Row, bool B)> OnSelectDirectories;
  // The store's side of Delete and Rename; false when the file could not be changed.
  std::function<bool(const QString& Name)> DeleteProfile;
  std::function<bool(const QString& OldName, const QString& NewName)> RenameProfile;
  std::function<bool(const QString& Caption, const QString& Prompt, QString& Value)> InputQuery;

  // Shows Rows modally; true for OK, with Rows as the editor left them.
  bool EditRows(std::vector<TProfileRow>& Rows);
  std::vector<TProfileRow> Rows() const;
  void ListView1ColumnClick(int Column);
  void RenameSelectedProfile();
  void DeleteSelectedProfile();

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void AddRow(const TProfileRow& Row);
  void SortRows();
  // Every column as wide as its texts, the dialog as wide as the columns (within the screen).
  void FitColumnsToRows();
  void UpdateSortArrows();
  void UpdateButtons();
  void RunOnSelected(const std::function<bool(TProfileRow&)>& Action);
  bool IsProfileNameFree(const QString& Name) const;
};
