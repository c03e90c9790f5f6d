#pragma once
// TOptionsForm: the options dialog. Page "General Options" edits the global options, page
// "Profile Options" (shown in profile mode) the profile's; both pages have the same controls, the
// profile page's names beginning with "prof". Program names and the days are checked while they
// are typed: an entry that is not valid locks every other control that could carry on (OK
// included) until it is fixed; leaving it shows why. The filter combo boxes keep their histories
// in the settings routines' TOptionsFormState. One instance for the run. GUI thread only.

#include "settings/OptionsPages.h"
#include "settings/SettingsDialogStates.h"

#include <QDialog>
#include <functional>
#include <vector>

class QCheckBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QTabWidget;

// The controls of one page, one per entry of OptionTable() in its order.
struct TOptionsPageWidgets {
  QWidget* TabSheet = nullptr;
  std::vector<QWidget*> Controls;
  std::vector<QPushButton*> BrowseButtons;  // a program's browse button; null for the others
  // The control of the entry whose Control is Name.
  template <typename T>
  T* Control(const char* Name) const {
    for (std::size_t i = 0; i < Controls.size(); ++i)
      if (QLatin1String(OptionTable()[i].Control) == QLatin1String(Name)) return qobject_cast<T*>(Controls[i]);
    return nullptr;
  }
};

class TOptionsForm : public QDialog {
 public:
  TOptionsForm(QWidget* Owner, TOptionsFormState& State);

  QTabWidget* PageControl1 = nullptr;
  TOptionsPageWidgets Page[2];  // general, profile
  QCheckBox* cbAllowThemes = nullptr;
  QLineEdit* EditInitials = nullptr;
  QPushButton* btnAdvanced = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;
  std::function<void()> OnAdvanced;  // the converters dialog

  // Fills the pages (the profile page only with Profile), shows the dialog modally and, for OK,
  // gives what it holds; false for Cancel.
  bool Edit(const TOptionsPage& General, const TOptionsPage* Profile, bool AllowThemes, const QString& Initials,
            TOptionsFormResult& Result);
  void LockOtherControls(QWidget* Edit, QWidget* BrowseButton);
  void UnlockControls();

 protected:
  void showEvent(QShowEvent* Event) override;
  void done(int Result) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  QWidget* CreatePage(int Index);
  void AddTextRows(int Index, QGridLayout* Grid, int& Row);
  void AddFilterGroups(int Index, QGridLayout* Grid, int& Row);
  void AddDaysRow(int Index, QGridLayout* Grid, int& Row);
  void AddCheckBoxes(int Index, QGridLayout* Grid, int& Row);
  void AddChoiceRows(int Index, QGridLayout* Grid, int& Row);
  void FillPage(int Index, const TOptionsPage& Values);
  TOptionsPage ReadPage(int Index) const;
  QList<QWidget*> LockedControls() const;
  void ProgramEditChanged(QLineEdit* Edit, QPushButton* Browse);
  void DaysEditChanged(QLineEdit* Edit);
  // Leaving an edit or Enter in it; ShowMessage false when the focus stays in the entry.
  void ValidateEdit(QLineEdit* Edit, bool ShowMessage);
  QPushButton* BrowseButtonOf(const QLineEdit* Edit) const;
  bool IsProgramEdit(const QLineEdit* Edit) const;
  void Browse(QLineEdit* Edit);

  TOptionsFormState& FState;
  bool FFilling = false;
};
