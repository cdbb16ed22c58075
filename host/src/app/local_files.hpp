#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

#include "shell/shell.hpp"

namespace sorvani::app {

// The answerer of the asset scheme's local file addresses, which a service puts in place once it
// starts; until then, and after it goes, every such address names nothing.
class LocalFiles {
 public:
  using Resolver = std::function<std::optional<shell::LocalAnswer>(std::string_view path)>;

  void set(Resolver resolver) {
    std::lock_guard lock(mutex_);
    resolver_ = std::move(resolver);
  }
  std::optional<shell::LocalAnswer> answer(std::string_view path) const {
    std::lock_guard lock(mutex_);
    return resolver_ ? resolver_(path) : std::nullopt;
  }

 private:
  mutable std::mutex mutex_;
  Resolver resolver_;
};

}  // namespace sorvani::app
