#include <cctype>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/services/services.hpp"
#include "commands/data_dir.hpp"
#include "identity.hpp"
#include "platform/user_folders.hpp"
#include "services/downloads/chapter_archive.hpp"
#include "services/downloads/download_service.hpp"
#include "services/http/http_service.hpp"
#include "services/work_queue.hpp"

namespace sorvani::app {

namespace {

namespace downloads = services::downloads;

// The event that carries the download list to the page after each change.
constexpr const char* kChangedEvent = "downloads-changed";

// "file://" and the path, every byte outside the unreserved characters and "/" percent-encoded.
std::string file_uri(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

std::optional<std::uint64_t> number_in(std::string_view text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

bridge::Reply reply_of(const downloads::Result& result) {
  if (const auto* refusal = std::get_if<std::string>(&result))
    return bridge::Reply::failure(*refusal);
  return bridge::Reply::json(std::get<nlohmann::json>(result));
}

class DownloadService final : public Service {
 public:
  ~DownloadService() override {
    if (local_files_) local_files_->set(nullptr);
    // The commands' worker stops before the service it calls into.
    work_.reset();
    service_.reset();
  }

  void init(ServiceContext& context) override {
    commands::DataDirectory data = commands::data_directory();
    auto downloads_home = platform::user_download_folder();
    if (!data.path || !downloads_home) {
      std::fprintf(stderr, "downloads: no data or download folder: %s\n", data.error.c_str());
      return;
    }
    downloads::DownloadOptions options;
    options.data_directory = *data.path;
    options.default_folder = *downloads_home / kProductName;
    options.scope = context.permissions.download_scope();
    const auto http = services::http::HttpOptions::from_environment({});
    options.transfer.user_agent = http.user_agent;
    options.transfer.ca_file = http.ca_file;
    shell::Shell& shell = context.shell;
    service_ = std::make_unique<downloads::DownloadService>(
        std::move(options), [&shell](const nlohmann::json& list) {
          shell.post([&shell, list] {
            if (shell::Window* window = shell.window(kMainWindow))
              window->emit(kChangedEvent, list);
          });
        });
    work_ = std::make_unique<services::WorkQueue>();
    local_files_ = &context.local_files;
    local_files_->set(
        [service = service_.get()](std::string_view path) { return local(*service, path); });
    register_commands(context);
  }

 private:
  // "/_local/{id}" is the finished file of item `id`; "/_local/{id}/{n}" is page n (from 0) of a
  // finished chapter.
  static std::optional<shell::LocalAnswer> local(const downloads::DownloadService& service,
                                                 std::string_view path) {
    path.remove_prefix(shell::kLocalFilePrefix.size());
    const std::size_t slash = path.find('/');
    auto id = number_in(path.substr(0, slash));
    if (!id) return std::nullopt;
    auto file = service.local_file(*id);
    if (!file) return std::nullopt;
    if (slash == std::string_view::npos) {
      if (file->kind != downloads::Kind::episode) return std::nullopt;
      return shell::LocalFileAnswer{file->path.string(), "video/mp4"};
    }
    auto page = number_in(path.substr(slash + 1));
    if (!page || file->kind != downloads::Kind::chapter) return std::nullopt;
    auto image = downloads::archive_page(file->path, *page);
    if (!image) return std::nullopt;
    return shell::AssetAnswer{std::move(image->content_type),
                              std::vector<unsigned char>(image->bytes.begin(), image->bytes.end())};
  }

  // Adds `name`, whose work runs on the commands' worker.
  void add(ServiceContext& context, const char* name,
           std::function<bridge::Reply(downloads::DownloadService&, const nlohmann::json&)> run,
           std::vector<const char*> keys) {
    auto* work = work_.get();
    auto* service = service_.get();
    context.dispatcher.add(
        name, [work, service, run, keys](const bridge::Args& args, const bridge::Caller&,
                                         bridge::Responder respond) {
          // The arguments are checked here, before anything runs.
          nlohmann::json taken = nlohmann::json::object();
          for (const char* key : keys) {
            taken[key] =
                std::string_view(key) == "id" ? nlohmann::json(args.integer(key)) : args.value(key);
          }
          work->post([service, run, taken = std::move(taken), respond = std::move(respond)] {
            try {
              respond(run(*service, taken));
            } catch (const std::exception& error) {
              respond(bridge::Reply::failure(error.what()));
            }
          });
        });
  }

  void register_commands(ServiceContext& context) {
    using Json = nlohmann::json;
    using Service = downloads::DownloadService;
    const auto id_of = [](const Json& args) { return args.at("id").get<std::uint64_t>(); };
    add(context, "download.enqueue",
        [](Service& s, const Json& args) { return reply_of(s.enqueue(args.at("item"))); },
        {"item"});
    add(context, "download.pause",
        [id_of](Service& s, const Json& args) { return reply_of(s.pause(id_of(args))); }, {"id"});
    add(context, "download.resume",
        [id_of](Service& s, const Json& args) { return reply_of(s.resume(id_of(args))); }, {"id"});
    add(context, "download.cancel",
        [id_of](Service& s, const Json& args) { return reply_of(s.cancel(id_of(args))); }, {"id"});
    add(context, "download.remove",
        [id_of](Service& s, const Json& args) { return reply_of(s.remove(id_of(args))); }, {"id"});
    add(context, "download.list",
        [](Service& s, const Json&) { return bridge::Reply::json(s.list()); }, {});
    // The address a media element plays a finished episode from.
    const std::string media_origin = context.shell.local_media_origin();
    add(context, "download.mediaUrl",
        [id_of, media_origin](Service& s, const Json& args) {
          const std::uint64_t id = id_of(args);
          auto file = s.local_file(id);
          if (!file || file->kind != downloads::Kind::episode || media_origin.empty()) {
            return bridge::Reply::failure("File tidak ditemukan");
          }
          return bridge::Reply::json(media_origin + std::string(shell::kLocalFilePrefix) +
                                     std::to_string(id));
        },
        {"id"});
    // "Ganti folder": the desktop's folder chooser, then the list with the new folder; null when
    // the user cancels.
    auto* work = work_.get();
    context.dispatcher.add(
        "download.chooseFolder",
        [&shell = context.shell, service = service_.get(), work](
            const bridge::Args&, const bridge::Caller&, bridge::Responder respond) {
          shell.choose_folder(service->folder().string(),
                              [service, work, respond](std::optional<shell::PickedFile> picked) {
                                if (!picked) return respond(bridge::Reply::null());
                                work->post([service, path = picked->path, respond] {
                                  try {
                                    respond(reply_of(service->set_folder(path)));
                                  } catch (const std::exception& error) {
                                    respond(bridge::Reply::failure(error.what()));
                                  }
                                });
                              });
        });
    // The download folder in the desktop's file manager; the host names the folder, never the page.
    shell::Shell& shell = context.shell;
    auto* service = service_.get();
    context.dispatcher.add(
        "download.openFolder",
        [&shell, service](const bridge::Args&, const bridge::Caller&, bridge::Responder respond) {
          std::error_code ignored;
          const auto folder = service->folder();
          std::filesystem::create_directories(folder, ignored);
          shell.open_with_default_handler_async(
              file_uri(folder.string()), [respond](std::optional<std::string> error) {
                respond(error ? bridge::Reply::failure(*error) : bridge::Reply::null());
              });
        });
  }

  std::unique_ptr<downloads::DownloadService> service_;
  std::unique_ptr<services::WorkQueue> work_;
  LocalFiles* local_files_ = nullptr;
};

}  // namespace

std::unique_ptr<Service> download_service() { return std::make_unique<DownloadService>(); }

}  // namespace sorvani::app
