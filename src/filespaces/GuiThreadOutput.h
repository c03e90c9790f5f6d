#pragma once
// Status texts and boxes of the remote and archive spaces, from whatever thread they run on:
// on the GUI thread they act at once; from another thread they go to the GUI thread by a queued
// call that does not wait, since the GUI thread may itself be waiting for that thread.

#include <QString>
#include <cstdint>

class TPanel;

// True on the thread of the application object (and when there is none).
bool OnGuiThread();
// Sets and repaints Panel's caption (nothing when Panel is null).
void ShowStatusText(TPanel* Panel, const QString& Text);
// Shows a message box whose answer nobody waits for.
void ShowMessageBoxLater(const QString& Text, const QString& Caption, std::uint32_t Flags);
