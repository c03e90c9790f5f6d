/*
 * Shows a list of failed operations with tick boxes and hands the ticks back. Load fills the
 * window from a state, the user ticks and chooses a button, and StoreTicks then writes the ticks
 * into a state by row number. The state must therefore keep its entries in the same order between
 * the two calls. The cause of a failure travels beside the entry's text in a data role of its own,
 * and the delegate joins them for painting and measuring.
 */
#include "mainwindow/NotCopiedForm.h"

#include "mainwindow/WindowPlacement.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QPointer<TNotCopiedForm> gInstance;
constexpr int CauseRole = Qt::UserRole + 1;

// An entry "a.txt" with the cause "access denied" reads "a.txt: access denied"; without a cause
// the text stands alone. The delegate and ShownLine share this, so what is reported matches what
// is painted.
QString LineOf(const QModelIndex& Index) {
  const QString text = Index.data(Qt::DisplayRole).toString();
  const QString cause = Index.data(CauseRole).toString();
  return cause.isEmpty() ? text : text + QStringLiteral(": ") + cause;
}

// Paints (and measures) each entry as its line with the cause.
class TLineWithCause : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  // The base class fills in the option from the item first; setting the text before that call
  // would be overwritten.
  void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override {
    QStyledItemDelegate::initStyleOption(Option, Index);
    Option->text = LineOf(Index);
  }
};

}  // namespace

TNotCopiedForm* TNotCopiedForm::Instance() { return gInstance; }

TNotCopiedForm::TNotCopiedForm() {
  gInstance = this;
  setObjectName(QStringLiteral("NotCopiedForm"));
  setWindowTitle(QStringLiteral("The following files are not copied:"));
  resize(598, 373);
  CheckListBox1 = new QListWidget(this);
  CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
  CheckListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  CheckListBox1->setItemDelegate(new TLineWithCause(CheckListBox1));
  btnForce = new QPushButton(QStringLiteral("&Force copy of checked files"), this);
  btnForce->setObjectName(QStringLiteral("btnForce"));
  btnForce->setFixedSize(219, 25);
  btnForce->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Do &not copy"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setFixedSize(219, 25);
  connect(btnForce, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* panel = new QHBoxLayout;
  panel->addStretch(1);
  panel->addWidget(btnForce);
  panel->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(CheckListBox1, 1);
  layout->addLayout(panel);
}

void TNotCopiedForm::Load(const TNotCopiedFormState& State) {
  setWindowTitle(State.Caption);
  btnForce->setText(State.btnForceCaption);
  btnForce->setToolTip(State.btnForceHint);
  btnCancel->setText(State.btnCancelCaption);
  CheckListBox1->clear();
  for (const TNotCopiedEntry& entry : State.Entries) {
    auto* item = new QListWidgetItem(entry.Text, CheckListBox1);
    // Setting a check state is what makes a tick box appear, so an entry without Info shows none.
    // StoreTicks reads such a row as not ticked.
    if (entry.Info) {
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(entry.Checked ? Qt::Checked : Qt::Unchecked);
    }
    item->setData(CauseRole, entry.Cause);
    item->setToolTip(entry.Cause);
  }
  // The horizontal extent: every line is at least that wide, so the list scrolls over it.
  const int extent = State.HorizontalExtentChars * CheckListBox1->fontMetrics().horizontalAdvance(u'X');
  // With 120 characters and an X 8 wide the extent is 960. An empty list has no first row to
  // measure, so it stops here.
  if (extent <= 0 || CheckListBox1->count() == 0) return;
  // Measured before the loop replaces the natural size hints, and used for each row, so the rows
  // are equally high.
  const int height = CheckListBox1->sizeHintForRow(0);
  for (int i = 0; i < CheckListBox1->count(); ++i) {
    QListWidgetItem* item = CheckListBox1->item(i);
    // The column hint goes through the delegate and so includes the causes; a line longer than the
    // extent widens the rows further.
    item->setSizeHint(QSize(std::max(extent, CheckListBox1->sizeHintForColumn(0)), height));
  }
}

void TNotCopiedForm::showEvent(QShowEvent* Event) {
  RestoreWindowPos(this, WindowPositionsFile());
  QDialog::showEvent(Event);
}

void TNotCopiedForm::done(int Result) {
  SaveWindowPos(this, WindowPositionsFile());
  QDialog::done(Result);
}

QString TNotCopiedForm::ShownLine(int Row) const { return LineOf(CheckListBox1->model()->index(Row, 0)); }

// The loop stops at the shorter of the list and the entries, so a state with fewer entries is not
// overrun; entries beyond the list keep their ticks.
void TNotCopiedForm::StoreTicks(TNotCopiedFormState& State) const {
  for (int i = 0; i < CheckListBox1->count() && std::size_t(i) < State.Entries.size(); ++i)
    State.Entries[std::size_t(i)].Checked = CheckListBox1->item(i)->checkState() == Qt::Checked;
}
