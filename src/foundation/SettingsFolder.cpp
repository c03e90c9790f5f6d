/*
 * Resolves the settings folder on first use and keeps it in a static that a mutex guards.
 * ComputeSettingsDir probes the program's folder by making a file there, falls back to the
 * application-data folder, then lets the ini file found in that candidate redirect it. The
 * redirection is followed one step only: the ini file in the target folder is not asked for
 * another.
 */
#include "foundation/SettingsFolder.h"

#include "foundation/FileNameCodec.h"
#include "foundation/ForvikTempFiles.h"
#include "foundation/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <climits>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString WithSlash(const QString& Dir) { return Dir.endsWith(u'/') ? Dir : Dir + u'/'; }

QString EnvFolder(const char* Name) {
  const char* value = std::getenv(Name);
  return value ? DecodeFileName(QByteArray(value)) : QString();
}

// Creates Folder and its missing parents; an existing folder is fine.
void MakeFolders(const QString& Folder) {
  const QByteArray path = EncodeFileName(Folder);
  // The search starts at 1 to pass over the root's slash. "/a/b/" makes "/a", then "/a/b"; results
  // are ignored because a level that exists fails with EEXIST.
  for (qsizetype slash = path.indexOf('/', 1); slash >= 0; slash = path.indexOf('/', slash + 1))
    mkdir(path.left(slash).constData(), 0700);
  mkdir(path.constData(), 0700);
}

struct TSettingsDirCache {
  std::mutex Guard;
  QString Dir;
};

TSettingsDirCache& Cache() {
  static TSettingsDirCache cache;
  return cache;
}

}  // namespace

bool IsDirectoryWritable(const QString& Dir) {
  QByteArray probe;
  const int fd = CreateForvikTempFile(AT_FDCWD, EncodeFileName(WithSlash(Dir)), probe);
  if (fd < 0) return false;
  unlink(probe.constData());
  close(fd);
  return true;
}

QString ReadIniLocation(const QString& Dir) {
  try {
    TRegistry registry(WithSlash(Dir) + QStringLiteral("Forvik.ini"));
    registry.OpenKey(QStringLiteral("\\SOFTWARE\\Zendrel\\Forvik\\"), false);
    return registry.ReadString(QStringLiteral("IniLocation"));
  } catch (const std::exception&) {
    return QString();
  }
}

QString ComputeSettingsDir(const QString& ProgramDir, const QString& AppDataDir) {
  QString dir = WithSlash(ProgramDir);
  // The test for empty must stay: WithSlash turns an empty text into "/", so the root of the file
  // system would be probed instead.
  if (ProgramDir.isEmpty() || !IsDirectoryWritable(dir)) {
    dir = WithSlash(AppDataDir) + QStringLiteral("Zendrel/Forvik/");
    MakeFolders(dir);
  }
  const QString location = ReadIniLocation(dir);
  if (!location.isEmpty() && IsDirectoryWritable(location)) return WithSlash(location);
  return dir;
}

QString ProgramFolder() {
  if (QCoreApplication::instance()) return WithSlash(QCoreApplication::applicationDirPath());
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  // readlink cuts a long path without an error, so a completely filled buffer may hold only part
  // of it and counts as unknown.
  if (n <= 0 || n == ssize_t(sizeof buffer)) return QString();
  const QString exe = DecodeFileName(buffer, n);
  return exe.left(exe.lastIndexOf(u'/') + 1);
}

QString ApplicationDataFolder() {
  const QString xdg = EnvFolder("XDG_DATA_HOME");
  if (xdg.startsWith(u'/')) return WithSlash(xdg);
  QString home = EnvFolder("HOME");
  if (home.isEmpty()) home = QDir::homePath();
  return WithSlash(home) + QStringLiteral(".local/share/");
}

QString GetSettingsDir() {
  TSettingsDirCache& cache = Cache();
  std::lock_guard guard(cache.Guard);
  // An empty Dir means not computed yet. The lock is held during the computation, so threads that
  // call first together get one result; nothing called from here may call GetSettingsDir, since
  // the mutex is not recursive.
  if (cache.Dir.isEmpty()) cache.Dir = ComputeSettingsDir(ProgramFolder(), ApplicationDataFolder());
  return cache.Dir;
}

QString SettingsFileName() { return GetSettingsDir() + QStringLiteral("Forvik.ini"); }

void SetSettingsDirForTests(const QString& Dir) {
  TSettingsDirCache& cache = Cache();
  std::lock_guard guard(cache.Guard);
  cache.Dir = Dir.isEmpty() ? QString() : WithSlash(Dir);
}
