#include "services/resources/resource_table.hpp"

#include <vector>

namespace sorvani::services {

ResourceTable::~ResourceTable() { close_all(); }

void ResourceTable::close_all() {
  // Taken out under the lock: closing a resource may reach back into the table.
  std::map<std::uint32_t, std::shared_ptr<Resource>> remaining;
  {
    std::lock_guard lock(mutex_);
    remaining.swap(resources_);
  }
  for (auto& [rid, resource] : remaining) resource->close();
}

std::uint32_t ResourceTable::add(std::shared_ptr<Resource> resource) {
  std::lock_guard lock(mutex_);
  std::uint32_t rid = next_++;
  resources_.emplace(rid, std::move(resource));
  return rid;
}

bool ResourceTable::close(std::uint32_t rid) {
  std::shared_ptr<Resource> resource;
  {
    std::lock_guard lock(mutex_);
    auto it = resources_.find(rid);
    if (it == resources_.end()) return false;
    resource = std::move(it->second);
    resources_.erase(it);
  }
  resource->close();
  return true;
}

}  // namespace sorvani::services
