// The window's side of settings and profiles: the loaded view state shown, the widgets' view
// state collected before a save, the profile items of "Prof&iles", and the name prompt.

#include "foundation/FileSpaceUi.h"
#include "mainwindow/ForvikForm.h"
#include "mainwindow/MenuItem.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QLabel>
#include <QPixmap>
#include <QSplitter>
#include <QToolButton>
#include <algorithm>

void TForvikForm::ViewSettingsApplied() {
  ShowToolButtonImages();
  Ui.CheckBoxHideOldFiles->setChecked(ViewSettings.CheckBoxHideOldFiles.Checked);
  if (ViewSettings.Panel13Width > 0) {
    const QList<int> sizes = Ui.Splitter1->sizes();
    Ui.Splitter1->setSizes(
        {ViewSettings.Panel13Width, std::max(1, sizes.value(0) + sizes.value(1) - ViewSettings.Panel13Width)});
  }
  // The stored sort order and column widths.
  FShownColumnCount = 0;
  View.UpdateListColumns();
  ShowEngineControls();
}

void TForvikForm::ShowToolButtonImages() {
  // A show filter that is on shows its picture 22 places further on.
  const std::pair<const QToolButton*, bool> showFilters[] = {{Ui.TBShowLeftOnly, ShowFlags.gbShowLeftOnly},
                                                             {Ui.TBShowLeftNewer, ShowFlags.gbShowLeftNewer},
                                                             {Ui.TBShowNormal, ShowFlags.gbShowNormal},
                                                             {Ui.TBShowRightNewer, ShowFlags.gbShowRightNewer},
                                                             {Ui.TBShowRightOnly, ShowFlags.gbShowRightOnly}};
  for (auto [button, image] : FToolButtonImages) {
    const auto filter = std::ranges::find(showFilters, button, &std::pair<const QToolButton*, bool>::first);
    const bool on = filter != std::end(showFilters) && filter->second;
    button->setIcon(QIcon(QPixmap::fromImage(Ui.ImageList1.value(on ? image + 22 : image))));
  }
}

void TForvikForm::CollectViewSettings() {
  std::vector<int> widths;
  for (int i = 0; i < FShownColumnCount; ++i) widths.push_back(ListColumnWidth(i));
  if (!widths.empty()) View.ListViewEndColumnResize(widths);
  // A window that was never shown keeps the width its layout would give the panel: the stored or
  // the design width, within the panel's bounds.
  const int laidOut = std::clamp(ViewSettings.Panel13Width > 0 ? ViewSettings.Panel13Width : S(DesignPanel13Width),
                                 Ui.Panel13->minimumWidth(), Ui.Panel13->maximumWidth());
  ViewSettings.Panel13Width = Ui.Panel13->isVisible() ? Ui.Panel13->width() : laidOut;
}

void TForvikForm::ProfilesMenuChanged() {
  while (Ui.Profiles1->Count() > 0 && Ui.Profiles1->Items(0)->Caption() != u"-") Ui.Profiles1->Delete(0);
  for (int i = 0; i < Settings.ProfileMenuNames.size(); ++i) {
    const QString name = Settings.ProfileMenuNames[i];
    // "&" in a name is shown as itself; the item keeps the name as stored.
    auto* item = new TMenuItem(this, QStringLiteral("ProfileItem%1").arg(i), QString(name).replace(u'&', QStringLiteral("&&")));
    item->OnClick = [this, name](TMenuItem*) { RunCommand([this, name] { Settings.ProfileMenuItemClick(name); }); };
    Ui.Profiles1->Insert(i, item);
  }
  ShowMenuItems();
}

bool TForvikForm::InputQuery(const QString& Caption, const QString& Prompt, QString& Value) {
  if (RunWithoutDisplay()) return false;  // nobody could type the answer
  QInputDialog dialog(this);
  dialog.setWindowTitle(Caption);
  dialog.setLabelText(Prompt);
  dialog.setTextValue(Value);
  // The title bar shows the whole caption beside the window manager's buttons (the dialog's own
  // layout sets its size from its controls, so the edit is made that wide).
  if (auto* edit = dialog.findChild<QLineEdit*>())
    edit->setMinimumWidth(dialog.fontMetrics().horizontalAdvance(Caption) * 5 / 4 + S(100));
  if (dialog.exec() != QDialog::Accepted) return false;
  Value = dialog.textValue();
  return true;
}

void TForvikForm::BringToFront() {
  if (!isVisible()) return;
  // The offscreen platform (a run without a display) has no stacking to change.
  if (QGuiApplication::platformName() != u"offscreen") {
    raise();
    activateWindow();
  }
  ProcessMessages();
}

void TForvikForm::ClearRightDirLabel() { Ui.RightDirLabel->clear(); }
