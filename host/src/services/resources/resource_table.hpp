#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace sorvani::services {

// Something the page holds by number: an HTTP request or body, an update.
class Resource {
 public:
  virtual ~Resource() = default;
  // Releases what the resource holds; called once, when the page closes it or the table ends.
  virtual void close() {}
};

// The page's handles. Numbers are never reused within a run. A handle may belong to the page of
// one window, which holds only a limited number at once and loses them all when that window
// shows a new document. Thread-safe.
class ResourceTable {
 public:
  ~ResourceTable();

  // A handle that belongs to no window's page.
  std::uint32_t add(std::shared_ptr<Resource> resource);
  // A handle of the page in `window`; none when that page holds `limit` handles already.
  std::optional<std::uint32_t> add(const std::string& window, std::shared_ptr<Resource> resource,
                                   std::size_t limit);
  // Puts `resource` under a new number in the place of `rid`, in the same window, without
  // closing what `rid` held; none when there is nothing under `rid`.
  std::optional<std::uint32_t> replace(std::uint32_t rid, std::shared_ptr<Resource> resource);

  // The resource under `rid` if it exists and has type T.
  template <typename T>
  std::shared_ptr<T> get(std::uint32_t rid) const {
    std::lock_guard lock(mutex_);
    auto it = resources_.find(rid);
    return it == resources_.end() ? nullptr : std::dynamic_pointer_cast<T>(it->second.resource);
  }

  // Removes and closes the resource; false when there is none under `rid`.
  bool close(std::uint32_t rid);
  // Closes every handle of the page in `window`.
  void close_window(const std::string& window);
  // Closes every resource.
  void close_all();

 private:
  struct Entry {
    std::shared_ptr<Resource> resource;
    // Empty for a handle of no window.
    std::string window;
  };

  // Takes out the entries that `leaves` picks under the lock, then closes them without it:
  // closing a resource may reach back into the table.
  template <typename Pick>
  void close_where(Pick leaves);

  mutable std::mutex mutex_;
  std::uint32_t next_ = 1;
  std::map<std::uint32_t, Entry> resources_;
};

}  // namespace sorvani::services
