#pragma once

#include <glib.h>

#include <utility>

namespace sorvani::shell {

// Bytes over `data`'s own storage, without a copy: the container is moved in and freed with them.
template <typename Container>
GBytes* owned_bytes(Container data) {
  auto* owned = new Container(std::move(data));
  return g_bytes_new_with_free_func(
      owned->data(), owned->size(), +[](gpointer data) { delete static_cast<Container*>(data); },
      owned);
}

}  // namespace sorvani::shell
