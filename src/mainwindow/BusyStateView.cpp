// The window's side of the busy state: while a scan or a file operation runs, the pop-up menus do
// not open, the right-hand area, ToolBar4, "H&ide Old Files", the main menu's top-level items and
// the directory labels are off, and Escape presses the Start button, which is then the Stop
// button. The engine has set its own control states before these hooks run.

#include "mainwindow/ForvikForm.h"
#include "mainwindow/MenuItem.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>

void TForvikForm::BusyStateEntered(TBusyState) {
  gSavedActiveControl = focusWidget();
  gSavedBounds = geometry();
  PopupMenusAutoPopup = false;
  SetBusyControlsEnabled(false);
  Ui.tbFullCollapse->repaint();
  Ui.CancelKey->setEnabled(true);
  ShowEngineControls();
}

void TForvikForm::BusyStateLeft() {
  OpenDeferredExpansion();
  PopupMenusAutoPopup = true;
  SetBusyControlsEnabled(true);
  Ui.CancelKey->setEnabled(false);
  if (gSavedActiveControl) gSavedActiveControl->setFocus();
  // A scan may have taken new locations: the labels and the caption name them.
  UpdateDirLabels();
  UpdateWindowCaption();
  ShowEngineControls();
  // A scan that ran on after start-up (multithreaded) has ended an unattended run's work.
  FinishUnattendedRun();
}

void TForvikForm::SetBusyControlsEnabled(bool Enabled) {
  Ui.Panel5->setEnabled(Enabled);
  Ui.Panel9->setEnabled(Enabled);
  Ui.CheckBoxHideOldFiles->setEnabled(Enabled);
  Ui.ToolBar4->setEnabled(Enabled);
  for (TMenuItem* item : {Ui.File1, Ui.CompareTrees1, Ui.Profiles1, Ui.View1, Ui.Options1, Ui.Help1})
    item->SetEnabled(Enabled);
  for (QWidget* widget : {Ui.BothDirPanel, static_cast<QWidget*>(Ui.LeftDirLabel),
                          static_cast<QWidget*>(Ui.BothDirLabel), static_cast<QWidget*>(Ui.RightDirLabel)})
    widget->setEnabled(Enabled);
}
