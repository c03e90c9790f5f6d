/*
 * Probes the display named by the environment by really connecting to it and hanging up at once.
 * The Wayland socket is tried first, and the X server only when that gives no answer, so one live
 * display is enough. An unset variable, a missing library or a refused connection ends in false.
 * Nothing is kept between calls.
 */
#include "mainwindow/ReachableDisplay.h"

#include <QByteArray>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A variable that is set but empty counts as not set.
bool EnvSet(const char* Name) {
  const char* value = std::getenv(Name);
  return value && *value;
}

// A connection to the X server DISPLAY names, opened and closed again.
bool XServerAnswers() {
  if (!EnvSet("DISPLAY")) return false;
  void* library = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
  if (!library) return false;
  using TConnect = void* (*)(const char*, int*);
  using THasError = int (*)(void*);
  using TDisconnect = void (*)(void*);
  const auto connect = reinterpret_cast<TConnect>(dlsym(library, "xcb_connect"));
  const auto hasError = reinterpret_cast<THasError>(dlsym(library, "xcb_connection_has_error"));
  const auto disconnect = reinterpret_cast<TDisconnect>(dlsym(library, "xcb_disconnect"));
  bool answers = false;
  if (connect && hasError && disconnect) {
    // A failed connection is an object too, to be freed like a good one.
    void* connection = connect(nullptr, nullptr);
    answers = connection && hasError(connection) == 0;
    if (connection) disconnect(connection);
  }
  // The three function pointers are dead after this; the result is already a plain bool.
  dlclose(library);
  return answers;
}

// The compositor's socket: WAYLAND_DISPLAY itself when absolute, else in XDG_RUNTIME_DIR.
bool WaylandAnswers() {
  if (!EnvSet("WAYLAND_DISPLAY")) return false;
  QByteArray path = std::getenv("WAYLAND_DISPLAY");
  if (!path.startsWith('/')) {
    if (!EnvSet("XDG_RUNTIME_DIR")) return false;
    path = QByteArray(std::getenv("XDG_RUNTIME_DIR")) + '/' + path;
  }
  sockaddr_un address{};
  // The path must leave room for its closing zero, which the zeroed address supplies. Where
  // sun_path has 108 bytes, 107 characters pass and 108 are refused.
  if (std::size_t(path.size()) >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool answers = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return answers;
}

}  // namespace

bool DisplayAnswers() { return WaylandAnswers() || XServerAnswers(); }
