#pragma once

#include <chrono>
#include <cstddef>

namespace sorvani::services::http {

// What the page's requests may hold of the host. The interface gives up on an exchange after
// 20 seconds of its own; the time limits here are the host's backstop above that, for requests
// the page does not bound and for bodies it leaves unread.
struct HttpLimits {
  // Requests and bodies the page of one window may hold open at once. The interface's peak is
  // the new-release watcher reading every favorite's page together (one handle each) while a
  // screen reads its own pages (a cross-source search: about ten); this leaves room for some two
  // hundred favorites.
  std::size_t handles_per_window = 256;
  // Connections open at once to one host, and in all; further requests wait for one to free.
  long connections_per_host = 6;
  long connections_total = 32;
  // A transfer that moves fewer than `low_speed_bytes` a second for `low_speed_time` fails.
  long low_speed_bytes = 1;
  std::chrono::seconds low_speed_time{30};
  // A transfer fails once it has run this long, waiting for a connection and body included.
  std::chrono::milliseconds transfer_time{60'000};
};

}  // namespace sorvani::services::http
