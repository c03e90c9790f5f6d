#include "settings/SettingsKeys.h"

#include "foundation/Registry.h"

#include <memory>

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
