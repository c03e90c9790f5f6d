#pragma once
// The options records in the settings file, by the rules of each option's type (OptionTable.h).

#include "compare/OptionsRecord.h"

#include <QString>

class TRegistry;

// Reads the option values of the key Registry has open into Options, by the rules of each type
// (OptionTable.h). For the global record (bProfile false) a missing value follows its rule; for a
// profile (Options already a copy of the global record) only non-empty values count, so a
// profile never blanks a global text or filter. Afterwards GlobalFilterZeroSizeOnDisk takes the
// loaded FilterZeroSizeOnDisk.
void ReadOptionValues(const TRegistry& Registry, bool bProfile, TOptionsRecord& Options,
                      bool& GlobalFilterZeroSizeOnDisk);

// The global options under the key Registry has open; "Initials" follows the network-drive switch.
void WriteGlobalOptions(TRegistry& Registry, const TOptionsRecord& Options, const QString& Initials);
// A profile's options under the key Registry has open: a value equal to the global one is
// deleted, a different one written. An age is compared only when both are valid (above 0).
void WriteProfileOptions(TRegistry& Registry, const TOptionsRecord& Global, const TOptionsRecord& Profile);
