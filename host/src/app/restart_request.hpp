#pragma once

namespace sorvani::app {

// Set by the restart command and by an installed update: the host starts its executable again
// once the event loop has ended.
struct RestartRequest {
  bool requested = false;
};

}  // namespace sorvani::app
