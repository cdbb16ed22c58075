#pragma once

#include <cstddef>
#include <functional>

namespace sorvani::platform {

// Runs `work` on a new thread with a stack of `stack_size` bytes and waits for it.
// False when the thread cannot be created; exceptions of `work` reach the caller.
bool run_on_large_stack(const std::function<void()>& work, std::size_t stack_size);

}  // namespace sorvani::platform
