/*
 * Answers the authentication challenges of servers (401) and proxies (407) with Basic, Digest or
 * NTLM. An object starts from the strongest challenge of a response, applyCredentials writes the
 * answer into a request, and updateFromResponse takes in the next challenge and decides whether
 * the credentials were refused or the exchange goes on. The two share the current challenge, the
 * nonce count and a flag telling whether that challenge has been answered, all under one lock.
 * Once an object is marked invalid it stays so.
 */
#include "platform/net/HTTPAuthentication.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "platform/foundation/NSData.h"
#include "platform/net/HTTPCredentialKeys.h"
#include "platform/net/HTTPDigest.h"
#include "platform/net/HTTPHeaderFields.h"
#include "platform/net/NTLMMessages.h"

namespace {

constexpr int kServerChallengeStatus = 401;
constexpr int kProxyAuthenticationRequired = 407;

const char* challengeHeader(bool forProxy) { return forProxy ? "Proxy-Authenticate" : "WWW-Authenticate"; }

constexpr const char kNTLM[] = "NTLM";

// Higher is stronger; 0 for a challenge the client cannot answer.
int strength(const HTTPChallenge& challenge) {
  if (equalsIgnoringCase(challenge.scheme, "Basic")) return 1;
  if (equalsIgnoringCase(challenge.scheme, kNTLM)) return 2;
  if (!equalsIgnoringCase(challenge.scheme, "Digest")) return 0;
  // Both go into the digest, so a challenge without them cannot be answered.
  if (!challenge.parameter("nonce") || !challenge.parameter("realm")) return 0;
  if (auto qop = challenge.parameter("qop")) {
    // Only "auth" is computed; "auth-int" alone is not answered.
    bool offersAuth = false;
    std::size_t start = 0;
    // For "auth-int, auth" the first pass takes "auth-int" and the second " auth", trimmed to
    // "auth". The last option sets start to size + 1, which ends the loop.
    while (start <= qop->size()) {
      std::size_t end = qop->find(',', start);
      if (end == std::string::npos) end = qop->size();
      std::string option = qop->substr(start, end - start);
      // An option of blanks only is erased whole here, as the search finds nothing and returns
      // npos.
      option.erase(0, option.find_first_not_of(" \t"));
      option.erase(option.find_last_not_of(" \t") + 1);
      if (equalsIgnoringCase(option, "auth")) offersAuth = true;
      start = end + 1;
    }
    if (!offersAuth) return 0;
  }
  auto choice = HTTPDigest::algorithmNamed(challenge.parameter("algorithm"));
  if (!choice) return 0;
  return choice->algorithm == HTTPDigest::Algorithm::SHA256 ? 4 : 3;
}

// With a scheme given, only challenges of that scheme compete, however strong the others are.
// Nothing comes back when the header is missing or holds no challenge that strength() accepts.
std::optional<HTTPChallenge> strongestChallenge(const HTTPMessage& response, bool forProxy,
                                                const std::string& scheme = "") {
  auto header = response.headerFieldValue(challengeHeader(forProxy));
  if (!header) return std::nullopt;
  std::optional<HTTPChallenge> best;
  int bestStrength = 0;
  for (auto& challenge : parseHTTPChallenges(*header)) {
    int value = strength(challenge);
    if (value == 0 || (!scheme.empty() && !equalsIgnoringCase(challenge.scheme, scheme))) continue;
    // Strictly greater, so of equally strong challenges the one listed first wins.
    if (value > bestStrength) {
      bestStrength = value;
      best = std::move(challenge);
    }
  }
  return best;
}

// Scheme names are case-insensitive: a server may write "basic" or
// "DIGEST"; callers compare with the registered spelling.
std::string registeredSchemeName(const std::string& scheme) {
  for (const char* name : {"Basic", "Digest", "NTLM"}) {
    if (equalsIgnoringCase(scheme, name)) return name;
  }
  return scheme;
}

// A missing entry reads as an empty string; callers that must tell the two apart check the
// dictionary first.
std::string credential(const NSDictionary& credentials, const char* key) {
  auto value = credentials.objectForKey(key);
  return value ? value->description() : "";
}

std::string quoted(const std::string& text) {
  std::string result = "\"";
  for (char c : text) {
    // Quotes and backslashes would otherwise end or alter the quoted string: a"b becomes "a\"b".
    if (c == '"' || c == '\\') result += '\\';
    result += c;
  }
  return result + "\"";
}

// The request target as it goes on the request line to a server: the
// path and query as written, without the fragment.
std::string requestTarget(const HTTPMessage& request) {
  std::string text = request.requestURL() ? request.requestURL()->absoluteString() : "";
  text = text.substr(0, text.find('#'));
  std::size_t authority = text.find("://");
  std::size_t path = authority == std::string::npos ? std::string::npos : text.find('/', authority + 3);
  if (path == std::string::npos) {
    std::size_t query = authority == std::string::npos ? std::string::npos : text.find('?', authority + 3);
    return query == std::string::npos ? "/" : "/" + text.substr(query);
  }
  return text.substr(path);
}

// The absolute URL, as the request line carries it through a proxy.
std::string absoluteTarget(const HTTPMessage& request) {
  std::string text = request.requestURL() ? request.requestURL()->absoluteString() : "";
  return text.substr(0, text.find('#'));
}

// An https request reaches its server through a tunnel that the proxy
// opens on CONNECT: the proxy never sees the request itself.
bool goesThroughTunnel(const HTTPMessage& request) {
  auto scheme = request.requestURL() ? request.requestURL()->scheme() : std::nullopt;
  return scheme && equalsIgnoringCase(*scheme, "https");
}

std::string base64(const NTLM::Bytes& bytes) { return NSData(bytes).base64EncodedString(); }

std::optional<NTLM::Bytes> fromBase64(const std::string& text) {
  auto data = NSData::dataWithBase64EncodedString(text);
  if (!data) return std::nullopt;
  return data->vector();
}

}  // namespace

