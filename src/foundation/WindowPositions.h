#pragma once
// The settings-file side of window positions. A window's restored bounds and window state are
// one value "left,top,width,height,state" (decimal, "%d" each) named after the window in double
// quotes, in the section "HKEY_CURRENT_USER\SOFTWARE\Zendrel\" + program name + "\WindowPos" of
// the settings file, in the registry-export syntax the settings store reads.
//
// Each write loads the file afresh, changes that one line and saves the whole file at once
// (atomically, see IniFile.h), keeping every other section. A TRegistry instance opened before
// such a write holds the older copy: its UpdateFile afterwards drops the position. So a caller
// that saves both saves the position first and opens its store afterwards.

#include <QString>

struct TWindowPos {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  int State = 0;  // 0 normal, 1 minimized, 2 maximized

  friend bool operator==(const TWindowPos&, const TWindowPos&) = default;
};

// The program file's name without its extension ("forvik"): of the application when a
// QCoreApplication exists, else of /proc/self/exe; empty when neither is known.
QString ProgramFileBaseName();

// "HKEY_CURRENT_USER\SOFTWARE\Zendrel\" + ProgramBaseName + "\WindowPos".
QString WindowPosSection(const QString& ProgramBaseName);

// "left,top,width,height,state".
QString FormatWindowPos(const TWindowPos& Pos);

// The five comma-separated fields of Value in order; a missing, empty or non-numeric field is 0
// (CommaField's rules). Never fails.
TWindowPos ParseWindowPos(const QString& Value);

// Writes the entry of FormName into Section of the settings file FileName at once. False, with
// the file left as it was, when FormName cannot be a value name (empty, or holding a double
// quote, "=", CR or LF), when the file exists but cannot be read, or when it cannot be written.
bool WriteWindowPos(const QString& FileName, const QString& Section, const QString& FormName, const TWindowPos& Pos);

// The stored entry of FormName (one pair of enclosing double quotes removed, then parsed as
// ParseWindowPos does). False when there is no entry, it is empty, or the file cannot be read.
bool ReadWindowPos(const QString& FileName, const QString& Section, const QString& FormName, TWindowPos& Pos);
