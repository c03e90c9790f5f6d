#pragma once
// Whether a RAR archive (RAR4 or RAR5) is whole as far as its headers go: every block header
// from the signature on has a matching header CRC and the chain reaches the end-of-archive
// record. A reader may stop quietly at a cut or damaged header and report the members before
// it as the whole archive; this check makes such an archive unreadable instead. Only headers
// are read (data areas are skipped). Any thread.

#include <QString>

// Empty when the archive at ArchivePath (a local path) is whole, else why it is not.
QString RarHeadersProblem(const QString& ArchivePath);
