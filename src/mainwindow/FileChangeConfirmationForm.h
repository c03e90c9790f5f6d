#pragma once
// TFileChangeConfirmationFormNew, "Confirm File Operations": the planned operations of a command,
// OK or Cancel. One instance for the run. Its list is owner data: it asks for each shown line's
// text (the engine's plain items, or the lines of a synchronization's plan made on demand), so
// plans of any size show at once. Ctrl+C (and the pop-up menu) copy the selected lines, or all.
// It reopens where the user left it.

#include <QDialog>
#include <functional>
#include <vector>

class QPushButton;
class QTreeView;
class TConfirmationListModel;

class TFileChangeConfirmationFormNew : public QDialog {
 public:
  TFileChangeConfirmationFormNew();
  // The one instance of the run (the newest made).
  static TFileChangeConfirmationFormNew* Instance();
  ~TFileChangeConfirmationFormNew() override;

  using TCellText = std::function<QString(int Row, int Column)>;
  // Shows Count lines in Columns columns, each cell's text from Text.
  void SetLines(const QString& Caption, const QStringList& Columns, int Count, TCellText Text);
  // The selected rows, in list order.
  std::vector<int> SelectedRows() const;
  std::function<void(const std::vector<int>& Selected)> OnCopyToClipboard;

  QTreeView* ListView1;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;

 protected:
  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void done(int Result) override;

 private:
  void AutoSizeColumns();
  TConfirmationListModel* FModel;
};
