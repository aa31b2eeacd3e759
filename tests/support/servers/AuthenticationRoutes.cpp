/*
 * Issues Basic or Digest challenges and checks the credentials that come back. A protected route
 * asks authorizes about each request and answers with the granted handler or with a new challenge.
 * For Digest the expected response is recomputed from the account and the parameters sent, once
 * realm, nonce and opaque are found to be those offered. The nonce is a constant, so nothing has
 * to be remembered between requests.
 */
#include "tests/support/servers/AuthenticationRoutes.h"

#include <openssl/evp.h>

#include <map>

namespace AuthenticationRoutes {

namespace {

constexpr const char kNonce[] = "6e6f6e63652d6f662d7468652d6c6f6f706261636b";
constexpr const char kOpaque[] = "b3BhcXVlLWxvb3BiYWNr";

std::string encodeBase64(const std::string& text) {
  // Four characters for every three bytes begun, plus the NUL that EVP_EncodeBlock appends: 5
  // bytes need 4 * 2 + 1 = 9.
  std::string out(4 * ((text.size() + 2) / 3) + 1, '\0');
  int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                               reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  // The returned length leaves out the NUL, so this cuts it off.
  out.resize(static_cast<std::size_t>(length));
  return out;
}

std::string hashHex(const std::string& algorithm, const std::string& text) {
  // Only the prefix is compared, so a "-sess" suffix does not change the hash; every name that
  // does not start with SHA-256 gets MD5.
  const EVP_MD* type = algorithm.rfind("SHA-256", 0) == 0 ? EVP_sha256() : EVP_md5();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, type, nullptr);
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < length; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

// "Digest a=b, c="d"" into its parameters (names as sent).
std::map<std::string, std::string> digestParameters(const std::string& header) {
  std::map<std::string, std::string> parameters;
  // Starts at the space after the scheme. A header without one gives an empty map.
  std::size_t i = header.find(' ');
  while (i != std::string::npos && i < header.size()) {
    while (i < header.size() && (header[i] == ' ' || header[i] == ',')) ++i;
    std::size_t equals = header.find('=', i);
    if (equals == std::string::npos) break;
    std::string name = header.substr(i, equals - i);
    std::string value;
    i = equals + 1;
    if (i < header.size() && header[i] == '"') {
      for (++i; i < header.size() && header[i] != '"'; ++i) {
        // A backslash makes the next character literal, so an escaped quote does not end the
        // value.
        if (header[i] == '\\') ++i;
        if (i < header.size()) value += header[i];
      }
      ++i;
    } else {
      std::size_t end = header.find(',', i);
      value = header.substr(i, end == std::string::npos ? std::string::npos : end - i);
      // The comma is left for the skipping loop above; after the last parameter this is npos,
      // which ends the outer loop.
      i = end;
    }
    parameters[name] = value;
  }
  return parameters;
}

bool digestAuthorizes(const HTTPTestServer::Request& request, const Account& account, const std::string& header) {
  if (header.rfind("Digest ", 0) != 0) return false;
  // Looking up an absent parameter yields an empty string, so a missing nonce, opaque or qop fails
  // the comparisons below.
  auto p = digestParameters(header);
  if (p["username"] != account.username || p["realm"] != account.realm || p["nonce"] != kNonce) return false;
  // The challenge offers auth and auth-int, but only auth is accepted, so the hashes below never
  // cover a body.
  if (p["uri"] != request.target || p["opaque"] != kOpaque || p["qop"] != "auth") return false;
  const std::string& algorithm = account.algorithm;
  std::string ha1 = hashHex(algorithm, account.username + ":" + account.realm + ":" + account.password);
  // The session variants hash the first digest again with both nonces, and this must happen before
  // ha1 is used in the response.
  if (algorithm.find("-sess") != std::string::npos) ha1 = hashHex(algorithm, ha1 + ":" + kNonce + ":" + p["cnonce"]);
  std::string ha2 = hashHex(algorithm, request.method + ":" + p["uri"]);
  std::string expected =
      hashHex(algorithm, ha1 + ":" + kNonce + ":" + p["nc"] + ":" + p["cnonce"] + ":auth:" + ha2);
  return p["response"] == expected;
}

}  // namespace

HTTPTestServer::Response challenge(const Account& account) {
  // Other challenges share the one header value, so the client has to find the account's scheme
  // behind them.
  std::string offered = account.otherChallenges.empty() ? "" : account.otherChallenges + ", ";
  if (account.scheme == Scheme::Basic) {
    offered += "Basic realm=\"" + account.realm + "\"";
  } else {
    offered += "Digest realm=\"" + account.realm + "\", qop=\"auth,auth-int\", algorithm=" + account.algorithm +
               ", nonce=\"" + kNonce + "\", opaque=\"" + kOpaque + "\"";
  }
  auto response = HTTPTestServer::Response::text("credentials needed");
  response.status = account.proxy ? 407 : 401;
  response.reason = account.proxy ? "Proxy Authentication Required" : "Unauthorized";
  response.headers.push_back({account.proxy ? "Proxy-Authenticate" : "WWW-Authenticate", offered});
  return response;
}

std::string credentialsHeader(const HTTPTestServer::Request& request, const Account& account) {
  // The keys are lower case, as ConnectTestProxy's parser stores them.
  auto found = request.headers.find(account.proxy ? "proxy-authorization" : "authorization");
  return found == request.headers.end() ? "" : found->second;
}

bool authorizes(const HTTPTestServer::Request& request, const Account& account) {
  std::string header = credentialsHeader(request, account);
  if (account.scheme == Scheme::Basic) {
    // The whole value is compared, so the scheme's spelling and its single space must match
    // exactly.
    return header == "Basic " + encodeBase64(account.username + ":" + account.password);
  }
  return digestAuthorizes(request, account, header);
}

void routeProtected(HTTPTestServer& server, const std::string& path, const Account& account,
                    HTTPTestServer::Handler granted) {
  // Account and handler are captured by value, because the route is used after this call has
  // returned.
  server.route(path, [account, granted](const HTTPTestServer::Request& request) {
    if (!authorizes(request, account)) return challenge(account);
    return granted ? granted(request) : HTTPTestServer::Response::text("welcome");
  });
}

}  // namespace AuthenticationRoutes
