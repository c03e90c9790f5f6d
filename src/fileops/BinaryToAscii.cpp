// Conversion of a file to text before it is handed to the editor, the comparison tool or the
// history tool: the converter configured for its extension runs on a copy in a fresh folder.

#include "fileops/FileCommands.h"
#include "fileops/ConverterCall.h"
#include "foundation/FileNameCodec.h"
#include "foundation/LocalFileCopy.h"
#include "foundation/MessageBoxes.h"
#include "foundation/TempFolder.h"
#include "foundation/UrlPaths.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>

namespace {

// The extension from the last "."; empty when a "/" or ":" follows it.
QString FileExtension(const QString& FileName) {
  const qsizetype dot = FileName.lastIndexOf(u'.');
  if (dot < 0) return {};
  const QString ext = FileName.mid(dot);
  return ext.contains(u'/') || ext.contains(u':') ? QString() : ext;
}

// A new folder "DIR…" under the per-user temporary folder; empty when none can be made.
QString MakeConversionFolder() {
  QByteArray pattern = EncodeFileName(GetUserTempFolder() + QStringLiteral("DIRXXXXXX"));
  if (!mkdtemp(pattern.data())) return {};
  return DecodeFileName(pattern) + u'/';
}

// A new empty file "CNV…" in Folder; empty when none can be made.
QString MakeUniqueTarget(const QString& Folder) {
  QByteArray pattern = EncodeFileName(Folder + QStringLiteral("CNVXXXXXX"));
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return {};
  close(fd);
  return DecodeFileName(pattern);
}

std::int64_t LocalFileSize(const QString& Path) {
  struct stat st{};
  if (stat(EncodeFileName(Path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return st.st_size;
}

// A copy of Source at Target that refuses an existing Target, with Source's modification time.
bool CopyForConversion(const QString& Source, const QString& Target) {
  struct stat st{};
  const QByteArray source = EncodeFileName(Source);
  if (stat(source.constData(), &st) != 0) return false;
  std::int64_t size = st.st_size;
  return CopyLocalFile(nullptr, source, EncodeFileName(Target), true,
                       UnixTimeToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec), size, 0);
}

}  // namespace

const TConverterItem* TFileCommands::FindConverter(const QString& FileName) const {
  const QString ext = FileExtension(FileName);
  if (ext.isEmpty()) return nullptr;
  for (const TConverterItem& row : E.Dialogs().BinaryToAsciiConvertersFrm.ListView1)
    if (row.Caption.compare(ext, Qt::CaseInsensitive) == 0) return &row;
  return nullptr;
}

void TFileCommands::ConvertBinaryToAscii(QString& FileName) {
  const TConverterItem* row = FindConverter(FileName);
  if (!row || row->Converter.isEmpty()) return;
  // A template that names no copy or no target (also "%pp" without "." and no "%q").
  if (!ConverterTemplateUsable(row->ConvArgs) || !BuildConverterCall(row->ConvArgs, {}, {}, {})) {
    E.Window().MessageBox(QStringLiteral("Sorry, don't know how to convert the file without arguments\r\n"
                                         "Go to File | Preferences | Advanced to specify them"),
                          QStringLiteral("Forvik"), MB_OK | MB_ICONINFORMATION);
    return;
  }
  const QString folder = MakeConversionFolder();
  if (folder.isEmpty()) return;
  E.ExternalPrograms().FTempDirsCreatedList.Add(folder);
  const QString local = ToLocalPath(FileName);
  const QString copy = folder + local.mid(local.lastIndexOf(u'/') + 1);
  if (!CopyForConversion(local, copy)) return;
  E.ExternalPrograms().FTempFilesCreatedList.Add(copy);
  const bool wantsUnique = row->ConvArgs.contains(QStringLiteral("%q"));
  const QString unique = wantsUnique ? MakeUniqueTarget(folder) : QString();
  if (wantsUnique && unique.isEmpty()) return;
  const std::optional<TConverterCall> call = BuildConverterCall(row->ConvArgs, copy, folder, unique);
  E.ExternalPrograms().FTempFilesCreatedList.Add(call->Target);
  // A converter stopped or killed before its end may have left half a text: not used.
  if (RunAndWaitStoppable(row->Converter, call->Args, false) == -1) return;
  if (LocalFileSize(call->Target) >= 1) FileName = call->Target;
}
