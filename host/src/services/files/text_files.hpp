#pragma once

#include <cstddef>

#include "bridge/dispatcher.hpp"
#include "services/files/file_grants.hpp"
#include "services/work_queue.hpp"

namespace sorvani::services {

// The largest text file read or written.
inline constexpr std::size_t kMaxTextFileSize = std::size_t{64} << 20;

// Adds the text-file commands, both limited to the files in `grants` and run on `work`, off the
// main thread:
//   fs.readTextFile {path} → the file's bytes
//   fs.writeTextFile {path, text} → null (the file is created, or replaced whole, by the text's
//   bytes; a write that fails leaves the old file as it was)
// Any other path fails with "forbidden path: <path>"; a file or text larger than
// kMaxTextFileSize is refused. `grants` and `work` must outlive the dispatcher's handlers.
void register_text_files(bridge::Dispatcher& dispatcher, const FileGrants& grants, WorkQueue& work);

}  // namespace sorvani::services
