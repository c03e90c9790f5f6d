/*
 * Lets the file commands run without a user: windows, modifier keys and the tree selection are
 * answered from the script fields of TSyncEngine. Its constructor hands the base a factory for
 * TSyncHooksEngine, whose overrides reach back to the fixture through Script(). The confirmation,
 * failure list and entry windows first store what they show and then take an answer, so tests fill
 * the queues before a run and read the stored state afterwards.
 */
#include "SyncFixture.h"

#include "compare/ScriptedEngine.h"

namespace {

// ADD_FAILURE does not end the test, so an empty queue still has to yield an answer: mrCancel,
// with the failure already recorded.
TModalResult Next(std::deque<TModalResult>& Answers, const char* What) {
  if (Answers.empty()) {
    ADD_FAILURE() << "unexpected " << What;
    return mrCancel;
  }
  const TModalResult answer = Answers.front();
  Answers.pop_front();
  return answer;
}

// The file commands' windows, keys and selection answer from the fixture.
class TSyncHooksEngine : public TScriptedEngine {
 public:
  using TScriptedEngine::TScriptedEngine;

 protected:
  std::vector<TTreeNode*> TreeViewSelections() const override {
    return Script().Selection.empty() ? TScriptedEngine::TreeViewSelections() : Script().Selection;
  }
  // Erasing the last node leaves Selection empty, and TreeViewSelections then falls back to the
  // base's answer.
  void DeselectTreeNode(TTreeNode* Node) override { std::erase(Script().Selection, Node); }
  TModalResult ShowSyncOptionsForm(bool) override { return Next(Script().SyncDialogAnswers, "synchronization dialog"); }
  TModalResult ShowConfirmationForm() override;
  TModalResult ShowNewDirForm() override;
  TModalResult ShowNotCopiedForm() override {
    ++Script().FailureListShown;
    // Copied here because the form's entries are gone once the run ends.
    Script().FailureListSeen = FileCommandDialogs.NotCopiedForm.Entries;
    return Next(Script().FailureListAnswers, "failure list");
  }
  bool ShiftKeyDown() const override { return Script().ShiftHeld; }
  bool ControlKeyDown() const override { return Script().CtrlHeld; }
  void ReportUnattendedProblem(const QString& Line) override { Script().Problems.append(Line); }

 private:
  // The cast holds because only TSyncEngine's constructor creates this class.
  TSyncEngine& Script() const { return static_cast<TSyncEngine&>(Fixture()); }
};

TModalResult TSyncHooksEngine::ShowConfirmationForm() {
  TSyncEngine& script = Script();
  ++script.ConfirmationShown;
  script.ConfirmationLines.clear();
  const TFileChangeConfirmationState& form = FileCommandDialogs.FileChangeConfirmationFormNew;
  for (int i = 0; i < form.ItemCount(); ++i)
    script.ConfirmationLines.append(form.OwnerData ? script.FileCommands.ConfirmationLineText(i)
                                                   : form.Items[std::size_t(i)].Caption + u'\t' +
                                                         form.Items[std::size_t(i)].SubItem);
  script.ConfirmedRecords.clear();
  if (form.CopyInfoList)
    for (const auto& record : *form.CopyInfoList) script.ConfirmedRecords.push_back(*record);
  // Runs after the lines and records are stored, so whatever the callback changes does not alter
  // them.
  if (script.OnConfirmation) script.OnConfirmation();
  return Next(script.ConfirmationAnswers, "confirmation window");
}

TModalResult TSyncHooksEngine::ShowNewDirForm() {
  TSyncEngine& script = Script();
  script.EntryWindows.append(FileCommandDialogs.NewDirForm.Caption + u'|' + FileCommandDialogs.NewDirForm.Label + u'|' +
                             FileCommandDialogs.NewDirForm.Text);
  if (script.EntryAnswers.empty()) {
    ADD_FAILURE() << "unexpected entry window";
    return mrCancel;
  }
  const std::optional<QString> answer = script.EntryAnswers.front();
  script.EntryAnswers.pop_front();
  if (!answer) return mrCancel;
  FileCommandDialogs.NewDirForm.Text = *answer;
  return mrOk;
}

}  // namespace

TSyncEngine::TSyncEngine()
    : TTestEngine([](TTestEngine& Fixture) -> std::unique_ptr<TScriptedEngine> {
        return std::make_unique<TSyncHooksEngine>(Fixture);
      }) {
  RecordSynchronization = false;
}