HTTPAuthentication::HTTPAuthentication(bool forProxy, HTTPChallenge challenge)
    : forProxy_(forProxy), challenge_(std::move(challenge)) {
  if (!isNTLM()) realm_ = challenge_.parameter("realm").value_or("");
}

// Takes no lock: the methods that call it already hold lock_, and locking a std::mutex twice on
// one thread is undefined. The constructor may call it because no other thread has the object yet.
bool HTTPAuthentication::isNTLM() const { return equalsIgnoringCase(challenge_.scheme, kNTLM); }

bool HTTPAuthentication::requiresAccountDomain() const {
  std::lock_guard<std::mutex> lock(lock_);
  return isNTLM();
}

std::shared_ptr<HTTPAuthentication> HTTPAuthentication::authenticationFromResponse(const HTTPMessage& response) {
  int status = response.responseStatusCode();
  if (status != kServerChallengeStatus && status != kProxyAuthenticationRequired) return nullptr;
  bool forProxy = status == kProxyAuthenticationRequired;
  auto challenge = strongestChallenge(response, forProxy);
  if (!challenge) return nullptr;
  return std::shared_ptr<HTTPAuthentication>(new HTTPAuthentication(forProxy, std::move(*challenge)));
}

std::string HTTPAuthentication::method() const {
  std::lock_guard<std::mutex> lock(lock_);
  return registeredSchemeName(challenge_.scheme);
}

std::string HTTPAuthentication::realm() const {
  std::lock_guard<std::mutex> lock(lock_);
  return realm_;
}

bool HTTPAuthentication::isValid(int* errorCode) const {
  std::lock_guard<std::mutex> lock(lock_);
  // Zero is written for a valid object, so the caller's variable is set either way.
  if (errorCode) *errorCode = invalidity_;
  return invalidity_ == 0;
}

