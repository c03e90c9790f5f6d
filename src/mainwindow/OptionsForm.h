#pragma once
// TOptionsForm: the options dialog. Page "General Options" edits the global options, page
// "Profile Options" (shown in profile mode) the profile's; both pages have the same controls, the
// profile page's names beginning with "prof". Program names and the days are checked while they
// are typed: an entry that is not valid locks every other control that could carry on (OK
// included) until it is fixed; leaving it shows why. The filter combo boxes keep their histories
// in the engine's TOptionsFormState. One instance for the run. GUI thread only.

#include "settings/OptionsPages.h"
#include "settings/SettingsDialogStates.h"

#include <QDialog>
#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

// The controls of one page; the names are those of the general page.
struct TOptionsPageWidgets {
  QWidget* TabSheet = nullptr;
  QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr, *Edit4b = nullptr,
            *Edit5 = nullptr, *Edit6 = nullptr, *EditScratchFolder = nullptr;
  QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr;
  QComboBox *ComboBox1 = nullptr, *ComboBox2 = nullptr, *ComboBox3 = nullptr, *ComboBox4 = nullptr;
  QCheckBox *cbDaylightSavingDiff = nullptr, *cbZeroSizeOnDisk = nullptr, *cbIgnoreTargetAttributes = nullptr,
            *cbDateFormat = nullptr, *cbSendToRecycleBin = nullptr, *cbShowConfirmationDialog = nullptr,
            *cbAdjustLocalTimeStamp = nullptr, *cbMetricPrefix = nullptr, *cbShowNetworkDriveBackground = nullptr;
  QComboBox* ComboBoxColorScheme = nullptr;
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
