// Loaded into a program under test with LD_PRELOAD: the first time the program opens or removes
// (unlinkat) a file of the folder FORVIK_STOP_AT_OPEN_IN (or below it) whose name contains
// FORVIK_STOP_AT_OPEN, the whole program stops itself (SIGSTOP) just before that call, so a test
// acts while it stands exactly there and lets it go on with SIGCONT. A file without a name
// (O_TMPFILE) made in the folder goes by the name "O_TMPFILE".
#undef _FORTIFY_SOURCE
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

typedef int (*TOpen)(const char*, int, ...);
typedef int (*TOpenAt)(int, const char*, int, ...);
typedef int (*TUnlinkAt)(int, const char*, int);

static TOpen gOpen, gOpen64;
static TOpenAt gOpenAt, gOpenAt64;
static TUnlinkAt gUnlinkAt;
static atomic_flag gStopped = ATOMIC_FLAG_INIT;

__attribute__((constructor)) static void FindTheRealCalls(void) {
  gOpen = (TOpen)dlsym(RTLD_NEXT, "open");
  gOpen64 = (TOpen)dlsym(RTLD_NEXT, "open64");
  gOpenAt = (TOpenAt)dlsym(RTLD_NEXT, "openat");
  gOpenAt64 = (TOpenAt)dlsym(RTLD_NEXT, "openat64");
  gUnlinkAt = (TUnlinkAt)dlsym(RTLD_NEXT, "unlinkat");
}

// Path opened relative to Dir as a whole path in Whole; false when it cannot be told.
static int WholePath(int Dir, const char* Path, char* Whole, size_t Size) {
  if (Path[0] == '/') return snprintf(Whole, Size, "%s", Path) < (int)Size;
  char dir[PATH_MAX];
  if (Dir == AT_FDCWD) {
    if (!getcwd(dir, sizeof dir)) return 0;
  } else {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", Dir);
    const ssize_t length = readlink(link, dir, sizeof dir - 1);
    if (length <= 0) return 0;
    dir[length] = 0;
  }
  return snprintf(Whole, Size, "%s/%s", dir, Path) < (int)Size;
}

static void StopAtFirstMatch(int Dir, const char* Path, int Flags) {
  if (!gOpen) FindTheRealCalls();  // a library's constructor that runs before ours opens a file
  const char* part = getenv("FORVIK_STOP_AT_OPEN");
  const char* folder = getenv("FORVIK_STOP_AT_OPEN_IN");
  if (!part || !*part || !folder || !*folder || !Path) return;
  char whole[2 * PATH_MAX];
  if (!WholePath(Dir, Path, whole, sizeof whole)) return;
  const size_t folderLength = strlen(folder);
  const char* leaf = (Flags & O_TMPFILE) == O_TMPFILE ? "O_TMPFILE" : strrchr(whole, '/') + 1;
  if (strncmp(whole, folder, folderLength) == 0 && whole[folderLength] == '/' && strstr(leaf, part) &&
      !atomic_flag_test_and_set(&gStopped))
    raise(SIGSTOP);
}

static int NeedsMode(int Flags) { return (Flags & O_CREAT) || (Flags & O_TMPFILE) == O_TMPFILE; }

#define MODE_ARGUMENT(Flags)            \
  mode_t mode = 0;                      \
  if (NeedsMode(Flags)) {               \
    va_list args;                       \
    va_start(args, Flags);              \
    mode = va_arg(args, mode_t);        \
    va_end(args);                       \
  }

int open(const char* Path, int Flags, ...) {
  MODE_ARGUMENT(Flags)
  StopAtFirstMatch(AT_FDCWD, Path, Flags);
  return gOpen(Path, Flags, mode);
}

int open64(const char* Path, int Flags, ...) {
  MODE_ARGUMENT(Flags)
  StopAtFirstMatch(AT_FDCWD, Path, Flags);
  return gOpen64(Path, Flags, mode);
}

int openat(int Dir, const char* Path, int Flags, ...) {
  MODE_ARGUMENT(Flags)
  StopAtFirstMatch(Dir, Path, Flags);
  return gOpenAt(Dir, Path, Flags, mode);
}

int openat64(int Dir, const char* Path, int Flags, ...) {
  MODE_ARGUMENT(Flags)
  StopAtFirstMatch(Dir, Path, Flags);
  return gOpenAt64(Dir, Path, Flags, mode);
}

int unlinkat(int Dir, const char* Path, int Flags) {
  StopAtFirstMatch(Dir, Path, 0);
  return gUnlinkAt(Dir, Path, Flags);
}
