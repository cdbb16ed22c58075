#include "commands/save_watchlist.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "commands/data_dir.hpp"
#include "common/unique_fd.hpp"
#include "services/work_queue.hpp"

namespace sorvani::commands {

namespace {

std::string os_error(int code) { return std::error_code(code, std::generic_category()).message(); }

// Writes `text` to `path` (created or truncated) and flushes it to the disk, so that the rename
// that follows never exposes a file whose contents are not yet stored.
std::optional<std::string> write_file(const std::filesystem::path& path, std::string_view text) {
  common::UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!file.valid()) return os_error(errno);
  if (const int code = common::write_all(file.get(), text.data(), text.size())) {
    return os_error(code);
  }
  if (::fsync(file.get()) != 0) return os_error(errno);
  if (const int code = file.close()) return os_error(code);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> save_watchlist(const std::filesystem::path& directory,
                                          std::string_view text) {
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error) return error.message();
  const std::filesystem::path temporary = directory / "watchlist.json.tmp";
  if (auto failure = write_file(temporary, text)) return failure;
  if (std::rename(temporary.c_str(), (directory / "watchlist.json").c_str()) != 0) {
    return os_error(errno);
  }
  return std::nullopt;
}

void register_save_watchlist(bridge::Dispatcher& dispatcher) {
  // The write waits for the disk: it runs on a worker of the command's own, which goes with the
  // command when the dispatcher closes.
  auto work = std::make_shared<services::WorkQueue>();
  dispatcher.add_own("save_watchlist", [work](const bridge::Args& args, const bridge::Caller&,
                                              bridge::Responder respond) {
    work->post([json = args.string("json"), respond = std::move(respond)] {
      DataDirectory directory = data_directory();
      if (!directory.path) {
        respond(bridge::Reply::failure(directory.error));
        return;
      }
      auto failure = save_watchlist(*directory.path, json);
      respond(failure ? bridge::Reply::failure(*failure) : bridge::Reply::null());
    });
  });
}

}  // namespace sorvani::commands
