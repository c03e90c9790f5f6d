#pragma once
// TStatusTexts: the status line, the free-space and file-system texts of the status bar, the
// main gauge and the tray tip rule. It writes the status line's and the status bar's state and
// tells the window through its services when to show them. GUI thread only.

#include "compare/EngineControls.h"
#include "compare/ResultModel.h"
#include "compare/Side.h"
#include "compare/StatusLine.h"
#include "compare/ViewSettings.h"
#include "compare/WindowServices.h"

#include <QString>
#include <array>

class TStatusTexts {
 public:
  TStatusTexts(TWindowServices& Window, const std::array<TSide, 2>& Sides, TStatusLine& Line,
               const TViewSettings& View, TStatusBarState& StatusBar, const TResultModel& Result)
      : FWindow(Window), FSides(Sides), FLine(Line), FView(View), FStatusBar(StatusBar), FResult(Result) {}
  TStatusTexts(const TStatusTexts&) = delete;
  TStatusTexts& operator=(const TStatusTexts&) = delete;

  void SetStatusText(const QString& Text);
  // The same, at most every 0.2 s.
  void SetStatusTextThrottled(const QString& Text);
  QString FreeSpaceText();
  QString FileSystemText();
  void SetMainProgress(int Value);
  void FileSpaceProgress(int Delta);
  // The tray tip rule: the first 63 characters of Text while the window is in the tray or hidden.
  void ShowProgressInTrayTip(const QString& Text);
  // The node count, " Folder(s) ", free space and file systems into status panel 0.
  void ShowFolderCountPanel();

 private:
  const TSide& Side(bool IsLeft) const { return FSides[SideIndex(IsLeft)]; }

  TWindowServices& FWindow;
  const std::array<TSide, 2>& FSides;
  TStatusLine& FLine;
  const TViewSettings& FView;
  TStatusBarState& FStatusBar;
  const TResultModel& FResult;
};
