#pragma once
// The engine as the settings, profile and command-line tests drive it, with its settings
// routines: a settings folder of its own, message and input boxes answered from a script (an
// unexpected box fails the test, a scripted one that never came fails it too), the window's hooks
// counted, and the scans and dialogs that are not the subject answered from the test (by its
// engine in SettingsTestEngine.cpp).

#include "compare/TestEngine.h"
#include "settings/SettingsCommands.h"
#include "support/QStringPrint.h"

#include <QString>
#include <QTemporaryDir>
#include <deque>
#include <utility>
#include <vector>
#include <functional>
#include <optional>
#include <ostream>

class TSettingsHooksEngine;

// Runs the command line's synchronization for real (none is recorded).
class TSettingsTestEngine : public TTestEngine {
 public:
  TSettingsTestEngine();
  ~TSettingsTestEngine() override;

  // The settings routines on this engine.
  TSettingsCommands Settings{SettingsHost()};

  // The next input box: its text, or Cancel (nullopt).
  void ExpectInput(std::optional<QString> Answer);

  int ViewSettingsAppliedCalls = 0;
  int ProfilesMenuChangedCalls = 0;
  int UpdateDirLabelsCalls = 0;
  int UpdateWindowCaptionCalls = 0;
  QStringList InputPrompts;
  std::function<TModalResult()> OnRestartScanDlg;  // unset: Cancel
  std::function<bool(std::vector<TProfileRow>&)> OnEditProfiles;
  std::function<void()> OnShowOptionsForm;

 private:
  friend class TSettingsHooksEngine;
  // The input box's answer (false: Cancel) into Value, from the script.
  bool AnswerInput(const QString& Caption, const QString& Prompt, QString& Value);

  std::deque<std::optional<QString>> FInputs;
};

// The section of the root key in the settings file.
inline const QString RootSection = QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\Zendrel\\Forvik");

// Writes text values into Key of the settings file IniFile.
void Store(const QString& IniFile, const QString& Key, const std::vector<std::pair<QString, QString>>& Values);

// A settings folder of its own for one test: GetSettingsDir points into it while it lives.
class TSettingsFolder {
 public:
  TSettingsFolder();
  ~TSettingsFolder();
  QString Path() const { return FDir.path() + u'/'; }
  QString IniFile() const { return Path() + QStringLiteral("Forvik.ini"); }
  // The settings file decoded (UTF-16LE after its mark), lines split at CR LF.
  QStringList Lines() const;
  QByteArray Bytes() const;
  // The lines of one section, without the section line and the empty line after it.
  QStringList Section(const QString& Name) const;

 private:
  QTemporaryDir FDir;
};