void HTTPAuthentication::updateFromResponse(const HTTPMessage& response) {
  std::lock_guard<std::mutex> lock(lock_);
  if (invalidity_ != 0) return;
  // Held to the scheme already in use: an object begun with Digest does not switch to Basic, but
  // becomes invalid when Digest is no longer offered.
  auto renewed = strongestChallenge(response, forProxy_, challenge_.scheme);
  if (!renewed) {
    invalidity_ = kHTTPAuthenticationTypeUnsupported;
    return;
  }
  bool stale = equalsIgnoringCase(renewed->parameter("stale").value_or(""), "true");
  // The server's challenge message continues the handshake; a bare NTLM
  // challenge after an answer refuses it.
  bool nextStep = isNTLM() && !renewed->token68.empty();
  // A new challenge after an answer means the credentials were refused, with two exceptions:
  // stale=true, where only the nonce has expired, and an NTLM challenge that carries a message.
  // Without an answer in between, the new challenge simply replaces the old one.
  if (appliedSinceChallenge_ && !stale && !nextStep) {
    invalidity_ = kHTTPAuthenticationBadPassword;
    return;
  }
  // The count belongs to one nonce, so a new nonce starts again at 00000001, while a repeated one
  // goes on counting.
  if (renewed->parameter("nonce") != challenge_.parameter("nonce")) nonceCount_ = 0;
  challenge_ = std::move(*renewed);
  if (!isNTLM()) realm_ = challenge_.parameter("realm").value_or("");
  // Marks the stored challenge as unanswered, which ntlmAnswer needs to see before it will reply
  // to the server's message.
  appliedSinceChallenge_ = false;
}

std::shared_ptr<HTTPAuthentication> HTTPAuthentication::authenticationForAnotherRequest() {
  std::lock_guard<std::mutex> lock(lock_);
  // Basic and Digest share this object, and with it the nonce count and any invalidity. NTLM gets
  // a fresh object with a bare challenge, since its handshake belongs to one connection and cannot
  // be shared between requests.
  if (!isNTLM()) return self<HTTPAuthentication>();
  return std::shared_ptr<HTTPAuthentication>(new HTTPAuthentication(forProxy_, HTTPChallenge{kNTLM, {}, {}}));
}

bool HTTPAuthentication::carriesConnectionBoundStep(const HTTPMessage& request) {
  for (const char* name : {"Authorization", "Proxy-Authorization"}) {
    auto value = request.headerFieldValue(name);
    // Five characters are the scheme name and its space; the value must be longer, so that a
    // message follows.
    if (value && value->size() > 5 && equalsIgnoringCase(value->substr(0, 5), std::string(kNTLM) + " ")) return true;
  }
  return false;
}

bool HTTPAuthentication::continuesConnectionBoundHandshake(const HTTPMessage& response) {
  int status = response.responseStatusCode();
  if (status != kServerChallengeStatus && status != kProxyAuthenticationRequired) return false;
  // Asking for NTLM by name keeps a stronger Digest challenge in the same response from hiding the
  // handshake.
  auto challenge = strongestChallenge(response, status == kProxyAuthenticationRequired, kNTLM);
  return challenge && !challenge->token68.empty();
}

// Returns false and leaves the request untouched when the object is invalid or the user name or
// password is missing from the dictionary. The lock is held throughout, so two requests sharing a
// Digest object cannot get the same nonce count.
bool HTTPAuthentication::applyCredentials(HTTPMessage& request, const NSDictionary& credentials) {
  std::lock_guard<std::mutex> lock(lock_);
  if (invalidity_ != 0) return false;
  if (!credentials.objectForKey(kCFHTTPAuthenticationUsername) ||
      !credentials.objectForKey(kCFHTTPAuthenticationPassword)) {
    return false;
  }
  std::string username = credential(credentials, kCFHTTPAuthenticationUsername);
  std::string password = credential(credentials, kCFHTTPAuthenticationPassword);
  // A header on the request would travel inside the tunnel to the server instead of to the proxy,
  // so the credentials are attached for the CONNECT step. This counts as an answer, like the
  // header below.
  if (forProxy_ && goesThroughTunnel(request)) {
    request.setProxyTunnelCredentials(HTTPTunnelCredentials{challenge_.scheme, username, password,
                                                            credential(credentials, kCFHTTPAuthenticationAccountDomain)});
    appliedSinceChallenge_ = true;
    return true;
  }
  std::string answer;
  if (isNTLM()) {
    answer = ntlmAnswer(credentials, username, password);
  } else if (equalsIgnoringCase(challenge_.scheme, "Basic")) {
    // User "ann" with password "pw" becomes "ann:pw", sent as "Basic YW5uOnB3".
    auto text = NSData::dataWithString(username + ":" + password);
    answer = "Basic " + text->base64EncodedString();
  } else {
    answer = digestAnswer(request, username, password);
  }
  request.setHeaderFieldValue(forProxy_ ? "Proxy-Authorization" : "Authorization", answer);
  // Set only after the answer is built, because ntlmAnswer reads the flag to tell an unanswered
  // server message from a used one.
  appliedSinceChallenge_ = true;
  return true;
}

