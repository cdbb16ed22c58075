#pragma once

#include "bridge/dispatcher.hpp"
#include "services/files/file_grants.hpp"

namespace sorvani::services {

// Adds the text-file commands, both limited to the paths in `grants`:
//   fs.readTextFile {path} → the file's bytes
//   fs.writeTextFile {path, text} → null (the file is created or replaced by the text's bytes)
// Any other path fails with "forbidden path: <path>". `grants` must outlive the dispatcher.
void register_text_files(bridge::Dispatcher& dispatcher, const FileGrants& grants);

}  // namespace sorvani::services
