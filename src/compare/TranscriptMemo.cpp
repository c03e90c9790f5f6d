/*
 * Appends transcript lines to a memo's state, on the GUI thread alone.
 */
#include "compare/TranscriptMemo.h"

#include "filespaces/GuiThreadOutput.h"

#include <QCoreApplication>

void TTranscriptMemo::AddLine(const QString& Line) {
  if (OnGuiThread()) {
    FState.Lines.append(Line);
    return;
  }
  // The state, not this memo, must outlive the queued call.
  TMemoState* state = &FState;
  QMetaObject::invokeMethod(QCoreApplication::instance(), [state, Line] { state->Lines.append(Line); },
                            Qt::QueuedConnection);
}
