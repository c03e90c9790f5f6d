#pragma once
// The states of the snapshot dialog and the converters table as far as the settings file carries
// them: the snapshot dialog's history and the converters to text. The engine owns one of each for
// the run; each dialog loads its widgets from its state and stores them back. The converters
// dialog exists from start-up; the snapshot dialog only from its first use (Exists), and until
// then the settings code leaves its stored values alone. GUI thread only.

#include "foundation/ControlState.h"

#include <QString>
#include <QStringList>
#include <vector>

struct TSelSnapshotFormState {
  bool Exists = false;
  QStringList ListView1;  // the "History" column: one folder per item
  // What the snapshot command presets and reads after OK (FileSelectDirectoryforSnapshot1Click).
  QString FSelectedDir;  // the folder to record; empty when none is chosen
  QString EditRootName;  // hint "Root of files to log - use selection if blank"
  QString EditSnapShotFileName;  // the catalogue's file name
  TCheckBoxState CheckBoxIncludeMD5{.Caption = QStringLiteral("Include MD5"), .Checked = true};
  TCheckBoxState CheckBoxDBOUT{.Caption = QStringLiteral("Create sql batch")};
};

// A converter to text: the extension it serves (the row's caption), the program and its arguments.
struct TConverterItem {
  QString Caption;
  QString Converter;
  QString ConvArgs;
  friend bool operator==(const TConverterItem&, const TConverterItem&) = default;
};

struct TBinaryToAsciiConvertersFrmState {
  std::vector<TConverterItem> ListView1;  // the converters table, in its order
};
