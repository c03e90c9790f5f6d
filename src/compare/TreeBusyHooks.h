#pragma once
// The engine's tree busy guard as its rooms take it (TForvikEngine::TTreeBusyGuard): held by
// every step that processes messages while it walks or changes the result tree. GUI thread only.

class TTreeBusyHooks {
 public:
  virtual void EnterTreeBusy() = 0;
  virtual void LeaveTreeBusy() = 0;

 protected:
  ~TTreeBusyHooks() = default;
};

class TTreeBusyHold {
 public:
  explicit TTreeBusyHold(TTreeBusyHooks& Hooks) : FHooks(Hooks) { FHooks.EnterTreeBusy(); }
  ~TTreeBusyHold() { FHooks.LeaveTreeBusy(); }
  TTreeBusyHold(const TTreeBusyHold&) = delete;
  TTreeBusyHold& operator=(const TTreeBusyHold&) = delete;

 private:
  TTreeBusyHooks& FHooks;
};
