#pragma once

#include <webkit2/webkit2.h>

#include "shell/shell.hpp"

namespace sorvani::shell {

// Opens the verification window on a view of `context`; it owns itself and goes when it closes.
void open_verification_window(WebKitWebContext* context, const VerificationSettings& settings,
                              VerificationCallback done);

}  // namespace sorvani::shell
