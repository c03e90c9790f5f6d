#pragma once
// Info-ZIP's Unicode Path extra field (0x7075) in a ZIP archive's central directory: every
// member whose stored name is UTF-8 beyond ASCII gets one (version 1, the CRC-32 of the stored
// name, the name), so that Info-ZIP's unzip, which reads such names in the DOS code page
// otherwise, shows them as they are. libzip keeps the field to itself and never writes it.
//
// The archive is rewritten beside itself (its member data copied, the directory written anew)
// and renamed into place, so an interruption leaves it as it was. A ZIP64 archive, or one whose
// names all carry the field or are ASCII, is left alone. Any thread.

#include <QString>

// False, with Error set, when the archive could not be read or rewritten (it is then unchanged).
bool AddZipUnicodePaths(const QString& ArchivePath, QString& Error);
