/*
 * Keeps the page's handles in one map under one mutex, numbered from a counter that starts at 1.
 * Each path that closes a resource first takes it out of the map under the lock and calls close()
 * only after the lock is released. replace gives the resource a new number in the same window.
 */
#include "services/resources/resource_table.hpp"

#include <algorithm>
#include <vector>

namespace sorvani::services {

// Every resource still held is closed when the table ends.
ResourceTable::~ResourceTable() { close_all(); }

template <typename Pick>
void ResourceTable::close_where(Pick leaves) {
  std::vector<std::shared_ptr<Resource>> closing;
  {
    std::lock_guard lock(mutex_);
    for (auto it = resources_.begin(); it != resources_.end();) {
      // erase returns the next iterator, so the loop advances by hand only past entries it keeps.
      if (leaves(it->second)) {
        closing.push_back(std::move(it->second.resource));
        it = resources_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const auto& resource : closing) resource->close();
}

void ResourceTable::close_all() {
  close_where([](const Entry&) { return true; });
}

void ResourceTable::close_window(const std::string& window) {
  close_where([&window](const Entry& entry) { return entry.window == window; });
}

// A handle of no window has no limit, and its window stays empty.
std::uint32_t ResourceTable::add(std::shared_ptr<Resource> resource) {
  std::lock_guard lock(mutex_);
  std::uint32_t rid = next_++;
  resources_.emplace(rid, Entry{std::move(resource), {}});
  return rid;
}

std::optional<std::uint32_t> ResourceTable::add(const std::string& window,
                                                std::shared_ptr<Resource> resource,
                                                std::size_t limit) {
  std::lock_guard lock(mutex_);
  // The count scans every entry. With a limit of 2 and two handles already held by the window, a
  // third add gets nullopt and next_ is left unchanged.
  auto held = std::ranges::count_if(
      resources_, [&window](const auto& entry) { return entry.second.window == window; });
  if (static_cast<std::size_t>(held) >= limit) return std::nullopt;
  std::uint32_t rid = next_++;
  resources_.emplace(rid, Entry{std::move(resource), window});
  return rid;
}

std::optional<std::uint32_t> ResourceTable::replace(std::uint32_t rid,
                                                    std::shared_ptr<Resource> resource) {
  // Released after the lock, like a closed resource.
  std::shared_ptr<Resource> replaced;
  std::lock_guard lock(mutex_);
  auto it = resources_.find(rid);
  if (it == resources_.end()) return std::nullopt;
  replaced = std::move(it->second.resource);
  std::string window = std::move(it->second.window);
  resources_.erase(it);
  // The old number is gone for good, so a later close of `rid` returns false.
  std::uint32_t replacement = next_++;
  resources_.emplace(replacement, Entry{std::move(resource), std::move(window)});
  return replacement;
}

bool ResourceTable::close(std::uint32_t rid) {
  std::shared_ptr<Resource> resource;
  {
    std::lock_guard lock(mutex_);
    auto it = resources_.find(rid);
    if (it == resources_.end()) return false;
    resource = std::move(it->second.resource);
    resources_.erase(it);
  }
  // The entry was removed under the lock, so two closes of one number cannot both reach close().
  resource->close();
  return true;
}

}  // namespace sorvani::services
