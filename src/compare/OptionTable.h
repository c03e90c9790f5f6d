#pragma once
// The options of TOptionsRecord, each declared once: its value name in the settings file, its
// type, its default, whether a profile may hold a value of its own, the control that shows it on
// both pages of the options dialog, and what a change of it calls for. The defaults
// (OptionsRecord.cpp), loading and saving (settings/OptionsStore.cpp), the dialog's pages
// (settings/OptionsPages.cpp, mainwindow/OptionsForm.cpp) and the apply step
// (settings/OptionsApply.cpp) all read this table. The table's order is the order in which the
// options are written.

#include "compare/OptionsRecord.h"

#include <cstdint>
#include <span>
#include <variant>

enum class TOptionType : std::uint8_t {
  Program,  // a command line, checked while typed, with a browse button
  Text,
  Folder,   // not taken when it holds a '"'; missing from the global key: DefaultScratchFolder()
  Filter,   // masks; stored and shown as FilterText gives them
  Days,     // an integer value ("dword:") of at least 1; not written while below 1
  Switch,   // "Yes" or "No", read ignoring case
  Choice,   // an item index, stored as decimal text; not kept in the global key while 0
};

enum class TOptionScope : std::uint8_t {
  Profile,  // the global key, and a profile's key where the profile's value differs
  Global,   // the global key only
};

// What a change of an option made in the dialog calls for, and how it stands in the dialog.
enum TOptionFlag : std::uint8_t {
  ofRescan = 1 << 0,       // the comparison changes: the start-scan question (with a tree)
  ofSave = 1 << 1,         // only the save question
  ofRelist = 1 << 2,       // the file list's texts change
  ofRecolor = 1 << 3,      // the colour scheme is applied
  ofRecaption = 1 << 4,    // the window caption changes
  ofNotRestored = 1 << 5,  // the start-scan question's restore (RestoreOptionsCopy) leaves it changed
  ofNeverLocked = 1 << 6,  // stays usable while an invalid entry locks the dialog
};

using TOptionField = std::variant<QString TOptionsRecord::*, TFilterDefinition TOptionsRecord::*,
                                  int TOptionsRecord::*, bool TOptionsRecord::*>;

struct TOptionDef {
  const char* Key;  // the value's name in the settings file
  TOptionType Type;
  TOptionField Field;  // QString for Program, Text and Folder; int for Days and Choice
  // Program, Text, Filter: the text an empty value gets after loading (null: none). Days: the
  // value of a missing or invalid one. Switch: "Yes" or "No" for a value missing from the
  // global key; null: the record keeps what it holds.
  const char* Default = nullptr;
  bool YesOnly = false;  // Switch: only "Yes" is true (else anything but "No")
  TOptionScope Scope = TOptionScope::Profile;
  const char* Control = nullptr;  // object name on the general page; "prof" + it on the profile page
  const char* Caption = nullptr;  // Days: the text before the number
  const char* Group = nullptr;    // Filter: the caption of the box that groups filters
  const char* Items = nullptr;    // Choice: the items, separated by "|"
  int Slot = 0;                   // Switch: the place among the page's check boxes, from 0
  std::uint8_t Flags = 0;         // TOptionFlag
};

std::span<const TOptionDef> OptionTable();

// The entry of Field; the table holds every field of TOptionsRecord.
const TOptionDef& OptionOf(TOptionField Field);

template <typename T>
T& OptionValue(const TOptionDef& Option, TOptionsRecord& Options) {
  return Options.*std::get<T TOptionsRecord::*>(Option.Field);
}
template <typename T>
const T& OptionValue(const TOptionDef& Option, const TOptionsRecord& Options) {
  return Options.*std::get<T TOptionsRecord::*>(Option.Field);
}
