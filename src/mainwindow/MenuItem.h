#pragma once
// TMenuItem: a menu item as the window's code knows it, under its component name (the object
// name), with Caption, ShortCut, Enabled, Visible, Checked and OnClick. It shows itself through
// a QAction in its menu. What holds:
// - Its state is a TMenuItemState: the engine's own for items the engine writes, else the item's.
//   After a change of the state, Refresh shows it (children included).
// - An item acts (menu click or shortcut) only while it is effectively enabled: enabled, with a
//   handler or a submenu, and every parent item enabled. So an item without a handler stays
//   disabled, and disabling a top-level item silences its items' keys.
// - A hidden item that is effectively enabled still acts on its shortcut (a QAction that is
//   hidden would not): a QShortcut on the same context widget stands in while it is hidden.
// - A caption of "-" makes a separator.
// GUI thread only.

#include "compare/EngineControls.h"

#include <QIcon>
#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QActionGroup;
class QMenu;
class QShortcut;
class QWidget;

class TMenuItem : public QObject {
  Q_OBJECT

 public:
  using TClickHandler = std::function<void(TMenuItem* Sender)>;

  // Owner owns the item; EngineState (when given) is the state the item shows and writes.
  TMenuItem(QObject* Owner, const QString& Name, const QString& Caption, TMenuItemState* EngineState = nullptr);
  ~TMenuItem() override;

  TMenuItemState& State() { return *FState; }
  const TMenuItemState& State() const { return *FState; }
  QString Caption() const { return FState->Caption; }
  bool Enabled() const { return FState->Enabled; }
  bool Visible() const { return FState->Visible; }
  bool Checked() const { return FState->Checked; }
  void SetCaption(const QString& Value);
  void SetEnabled(bool Value);
  void SetVisible(bool Value);
  void SetChecked(bool Value);

  QKeySequence ShortCut() const { return FShortCut; }
  // Context is the widget whose focus (with its children, Qt::WidgetWithChildrenShortcut) or
  // window (Qt::WindowShortcut) makes the key act; an item's key acts only once it has one.
  void SetShortCut(const QKeySequence& Key);
  void SetShortcutContext(QWidget* Widget, Qt::ShortcutContext Context);

  // A tick shown as a radio mark; items of one group exclude each other.
  void SetRadioItem(QActionGroup* Group);
  void SetCheckable();
  void SetIcon(const QIcon& Icon);

  TClickHandler OnClick;

  // Adds Child at the end of this item's submenu (made on first use).
  TMenuItem* Add(TMenuItem* Child);
  // Inserts Child before the child at Index.
  TMenuItem* Insert(int Index, TMenuItem* Child);
  // Removes and deletes the child at Index.
  void Delete(int Index);
  int Count() const { return int(FItems.size()); }
  TMenuItem* Items(int Index) const { return FItems[std::size_t(Index)]; }
  TMenuItem* Parent() const { return FParent; }

  QAction* Action() const { return FAction; }
  QMenu* SubMenu() const { return FSubMenu.get(); }
  bool EffectivelyEnabled() const;

  // Runs the handler when the item is effectively enabled.
  void Click();
  // Shows the state on the action (and the children's).
  void Refresh();

 private:
  void EnsureSubMenu();
  void UpdateHiddenShortcut();

  TMenuItemState FOwnState;
  TMenuItemState* FState;
  QAction* FAction;
  std::unique_ptr<QMenu> FSubMenu;
  QKeySequence FShortCut;
  QPointer<QWidget> FShortcutWidget;
  Qt::ShortcutContext FShortcutContext = Qt::WindowShortcut;
  QShortcut* FHiddenShortcut = nullptr;
  TMenuItem* FParent = nullptr;
  std::vector<TMenuItem*> FItems;
};
