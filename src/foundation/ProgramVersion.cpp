/*
 * Returns the version text that the build defines as FORVIK_VERSION_TEXT.
 */
#include "foundation/ProgramVersion.h"

QString ProgramVersion() { return QStringLiteral(FORVIK_VERSION_TEXT); }
