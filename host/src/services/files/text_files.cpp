#include "services/files/text_files.hpp"

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/held_folder.hpp"

namespace sorvani::services {

namespace {

std::string failure_text(const char* action, const std::string& path, const std::string& why) {
  return std::string("failed to ") + action + " " + path + ": " + why;
}

std::string system_text(int code) {
  return std::error_code(code, std::generic_category()).message();
}

const std::string kTooLarge = "larger than " + std::to_string(kMaxTextFileSize >> 20) + " MiB";

// The start of the hidden name of a file being written, until it takes the granted file's name.
constexpr std::string_view kTemporaryPrefix = "sorvani";

bridge::Reply forbidden(const std::string& path) {
  return bridge::Reply::failure("forbidden path: " + path);
}

// Reads the granted file itself: never through a link put in its place (refused like any path
// that is not granted), never a device or pipe that could keep the worker waiting.
bridge::Reply read_file(const GrantedFile& file, const std::string& shown) {
  platform::HeldFolder::Read read = file.folder().read(file.name(), kMaxTextFileSize);
  if (read.error == ELOOP) return forbidden(shown);
  if (read.error) {
    return bridge::Reply::failure(failure_text("read", shown, system_text(read.error)));
  }
  if (read.not_regular) {
    return bridge::Reply::failure(failure_text("read", shown, "not a regular file"));
  }
  if (read.too_large) {
    return bridge::Reply::failure(failure_text("read", shown, "the file is " + kTooLarge));
  }
  return bridge::Reply::data(std::move(read.bytes));
}

// The text is written to a new file in the granted folder, flushed to the disk, and only then
// takes the granted file's name in one step: a write that fails part way (a full disk, an I/O
// error) leaves the old file whole. A link in the file's place is refused as on reading, and the
// new file keeps the old one's permissions.
bridge::Reply write_file(const GrantedFile& file, const std::string& shown,
                         const std::string& text) {
  auto failed = [&shown](int error) {
    return bridge::Reply::failure(failure_text("write", shown, system_text(error)));
  };
  if (text.size() > kMaxTextFileSize) {
    return bridge::Reply::failure(failure_text("write", shown, "the text is " + kTooLarge));
  }
  const platform::HeldFolder::Entry old = file.folder().look(file.name());
  if (old.error) return failed(old.error);
  std::optional<unsigned> mode;
  switch (old.kind) {
    case platform::EntryKind::missing:
      break;
    case platform::EntryKind::link:
      return forbidden(shown);
    case platform::EntryKind::other:
      return bridge::Reply::failure(failure_text("write", shown, "not a regular file"));
    case platform::EntryKind::regular:
      // A file this process could not write stays as it is.
      if (old.write_error) return failed(old.write_error);
      mode = old.mode;
      break;
  }
  if (int error = file.folder().replace(file.name(), text, mode, kTemporaryPrefix)) {
    return failed(error);
  }
  return bridge::Reply::null();
}

}  // namespace

void register_text_files(bridge::Dispatcher& dispatcher, const FileGrants& grants,
                         WorkQueue& work) {
  dispatcher.add(
      "fs.readTextFile",
      [&grants, &work](const bridge::Args& args, const bridge::Caller&, bridge::Responder respond) {
        std::string path = args.string("path");
        auto file = grants.find(path);
        if (!file) return respond(forbidden(path));
        work.post([file, path = std::move(path), respond] { respond(read_file(*file, path)); });
      });
  dispatcher.add(
      "fs.writeTextFile",
      [&grants, &work](const bridge::Args& args, const bridge::Caller&, bridge::Responder respond) {
        std::string path = args.string("path");
        std::string text = args.string("text");
        auto file = grants.find(path);
        if (!file) return respond(forbidden(path));
        work.post([file, path = std::move(path), text = std::move(text), respond] {
          respond(write_file(*file, path, text));
        });
      });
}

}  // namespace sorvani::services
