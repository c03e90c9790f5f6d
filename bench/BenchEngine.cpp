// The engine subclass behind TBenchEngine: its window hooks answer as the program has set them.

#include "BenchEngine.h"

#include "compare/ForvikEngine.h"
#include "fileops/FileCommands.h"
#include "support/FileSpaceMemory.h"

#include <optional>

// FBench is read on every call, so a hook or tree that a program sets after construction holds
// from the next call on; a hook left unset falls back to the base class.
class TBenchForvikEngine final : public TForvikEngine {
 public:
  TBenchForvikEngine(const TBenchEngine& Bench, TBenchEngine::TCommands Commands) : FBench(Bench) {
    // CommandHost belongs to the base class, which is complete by now. Without file commands the
    // optional stays empty.
    if (Commands == TBenchEngine::WithFileCommands) FileCommands.emplace(CommandHost());
  }

  std::optional<TFileCommands> FileCommands;

 protected:
  int MessageBox(const QString& Text, const QString& Caption, std::uint32_t Flags) override {
    return FBench.OnMessageBox ? FBench.OnMessageBox(Text) : TForvikEngine::MessageBox(Text, Caption, Flags);
  }
  void ProcessPendingMessages() override {
    if (FBench.ProcessesMessages) TForvikEngine::ProcessPendingMessages();
  }
  std::unique_ptr<TFileSpace> NewFileSpace(const TLocation& Location, bool IsLeft) override {
    // A tree set for the side wins over Location, which is then not looked at. Each call makes a
    // new file space over the same shared tree.
    const std::shared_ptr<TMemoryTree>& tree = IsLeft ? FBench.LeftTree : FBench.RightTree;
    if (tree) return std::make_unique<TFileSpaceMemory>(tree);
    return TForvikEngine::NewFileSpace(Location, IsLeft);
  }
  TModalResult ShowConfirmationForm() override {
    return FBench.OnConfirmationForm ? FBench.OnConfirmationForm() : TForvikEngine::ShowConfirmationForm();
  }
  TModalResult ShowNewDirForm() override {
    return FBench.OnNewDirForm ? FBench.OnNewDirForm() : TForvikEngine::ShowNewDirForm();
  }

 private:
  const TBenchEngine& FBench;
};

// Members are built in the header's order: hooks and trees, then FEngine, then the references into
// it. Moving FEngine below a reference would bind that reference through a null pointer.
TBenchEngine::TBenchEngine(TCommands Commands)
    : FEngine(std::make_unique<TBenchForvikEngine>(*this, Commands)),
      Result(FEngine->Result),
      View(FEngine->View),
      SelectionCommands(FEngine->SelectionCommands),
      Classifier(FEngine->Classifier),
      Scan(FEngine->Scan),
      ScanStart(FEngine->ScanStart),
      SideFiles(FEngine->SideFiles),
      Snapshots(FEngine->Snapshots),
      Options(FEngine->Options),
      ShowFlags(FEngine->ShowFlags),
      ViewSettings(FEngine->ViewSettings),
      StoredDialogs(FEngine->StoredDialogs),
      FileCommandDialogs(FEngine->FileCommandDialogs),
      Tally(FEngine->Tally),
      StatusBar1(FEngine->StatusBar1) {}

// Defined here because unique_ptr needs the complete TBenchForvikEngine to delete it.
TBenchEngine::~TBenchEngine() = default;

TSide& TBenchEngine::Side(bool IsLeft) { return FEngine->Side(IsLeft); }

// Precondition: the engine was made WithFileCommands, as the optional is dereferenced unchecked.
TFileCommands& TBenchEngine::FileCommands() { return *FEngine->FileCommands; }
