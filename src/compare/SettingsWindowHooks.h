#pragma once
// The window's parts of the settings, profiles and the command line: showing a loaded view
// state, collecting the widgets' own, the profiles menu, and the dialogs. TForvikEngine implements
// them with the answers of a run without a window (nothing shown, Cancel); the window
// (TForvikForm) overrides them. GUI thread only.

#include "compare/ProfileRow.h"

#include <QString>
#include <vector>

class TSettingsWindowHooks {
 public:
  // The view state just loaded (show flags, menu ticks, sort, column widths, splitter) is to be
  // shown.
  virtual void ViewSettingsApplied() {}
  // Before a save: the widgets' view state that changes without the engine (column widths,
  // splitter position) into gColumnWidths and Panel13Width.
  virtual void CollectViewSettings() {}
  // BuildProfilesMenu changed the settings routines' ProfileMenuNames and FileProfilesEditProfiles1.
  virtual void ProfilesMenuChanged() {}
  // A one-line prompt with Value as its start text; false for Cancel.
  virtual bool InputQuery(const QString&, const QString&, QString&) { return false; }
  // The options dialog (its profile page when the third argument is set); after OK,
  // ApplyOptionsForm. Without a window nothing is shown and the records stay as they are.
  virtual void ShowOptionsForm(bool, bool, bool) {}
  // The select-directories dialog; true for OK.
  virtual bool ShowSelectDirectoriesDialog(bool) { return false; }
  // The profile editor over Rows; true for OK, Rows as the editor left them.
  virtual bool ShowEditProfilesForm(std::vector<TProfileRow>&) { return false; }
  // Raises the shown main window before a command-line scan.
  virtual void BringToFront() {}

 protected:
  ~TSettingsWindowHooks() = default;
};
