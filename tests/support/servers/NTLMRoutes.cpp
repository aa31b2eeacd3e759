/*
 * Plays the server's part of the NTLM handshake for one account. A type 1 message gets the
 * challenge message and its connection is noted; a type 3 message on a noted connection is checked
 * by recomputing the NTLMv2 proof from the account's password. Whatever else arrives gets a bare
 * NTLM challenge. The noted connections are shared between calls of one handler, under a mutex.
 */
#include "tests/support/servers/NTLMRoutes.h"

#include <nettle/hmac.h>
#include <nettle/md4.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace NTLMRoutes {

namespace {

using Bytes = std::string;

const Bytes kServerChallenge("\x01\x23\x45\x67\x89\xab\xcd\xef", 8);

// Adds a zero high byte to each character, which is correct UTF-16LE for ASCII only.
Bytes utf16(const std::string& ascii) {
  Bytes out;
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

std::string fromUTF16(const Bytes& bytes) {
  std::string out;
  // Keeps the low byte of each pair; an odd last byte is dropped.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) out += bytes[i];
  return out;
}

// In ASCII whatever the process's locale: a Turkish one leaves 'i' as it is.
std::string upper(std::string text) {
  for (auto& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

Bytes hmacMD5(const Bytes& key, const Bytes& text) {
  hmac_md5_ctx context;
  hmac_md5_set_key(&context, key.size(), reinterpret_cast<const uint8_t*>(key.data()));
  hmac_md5_update(&context, text.size(), reinterpret_cast<const uint8_t*>(text.data()));
  Bytes digest(MD5_DIGEST_SIZE, '\0');
  hmac_md5_digest(&context, digest.size(), reinterpret_cast<uint8_t*>(digest.data()));
  return digest;
}

Bytes md4(const Bytes& text) {
  md4_ctx context;
  md4_init(&context);
  md4_update(&context, text.size(), reinterpret_cast<const uint8_t*>(text.data()));
  Bytes digest(MD4_DIGEST_SIZE, '\0');
  md4_digest(&context, digest.size(), reinterpret_cast<uint8_t*>(digest.data()));
  return digest;
}

std::string encodeBase64(const Bytes& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                               reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(length));
  return out;
}

Bytes decodeBase64(const std::string& text) {
  Bytes out(text.size(), '\0');
  int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                               reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  // Malformed text becomes an empty message, which messageType then reports as 0.
  if (length < 0) return "";
  // EVP_DecodeBlock counts padding as zero bytes, so each '=' takes one off: four characters
  // ending in one '=' decode to 3 bytes, of which 2 are kept.
  out.resize(static_cast<std::size_t>(length) - std::count(text.begin(), text.end(), '='));
  return out;
}

unsigned little(const Bytes& bytes, std::size_t at, int width) {
  unsigned value = 0;
  // Goes from the highest byte down, so the bytes 30 00 (hex) give 48. The caller makes sure that
  // at + width lies within bytes.
  for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

Bytes littleBytes(unsigned value, int width) {
  Bytes out;
  for (int i = 0; i < width; ++i) out += static_cast<char>(value >> (8 * i));
  return out;
}

// A security buffer of a message: the bytes its length and offset name.
Bytes field(const Bytes& message, std::size_t at) {
  // A buffer entry takes 8 bytes: a 2-byte length, 2 bytes passed over here, and a 4-byte offset.
  if (message.size() < at + 8) return "";
  std::size_t length = little(message, at, 2);
  std::size_t offset = little(message, at + 4, 4);
  // The offset is tested first, so the subtraction cannot wrap below zero.
  if (offset > message.size() || length > message.size() - offset) return "";
  return message.substr(offset, length);
}

// Writes id, length in bytes, then value: id 2 with "Domain" in UTF-16 gives 02 00 0c 00 and 12
// bytes of text.
Bytes attribute(unsigned id, const Bytes& value) { return littleBytes(id, 2) + littleBytes(value.size(), 2) + value; }

Bytes challengeMessage() {
  // The entry with id 0 ends the list, so it has to come last.
  Bytes targetInfo = attribute(2, utf16("Domain")) + attribute(1, utf16("Server")) + attribute(0, "");
  Bytes name = utf16("Domain");
  const unsigned flags = 0x00000001 | 0x00000200 | 0x00010000 | 0x00080000 | 0x00800000 | 0x20000000;
  // The fixed part is 12 bytes of signature and type, 8 for the name's buffer, 4 + 8 + 8 for
  // flags, challenge and zeros, and 8 for the target info's buffer. The name follows at 48 with 12
  // bytes, so the target info starts at 60.
  std::size_t headerLength = 48;
  // The explicit count keeps the zero byte that belongs to the signature.
  Bytes message = Bytes("NTLMSSP\0", 8) + littleBytes(2, 4);
  message += littleBytes(name.size(), 2) + littleBytes(name.size(), 2) + littleBytes(headerLength, 4);
  message += littleBytes(flags, 4) + kServerChallenge + Bytes(8, '\0');
  message += littleBytes(targetInfo.size(), 2) + littleBytes(targetInfo.size(), 2) +
             littleBytes(headerLength + name.size(), 4);
  return message + name + targetInfo;
}

int messageType(const Bytes& message) {
  if (message.size() < 12 || message.compare(0, 8, Bytes("NTLMSSP\0", 8)) != 0) return 0;
  return static_cast<int>(little(message, 8, 4));
}

bool provesPassword(const Bytes& message, const Account& account) {
  std::string user = fromUTF16(field(message, 36));
  std::string domain = fromUTF16(field(message, 28));
  Bytes ntResponse = field(message, 20);
  // The first 16 bytes are the proof and the rest is the data it covers, so a response of 16 bytes
  // or fewer proves nothing.
  if (ntResponse.size() <= 16 || upper(user) != upper(account.username) || upper(domain) != upper(account.domain)) {
    return false;
  }
  // The user is hashed in upper case but the domain as the client sent it, although the comparison
  // above ignores the case of both.
  Bytes key = hmacMD5(md4(utf16(account.password)), utf16(upper(user) + domain));
  return hmacMD5(key, kServerChallenge + ntResponse.substr(16)) == ntResponse.substr(0, 16);
}

HTTPTestServer::Response challenge(const Account& account, const std::string& value) {
  auto response = HTTPTestServer::Response::text("credentials needed");
  response.status = account.proxy ? 407 : 401;
  response.reason = account.proxy ? "Proxy Authentication Required" : "Unauthorized";
  response.headers.push_back({account.proxy ? "Proxy-Authenticate" : "WWW-Authenticate", value});
  return response;
}

}  // namespace

HTTPTestServer::Handler handshake(const Account& account, HTTPTestServer::Handler granted) {
  struct Connections {
    std::mutex lock;
    std::map<int, bool> challenged;  // connections that got the challenge message
  };
  // Copies of the handler must see the same map, hence the shared pointer.
  auto connections = std::make_shared<Connections>();
  return [account, granted, connections](const HTTPTestServer::Request& request) {
    auto header = request.headers.find(account.proxy ? "proxy-authorization" : "authorization");
    std::string sent = header == request.headers.end() ? "" : header->second;
    Bytes message = sent.rfind("NTLM ", 0) == 0 ? decodeBase64(sent.substr(5)) : "";
    // Held while granted runs too, so granted must not wait for another request to this same
    // handler.
    std::lock_guard guard(connections->lock);
    switch (messageType(message)) {
      case 1:
        connections->challenged[request.connection] = true;
        return challenge(account, "NTLM " + encodeBase64(challengeMessage()));
      case 3:
        // The erase comes first, so a type 3 message uses up the challenge whether or not it
        // proves the password; another try needs a new type 1 message on that connection.
        if (connections->challenged.erase(request.connection) && provesPassword(message, account)) {
          return granted ? granted(request) : HTTPTestServer::Response::text("welcome");
        }
        return challenge(account, "NTLM");
      default:
        return challenge(account, "NTLM");
    }
  };
}

void routeProtected(HTTPTestServer& server, const std::string& path, const Account& account,
                    HTTPTestServer::Handler granted) {
  // Each route gets its own handshake state, so a challenge given on one path does not count on
  // another.
  server.route(path, handshake(account, std::move(granted)));
}

}  // namespace NTLMRoutes
