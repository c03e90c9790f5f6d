#include "foundation/SameLocalContents.h"

#include "foundation/LocalPathAt.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t BlockSize = 0x40000;

// One file's bytes, each line end as LF under TextLines.
class TContentsReader {
 public:
  TContentsReader(int Fd, TContentsRule Rule) : FFd(Fd), FText(Rule == TContentsRule::TextLines) {}

  // Up to Size bytes into Out, fewer only at the end; -1 when a read fails.
  std::int64_t Fill(char* Out, std::size_t Size) {
    std::size_t made = 0;
    while (made < Size) {
      if (FPos == FHeld) {
        const ssize_t got = read(FFd, FRaw.get(), BlockSize);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        FPos = 0;
        FHeld = std::size_t(got);
        if (got == 0) {
          if (FPendingCr) Out[made++] = '\n';
          FPendingCr = false;
          break;
        }
      }
      const char c = FRaw[FPos++];
      MetNul = MetNul || c == '\0';
      if (!FText) {
        Out[made++] = c;
        continue;
      }
      // A CR is held until the next byte tells whether it begins a CR LF.
      if (FPendingCr) {
        FPendingCr = false;
        Out[made++] = '\n';
        if (c == '\n') continue;
        if (made == Size) {
          --FPos;  // c is read again with the next call
          break;
        }
      }
      if (c == '\r')
        FPendingCr = true;
      else
        Out[made++] = c;
    }
    return std::int64_t(made);
  }

  bool MetNul = false;

 private:
  int FFd;
  bool FText;
  std::unique_ptr<char[]> FRaw{new char[BlockSize]};
  std::size_t FPos = 0;
  std::size_t FHeld = 0;
  bool FPendingCr = false;
};

struct TOpenFile {
  explicit TOpenFile(const QByteArray& Path) : Fd(OpenLongPath(Path, O_RDONLY | O_NOCTTY | O_NONBLOCK)) {
    struct stat st {};
    if (Fd >= 0 && (fstat(Fd, &st) != 0 || !S_ISREG(st.st_mode))) {
      close(Fd);
      Fd = -1;
    }
    Size = st.st_size;
  }
  TOpenFile(const TOpenFile&) = delete;
  TOpenFile& operator=(const TOpenFile&) = delete;
  ~TOpenFile() {
    if (Fd >= 0) close(Fd);
  }
  bool Rewind() const { return lseek(Fd, 0, SEEK_SET) == 0; }
  int Fd;
  off_t Size = 0;
};

// Whether A and B read alike under Rule; MetNul tells whether either held a NUL byte.
bool ReadAlike(const TOpenFile& A, const TOpenFile& B, TContentsRule Rule, bool& MetNul) {
  TContentsReader a(A.Fd, Rule), b(B.Fd, Rule);
  const std::unique_ptr<char[]> x(new char[BlockSize]), y(new char[BlockSize]);
  for (;;) {
    const std::int64_t n = a.Fill(x.get(), BlockSize);
    const std::int64_t m = b.Fill(y.get(), BlockSize);
    MetNul = a.MetNul || b.MetNul;
    if (n < 0 || n != m || std::memcmp(x.get(), y.get(), std::size_t(n)) != 0) return false;
    if (std::size_t(n) < BlockSize) return true;
  }
}

}  // namespace

bool SameLocalContents(const QByteArray& A, const QByteArray& B, TContentsRule Rule) {
  const TOpenFile a(A), b(B);
  if (a.Fd < 0 || b.Fd < 0) return false;
  if (Rule == TContentsRule::Bytes && a.Size != b.Size) return false;
  bool metNul = false;
  if (!ReadAlike(a, b, Rule, metNul)) return false;
  if (Rule == TContentsRule::Bytes || !metNul) return true;
  return a.Rewind() && b.Rewind() && ReadAlike(a, b, TContentsRule::Bytes, metNul);
}
