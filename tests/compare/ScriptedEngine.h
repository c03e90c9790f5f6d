#pragma once
// The engine behind TTestEngine: its window hooks answer from the fixture's script, and the hooks
// that tests override ask the fixture. Only the fixtures' own files include this header; tests
// include TestEngine.h.

#include "TestEngine.h"
#include "compare/ForvikEngine.h"

class TScriptedEngine : public TForvikEngine {
 public:
  explicit TScriptedEngine(TTestEngine& Fixture) : FFixture(Fixture) {}

  // The engine's own answers to the hooks the fixture may override.
  std::unique_ptr<TFileSpace> EngineNewFileSpace(const TLocation& Location, bool IsLeft) {
    return TForvikEngine::NewFileSpace(Location, IsLeft);
  }
  void EngineRebuildFileList(bool KeepView) { TForvikEngine::RebuildFileList(KeepView); }
  TModalResult EngineShowSelSnapshotForm() { return TForvikEngine::ShowSelSnapshotForm(); }
  std::optional<int> EngineUploadClockOffsetOf(const TFileSpace* Space) const {
    return TForvikEngine::UploadClockOffsetOf(Space);
  }

 protected:
  TTestEngine& Fixture() const { return FFixture; }

  int MessageBox(const QString& Text, const QString& Caption, std::uint32_t Flags) override;
  void ProcessPendingMessages() override;
  void FocusTreeView() override;
  std::unique_ptr<TFileSpace> NewFileSpace(const TLocation& Location, bool IsLeft) override {
    return FFixture.NewFileSpace(Location, IsLeft);
  }
  void RebuildFileList(bool KeepView) override { FFixture.RebuildFileList(KeepView); }
  TModalResult ShowSelSnapshotForm() override { return FFixture.ShowSelSnapshotForm(); }
  std::optional<int> UploadClockOffsetOf(const TFileSpace* Space) const override {
    return FFixture.UploadClockOffsetOf(Space);
  }
  void RunCommandLineSynchronization(TWhere SourceSide, DirectoryStatus DelCritFiles, DirectoryStatus CopyCritFiles,
                                     DirectoryStatus DelCritDirs, DirectoryStatus CreateCritDirs,
                                     bool Backup) override;

 private:
  TTestEngine& FFixture;
};