std::string HTTPAuthentication::digestAnswer(const HTTPMessage& request, const std::string& username,
                                             const std::string& password) {
  // Dereferenced without a check because strength() turns down a Digest challenge whose algorithm
  // is not recognised, and each Digest challenge stored here has passed through it.
  auto choice = *HTTPDigest::algorithmNamed(challenge_.parameter("algorithm"));
  HTTPDigest::Inputs in;
  in.username = username;
  in.realm = realm_;
  in.password = password;
  in.method = request.requestMethod();
  // Through a proxy the request line carries the absolute URL.
  in.uri = forProxy_ ? absoluteTarget(request) : requestTarget(request);
  in.nonce = challenge_.parameter("nonce").value_or("");
  bool withQop = challenge_.parameter("qop").has_value();
  // A session algorithm mixes the client nonce into its key, so it needs one even when the server
  // offers no qop.
  if (withQop || choice.session) in.cnonce = HTTPDigest::makeClientNonce();
  if (withQop) {
    in.qop = "auth";
    char count[9];
    // Raised before printing, so the first use of a nonce sends 00000001 and the tenth 0000000a;
    // eight hex digits and the terminator fill the nine bytes.
    std::snprintf(count, sizeof count, "%08x", ++nonceCount_);
    in.nonceCount = count;
  }

  // The header repeats the very values that went into the hash; the server recomputes the response
  // from them, so a difference between the two would make it refuse.
  std::string answer = "Digest username=" + quoted(in.username) + ", realm=" + quoted(in.realm) +
                       ", nonce=" + quoted(in.nonce) + ", uri=" + quoted(in.uri);
  if (!choice.name.empty()) answer += ", algorithm=" + choice.name;
  answer += ", response=" + quoted(HTTPDigest::response(choice, in));
  // The protocol wants qop and nc unquoted, unlike the client nonce.
  if (withQop) answer += ", qop=auth, nc=" + in.nonceCount + ", cnonce=" + quoted(in.cnonce);
  // Handed back unchanged, and only when the server sent one.
  if (auto opaque = challenge_.parameter("opaque")) answer += ", opaque=" + quoted(*opaque);
  return answer;
}

std::string HTTPAuthentication::ntlmAnswer(const NSDictionary& credentials, const std::string& username,
                                           const std::string& password) {
  // A server challenge message not answered yet gets the answer; anything
  // else (a first challenge, or a record's object used again for a new
  // request) starts the handshake over.
  if (!challenge_.token68.empty() && !appliedSinceChallenge_) {
    auto message = fromBase64(challenge_.token68);
    auto serverChallenge = message ? NTLM::parseChallengeMessage(*message) : std::nullopt;
    // A message that does not decode or parse falls through to the opening message below.
    if (serverChallenge) {
      // Empty when the caller gave no domain; unlike the user name and password it is not
      // required.
      std::string domain = credential(credentials, kCFHTTPAuthenticationAccountDomain);
      return std::string(kNTLM) + " " +
             base64(NTLM::authenticateMessage(*serverChallenge, username, domain, password));
    }
  }
  return std::string(kNTLM) + " " + base64(NTLM::negotiateMessage());
}
