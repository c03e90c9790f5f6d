#pragma once
// What a typed profile name must be. Profile names are the key names as typed; the settings
// store compares them ignoring case.

#include "compare/ProfileRow.h"

#include <QString>

// A name the store can hold as one key and that names something: no "\", not blank, no line
// break (which would split its section line).
bool IsValidProfileName(const QString& Name);
