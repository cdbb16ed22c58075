#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <string_view>

namespace sorvani::shell {

// Whether the web view can composite on a graphics device: a DRM render node exists under `dri`
// (normally /dev/dri) and `force_software` (the value of LIBGL_ALWAYS_SOFTWARE, empty when unset)
// does not ask for software rendering. Without one, every GL renderer is a software one.
bool hardware_rendering_available(const std::filesystem::path& dri,
                                  std::string_view force_software);

// Sets the web view's hardware-acceleration policy for this machine: never where only software
// GL renders (compositing in software costs memory and CPU and gains nothing); WebKit's default
// where a graphics device can composite, which video playback benefits from.
void choose_hardware_acceleration(WebKitSettings* settings);

}  // namespace sorvani::shell
