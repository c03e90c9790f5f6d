#pragma once
// TBinaryToAsciiConvertersFrm, "Binary to Ascii Converters": edits the engine's converter table
// (TBinaryToAsciiConvertersFrmState), which the conversion to text reads and the settings store.
// The buttons act on the table itself, so Cancel undoes nothing they did; the edits and the row
// selection stay from one opening to the next. "Add / Modify" and "Remove" carry glyphs in the
// status colours that the colour scheme recolours. GUI thread only.

#include "compare/SnapshotConverterStates.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTreeWidget;

class TBinaryToAsciiConvertersFrm : public QDialog {
 public:
  TBinaryToAsciiConvertersFrm(QWidget* Owner, TBinaryToAsciiConvertersFrmState& State);

  QTreeWidget* ListView1 = nullptr;
  QLineEdit* Edit1 = nullptr;  // extension
  QLineEdit* Edit2 = nullptr;  // program
  QLineEdit* Edit3 = nullptr;  // argument template
  QPushButton* btnAdd = nullptr;
  QPushButton* btnRemove = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  // The glyphs from OldScheme's colours to NewScheme's (StatusColourRecolour.h).
  void RecolorGlyphs(int OldScheme, int NewScheme);

 protected:
  void showEvent(QShowEvent* Event) override;
  void done(int Result) override;

 private:
  // The row whose extension equals Edit1's text, letter case ignored; -1 for none.
  int FindConverterItem() const;
  // Whether the row at Index holds exactly the three edits' texts.
  bool RowEqualsEdits(int Index) const;
  void ListView1Change();
  void btnAddClick();
  void btnRemoveClick();
  void OKBtnClick();
  // The list widget anew from the table, the selected row kept, the edits untouched.
  void ShowRows(int Selected);
  int SelectedRow() const;

  TBinaryToAsciiConvertersFrmState& FState;
};
