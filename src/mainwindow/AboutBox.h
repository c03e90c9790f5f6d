#pragma once
// TAboutBox: Help > About. The program's name and version, a disclaimer, clickable web, mail and
// credit lines, eight program icons in a row, and the program icon bouncing in a band of the top
// panel above the name and the version:
// every bounce moves three pictures (ProgramIcon, Image1, Image3) on to the next colour scheme.
// One instance for the run; the icon's position, its directions and FColorScheme persist between
// showings; the position of the box is kept in "Forvik.ini". Its size is its own: 294 x 436 at
// the design font, wider with a larger font, higher when its wrapped texts need it.
// GUI thread only.

#include <QDialog>
#include <QImage>
#include <QStringList>

class QLabel;
class QTimer;
class QWidget;

class TAboutBox : public QDialog {
 public:
  explicit TAboutBox(QWidget* Owner);

  QWidget* Panel1 = nullptr;
  QLabel* ProgramIcon = nullptr;
  QLabel* ProductName = nullptr;
  QLabel* lblVersion = nullptr;
  QLabel* Image1 = nullptr;
  QLabel* Image2 = nullptr;
  QLabel* Image3 = nullptr;
  QLabel* Comments2 = nullptr;
  QList<QLabel*> Labels;  // Label1 .. Label10
  QWidget* FlowPanel = nullptr;
  QTimer* Timer1 = nullptr;
  int FColorScheme = 0;

  void Timer1Timer();
  // Moves one picture from FColorScheme to the next scheme.
  void RecolorImage(QLabel* Image);
  // Recolours the four pictures from one scheme to another (the main window's scheme changed).
  void RecolorPictures(int OldScheme, int NewScheme);
  void FillIconPanel();
  // The address a credit line names: the second piece of its text split at blanks and
  // parentheses; empty when there are fewer than two pieces.
  static QString CreditAddress(const QString& Caption);

 protected:
  void showEvent(QShowEvent* Event) override;
  void done(int Result) override;

 private:
  QImage FMainIcon;  // the program icon ("MAINICON")
};
