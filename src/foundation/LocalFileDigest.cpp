#include "foundation/LocalFileDigest.h"
#include "foundation/LocalPathAt.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TFd {
  int Fd = -1;
  explicit TFd(int F) : Fd(F) {}
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  ~TFd() {
    if (Fd >= 0) close(Fd);
  }
};

struct TMdCtxFree {
  void operator()(EVP_MD_CTX* Ctx) const { EVP_MD_CTX_free(Ctx); }
};

// A block buffer and a digest context. Each thread keeps one, and MD5 is looked up once: many
// small files then cost no allocation and no look-up each. A digest begun while the thread's own
// is under way (from a Continue call) gets one of its own.
struct TDigestState {
  std::unique_ptr<char[]> Buffer{new char[DigestBlockSize]};
  std::unique_ptr<EVP_MD_CTX, TMdCtxFree> Context{EVP_MD_CTX_new()};
  bool InUse = false;
};

class TDigestStateUse {
 public:
  TDigestStateUse() {
    thread_local TDigestState kept;
    FState = kept.InUse ? &FOwn.emplace() : &kept;
    FState->InUse = true;
  }
  TDigestStateUse(const TDigestStateUse&) = delete;
  TDigestStateUse& operator=(const TDigestStateUse&) = delete;
  ~TDigestStateUse() { FState->InUse = false; }
  TDigestState& operator*() const { return *FState; }

 private:
  std::optional<TDigestState> FOwn;
  TDigestState* FState;
};

const EVP_MD* Md5() {
  static const EVP_MD* const md = [] {
    const EVP_MD* fetched = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return fetched ? fetched : EVP_md5();
  }();
  return md;
}

bool SameFile(const struct stat& A, const struct stat& B) { return A.st_dev == B.st_dev && A.st_ino == B.st_ino; }

// The file at Path opened for reading, or -1. What Path names is looked at through a handle that
// reads nothing (O_PATH) first: only a regular file is then opened for reading, through that same
// handle (/proc/self/fd), so a FIFO or device swapped in meanwhile is never opened. Without /proc
// the path is opened again, without waiting for a writer, and must still be that file.
int OpenRegularFile(const QByteArray& Path) {
  const TFd handle(OpenLongPath(Path, O_PATH));
  struct stat st {};
  if (handle.Fd < 0 || fstat(handle.Fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  const QByteArray self = "/proc/self/fd/" + QByteArray::number(handle.Fd);
  const int fd = open(self.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd >= 0 || errno != ENOENT) return fd;
  TFd again(OpenLongPath(Path, O_RDONLY | O_NOCTTY | O_NONBLOCK));
  struct stat now {};
  if (again.Fd < 0 || fstat(again.Fd, &now) != 0 || !S_ISREG(now.st_mode) || !SameFile(st, now)) return -1;
  const int flags = fcntl(again.Fd, F_GETFL);
  if (flags < 0 || fcntl(again.Fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return -1;
  return std::exchange(again.Fd, -1);
}

QString HexText(const unsigned char* Bytes, unsigned Count) {
  static constexpr char Digits[] = "0123456789abcdef";
  QString text(qsizetype(Count) * 2, Qt::Uninitialized);
  for (unsigned i = 0; i < Count; ++i) {
    text[2 * i] = QLatin1Char(Digits[Bytes[i] >> 4]);
    text[2 * i + 1] = QLatin1Char(Digits[Bytes[i] & 0xF]);
  }
  return text;
}

}  // namespace

std::optional<QString> DigestLocalFile(const QByteArray& Path, std::int64_t Size, const TDigestContinue& Continue) {
  if (Size < 0) return std::nullopt;
  const TFd file(OpenRegularFile(Path));
  if (file.Fd < 0) return std::nullopt;
  posix_fadvise(file.Fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  const TDigestStateUse state;
  EVP_MD_CTX* const ctx = (*state).Context.get();
  if (!ctx || EVP_DigestInit_ex(ctx, Md5(), nullptr) != 1) return std::nullopt;
  char* const buffer = (*state).Buffer.get();
  std::int64_t total = 0;
  // One byte past the size is asked for at the end: it must not be there.
  for (;;) {
    const std::int64_t wanted = std::min<std::int64_t>(DigestBlockSize, Size - total + 1);
    const ssize_t got = read(file.Fd, buffer, std::size_t(wanted));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    total += got;
    if (total > Size) return std::nullopt;
    if (EVP_DigestUpdate(ctx, buffer, std::size_t(got)) != 1) return std::nullopt;
    if (Continue && !Continue(total)) return std::nullopt;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (total != Size || EVP_DigestFinal_ex(ctx, digest, &length) != 1) return std::nullopt;
  return HexText(digest, length);
}
