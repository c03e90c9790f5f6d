/*
 * Walks a fixed table of extension and program pairs and makes a converter item of each program
 * that ResolveExePath finds. Rows of one extension stand together in order of preference, so
 * looking at the last item found is enough to take just the first hit.
 */
#include "settings/ConverterSearch.h"

#include "foundation/Launch.h"

namespace {

struct TCandidate {
  const char* Extension;
  const char* Program;
  const char* Arguments;  // empty: the program writes to standard output
};

constexpr TCandidate Candidates[] = {
    {".pdf", "pdftotext", "%p %q"},
    {".doc", "antiword", ""},
    {".doc", "catdoc", ""},
    {".docx", "docx2txt", "%p %q"},
    {".odt", "odt2txt", "--output=%q %p"},
};

}  // namespace

std::vector<TConverterItem> FindConvertersOnPath() {
  std::vector<TConverterItem> found;
  for (const TCandidate& candidate : Candidates) {
    const QString extension = QLatin1String(candidate.Extension);
    // With antiword found, the catdoc row is skipped; without it the last item has another
    // extension and catdoc gets its turn.
    if (!found.empty() && found.back().Caption == extension) continue;
    const QString name = QLatin1String(candidate.Program);
    const QString program = ResolveExePath(name);
    // A name that comes back unchanged counts as not found.
    if (program == name) continue;
    if (*candidate.Arguments) {
      found.push_back({extension, program, QLatin1String(candidate.Arguments)});
    } else {
      // The script sees the program as $0, %p as $1 and %q as $2; the inner quotes keep a path
      // with blanks in one piece.
      found.push_back({extension, QStringLiteral("/bin/sh"),
                       QStringLiteral("-c \"exec \\\"$0\\\" \\\"$1\\\" > \\\"$2\\\"\" \"") + program +
                           QStringLiteral("\" %p %q")});
    }
  }
  return found;
}
