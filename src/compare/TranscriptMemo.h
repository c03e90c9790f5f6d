#pragma once
// The transcript memo of one side of the FTP details window, as the remote file spaces write to
// it. A line from another thread than the application's is queued to that thread without waiting
// (a fetch thread must never wait on the GUI thread, which may be waiting for it).

#include "foundation/ControlState.h"
#include "foundation/FileSpaceUi.h"

class TTranscriptMemo : public TMemo {
 public:
  explicit TTranscriptMemo(TMemoState& State) : FState(State) {}
  void AddLine(const QString& Line) override;

 private:
  TMemoState& FState;
};
