#pragma once
// MD5 (RFC 1321), Base64, hex and the HTTP authorization header texts of the WebDAV client.
// Texts are hashed and encoded as 8-bit characters, one byte each (code units above 255 keep
// their low byte). Stateless; each computation has its own context.

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

using TMD5Digest = std::array<std::uint8_t, 16>;

struct TMD5Context {
  std::uint32_t Count[2] = {0, 0};  // bit count, low word first
  std::uint32_t State[4] = {0, 0, 0, 0};
  std::uint8_t Buffer[64] = {};
};

void MD5Init(TMD5Context& Context);
void MD5Update(TMD5Context& Context, const void* Data, std::size_t Count);
void MD5Final(TMD5Context& Context, TMD5Digest& Digest);
void MD5Buffer(TMD5Digest& Digest, const void* Data, std::size_t Count);
void MD5Text(TMD5Digest& Digest, const QString& S);
// 32 lower-case hex digits.
QString MD5DigestToHex(const TMD5Digest& Digest);
// Two lower-case hex digits per byte.
QString BytesToHex(const void* Data, std::size_t Count);

// RFC 4648 Base64 of S's characters as 8-bit values.
QString Base64Encode(const QString& S);
// "Authorization: Basic " + Base64Encode(User + ":" + Pwd).
QString BasicAuthorizationHeader(const QString& User, const QString& Pwd);

struct TDigestChallenge {
  QString Realm, Nonce, Qop, Algorithm, DigestUri, Opaque, HEntity, Stale;
};
// The challenge's realm, nonce, uri, algorithm, qop, opaque and stale (items split at blanks,
// commas and semicolons outside quotes; values trimmed of blanks and double quotes). A qop
// offered becomes "auth"; no algorithm gives "MD5"; no uri gives DefaultUri.
TDigestChallenge ParseDigestChallenge(const QString& Challenge, const QString& DefaultUri);
// RFC 2617 H(A1) in hex; "md5-sess" (any case) hashes it again with nonce and client nonce.
QString DigestHA1(const QString& Algorithm, const QString& User, const QString& Realm, const QString& Pwd,
                  const QString& Nonce, const QString& CNonce);
// RFC 2617 request-digest in hex; "auth-int" hashes HEntity into H(A2).
QString DigestResponse(const QString& HA1, const QString& Nonce, const QString& NonceCount, const QString& CNonce,
                       const QString& Qop, const QString& Method, const QString& DigestUri, const QString& HEntity);
// "Authorization: Digest username=..." with the response computed from the arguments.
QString DigestAuthorizationHeader(const QString& Alg, const QString& Method, const QString& HEntity,
                                  const QString& User, const QString& Pwd, const QString& Realm,
                                  const QString& Nonce, const QString& DigestUri, const QString& Qop,
                                  const QString& NonceCount, const QString& CNonce, const QString& Opaque);
