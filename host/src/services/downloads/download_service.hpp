#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "permissions/permissions.hpp"
#include "services/downloads/download_item.hpp"
#include "services/downloads/file_transfer.hpp"

namespace sorvani::services::downloads {

struct DownloadOptions {
  // Where the index file lives.
  std::filesystem::path data_directory;
  // Where the files go until the user picks another folder.
  std::filesystem::path default_folder;
  // The addresses downloads may come from.
  permissions::Scope scope;
  TransferOptions transfer;
  int max_transfers = 2;
  // The shortest time between two announcements of the list.
  std::chrono::milliseconds announce_interval{250};
};

// A finished file the page may play or read.
struct LocalFile {
  std::filesystem::path path;
  Kind kind = Kind::episode;
};

// A command's answer: its JSON value, or the user's text for why it was refused.
using Result = std::variant<nlohmann::json, std::string>;

// Downloads episodes and chapters to the download folder, at most `max_transfers` at once in
// queue order, each into "{name}.part" renamed once whole. The queue and every item's state are
// kept in an index file in the data folder, rewritten whole at each change, so a restart (or a
// kill) loses nothing: unfinished items continue when the service starts again, from the bytes
// on disk. The list is announced through `announce` (from a thread of the service's own) after
// every change, at most once per `announce_interval`.
class DownloadService {
 public:
  using Announce = std::function<void(const nlohmann::json& list)>;
  DownloadService(DownloadOptions options, Announce announce);
  // Stops the transfers, leaving them to continue at the next start, and waits for the threads.
  ~DownloadService();
  DownloadService(const DownloadService&) = delete;
  DownloadService& operator=(const DownloadService&) = delete;

  // {kind, url | pages, referer?, headers?, title, number, itemId, seriesId?, poster?} → the
  // item; an item already there for the same episode or chapter is answered as it is.
  Result enqueue(const nlohmann::json& args);
  Result pause(std::uint64_t id);
  // Continues a paused or failed item from its bytes on disk, or fetches a missing file again.
  Result resume(std::uint64_t id);
  // Stops an unfinished item and forgets it with its partial file.
  Result cancel(std::uint64_t id);
  // Forgets an item and deletes its file.
  Result remove(std::uint64_t id);
  // {folder, items, usedBytes, revision}; `revision` grows with every change, so of two lists
  // (an answer and an announcement) the one with the larger is the newer. A finished file removed
  // outside the application is marked missing here.
  nlohmann::json list();
  // Moves future downloads to `folder` (files already there stay where they are).
  Result set_folder(const std::filesystem::path& folder);
  std::filesystem::path folder() const;
  // The finished file of item `id`, the only files the page may reach.
  std::optional<LocalFile> local_file(std::uint64_t id) const;

 private:
  struct Running {
    std::atomic<bool> stop{false};
    // What the item becomes once its transfer has stopped.
    enum class Then { pause, forget, shutdown } then = Then::shutdown;
    std::chrono::steady_clock::time_point sampled_at;
    std::uint64_t sampled_bytes = 0;
    double speed = 0;
  };

  void work();
  void announce_loop();
  // Marks the list changed; `store` also has the index written.
  void changed(bool store);
  Item* find(std::uint64_t id);
  const Item* find(std::uint64_t id) const;
  nlohmann::json list_json() const;
  nlohmann::json page_json(const Item& item) const;
  std::filesystem::path part_path(const Item& item) const;
  // Where the item's finished file is.
  std::filesystem::path file_path(const Item& item) const;
  std::string unique_file(Kind kind, const std::string& title, const std::string& number) const;
  TransferOutcome run(const Item& item, const std::shared_ptr<Running>& running);
  void forget(std::uint64_t id);

  DownloadOptions options_;
  Announce announce_;

  mutable std::mutex mutex_;
  std::condition_variable work_changed_;
  std::condition_variable announce_changed_;
  Index index_;
  std::map<std::uint64_t, std::shared_ptr<Running>> running_;
  bool stopping_ = false;
  // Counts the changes, so that the page can tell the newer of two lists.
  std::uint64_t revision_ = 0;
  bool dirty_ = false;
  bool store_ = false;

  std::vector<std::thread> workers_;
  std::thread announcer_;
};

}  // namespace sorvani::services::downloads
