/*
 * Keeps one load object per live view in a table keyed by weak pointers, dropping expired entries
 * whenever the table is used.
 */
#include "webimage/internal/WebCacheLoad.h"

WebCacheLoad::Table& WebCacheLoad::loads() {
  static Table* table = new Table;
  std::erase_if(*table, [](const auto& entry) { return entry.first.expired(); });
  return *table;
}

std::shared_ptr<WebCacheLoad> WebCacheLoad::forView(UIView& view, Show show) {
  auto key = view.self<UIView>();
  auto& load = loads()[key];
  // An existing load keeps its first show function; the new one is dropped.
  if (!load) load = std::make_shared<WebCacheLoad>(key, std::move(show));
  return load;
}

void WebCacheLoad::cancelForView(UIView& view) {
  auto found = loads().find(view.self<UIView>());
  if (found != loads().end()) PXWebImageManager::sharedManager()->cancelForDelegate(found->second.get());
}
