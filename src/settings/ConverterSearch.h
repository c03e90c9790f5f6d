#pragma once
// The converters to text that the first start enters into the converters table: for each
// extension the first of its programs found on the search path, with the arguments that make it
// write the text file %q from the file %p. A program that writes to standard output only runs
// under /bin/sh, which sends that output to %q.

#include "compare/SnapshotConverterStates.h"

#include <vector>

std::vector<TConverterItem> FindConvertersOnPath();
