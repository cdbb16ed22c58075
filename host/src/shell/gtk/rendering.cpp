#include "shell/gtk/rendering.hpp"

#include <cstdlib>
#include <system_error>

namespace sorvani::shell {

bool hardware_rendering_available(const std::filesystem::path& dri,
                                  std::string_view force_software) {
  if (!force_software.empty() && force_software != "0" && force_software != "false") return false;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(dri, error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

void choose_hardware_acceleration(WebKitSettings* settings) {
  const char* force_software = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  if (!hardware_rendering_available("/dev/dri", force_software ? force_software : "")) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
}

}  // namespace sorvani::shell
