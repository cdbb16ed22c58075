#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace sorvani::services {

// Something the page holds by number: an HTTP request or body, an update.
class Resource {
 public:
  virtual ~Resource() = default;
  // Releases what the resource holds; called once, when the page closes it or the table ends.
  virtual void close() {}
};

// The page's handles. Numbers are never reused within a run. Thread-safe.
class ResourceTable {
 public:
  ~ResourceTable();

  std::uint32_t add(std::shared_ptr<Resource> resource);

  // The resource under `rid` if it exists and has type T.
  template <typename T>
  std::shared_ptr<T> get(std::uint32_t rid) const {
    std::lock_guard lock(mutex_);
    auto it = resources_.find(rid);
    return it == resources_.end() ? nullptr : std::dynamic_pointer_cast<T>(it->second);
  }

  // Removes and closes the resource; false when there is none under `rid`.
  bool close(std::uint32_t rid);

  // Closes every resource.
  void close_all();

 private:
  mutable std::mutex mutex_;
  std::uint32_t next_ = 1;
  std::map<std::uint32_t, std::shared_ptr<Resource>> resources_;
};

}  // namespace sorvani::services
