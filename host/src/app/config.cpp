#include "app/config.hpp"

#include <stdexcept>

#include "commands/data_dir.hpp"
#include "identity.hpp"

namespace sorvani::app {

namespace {

// The interface's background, which the window shows before the page first paints: the same
// colour as the theme's `--rail` (ui/theme/tokens.css) and index.html's theme-color.
constexpr const char* kThemeBackground = "#090c11";

}  // namespace

AppConfig build_config() {
  AppConfig config;
  config.product_name = kProductName;
  config.identifier = kIdentifier;
  commands::DataDirectory data = commands::data_directory();
  if (!data.path) throw std::runtime_error("no per-user data directory: " + data.error);
  config.data_directory = data.path->string();
  config.windows.push_back(shell::WindowSettings{
      .label = kMainWindow,
      .title = kProductName,
      .width = 1100,
      .height = 700,
      .min_width = 400,
      .min_height = 500,
      .resizable = true,
      .centred = true,
      .url = kEmbeddedUrl,
      .background = kThemeBackground,
      .remembered = true,
  });
  config.interface_files = &assets::interface_files();
  config.icon_files = &assets::icon_files();
  if (!config.interface_files->contains("/index.html")) {
    throw std::runtime_error("the embedded interface has no index.html");
  }
  return config;
}

}  // namespace sorvani::app
