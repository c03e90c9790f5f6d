#pragma once
// TRegistry: the registry calls over the settings file "Forvik.ini" instead of a registry. Each
// key is a section named root name + key path without its trailing "\" (for example
// [HKEY_CURRENT_USER\SOFTWARE\Zendrel\Forvik]); each value is a line: the quoted name, "=", and
// the quoted text or "dword:" with eight lower-case hexadecimal digits.
//
// An instance holds a copy of the file taken when it was made; changes stay in memory until
// UpdateFile, which rewrites the whole file atomically from that copy (see IniFile.h). Two
// instances over one file do not see each other's changes: the last UpdateFile decides.
// For use on one thread at a time.

#include "foundation/Exceptions.h"
#include "foundation/IniFile.h"
#include "foundation/TObject.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class ERegistryException : public Exception {
 public:
  using Exception::Exception;
};

// The predefined root keys, with the handle values Windows gives them.
using HKEY = std::uintptr_t;
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002;
inline constexpr HKEY HKEY_USERS = 0x80000003;
inline constexpr HKEY HKEY_PERFORMANCE_DATA = 0x80000004;
inline constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005;
inline constexpr HKEY HKEY_DYN_DATA = 0x80000006;

// "HKEY_CURRENT_USER" and so on for the seven predefined keys; empty for any other handle.
QString RootKeyName(HKEY RootKey);

// S with every "\" doubled, every QuoteChar preceded by "\", carriage return and line feed
// written as "\r" and "\n" (so a value never breaks its line), all enclosed in QuoteChar.
QString QuoteRegValue(const QString& S, QChar QuoteChar = u'"');

class TRegistry : public TObject {
 public:
  // Loads IniFileName (a missing file gives an empty store); the root name is "HKEY_CURRENT_USER".
  // Raises EInOutError when the file exists but cannot be read.
  explicit TRegistry(const QString& IniFileName);
  ~TRegistry() override;  // unsaved changes are discarded

  // Setting a predefined root handle selects its name; any other value is ignored. Reading gives
  // a handle that is never set (0), as the callers only ever write it.
  HKEY RootKey() const { return FDummyRootKey; }
  void SetRootKey(HKEY Value);

  // Key is a full key path ("\SOFTWARE\Zendrel\Forvik"); a trailing "\" is added. Keys exist as
  // soon as a value is written, so this always succeeds and CanCreate is not used.
  bool OpenKey(const QString& Key, bool CanCreate);
  void CloseKey() { FCurrentKey.clear(); }

  // The value Name of the current key, unquoted and unescaped; empty when it is missing.
  QString ReadString(const QString& Name) const;
  // A "dword:" value or a text holding a decimal or "$"-hexadecimal integer. Raises
  // ERegistryException "Invalid data type for '<Name>'" when the value is missing or not one.
  int ReadInteger(const QString& Name) const;
  bool ReadBool(const QString& Name) const { return ReadInteger(Name) != 0; }
  void WriteString(const QString& Name, const QString& Value);
  void WriteInteger(const QString& Name, int Value);
  void WriteBool(const QString& Name, bool Value) { WriteInteger(Name, Value ? 1 : 0); }
  bool ValueExists(const QString& Name) const { return !ReadString(Name).isEmpty(); }
  bool DeleteValue(const QString& Name);  // always true

  // Key is a full key path; only its own section goes, sections of its sub-keys stay. Always true.
  bool DeleteKey(const QString& Key);
  // The current key's direct sub-keys that own a section, in file order.
  void GetKeyNames(QStringList& Strings) const;
  // Copies every line of the section of OldName into that of NewName (same names overwritten);
  // with Delete the old section goes. Full key paths; sub-keys do not move.
  void MoveKey(const QString& OldName, const QString& NewName, bool Delete);

  // Writes the whole store to the file. Raises EInOutError when it cannot; the old file stays.
  void UpdateFile();

 private:
  QString CurrentSection() const;
  QString SectionOfKey(const QString& Key) const;

  std::unique_ptr<TMemIniFile> FIni;
  QString FCurrentKey;
  QString FRootKey;
  HKEY FDummyRootKey = 0;
};
