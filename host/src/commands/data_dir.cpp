/*
 * Places the product identifier under the user's data home, or returns no path with an error text
 * when platform::user_data_home gives none.
 */
#include "commands/data_dir.hpp"

#include "identity.hpp"
#include "platform/user_folders.hpp"

namespace sorvani::commands {

DataDirectory data_directory() {
  if (auto data_home = platform::user_data_home()) return {*data_home / kIdentifier, {}};
  return {std::nullopt, "the home directory of the current user cannot be found"};
}

}  // namespace sorvani::commands
