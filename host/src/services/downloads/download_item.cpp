/*
 * Converts download items to and from JSON and keeps the list in downloads.json in the data
 * directory. item_summary holds the listing fields. item_json adds URLs, headers, file and folder
 * for storage, and item_from_json reverses it, rejecting an entry when a required field is missing
 * or mistyped. load_index answers any failure with an empty index using the default folder, and
 * sets next_id past the largest stored id. save_index rewrites the whole index through
 * HeldFolder::replace.
 */
#include "services/downloads/download_item.hpp"

#include <sys/stat.h>

#include <array>
#include <cerrno>

#include "platform/held_folder.hpp"

namespace sorvani::services::downloads {

namespace {

constexpr const char* kIndexFile = "downloads.json";
// The most bytes the index file may take when it is read back.
constexpr std::size_t kIndexLimit = 64 * 1024 * 1024;

// Both state_name and state_named search this table, so a state missing from it would be written
// as "failed".
constexpr std::array<std::pair<State, const char*>, 6> kStates{{{State::queued, "queued"},
                                                                {State::running, "running"},
                                                                {State::paused, "paused"},
                                                                {State::done, "done"},
                                                                {State::failed, "failed"},
                                                                {State::missing, "missing"}}};

std::optional<State> state_named(std::string_view name) {
  for (const auto& [state, text] : kStates) {
    if (name == text) return state;
  }
  return std::nullopt;
}

}  // namespace

// Any kind other than episode is written as "chapter".
const char* kind_name(Kind kind) { return kind == Kind::episode ? "episode" : "chapter"; }

std::optional<Kind> kind_named(std::string_view name) {
  if (name == "episode") return Kind::episode;
  if (name == "chapter") return Kind::chapter;
  return std::nullopt;
}

const char* state_name(State state) {
  for (const auto& [known, text] : kStates) {
    if (known == state) return text;
  }
  return "failed";
}

nlohmann::json item_summary(const Item& item) {
  return {{"id", item.id},
          {"kind", kind_name(item.kind)},
          {"itemId", item.item_id},
          {"seriesId", item.series_id},
          {"title", item.title},
          {"number", item.number},
          {"poster", item.poster},
          {"state", state_name(item.state)},
          {"error", item.error},
          {"doneBytes", item.done_bytes},
          {"totalBytes", item.total_bytes}};
}

nlohmann::json item_json(const Item& item) {
  nlohmann::json headers = nlohmann::json::array();
  // Each header is stored as a two-element array [name, value], which item_from_json reads back
  // with at(0) and at(1).
  for (const auto& [name, value] : item.headers) headers.push_back({name, value});
  nlohmann::json json = item_summary(item);
  json["urls"] = item.urls;
  json["referer"] = item.referer;
  json["headers"] = std::move(headers);
  json["file"] = item.file;
  json["folder"] = item.folder.string();
  return json;
}

std::optional<Item> item_from_json(const nlohmann::json& value) {
  // at() throws on a missing key or index, and get<>() throws on a wrong type. Both throw
  // nlohmann::json::exception, which is caught below and turned into nullopt.
  try {
    Item item;
    item.id = value.at("id").get<std::uint64_t>();
    auto kind = kind_named(value.at("kind").get<std::string>());
    auto state = state_named(value.at("state").get<std::string>());
    if (!kind || !state) return std::nullopt;
    item.kind = *kind;
    item.state = *state;
    item.item_id = value.at("itemId").get<std::string>();
    item.series_id = value.at("seriesId").get<std::string>();
    item.title = value.at("title").get<std::string>();
    item.number = value.at("number").get<std::string>();
    item.poster = value.at("poster").get<std::string>();
    item.urls = value.at("urls").get<std::vector<std::string>>();
    item.referer = value.at("referer").get<std::string>();
    for (const auto& header : value.at("headers")) {
      item.headers.emplace_back(header.at(0).get<std::string>(), header.at(1).get<std::string>());
    }
    item.file = value.at("file").get<std::string>();
    // The folder is optional: when it is missing, not a string or relative, it stays empty.
    if (auto folder = value.find("folder"); folder != value.end() && folder->is_string()) {
      item.folder = folder->get<std::string>();
      if (!item.folder.is_absolute()) item.folder.clear();
    }
    item.error = value.at("error").get<std::string>();
    item.done_bytes = value.at("doneBytes").get<std::uint64_t>();
    item.total_bytes = value.at("totalBytes").get<std::uint64_t>();
    // A file name the host did not build (one that climbs out of the folder) is not kept.
    const std::filesystem::path file(item.file);
    // The file must be a non-empty relative path with no "." or ".." component. "series/01.zip" is
    // kept, while "a/../b" and "/tmp/x" are rejected.
    if (item.file.empty() || file.is_absolute()) return std::nullopt;
    for (const auto& part : file) {
      if (part == ".." || part == ".") return std::nullopt;
    }
    return item;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

Index load_index(const std::filesystem::path& data_directory,
                 const std::filesystem::path& default_folder) {
  Index index{default_folder, {}, 1};
  platform::HeldFolder folder(data_directory);
  // An unreadable data directory, a missing file or a bad file each give the empty index with the
  // default folder and next_id 1.
  if (!folder.held()) return index;
  platform::HeldFolder::Read read = folder.read(kIndexFile, kIndexLimit);
  if (read.error || read.not_regular || read.too_large) return index;
  // Parsing without exceptions makes invalid JSON a discarded value, which fails the object check.
  nlohmann::json stored = nlohmann::json::parse(read.bytes, nullptr, false);
  if (!stored.is_object()) return index;
  if (auto found = stored.find("folder"); found != stored.end() && found->is_string()) {
    std::filesystem::path path(found->get<std::string>());
    if (path.is_absolute()) index.folder = path;
  }
  if (auto found = stored.find("items"); found != stored.end() && found->is_array()) {
    for (const auto& entry : *found) {
      // A bad entry is skipped alone, and the others are still loaded.
      if (auto item = item_from_json(entry)) {
        // Stored ids 4 and 9 give next_id 10, so new items never reuse a stored id.
        index.next_id = std::max(index.next_id, item->id + 1);
        index.items.push_back(std::move(*item));
      }
    }
  }
  return index;
}

int save_index(const std::filesystem::path& data_directory, const Index& index) {
  std::error_code error;
  std::filesystem::create_directories(data_directory, error);
  if (error) return error.value();
  platform::HeldFolder folder(data_directory);
  // Falls back to EIO when errno holds no error.
  if (!folder.held()) return errno ? errno : EIO;
  nlohmann::json items = nlohmann::json::array();
  for (const Item& item : index.items) items.push_back(item_json(item));
  const nlohmann::json stored{{"folder", index.folder.string()}, {"items", std::move(items)}};
  // With error_handler_t::replace, invalid UTF-8 in any string is replaced with U+FFFD instead of
  // making dump throw.
  return folder.replace(kIndexFile,
                        stored.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                        std::nullopt, ".downloads.json.");
}

}  // namespace sorvani::services::downloads
