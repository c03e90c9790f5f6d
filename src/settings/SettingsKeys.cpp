#include "settings/SettingsKeys.h"

#include "compare/EngineLog.h"
#include "foundation/FileNameCodec.h"
#include "foundation/IniFile.h"
#include "foundation/Registry.h"

#include <QRegularExpression>
#include <memory>
#include <sys/stat.h>

namespace {

// Whether a value of the file is a stored location with its password:
// "scheme://user:password@host...".
bool HoldsStoredPassword(const QString& FileName) {
  static const QRegularExpression url(QStringLiteral("[A-Za-z]+://[^/@\\s:]*:[^/@\\s]+@"));
  const TMemIniFile ini(FileName);
  for (const QString& section : ini.ReadSections())
    for (const TIniLine& line : ini.SectionLines(section))
      if (line.HasValue && url.match(line.Value).hasMatch()) return true;
  return false;
}

// A settings file that holds a stored password is for its owner alone: one that others may read
// is narrowed to 0600, which later saves keep.
void KeepPasswordsPrivate(const QString& FileName) {
  const QByteArray path = EncodeFileName(FileName);
  struct stat st{};
  if (stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 077) == 0 ||
      !HoldsStoredPassword(FileName))
    return;
  if (chmod(path.constData(), st.st_mode & 0600) == 0)
    FileSpaceLog(MainLogFileName, QStringLiteral("The settings file holds stored passwords and was readable by "
                                                 "others: it is now for its owner alone (mode 0600): ") + FileName);
}

}  // namespace

QString ProfileKeyOf(const QString& Name) { return Name.isEmpty() ? ForvikKey : ProfilesKey + u'\\' + Name; }

QString UpdateSettingsFile(const std::function<void(TRegistry&)>& Change) {
  std::unique_ptr<TRegistry> registry;
  try {
    registry = std::make_unique<TRegistry>(SettingsFileName());
  } catch (const Exception& e) {
    return e.Message;
  }
  registry->SetRootKey(HKEY_CURRENT_USER);
  QString failure;
  try {
    Change(*registry);
  } catch (const Exception& e) {
    failure = e.Message;
  }
  try {
    registry->UpdateFile();
    KeepPasswordsPrivate(SettingsFileName());
  } catch (const Exception& e) {
    if (failure.isEmpty()) failure = e.Message;
  }
  return failure;
}

bool StoredAllowThemes() {
  try {
    TRegistry registry(SettingsFileName());
    registry.SetRootKey(HKEY_CURRENT_USER);
    return registry.OpenKey(ForvikKey, false) && registry.ReadString(AllowThemesValue) == u"Yes";
  } catch (const Exception&) {
    return false;
  }
}
