/*
 * Shows the converter table in a list widget and edits it through three text fields.
 * FState.ListView1 is the master and the widget only a copy: the Add and Remove handlers change
 * the table and then have ShowRows rebuild the widget, so a row number means the same in both.
 * Selecting a row fills the edits, while text typed there reaches the table only through
 * btnAddClick. OKBtnClick compares the edits with the table and can run that same add before it
 * closes the dialog.
 */
#include "mainwindow/BinaryToAsciiConvertersFrm.h"

#include "foundation/MessageBoxes.h"
#include "mainwindow/DesignScale.h"
#include "mainwindow/ModalDialogs.h"
#include "mainwindow/StatusColourRecolour.h"
#include "mainwindow/WindowPlacement.h"
#include "settings/SettingsKeys.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString Caption = QStringLiteral("Forvik");

// 16 x 16 glyphs drawn pixel by pixel in the exact status colours (no smoothing), so that a
// colour scheme can recolour them: a blue plus with a red dot for "Add / Modify", a red cross
// for "Remove".
QImage AddGlyph() {
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  // Each pass draws both bars by swapping the coordinates: pixels 2 to 13 along the bar, 7 and 8
  // across it.
  for (int i = 2; i < 14; ++i)
    for (int w = 7; w < 9; ++w) {
      image.setPixel(i, w, qRgb(0, 0, 255));
      image.setPixel(w, i, qRgb(0, 0, 255));
    }
  // The dot fills 11 to 13 both ways and so covers no pixel of the plus.
  for (int y = 11; y < 14; ++y)
    for (int x = 11; x < 14; ++x) image.setPixel(x, y, qRgb(255, 0, 0));
  return image;
}

QImage RemoveGlyph() {
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  // Two strokes, each two pixels wide and mirrored about the centre: row 3 gets x = 3, 4 and 12,
  // 11; row 12 gets 12, 13 and 3, 2.
  for (int i = 3; i < 13; ++i)
    for (int w = 0; w < 2; ++w) {
      image.setPixel(i + w, i, qRgb(255, 0, 0));
      image.setPixel(15 - i - w, i, qRgb(255, 0, 0));
    }
  return image;
}

void SetGlyph(QPushButton* Button, const QImage& Glyph) {
  Button->setIcon(QIcon(QPixmap::fromImage(Glyph)));
  // The image is kept beside the icon because RecolorGlyphs needs its exact pixels back.
  Button->setProperty("glyph", Glyph);
}

QLineEdit* NewEdit(QWidget* Parent, const char* Name) {
  auto* edit = new QLineEdit(Parent);
  edit->setObjectName(QLatin1String(Name));
  return edit;
}

QLabel* NewLabel(QWidget* Parent, const char* Name, const QString& Text) {
  auto* label = new QLabel(Text, Parent);
  label->setObjectName(QLatin1String(Name));
  return label;
}

}  // namespace

