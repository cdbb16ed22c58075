#include "app/startup.hpp"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/own_commands.hpp"
#include "app/shell_services.hpp"
#include "assets/asset_lookup.hpp"
#include "bridge/dispatcher.hpp"
#include "identity.hpp"
#include "platform/large_stack.hpp"
#include "platform/process.hpp"
#include "services/resources/resource_table.hpp"
#include "shell/shell.hpp"
#include "updater/config.hpp"

namespace sorvani::app {

std::variant<AppConfig, int> configure(const std::function<AppConfig()>& build,
                                       std::size_t stack_size) {
  std::optional<AppConfig> config;
  try {
    if (!platform::run_on_large_stack([&] { config = build(); }, stack_size)) {
      std::fputs("unable to create thread with 8MiB stack\n", stderr);
      return kConfigFailureExitCode;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "failed to build the application configuration: %s\n", error.what());
    return kConfigFailureExitCode;
  }
  return std::move(*config);
}

namespace {

shell::ShellSettings shell_settings(const AppConfig& config, bridge::Dispatcher& dispatcher,
                                    const std::vector<std::vector<unsigned char>>& icons) {
  shell::ShellSettings settings;
  settings.product_name = config.product_name;
  settings.identifier = config.identifier;
  settings.data_directory = config.data_directory;
  settings.asset_scheme = kAssetScheme;
  settings.embedded_origin = kEmbeddedOrigin;
  settings.assets = [files = config.interface_files](std::string_view path) {
    assets::Served served = assets::serve(*files, path);
    return shell::AssetAnswer{std::move(served.content_type), std::move(served.body)};
  };
  settings.dispatcher = &dispatcher;
  for (const auto& png : icons) settings.icon_pngs.emplace_back(png.data(), png.size());
  return settings;
}

}  // namespace

int run_application(char** argv, const std::optional<TestRelease>& test_release) {
  // The executable's path, read now: an update may replace the file, and a restart then starts
  // the new one, where the process's own name for it would still be the replaced program.
  const std::filesystem::path executable = platform::own_executable();

  // 1. The services, in their order of registration.
  std::vector<std::unique_ptr<Service>> services = standard_services();

  // 2. The compiled-in configuration, built on a thread with a large stack.
  auto configured = configure(build_config);
  if (auto* code = std::get_if<int>(&configured)) return *code;
  AppConfig config = std::move(std::get<AppConfig>(configured));
  updater::Config updater_config = updater::compiled_config();
  if (test_release) {
    config.interface_files = test_release->interface_files;
    updater_config.current_version = test_release->version;
    updater_config.public_key = test_release->public_key;
  }

  // 3. The command handler with the host's own commands.
  // The page's handles outlive the commands, some of which (the updater) keep handles open.
  services::ResourceTable resources;
  bridge::Dispatcher dispatcher(kEmbeddedOrigin);
  permissions::Permissions permissions(kEmbeddedOrigin);
  dispatcher.set_authoriser(permissions.authoriser());
  services::FileGrants grants;
  LocalFiles local_files;
  std::vector<std::vector<unsigned char>> icons;
  for (const auto& [key, file] : *config.icon_files) icons.push_back(assets::unpack(file));

  std::unique_ptr<shell::Shell> shell;
  shell::ShellSettings settings = shell_settings(config, dispatcher, icons);
  settings.local_files = [&local_files](std::string_view path) { return local_files.answer(path); };
  // An address the main window was sent to goes to the desktop instead, if the link opener may
  // open it.
  settings.foreign_navigation = [&shell,
                                 scope = permissions.opener_scope()](const std::string& url) {
    if (!permissions::url_refusal(scope, url)) {
      shell->open_with_default_handler_async(url, [](std::optional<std::string>) {});
    }
  };
  // A new document in a window starts without the handles of the one before.
  settings.new_document = [&resources](const std::string& window) {
    resources.close_window(window);
  };
  try {
    shell = shell::create_shell(std::move(settings));
  } catch (const shell::ShellError& error) {
    std::fprintf(stderr,
                 "Sorvani membutuhkan layar grafis, tetapi tidak ada yang dapat dibuka (%s).\n"
                 "Tanpa layar, jalankan di bawah xvfb-run, misalnya: xvfb-run -a make run\n",
                 error.what());
    return 1;
  }
  ServiceContext context{*shell, dispatcher, permissions, grants, resources, local_files};
  register_own_commands(context);
  register_shell_commands(context);
  RestartRequest restart;
  std::vector<std::unique_ptr<Service>> hook_services;

  // 4. The event loop; once ready: services, windows, then the start-up hook's services.
  int code = shell->run([&] {
    try {
      for (auto& service : services) service->init(context);
      for (const shell::WindowSettings& window : config.windows) shell->create_window(window);
      hook_services = startup_hook_services(restart, updater_config);
      for (auto& service : hook_services) service->init(context);
    } catch (const std::exception& error) {
      // A service or window that cannot start leaves nothing worth running.
      std::fprintf(stderr, "start-up failed: %s\n", error.what());
      shell->exit(kStartupFailureExitCode);
    }
  });
  // The loop has ended and the shell drops whatever is posted from now on. The workers stop
  // before the shell goes: the command handlers (the updater with them), then the page's handles,
  // whose transfers end while the services that run them still stand, then the services.
  dispatcher.close();
  hook_services.clear();
  resources.close_all();
  services.clear();
  shell.reset();
  if (restart.requested) {
    // A new process takes over; this one ends normally, so the web engine's helper processes
    // end and are reaped with it rather than lingering in the new program.
    if (auto failure = platform::start_process(executable, argv)) {
      std::fprintf(stderr, "restart failed: %s\n", failure->c_str());
      return 1;
    }
  }
  return code;
}

}  // namespace sorvani::app
