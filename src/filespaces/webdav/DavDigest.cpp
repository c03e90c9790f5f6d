/*
 * Builds the Authorization header lines for HTTP Basic and Digest logins, on an MD5 implementation
 * of its own. For Digest, ParseDigestChallenge takes the server's challenge apart, and
 * DigestAuthorizationHeader combines its fields with the login, using DigestHA1 and then
 * DigestResponse. Texts are hashed and encoded as one byte per character, through EightBit. The
 * incremental MD5 calls keep their state in the caller's context and must run in the order
 * MD5Init, MD5Update as often as needed, MD5Final.
 */
#include "filespaces/webdav/DavDigest.h"

#include "filespaces/webdav/DavDates.h"
#include "filespaces/webdav/DavUrlCoding.h"

#include <cstring>

namespace {

// Keeps the low byte of each UTF-16 unit, which equals Latin-1 up to U+00FF: "é" becomes the
// single byte E9, not the two bytes of UTF-8. Changing this changes the hashes and the Basic text
// for such names and passwords.
QByteArray EightBit(const QString& S) {
  QByteArray bytes(S.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < S.size(); ++i) bytes[i] = char(S[i].unicode() & 0xFF);
  return bytes;
}

// N has to be 1 to 31, as a shift by 32 is undefined in C++; the table in Transform stays within 4
// to 23.
std::uint32_t RotateLeft(std::uint32_t X, int N) { return (X << N) | (X >> (32 - N)); }

// Mixes one 64-byte block into State, as RFC 1321 defines it. The result depends on the blocks
// before it, so they must come in order.
void Transform(std::uint32_t State[4], const std::uint8_t Block[64]) {
  static const std::uint32_t K[64] = {
      0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
      0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
      0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
      0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
      0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
      0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
      0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
      0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
  static const int Shift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
  // Words are put together byte by byte, low byte first, which works on any processor and any
  // alignment: 01 00 00 80 gives 0x80000001.
  std::uint32_t m[16];
  for (int i = 0; i < 16; ++i)
    m[i] = std::uint32_t(Block[i * 4]) | std::uint32_t(Block[i * 4 + 1]) << 8 | std::uint32_t(Block[i * 4 + 2]) << 16 |
           std::uint32_t(Block[i * 4 + 3]) << 24;
  std::uint32_t a = State[0], b = State[1], c = State[2], d = State[3];
  for (int i = 0; i < 64; ++i) {
    std::uint32_t f;
    int g;
    // Four rounds of 16 steps, each with its own mixing function and its own order of reading the
    // words: step 16 takes word 1, step 32 word 5, step 48 word 0.
    if (i < 16) f = (b & c) | (~b & d), g = i;
    else if (i < 32) f = (d & b) | (~d & c), g = (5 * i + 1) % 16;
    else if (i < 48) f = b ^ c ^ d, g = (3 * i + 5) % 16;
    else f = c ^ (b | ~d), g = (7 * i) % 16;
    // The four registers move on by one place. The old d is saved first because it becomes the
    // next a, and a itself is overwritten last because the sum for b still needs it.
    const std::uint32_t next = d;
    d = c;
    c = b;
    b = b + RotateLeft(a + f + K[i] + m[g], Shift[i]);
    a = next;
  }
  // Adding to the old state, not replacing it, chains the blocks together.
  State[0] += a;
  State[1] += b;
  State[2] += c;
  State[3] += d;
}

QString Md5Hex(const QString& S) {
  TMD5Digest digest;
  MD5Text(digest, S);
  return MD5DigestToHex(digest);
}

bool IsBlankOrQuote(QChar C) { return C == u' ' || C == u'"'; }

}  // namespace

void MD5Init(TMD5Context& Context) {
  Context = {};
  Context.State[0] = 0x67452301;
  Context.State[1] = 0xefcdab89;
  Context.State[2] = 0x98badcfe;
  Context.State[3] = 0x10325476;
}

void MD5Update(TMD5Context& Context, const void* Data, std::size_t Count) {
  const auto* bytes = static_cast<const std::uint8_t*>(Data);
  // Count is a 64-bit number of bits, low half first, so this is the number of bytes waiting in
  // Buffer: after 70 bytes it is 560 / 8 = 70, and 70 & 63 = 6. It must be read before Count is
  // advanced.
  std::size_t used = (Context.Count[0] >> 3) & 63;
  // Added in 64 bits so that a carry out of the low half reaches the high one.
  const std::uint64_t bits = (std::uint64_t(Context.Count[1]) << 32 | Context.Count[0]) + std::uint64_t(Count) * 8;
  Context.Count[0] = std::uint32_t(bits);
  Context.Count[1] = std::uint32_t(bits >> 32);
  while (Count > 0) {
    const std::size_t take = std::min<std::size_t>(64 - used, Count);
    std::memcpy(Context.Buffer + used, bytes, take);
    used += take;
    bytes += take;
    Count -= take;
    // A full block is processed at once, so fewer than 64 bytes wait between calls; MD5Final
    // counts on that.
    if (used == 64) {
      Transform(Context.State, Context.Buffer);
      used = 0;
    }
  }
}

void MD5Final(TMD5Context& Context, TMD5Digest& Digest) {
  // The length is saved before padding, since MD5Update counts the padding too and the digest
  // needs the length of the message alone.
  std::uint8_t length[8];
  for (int i = 0; i < 4; ++i) {
    length[i] = std::uint8_t(Context.Count[0] >> (8 * i));
    length[i + 4] = std::uint8_t(Context.Count[1] >> (8 * i));
  }
  const std::size_t used = (Context.Count[0] >> 3) & 63;
  static const std::uint8_t Padding[64] = {0x80};
  // Pads to 56 bytes within a block, leaving 8 for the length. 3 waiting bytes get 53; 60 get
  // another 60, which runs into a second block. At least one byte is added, and at most the 64
  // that Padding holds.
  MD5Update(Context, Padding, used < 56 ? 56 - used : 120 - used);
  MD5Update(Context, length, 8);
  for (int i = 0; i < 16; ++i) Digest[i] = std::uint8_t(Context.State[i / 4] >> (8 * (i % 4)));
  // Wipes the state, so the context needs MD5Init before it is used again.
  Context = {};
}

void MD5Buffer(TMD5Digest& Digest, const void* Data, std::size_t Count) {
  TMD5Context context;
  MD5Init(context);
  MD5Update(context, Data, Count);
  MD5Final(context, Digest);
}

void MD5Text(TMD5Digest& Digest, const QString& S) {
  const QByteArray bytes = EightBit(S);
  MD5Buffer(Digest, bytes.constData(), std::size_t(bytes.size()));
}

QString MD5DigestToHex(const TMD5Digest& Digest) { return BytesToHex(Digest.data(), Digest.size()); }

// Gives lower-case digits, two per byte. Digest login hashes this text again, so upper case would
// change the response.
QString BytesToHex(const void* Data, std::size_t Count) {
  return QString::fromLatin1(QByteArray(static_cast<const char*>(Data), qsizetype(Count)).toHex());
}

QString Base64Encode(const QString& S) { return QString::fromLatin1(EightBit(S).toBase64()); }

// The receiver splits the decoded text at its first colon, so User must not contain one, while Pwd
// may.
QString BasicAuthorizationHeader(const QString& User, const QString& Pwd) {
  return QStringLiteral("Authorization: Basic ") + Base64Encode(User + u':' + Pwd);
}

TDigestChallenge ParseDigestChallenge(const QString& Challenge, const QString& DefaultUri) {
  TDigestChallenge result;
  struct Field {
    const char* Name;
    QString* Value;
  } fields[] = {{"realm", &result.Realm},         {"nonce", &result.Nonce}, {"uri", &result.DigestUri},
                {"algorithm", &result.Algorithm}, {"qop", &result.Qop},     {"opaque", &result.Opaque},
                {"stale", &result.Stale}};
  // The scheme word "Digest" has no equals sign and is skipped. Commas inside quotes do not split,
  // so qop="auth,auth-int" arrives as one item.
  for (const QString& item : SplitQuoted(Challenge, QStringLiteral(" ,;"))) {
    // Splits at the first equals sign, so a nonce that ends in "==" keeps its ending. When a field
    // occurs twice, the first value that is not empty stays.
    const qsizetype eq = item.indexOf(u'=');
    if (eq < 0) continue;
    const QString name = item.left(eq).trimmed();
    for (Field& field : fields)
      if (name.compare(QLatin1String(field.Name), Qt::CaseInsensitive) == 0 && field.Value->isEmpty())
        *field.Value = TrimCharSet(item.mid(eq + 1), IsBlankOrQuote);
  }
  // An offered list such as "auth,auth-int" is answered with "auth", for which DigestResponse
  // needs no hash of the body. An empty Qop stays empty and selects the older form without a
  // count.
  if (!result.Qop.isEmpty()) result.Qop = QStringLiteral("auth");
  if (result.Algorithm.isEmpty()) result.Algorithm = QStringLiteral("MD5");
  if (result.DigestUri.isEmpty()) result.DigestUri = DefaultUri;
  result.HEntity.clear();
  return result;
}

// Nonce and CNonce matter for md5-sess alone, where the hex text of the first hash, not its 16
// bytes, is hashed again with them.
QString DigestHA1(const QString& Algorithm, const QString& User, const QString& Realm, const QString& Pwd,
                  const QString& Nonce, const QString& CNonce) {
  QString ha1 = Md5Hex(User + u':' + Realm + u':' + Pwd);
  if (Algorithm.compare(QLatin1String("md5-sess"), Qt::CaseInsensitive) == 0)
    ha1 = Md5Hex(ha1 + u':' + Nonce + u':' + CNonce);
  return ha1;
}

// NonceCount, CNonce and Qop enter the hash just when Qop is set. They must be the same texts that
// the header carries, or the server computes another value.
QString DigestResponse(const QString& HA1, const QString& Nonce, const QString& NonceCount, const QString& CNonce,
                       const QString& Qop, const QString& Method, const QString& DigestUri, const QString& HEntity) {
  QString a2 = Method + u':' + DigestUri;
  if (Qop.compare(QLatin1String("auth-int"), Qt::CaseInsensitive) == 0) a2 += u':' + HEntity;
  QString text = HA1 + u':' + Nonce + u':';
  if (!Qop.isEmpty()) text += NonceCount + u':' + CNonce + u':' + Qop + u':';
  return Md5Hex(text + Md5Hex(a2));
}

QString DigestAuthorizationHeader(const QString& Alg, const QString& Method, const QString& HEntity,
                                  const QString& User, const QString& Pwd, const QString& Realm,
                                  const QString& Nonce, const QString& DigestUri, const QString& Qop,
                                  const QString& NonceCount, const QString& CNonce, const QString& Opaque) {
  const QString response = DigestResponse(DigestHA1(Alg, User, Realm, Pwd, Nonce, CNonce), Nonce, NonceCount, CNonce,
                                          Qop, Method, DigestUri, HEntity);
  QString header;
  // The form without qop leaves out nc and cnonce, matching what DigestResponse hashed. The values
  // go in with one arg call, so a "%2" in a user name is not replaced.
  if (!Qop.isEmpty())
    header = QStringLiteral("Authorization: Digest username=\"%1\", realm=\"%2\", qop=\"%3\", algorithm=\"%4\", "
                            "uri=\"%5\", nonce=\"%6\", nc=%7, cnonce=\"%8\"")
                 .arg(User, Realm, Qop, Alg, DigestUri, Nonce, NonceCount, CNonce);
  else
    header = QStringLiteral("Authorization: Digest username=\"%1\", realm=\"%2\", uri=\"%3\", nonce=\"%4\"")
                 .arg(User, Realm, DigestUri, Nonce);
  if (!Opaque.isEmpty()) return header + QStringLiteral(", opaque=\"%1\", response=\"%2\"").arg(Opaque, response);
  return header + QStringLiteral(", response=\"%1\"").arg(response);
}
