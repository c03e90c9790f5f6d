/*
 * Compares each parameter with a switch name and asks the file system whether a slash parameter is
 * really a path.
 */
#include "compare/CommandLineSwitch.h"

#include "foundation/FileNameCodec.h"
#include "foundation/NameCompare.h"

#include <sys/stat.h>

namespace {

bool NamesExistingEntry(const QString& Param) {
  // lstat does not follow links, so a dangling symbolic link also counts as an existing entry.
  struct stat st{};
  return lstat(EncodeFileName(Param).constData(), &st) == 0;
}

}  // namespace

bool FindCmdLineSwitch(const QStringList& Params, const QString& Switch, bool IgnoreCase) {
  for (const QString& param : Params) {
    // An empty parameter fails the length test, so param[0] is never read from it.
    if (param.size() != Switch.size() + 1 || (param[0] != u'-' && param[0] != u'/')) continue;
    const QString name = param.mid(1);
    const bool same = IgnoreCase ? AsciiUpperCase(name) == AsciiUpperCase(Switch) : name == Switch;
    if (same && !(param[0] == u'/' && NamesExistingEntry(param))) return true;
  }
  return false;
}

bool TCommandLineSwitches::CommandLineSwitch(const QString& Name) const {
  return FindCmdLineSwitch(CommandLineParams, Name, Name != u"KEEP_RECENT");
}
