/*
 * Keeps a default credential for a protection space in the user's secret store, through libsecret.
 * Each operation takes one process-wide lock, turns the space into a table of attribute strings
 * and makes blocking calls under a deadline. Reading takes the first matching item that yields
 * both a user and a password; writing checks the default collection, clears the space and then
 * stores. Store errors are freed here: callers see only null or false, and a removal reports
 * nothing.
 */
#include "platform/net/NSURLCredentialStorage.h"

#include <libsecret/secret.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "platform/net/internal/DeadlineCancellable.h"

namespace {

// Long enough for a secret store that is starting, short enough that a
// request waiting on one that never answers goes on to its next source.
constexpr std::chrono::milliseconds kSecretStoreTimeLimit{5000};

// One item per protection space; the user name is an attribute so that a
// space's default credential is found with the space's attributes alone.
const SecretSchema* credentialSchema() {
  // With SECRET_SCHEMA_NONE libsecret matches the schema name as well as the attributes, so
  // renaming the schema or an attribute would leave items already stored unfound. The null name
  // ends the attribute list.
  static const SecretSchema schema = {
      .name = "org.quorlin.HTTPCredential",
      .flags = SECRET_SCHEMA_NONE,
      .attributes = {
          {"space", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"host", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"port", SECRET_SCHEMA_ATTRIBUTE_INTEGER},
          {"protocol", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"realm", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"authenticationMethod", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      .reserved = 0,
      .reserved1 = nullptr,
      .reserved2 = nullptr,
      .reserved3 = nullptr,
      .reserved4 = nullptr,
      .reserved5 = nullptr,
      .reserved6 = nullptr,
      .reserved7 = nullptr,
  };
  return &schema;
}

// Owns a table of attribute strings for the libsecret calls.
class Attributes {
 public:
  // Leaves "user" out, so the table matches the space's items whoever the user is, until a caller
  // sets it. Values are strings even for the integer attribute: port 443 goes in as "443".
  explicit Attributes(const NSURLProtectionSpace& space)
      : table_(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free)) {
    set("space", space.isProxy() ? "proxy" : "server");
    set("host", space.host());
    set("port", std::to_string(space.port()));
    // A proxy's type stands where a server's protocol does.
    set("protocol", space.isProxy() ? space.proxyType() : space.protocol());
    set("realm", space.realm());
    set("authenticationMethod", space.authenticationMethod());
  }
  ~Attributes() { g_hash_table_unref(table_); }
  // A copy would release the same table twice.
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;

  // The table frees its keys and values with g_free, hence a duplicate of each. Setting a name
  // again replaces its value.
  void set(const char* name, const std::string& value) {
    g_hash_table_replace(table_, g_strdup(name), g_strdup(value.c_str()));
  }
  GHashTable* get() const { return table_; }

 private:
  GHashTable* table_;
};

// Consumes the error: after false the pointer is dangling, after true it is still null and can be
// passed to the next call.
bool succeeded(GError* error) {
  if (!error) return true;
  g_error_free(error);
  return false;
}

std::optional<std::string> userOf(SecretRetrievable* item) {
  GHashTable* attributes = secret_retrievable_get_attributes(item);
  if (!attributes) return std::nullopt;
  auto* user = static_cast<const char*>(g_hash_table_lookup(attributes, "user"));
  // Copied before the table is released, since the looked-up text belongs to the table.
  std::optional<std::string> answer = user ? std::optional<std::string>(user) : std::nullopt;
  g_hash_table_unref(attributes);
  return answer;
}

std::optional<std::string> passwordOf(SecretRetrievable* item) {
  // A fresh limit for each item, so a search that has to try several items can take longer than
  // one limit.
  DeadlineCancellable cancellable(kSecretStoreTimeLimit);
  GError* error = nullptr;
  SecretValue* value = secret_retrievable_retrieve_secret_sync(item, cancellable.get(), &error);
  if (!succeeded(error) || !value) return std::nullopt;
  std::optional<std::string> password;
  // The text is null when the secret is not stored as plain text; the item then counts as having
  // no password.
  if (const char* text = secret_value_get_text(value)) password = text;
  secret_value_unref(value);
  return password;
}

// Skips items without a user or a readable password, and asks for no secret when the user is
// missing. A null list gives null. The list stays the caller's to free.
std::shared_ptr<NSURLCredential> firstCredential(GList* items) {
  for (GList* entry = items; entry; entry = entry->next) {
    auto* item = static_cast<SecretRetrievable*>(entry->data);
    auto user = userOf(item);
    auto password = user ? passwordOf(item) : std::nullopt;
    if (user && password) {
      return NSURLCredential::credentialWithUser(*user, *password, NSURLCredentialPersistencePermanent);
    }
  }
  return nullptr;
}

bool clearSpace(const Attributes& attributes) {
  DeadlineCancellable cancellable(kSecretStoreTimeLimit);
  GError* error = nullptr;
  // The call's own result is ignored because it is also false when nothing matched; only an error
  // counts, so clearing an empty space succeeds.
  secret_password_clearv_sync(credentialSchema(), attributes.get(), cancellable.get(), &error);
  return succeeded(error);
}

// Writing into a default collection that does not exist yet, or is locked,
// would ask the user for a password: such a store takes nothing.
bool defaultCollectionIsOpen() {
  // One deadline spans both calls below.
  DeadlineCancellable cancellable(kSecretStoreTimeLimit);
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, cancellable.get(), &error);
  if (!succeeded(error) || !service) return false;
  SecretCollection* collection =
      secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancellable.get(),
                                       &error);
  g_object_unref(service);
  // A null collection without an error means that no collection is set as the default.
  if (!succeeded(error) || !collection) return false;
  bool open = !secret_collection_get_locked(collection);
  g_object_unref(collection);
  return open;
}

