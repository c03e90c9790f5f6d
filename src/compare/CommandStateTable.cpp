/*
 * Sets the table's starting captions and states, with the toolbar range turned off.
 */
#include "compare/CommandStateTable.h"

TCommandStates::TCommandStates() {
  DisableToolbarButtons();
  (*this)[TCommand::ButtonStartScan].Caption = QStringLiteral("&Start Scan");
  (*this)[TCommand::PauseBitBtn].Enabled = false;
  (*this)[TCommand::PlayBitBtn].Visible = false;
  (*this)[TCommand::CompareTrees1].Caption = QStringLiteral("&Compare Trees");
}

void TCommandStates::DisableToolbarButtons() {
  // Both ends are included and the order of TCommand decides what lies between them.
  for (auto c = std::size_t(TCommand::TBCopyNewerLeftToRight); c <= std::size_t(TCommand::TBShowRightNewer); ++c)
    FStates[c].Enabled = false;
}
