/*
 * Connects the settings routines to a test, so that their windows are answered by a script and
 * their file can be read back as text. The engine built here passes its hooks to the fixture that
 * owns it, which counts notifications, runs the handlers a test has set, or takes the next answer
 * from a queue. Answers must be queued before the call that asks for them, and both a missing and
 * an unused answer fail the test. The folder class redirects the settings directory while it lives
 * and splits the saved file into lines and sections.
 */
#include "SettingsTestEngine.h"

#include "compare/ScriptedEngine.h"
#include "foundation/Registry.h"
#include "foundation/SettingsFolder.h"

#include <QFile>
#include <gtest/gtest.h>

// The settings routines' window hooks answer from the fixture.
class TSettingsHooksEngine : public TScriptedEngine {
 public:
  using TScriptedEngine::TScriptedEngine;

 protected:
  void ViewSettingsApplied() override { ++Script().ViewSettingsAppliedCalls; }
  void ProfilesMenuChanged() override { ++Script().ProfilesMenuChangedCalls; }
  void UpdateDirLabels() override { ++Script().UpdateDirLabelsCalls; }
  void UpdateWindowCaption() override { ++Script().UpdateWindowCaptionCalls; }
  bool InputQuery(const QString& Caption, const QString& Prompt, QString& Value) override {
    return Script().AnswerInput(Caption, Prompt, Value);
  }
  void ShowOptionsForm(bool, bool, bool) override {
    if (Script().OnShowOptionsForm) Script().OnShowOptionsForm();
  }
  TModalResult ShowRestartScanDlg() override {
    // Without a handler the dialog counts as cancelled.
    return Script().OnRestartScanDlg ? Script().OnRestartScanDlg() : mrCancel;
  }
  bool ShowEditProfilesForm(std::vector<TProfileRow>& Rows) override {
    return Script().OnEditProfiles && Script().OnEditProfiles(Rows);
  }

 private:
  // The cast is valid because this engine is created only by the TSettingsTestEngine constructor,
  // which hands over itself as the fixture.
  TSettingsTestEngine& Script() const { return static_cast<TSettingsTestEngine&>(Fixture()); }
};

TSettingsTestEngine::TSettingsTestEngine()
    : TTestEngine([](TTestEngine& Fixture) -> std::unique_ptr<TScriptedEngine> {
        return std::make_unique<TSettingsHooksEngine>(Fixture);
      }) {
  RecordSynchronization = false;
}

TSettingsTestEngine::~TSettingsTestEngine() {
  // An answer still queued at the end means that an expected box never appeared; an empty optional
  // stands for Cancel.
  for (const auto& input : FInputs) ADD_FAILURE() << "expected input box never shown: " << input.value_or("(Cancel)").toStdString();
}

void TSettingsTestEngine::ExpectInput(std::optional<QString> Answer) { FInputs.push_back(std::move(Answer)); }

bool TSettingsTestEngine::AnswerInput(const QString& Caption, const QString& Prompt, QString& Value) {
  // Recorded before the queue is checked, so unexpected boxes are listed too, together with the
  // value offered.
  InputPrompts << Caption + u'|' + Prompt + u'|' + Value;
  if (FInputs.empty()) {
    ADD_FAILURE() << "unexpected input box: " << Caption.toStdString();
    return false;
  }
  const std::optional<QString> answer = FInputs.front();
  FInputs.pop_front();
  // Cancel leaves Value untouched.
  if (!answer) return false;
  Value = *answer;
  return true;
}

void Store(const QString& IniFile, const QString& Key, const std::vector<std::pair<QString, QString>>& Values) {
  TRegistry reg(IniFile);
  reg.OpenKey(Key, true);
  for (const auto& [name, value] : Values) reg.WriteString(name, value);
  reg.UpdateFile();
}

TSettingsFolder::TSettingsFolder() { SetSettingsDirForTests(FDir.path()); }

TSettingsFolder::~TSettingsFolder() { SetSettingsDirForTests(QString()); }

QByteArray TSettingsFolder::Bytes() const {
  QFile file(IniFile());
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList TSettingsFolder::Lines() const {
  const QByteArray bytes = Bytes();
  // Without the UTF-16 little-endian mark there are no lines, so a missing file and one in another
  // encoding both give an empty list.
  if (!bytes.startsWith("\xFF\xFE")) return {};
  // Skips the two bytes of the mark and counts 16-bit units: 10 bytes give (10 - 2) / 2 = 4.
  const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
  return text.split(QStringLiteral("\r\n"));
}

QStringList TSettingsFolder::Section(const QString& Name) const {
  const QStringList lines = Lines();
  const qsizetype at = lines.indexOf(u'[' + Name + u']');
  QStringList section;
  // A missing section gives the same empty list as one without values.
  if (at < 0) return section;
  // A section ends at the first blank line or at the end of the file.
  for (qsizetype i = at + 1; i < lines.size() && !lines[i].isEmpty(); ++i) section << lines[i];
  return section;
}
