/*
 * Keeps a menu item's caption, flags and tick in a state object, its own or one shared with the
 * engine, and copies them to a QAction. The setters write the state and then call Refresh, which
 * also updates the items below; a change made directly to a shared state shows only at the next
 * Refresh. Clicks from the menu and from keys meet in Click, which checks that the item and its
 * parents are enabled.
 */
#include "mainwindow/MenuItem.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QShortcut>
#include <QWidget>

TMenuItem::TMenuItem(QObject* Owner, const QString& Name, const QString& Caption, TMenuItemState* EngineState)
    : QObject(Owner), FState(EngineState ? EngineState : &FOwnState), FAction(new QAction(this)) {
  setObjectName(Name);
  FAction->setObjectName(Name);
  // A shared state that already has a caption keeps it; the given one only fills an empty caption.
  if (!EngineState || FState->Caption.isEmpty()) FState->Caption = Caption;
  QObject::connect(FAction, &QAction::triggered, this, [this] {
    Click();
    Refresh();  // Qt toggled a checkable action by itself: show the state the handler left
  });
  Refresh();
}

TMenuItem::~TMenuItem() = default;

void TMenuItem::SetCaption(const QString& Value) {
  FState->Caption = Value;
  Refresh();
}

void TMenuItem::SetEnabled(bool Value) {
  FState->Enabled = Value;
  Refresh();
}

void TMenuItem::SetVisible(bool Value) {
  FState->Visible = Value;
  Refresh();
}

void TMenuItem::SetChecked(bool Value) {
  FState->Checked = Value;
  Refresh();
}

void TMenuItem::SetShortCut(const QKeySequence& Key) {
  FShortCut = Key;
  FAction->setShortcut(Key);
  if (FHiddenShortcut) FHiddenShortcut->setKey(Key);
  UpdateHiddenShortcut();
}

void TMenuItem::SetShortcutContext(QWidget* Widget, Qt::ShortcutContext Context) {
  if (FShortcutWidget) FShortcutWidget->removeAction(FAction);
  FShortcutWidget = Widget;
  FShortcutContext = Context;
  FAction->setShortcutContext(Context);
  if (Widget) Widget->addAction(FAction);
  delete FHiddenShortcut;
  FHiddenShortcut = nullptr;
  UpdateHiddenShortcut();
}

void TMenuItem::SetRadioItem(QActionGroup* Group) {
  FAction->setCheckable(true);
  if (Group) Group->addAction(FAction);
  Refresh();
}

void TMenuItem::SetCheckable() {
  FAction->setCheckable(true);
  Refresh();
}

void TMenuItem::SetIcon(const QIcon& Icon) { FAction->setIcon(Icon); }

TMenuItem* TMenuItem::Add(TMenuItem* Child) { return Insert(Count(), Child); }

// Index may equal Count(), which appends. The submenu is created first, so the parent counts as
// enabled when the child is refreshed.
TMenuItem* TMenuItem::Insert(int Index, TMenuItem* Child) {
  EnsureSubMenu();
  QAction* before = Index < Count() ? Items(Index)->FAction : nullptr;
  FSubMenu->insertAction(before, Child->FAction);
  FItems.insert(FItems.begin() + Index, Child);
  Child->FParent = this;
  Child->Refresh();
  return Child;
}

void TMenuItem::Delete(int Index) {
  TMenuItem* child = Items(Index);
  FItems.erase(FItems.begin() + Index);
  FSubMenu->removeAction(child->FAction);
  delete child;
}

void TMenuItem::EnsureSubMenu() {
  if (FSubMenu) return;
  FSubMenu = std::make_unique<QMenu>();
  FSubMenu->setObjectName(objectName() + QStringLiteral("Menu"));
  FAction->setMenu(FSubMenu.get());
}

// An item needs a handler or a submenu, and every ancestor must be enabled too.
bool TMenuItem::EffectivelyEnabled() const {
  if (!FState->Enabled || (!OnClick && !FSubMenu)) return false;
  return !FParent || FParent->EffectivelyEnabled();
}

void TMenuItem::Click() {
  if (EffectivelyEnabled() && OnClick) OnClick(this);
}

void TMenuItem::Refresh() {
  const bool separator = FState->Caption == u"-";
  FAction->setSeparator(separator);
  if (!separator) FAction->setText(FState->Caption);
  FAction->setVisible(FState->Visible);
  FAction->setEnabled(!separator && EffectivelyEnabled());
  if (FAction->isCheckable()) FAction->setChecked(FState->Checked);
  UpdateHiddenShortcut();
  for (TMenuItem* child : FItems) child->Refresh();
}

// Qt ignores the shortcut of an invisible action, so a separate QShortcut stands in while the item
// is hidden but enabled. It is switched off as soon as the item is visible again; otherwise both
// would claim the key and neither would run.
void TMenuItem::UpdateHiddenShortcut() {
  const bool needed = FShortcutWidget && !FShortCut.isEmpty() && !FState->Visible && EffectivelyEnabled();
  if (!needed) {
    if (FHiddenShortcut) FHiddenShortcut->setEnabled(false);
    return;
  }
  if (!FHiddenShortcut) {
    FHiddenShortcut = new QShortcut(FShortCut, FShortcutWidget);
    FHiddenShortcut->setContext(FShortcutContext);
    QObject::connect(FHiddenShortcut, &QShortcut::activated, this, [this] { Click(); });
  }
  FHiddenShortcut->setEnabled(true);
}
