#pragma once
// The options dialog without widgets: one page's values as the dialog shows them, the program and
// days checks, the test whether a change of the directory filters can only hide directories, and
// the options the dialog hands back on OK. Pure functions; safe on any thread.

#include "compare/OptionTable.h"

#include <QString>
#include <QVariant>
#include <cstdint>
#include <vector>

// One page of the dialog ("General Options" or "Profile Options"): one value per entry of
// OptionTable(), in its order, as the page's control shows it: a text (Program, Text, Folder;
// Filter as FilterText gives it; Days as decimal text), a bool (Switch) or an index (Choice).
struct TOptionsPage {
  std::vector<QVariant> Values;
  const QVariant& operator[](TOptionField Field) const;
};

// What OK hands back: both pages and the controls below them.
struct TOptionsFormResult {
  TOptionsPage General;
  TOptionsPage Profile;
  bool AllowThemes = false;
  QString Initials;
};

TOptionsPage OptionsPageOf(const TOptionsRecord& Options);
// Option's value as the page shows it.
QVariant PageValueOf(const TOptionDef& Option, const TOptionsRecord& Options);
// Takes a page's value into Options; Days are taken by DaysTextTaken instead.
void TakePageValue(const TOptionDef& Option, const QVariant& Value, TOptionsRecord& Options);

// Whether a command line starts with a program that can be found: the whole text, then each
// leading part ending before a blank, longest first, each trimmed and unquoted, looked up on PATH
// (and as given when it holds a "/"). False for an empty text.
bool CommandLineProgramExists(const QString& CommandLine);
// A days text that may stand while typing: empty or an integer.
bool DaysTextAcceptable(const QString& Text);
// A days text that OK takes: an integer of at least 1, or the stored value unchanged.
bool DaysTextTaken(const QString& Text, int Stored, int& Days);

// True when the new directory filters can only hide directories that were shown: every stored
// filter-out mask is among the new ones and every new filter-in mask among the stored ones
// (masks compared ignoring case), with a stored filter-out and a new filter-in that are not empty.
bool DirectoriesOnlyNarrowed(const QString& OldOut, const QString& NewOut, const QString& OldIn, const QString& NewIn);