// Store, search and clear of one space run one after another in this
// process, so that replacing a default never leaves two.
std::mutex& storeLock() {
  // Not recursive: the public operations take it once, and the helpers they call must not take it
  // again.
  static std::mutex lock;
  return lock;
}

}  // namespace

std::shared_ptr<NSURLCredentialStorage> NSURLCredentialStorage::sharedCredentialStorage() {
  static const auto storage = std::make_shared<NSURLCredentialStorage>();
  return storage;
}

std::shared_ptr<NSURLCredential> NSURLCredentialStorage::defaultCredentialForProtectionSpace(
    const NSURLProtectionSpace& space) {
  std::lock_guard<std::mutex> lock(storeLock());
  Attributes attributes(space);
  DeadlineCancellable cancellable(kSecretStoreTimeLimit);
  GError* error = nullptr;
  // Locked items are left alone: unlocking them would prompt.
  GList* items = secret_password_searchv_sync(credentialSchema(), attributes.get(), SECRET_SEARCH_NONE,
                                              cancellable.get(), &error);
  // A failed search and one without a match look the same to the caller.
  if (!succeeded(error)) return nullptr;
  auto credential = firstCredential(items);
  // Releases the items along with the list; the credential holds its own copies of the strings.
  g_list_free_full(items, g_object_unref);
  return credential;
}

bool NSURLCredentialStorage::setDefaultCredential(const NSURLCredential& credential,
                                                  const NSURLProtectionSpace& space) {
  // Refused before the store is touched, so an existing default stays as it was.
  if (credential.persistence() != NSURLCredentialPersistencePermanent) return false;
  std::lock_guard<std::mutex> lock(storeLock());
  if (!defaultCollectionIsOpen()) return false;
  Attributes attributes(space);
  // Cleared before "user" is set, so that another user's default goes too: storing "bob" over
  // "ann" would otherwise keep both, as their attributes differ. If the store below fails, the
  // space is left without a default.
  if (!clearSpace(attributes)) return false;
  attributes.set("user", credential.user());
  std::string label = credential.user() + "@" + space.host() + ":" + std::to_string(space.port()) +
                      (space.realm().empty() ? "" : " (" + space.realm() + ")");
  DeadlineCancellable cancellable(kSecretStoreTimeLimit);
  GError* error = nullptr;
  bool stored = secret_password_storev_sync(credentialSchema(), attributes.get(), SECRET_COLLECTION_DEFAULT,
                                            label.c_str(), credential.password().c_str(), cancellable.get(),
                                            &error);
  return succeeded(error) && stored;
}

void NSURLCredentialStorage::removeCredential(const NSURLCredential& credential, const NSURLProtectionSpace& space) {
  std::lock_guard<std::mutex> lock(storeLock());
  Attributes attributes(space);
  // Narrows the clearing to this user's item, so another user's default stays. The password and
  // the persistence are not compared.
  attributes.set("user", credential.user());
  clearSpace(attributes);
}
