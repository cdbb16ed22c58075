#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sorvani::services::downloads {

enum class Kind { episode, chapter };
enum class State { queued, running, paused, done, failed, missing };

// One download as the index keeps it. The page names what to fetch and how to call it; the
// host alone names the file, `file`, relative to the download folder.
struct Item {
  std::uint64_t id = 0;
  Kind kind = Kind::episode;
  // The page's own name for the episode or chapter, and for its series.
  std::string item_id;
  std::string series_id;
  std::string title;
  std::string number;
  std::string poster;
  // The video's address, or the chapter's page images in reading order.
  std::vector<std::string> urls;
  std::string referer;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string file;
  // The download folder `file` lies in: the one set when the item was queued.
  std::filesystem::path folder;
  State state = State::queued;
  std::string error;
  std::uint64_t done_bytes = 0;
  // 0 while the size is not known.
  std::uint64_t total_bytes = 0;
};

const char* kind_name(Kind kind);
std::optional<Kind> kind_named(std::string_view name);
const char* state_name(State state);

// What the page is told of the item: everything but how it is fetched and where it is stored.
nlohmann::json item_summary(const Item& item);
// The item as the index file stores it.
nlohmann::json item_json(const Item& item);
// The item the index stored, or nullopt for an entry that does not hold one (a hand-edited file
// loses only that entry).
std::optional<Item> item_from_json(const nlohmann::json& value);

// The download index: the folder the files go to and the items in queue order.
struct Index {
  std::filesystem::path folder;
  std::vector<Item> items;
  std::uint64_t next_id = 1;
};

// The index in `data_directory`/downloads.json; an index with `default_folder` and no items when
// the file is missing or unreadable.
Index load_index(const std::filesystem::path& data_directory,
                 const std::filesystem::path& default_folder);
// Stores the index in one atomic replacement; 0 or the system's error number.
int save_index(const std::filesystem::path& data_directory, const Index& index);

}  // namespace sorvani::services::downloads