// State is held by reference, so it must outlive the dialog.
TBinaryToAsciiConvertersFrm::TBinaryToAsciiConvertersFrm(QWidget* Owner, TBinaryToAsciiConvertersFrmState& State)
    : QDialog(Owner), FState(State) {
  setObjectName(QStringLiteral("BinaryToAsciiConvertersFrm"));
  setWindowTitle(QStringLiteral("Binary to Ascii Converters"));

  ListView1 = new QTreeWidget(this);
  ListView1->setObjectName(QStringLiteral("ListView1"));
  ListView1->setHeaderLabels({QStringLiteral("Extension"), QStringLiteral("Associated Program"), QStringLiteral("Arguments")});
  ListView1->setRootIsDecorated(false);
  ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->header()->setStretchLastSection(true);
  for (auto [column, width] : {std::pair{0, 60}, std::pair{1, 350}, std::pair{2, 80}}) ListView1->setColumnWidth(column, width);
  // Must follow the fixed widths, which would otherwise replace the widened ones.
  WidenSectionsToCaptions(ListView1->header());
  connect(ListView1, &QTreeWidget::itemSelectionChanged, this, [this] { ListView1Change(); });

  OKBtn = NewDialogButton(this, "OKBtn", QStringLiteral("OK"), true);
  CancelBtn = NewDialogButton(this, "CancelBtn", QStringLiteral("Cancel"));
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  auto* right = new QVBoxLayout;
  right->addWidget(OKBtn);
  right->addWidget(CancelBtn);
  right->addStretch(1);
  auto* top = new QHBoxLayout;
  top->addWidget(ListView1, 1);
  top->addLayout(right);

  Edit1 = NewEdit(this, "Edit1");
  Edit2 = NewEdit(this, "Edit2");
  Edit3 = NewEdit(this, "Edit3");
  btnAdd = NewDialogButton(this, "btnAdd", QStringLiteral("Add / Modify"));
  btnRemove = NewDialogButton(this, "btnRemove", QStringLiteral("Remove"));
  SetGlyph(btnAdd, AddGlyph());
  SetGlyph(btnRemove, RemoveGlyph());
  connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
  connect(btnRemove, &QPushButton::clicked, this, [this] { btnRemoveClick(); });
  // The edits with the placeholders' help beside them and the two buttons on the right.
  auto* bottom = new QGridLayout;
  bottom->addWidget(NewLabel(this, "Label1", QStringLiteral("Extension:")), 0, 0);
  bottom->addWidget(Edit1, 0, 1);
  bottom->addWidget(NewLabel(this, "Label2", QStringLiteral("Program:")), 1, 0);
  bottom->addWidget(Edit2, 1, 1);
  bottom->addWidget(NewLabel(this, "Label3", QStringLiteral("Arguments:")), 2, 0);
  bottom->addWidget(Edit3, 2, 1);
  bottom->addWidget(NewLabel(this, "Label4", QStringLiteral("%p: binary file")), 0, 2);
  bottom->addWidget(NewLabel(this, "Label5", QStringLiteral("%pp: directory")), 1, 2);
  auto* target = new QHBoxLayout;
  target->addWidget(NewLabel(this, "Label6", QStringLiteral("%q:")));
  target->addWidget(NewLabel(this, "Label7", QStringLiteral("target file")), 1);
  bottom->addLayout(target, 2, 2);
  bottom->addWidget(btnAdd, 0, 3);
  bottom->addWidget(btnRemove, 1, 3);
  bottom->setColumnStretch(1, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addLayout(bottom);
  setFixedSize(620, 330);
}

void TBinaryToAsciiConvertersFrm::RecolorGlyphs(int OldScheme, int NewScheme) {
  for (QPushButton* button : {btnAdd, btnRemove}) {
    QImage glyph = button->property("glyph").value<QImage>();
    // Every change goes by way of scheme 0, the one the glyphs are drawn in: from 2 to 3 means 2
    // to 0, then 0 to 3, while from 0 to 3 needs the second step only. OldScheme must be the
    // scheme the glyphs carry now.
    if (OldScheme != 0) RecolorBitmap(glyph, glyph, OldScheme, 0);
    if (NewScheme != 0) RecolorBitmap(glyph, glyph, 0, NewScheme);
    SetGlyph(button, glyph);
  }
}

void TBinaryToAsciiConvertersFrm::showEvent(QShowEvent* Event) {
  // The table may have changed since the last showing, so the list is rebuilt. The selection goes
  // by row number and is dropped if that row no longer exists.
  ShowRows(SelectedRow());
  RestoreWindowPos(this, SettingsFileName());
  QDialog::showEvent(Event);
}

void TBinaryToAsciiConvertersFrm::done(int Result) {
  // OK, Cancel and closing the window all end here, so the position is saved whatever the result.
  SaveWindowPos(this, SettingsFileName());
  QDialog::done(Result);
}

int TBinaryToAsciiConvertersFrm::FindConverterItem() const {
  const QString extension = Edit1->text();
  // The first match wins. The text is compared as typed, so a trailing blank makes it another
  // extension.
  for (std::size_t i = 0; i < FState.ListView1.size(); ++i)
    if (FState.ListView1[i].Caption.compare(extension, Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}

// Letter case counts here, unlike in FindConverterItem: with ".Doc" in the table and ".doc" typed,
// the row is found but not equal. Index must be a valid row, as it is not checked.
bool TBinaryToAsciiConvertersFrm::RowEqualsEdits(int Index) const {
  const TConverterItem& row = FState.ListView1[std::size_t(Index)];
  return row.Caption == Edit1->text() && row.Converter == Edit2->text() && row.ConvArgs == Edit3->text();
}

int TBinaryToAsciiConvertersFrm::SelectedRow() const {
  const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
  return selected.isEmpty() ? -1 : ListView1->indexOfTopLevelItem(selected.first());
}

void TBinaryToAsciiConvertersFrm::ShowRows(int Selected) {
  // Clearing and reselecting would otherwise signal a selection change, and ListView1Change would
  // overwrite what the user has typed in the edits.
  const QSignalBlocker blocker(ListView1);
  ListView1->clear();
  for (const TConverterItem& row : FState.ListView1)
    ListView1->addTopLevelItem(new QTreeWidgetItem({row.Caption, row.Converter, row.ConvArgs}));
  // A Selected of -1, or one past the end, leaves no row selected.
  if (Selected >= 0 && Selected < ListView1->topLevelItemCount()) {
    ListView1->setCurrentItem(ListView1->topLevelItem(Selected));
    ListView1->topLevelItem(Selected)->setSelected(true);
  }
}

void TBinaryToAsciiConvertersFrm::ListView1Change() {
  const int row = SelectedRow();
  if (row < 0 || std::size_t(row) >= FState.ListView1.size()) {
    for (QLineEdit* edit : {Edit1, Edit2, Edit3}) edit->clear();
    return;
  }
  const TConverterItem& item = FState.ListView1[std::size_t(row)];
  Edit1->setText(item.Caption);
  Edit2->setText(item.Converter);
  Edit3->setText(item.ConvArgs);
}

void TBinaryToAsciiConvertersFrm::btnAddClick() {
  if (!Edit1->text().contains(u'.')) {
    ShowMessageBox(QStringLiteral("Extension should start with a dot."), Caption, MB_OK | MB_ICONWARNING);
    return;
  }
  const QString args = Edit3->text();
  // The arguments need %p and also a target, given by "%pp." or %q: "%p %q" and "%p %pp.txt" pass,
  // "%p" alone and "%p %pp" are refused. A refusal leaves table and edits as they were.
  if (!args.contains(QStringLiteral("%p")) ||
      (!args.contains(QStringLiteral("%pp.")) && !args.contains(QStringLiteral("%q")))) {
    ShowMessageBox(QStringLiteral("Specify with %p the file to convert and\r\nwith %q the name of the target file.\r\n"
                                  "The target can also be specified using %pp.ext,\r\nwith %pp the basename of %p"),
                   Caption, MB_OK | MB_ICONWARNING);
    return;
  }
  // An extension already in the table, in whatever letter case, has its row replaced, so adding
  // never makes a duplicate; the row takes over the new spelling. A new extension goes to the end.
  int row = FindConverterItem();
  if (row < 0) {
    FState.ListView1.push_back({});
    row = int(FState.ListView1.size()) - 1;
  }
  FState.ListView1[std::size_t(row)] = {Edit1->text(), Edit2->text(), args};
  // The selected row is read before the list is rebuilt. It stays right because a replaced or
  // appended row shifts no other; a new row is not selected.
  ShowRows(SelectedRow());
}

void TBinaryToAsciiConvertersFrm::btnRemoveClick() {
  const int row = SelectedRow();
  if (row < 0 || std::size_t(row) >= FState.ListView1.size()) return;
  const QString question = QStringLiteral("No longer convert files with extension \"") +
                           FState.ListView1[std::size_t(row)].Caption + QStringLiteral("\" to ASCII ?");
  if (ShowMessageBox(question, Caption, MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES) return;
  FState.ListView1.erase(FState.ListView1.begin() + row);
  // After the erase the old number would name the following row, so nothing is selected. ShowRows
  // is silent, so the edits are emptied by a direct call.
  ShowRows(-1);
  ListView1Change();
}

void TBinaryToAsciiConvertersFrm::OKBtnClick() {
  const int found = FindConverterItem();
  const bool typed = !Edit1->text().isEmpty() || !Edit2->text().isEmpty() || !Edit3->text().isEmpty();
  if (found < 0) {
    // With all three edits empty there is nothing to lose and no question is asked.
    if (typed && ShowMessageBox(QStringLiteral("Exit without adding new converter?"), Caption,
                                MB_YESNO | MB_ICONQUESTION) != IDYES) {
      btnAddClick();
      // A refused add closes too; a row that now differs from the edits keeps the dialog open.
      const int added = FindConverterItem();
      if (added >= 0 && !RowEqualsEdits(added)) return;
    }
    accept();
    return;
  }
  const TConverterItem& row = FState.ListView1[std::size_t(found)];
  // A difference in letter case alone also counts as a change and brings up the question.
  const bool differs = (typed && row.Caption != Edit1->text()) || row.Converter != Edit2->text() ||
                       row.ConvArgs != Edit3->text();
  if (differs && ShowMessageBox(QStringLiteral("Exit without modifying converter?"), Caption,
                                MB_YESNO | MB_ICONQUESTION) != IDYES) {
    btnAddClick();
    // The add replaces the row in place, so found still names it. If the add was refused, the row
    // still differs and the dialog stays open for correction.
    if (!RowEqualsEdits(found)) return;
  }
  accept();
}
