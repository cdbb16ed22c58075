/*
 * Runs the download queue. Commands add, pause, resume, cancel and remove items under one mutex,
 * while `max_transfers` worker threads each take the first queued item, fetch it outside the lock
 * into its .part file and rename it once it is whole. Every change goes through `changed()`, which
 * bumps the revision and wakes the announcer thread. That thread batches changes, writes the index
 * when a change asked for it, and hands the list JSON to the announce callback. Each running
 * transfer has a shared `Running` record: commands use it to ask the transfer to stop and to say
 * what the item becomes afterwards, and progress stores its speed there.
 */
#include "services/downloads/download_service.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

#include "services/downloads/chapter_archive.hpp"
#include "services/downloads/safe_names.hpp"

namespace sorvani::services::downloads {

namespace {

// Limits on what `enqueue` accepts from the page: each text field, each address, the number of
// chapter pages and the number of header entries.
constexpr std::size_t kMaxText = 1000;
constexpr std::size_t kMaxUrl = 8192;
constexpr std::size_t kMaxPages = 2000;
constexpr std::size_t kMaxHeaders = 16;
constexpr const char* kUnknownItem = "Unduhan ini tidak ada.";

// Absent and null both count as missing, so an optional field comes back empty. A present value
// that is not a string, or is longer than `kMaxText`, throws `invalid_argument`.
std::string text_arg(const nlohmann::json& args, const char* key, bool required) {
  auto found = args.find(key);
  if (found == args.end() || found->is_null()) {
    if (required) throw std::invalid_argument(std::string("missing ") + key);
    return {};
  }
  if (!found->is_string()) throw std::invalid_argument(std::string(key) + " must be a string");
  std::string value = found->get<std::string>();
  if (value.size() > kMaxText) throw std::invalid_argument(std::string(key) + " is too long");
  return value;
}

// A header name must be 1 to 64 characters, each an ASCII letter, a digit, '-' or '_'.
bool header_name_ok(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  return std::all_of(name.begin(), name.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; });
}

// CR, LF and NUL are refused so that a value cannot end its header line and start another. The
// three-character string is built with its length because the literal alone would stop at the NUL.
bool header_value_ok(const std::string& value) {
  return value.size() <= kMaxText &&
         value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Whether anything stands at `path`, a link included.
bool taken_on_disk(const std::filesystem::path& path) {
  // `lstat` rather than `stat`, so a link whose target is gone still counts as taken.
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

bool unfinished(State state) {
  return state == State::queued || state == State::running || state == State::paused ||
         state == State::failed;
}

}  // namespace

DownloadService::DownloadService(DownloadOptions options, Announce announce)
    : options_(std::move(options)), announce_(std::move(announce)) {
  index_ = load_index(options_.data_directory, options_.default_folder);
  // No worker or announcer exists yet, so the index is adjusted here without the lock. These
  // adjustments are stored only when a later change calls `changed(true)`.
  for (Item& item : index_.items) {
    // A transfer that was running when the application ended continues.
    if (item.state == State::running) item.state = State::queued;
    // A finished file deleted while the application was closed shows as missing, which `resume`
    // turns into a fresh fetch.
    if (item.state == State::done && !taken_on_disk(file_path(item))) {
      item.state = State::missing;
    }
  }
  // Workers start only after the states above are final, so none of them meets an item still
  // marked running.
  for (int i = 0; i < options_.max_transfers; ++i) workers_.emplace_back([this] { work(); });
  announcer_ = std::thread([this] { announce_loop(); });
}

DownloadService::~DownloadService() {
  {
    // Every running transfer is told to stop with `Then::shutdown`, so its worker leaves the item
    // queued and it continues at the next start.
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (auto& [id, running] : running_) {
      running->then = Running::Then::shutdown;
      running->stop = true;
    }
  }
  // Both waits test `stopping_`, so idle workers return and the announcer flushes any pending
  // change before it ends. The joins then wait for the running transfers to come back from their
  // stop.
  work_changed_.notify_all();
  announce_changed_.notify_all();
  for (auto& worker : workers_) worker.join();
  announcer_.join();
}

Item* DownloadService::find(std::uint64_t id) {
  auto found = std::find_if(index_.items.begin(), index_.items.end(),
                            [id](const Item& item) { return item.id == id; });
  return found == index_.items.end() ? nullptr : &*found;
}

const Item* DownloadService::find(std::uint64_t id) const {
  // Like the mutable overload, it is called with `mutex_` held. The pointer it returns points into
  // `index_.items` and is valid only until that vector changes.
  return const_cast<DownloadService*>(this)->find(id);
}

void DownloadService::changed(bool store) {
  // Called with `mutex_` held. `revision_` rises on every call, progress included. `store_` stays
  // set until the announcer takes it, so a progress step (store false) that comes after a state
  // change does not cancel the write.
  ++revision_;
  store_ = store_ || store;
  // While the list is already marked the announcer has been woken: waking it again at every
  // progress step would only cost the transfer a switch of threads each time.
  if (!std::exchange(dirty_, true)) announce_changed_.notify_one();
}

std::filesystem::path DownloadService::file_path(const Item& item) const {
  // An item without a folder of its own falls back to the current download folder.
  return (item.folder.empty() ? index_.folder : item.folder) / item.file;
}

std::filesystem::path DownloadService::part_path(const Item& item) const {
  std::filesystem::path path = file_path(item);
  path += ".part";
  return path;
}

std::string DownloadService::unique_file(Kind kind, const std::string& title,
                                         const std::string& number) const {
  // For title "X" and number "3", an episode's stem is "X - Ep 3" with ".mp4", under "Anime/" plus
  // safe_name("X"). A chapter uses " - Chapter ", ".cbz" and "Komik/" instead.
  const bool episode = kind == Kind::episode;
  const std::string folder = std::string(episode ? "Anime" : "Komik") + "/" + safe_name(title);
  const std::string stem = title + (episode ? " - Ep " : " - Chapter ") + number;
  const std::string extension = episode ? ".mp4" : ".cbz";
  // Names are compared without case, so that two titles differing only in case keep apart on a
  // file system that ignores it too.
  const auto taken = [&](const std::string& file) {
    const std::string key = lower(file);
    // A name is taken when any item in the index has it, whatever folder that item lies in. It is
    // also taken when the file or its .part already stands in the current folder.
    const bool indexed = std::any_of(index_.items.begin(), index_.items.end(),
                                     [&](const Item& item) { return lower(item.file) == key; });
    return indexed || taken_on_disk(index_.folder / file) ||
           taken_on_disk(index_.folder / std::filesystem::path(file + ".part"));
  };
  std::string file = folder + "/" + safe_name(stem, extension);
  // The first free name wins: the plain one, then `numbered_name` with n = 2, 3 and so on.
  for (int n = 2; taken(file); ++n) file = folder + "/" + numbered_name(stem, extension, n);
  return file;
}

Result DownloadService::enqueue(const nlohmann::json& args) {
  if (!args.is_object()) throw std::invalid_argument("arguments must be an object");
  // Every argument check runs before the lock is taken. Malformed input throws `invalid_argument`,
  // while an address outside `options_.scope` is answered with its refusal text instead of an
  // item.
  Item item;
  auto kind = kind_named(text_arg(args, "kind", true));
  if (!kind) throw std::invalid_argument("kind must be \"episode\" or \"chapter\"");
  item.kind = *kind;
  item.title = text_arg(args, "title", true);
  item.number = text_arg(args, "number", true);
  item.item_id = text_arg(args, "itemId", true);
  item.series_id = text_arg(args, "seriesId", false);
  item.poster = text_arg(args, "poster", false);
  item.referer = text_arg(args, "referer", false);
  if (item.kind == Kind::episode) {
    item.urls.push_back(text_arg(args, "url", true));
  } else {
    auto pages = args.find("pages");
    // A chapter needs 1 to `kMaxPages` page addresses, kept in the order given.
    if (pages == args.end() || !pages->is_array() || pages->empty() || pages->size() > kMaxPages) {
      throw std::invalid_argument("pages must be a list of 1 to 2000 addresses");
    }
    for (const auto& page : *pages) {
      if (!page.is_string()) throw std::invalid_argument("pages must hold strings");
      item.urls.push_back(page.get<std::string>());
    }
  }
  // Every address, and the referer below, must lie in the allowed scope. The first refused one
  // ends the call before anything is queued.
  for (const std::string& url : item.urls) {
    if (url.size() > kMaxUrl) throw std::invalid_argument("an address is too long");
    if (auto refusal = permissions::url_refusal(options_.scope, url)) return *refusal;
  }
  if (!item.referer.empty()) {
    if (auto refusal = permissions::url_refusal(options_.scope, item.referer)) return *refusal;
  }
  if (auto headers = args.find("headers"); headers != args.end() && !headers->is_null()) {
    if (!headers->is_object() || headers->size() > kMaxHeaders) {
      throw std::invalid_argument("headers must be an object of at most 16 entries");
    }
    for (const auto& [name, value] : headers->items()) {
      if (!value.is_string() || !header_name_ok(name) ||
          !header_value_ok(value.get<std::string>())) {
        throw std::invalid_argument("header " + name + " is not allowed");
      }
      const std::string key = lower(name);
      // The name is compared in lower case, so "Range" or "HOST" are refused too. The transfer
      // sets Range itself to continue a partial file.
      if (key == "range" || key == "host" || key == "content-length") {
        throw std::invalid_argument("header " + name + " is set by the host");
      }
      item.headers.emplace_back(name, value.get<std::string>());
    }
  }
  // An empty title is present, so `text_arg` accepts it; it is caught only here.
  if (item.title.empty()) throw std::invalid_argument("title must not be empty");

  std::lock_guard lock(mutex_);
  for (const Item& known : index_.items) {
    // There is one item per kind and page id. Asking again returns the existing item in whatever
    // state it is in, even failed or paused, and queues nothing.
    if (known.kind == item.kind && known.item_id == item.item_id) return page_json(known);
  }
  // The id and the file name are chosen under the lock, so two concurrent `enqueue` calls cannot
  // get the same id or name.
  item.id = index_.next_id++;
  item.file = unique_file(item.kind, item.title, item.number);
  // The item keeps the folder current at queue time, so a later `set_folder` does not change where
  // its file is looked for.
  item.folder = index_.folder;
  index_.items.push_back(std::move(item));
  changed(true);
  // One new queued item needs only one idle worker.
  work_changed_.notify_one();
  return page_json(index_.items.back());
}

Result DownloadService::pause(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  Item* item = find(id);
  if (!item) return std::string(kUnknownItem);
  // A running transfer is only asked to stop, and its worker sets the item to paused later, so
  // this answer still shows it running. States other than running and queued are left as they are.
  if (item->state == State::running) {
    auto& running = running_.at(id);
    running->then = Running::Then::pause;
    running->stop = true;
  } else if (item->state == State::queued) {
    item->state = State::paused;
    changed(true);
  }
  return page_json(*item);
}

Result DownloadService::resume(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  Item* item = find(id);
  if (!item) return std::string(kUnknownItem);
  // `stop` stays set, so the transfer still ends. With `then` back at shutdown, its worker marks
  // the item queued rather than paused, and a worker then starts it again from its bytes on disk.
  if (item->state == State::running) {
    // Paused a moment ago and not yet stopped: it simply goes on.
    running_.at(id)->then = Running::Then::shutdown;
    return page_json(*item);
  }
  if (item->state == State::paused || item->state == State::failed ||
      item->state == State::missing) {
    // A missing file starts from zero. A paused or failed item keeps `done_bytes`, and its
    // transfer continues from the .part file's length.
    if (item->state == State::missing) item->done_bytes = 0;
    item->state = State::queued;
    item->error.clear();
    changed(true);
    work_changed_.notify_one();
  }
  return page_json(*item);
}

void DownloadService::forget(std::uint64_t id) {
  // Callers hold `mutex_`. The item leaves the queue and the index is stored.
  std::erase_if(index_.items, [id](const Item& item) { return item.id == id; });
  changed(true);
}

Result DownloadService::cancel(std::uint64_t id) {
  {
    std::lock_guard lock(mutex_);
    const Item* item = find(id);
    if (!item) return std::string(kUnknownItem);
    // Cancel differs from remove only in refusing done items, so it never deletes a finished file.
    if (item->state == State::done) return std::string("Unduhan ini sudah selesai.");
  }
  return remove(id);
}

Result DownloadService::remove(std::uint64_t id) {
  std::filesystem::path file;
  {
    std::lock_guard lock(mutex_);
    Item* item = find(id);
    if (!item) return std::string(kUnknownItem);
    // Unfinished items have at most a .part file. Done and missing items point at the finished
    // file; for a missing item that file is absent, and the resulting no-such-file error is
    // ignored below.
    if (unfinished(item->state)) {
      if (item->state == State::running) {
        // A running item is forgotten by its worker once the transfer stops, and the worker also
        // deletes the .part. This answer comes back before that happens.
        auto& running = running_.at(id);
        running->then = Running::Then::forget;
        running->stop = true;
        return nlohmann::json(nullptr);
      }
      file = part_path(*item);
    } else {
      file = file_path(*item);
    }
    forget(id);
  }
  // The file is deleted after the lock is released, so disk work does not hold up other callers. A
  // file that is already gone is not an error.
  std::error_code error;
  std::filesystem::remove(file, error);
  if (error && error != std::errc::no_such_file_or_directory) {
    return std::string("File tidak bisa dihapus: ") + error.message();
  }
  return nlohmann::json(nullptr);
}

nlohmann::json DownloadService::list() {
  // Paths are checked on disk outside the lock. The lock is then taken again, and an item is
  // marked missing only if it still exists and is still done, since it may have been removed or
  // resumed in between.
  std::vector<std::pair<std::uint64_t, std::filesystem::path>> finished;
  {
    std::lock_guard lock(mutex_);
    for (const Item& item : index_.items) {
      if (item.state == State::done) finished.emplace_back(item.id, file_path(item));
    }
  }
  std::vector<std::uint64_t> gone;
  for (const auto& [id, path] : finished) {
    if (!taken_on_disk(path)) gone.push_back(id);
  }
  std::lock_guard lock(mutex_);
  for (std::uint64_t id : gone) {
    if (Item* item = find(id); item && item->state == State::done) {
      item->state = State::missing;
      changed(true);
    }
  }
  return list_json();
}

Result DownloadService::set_folder(const std::filesystem::path& folder) {
  if (!folder.is_absolute()) throw std::invalid_argument("folder must be an absolute path");
  std::lock_guard lock(mutex_);
  // Refused while any transfer runs or any item is queued, paused or failed. Done and missing
  // items keep their own folder and are not moved.
  if (!running_.empty() || std::any_of(index_.items.begin(), index_.items.end(),
                                       [](const Item& item) { return unfinished(item.state); })) {
    return std::string("Folder tidak bisa diganti selagi ada unduhan yang belum selesai.");
  }
  index_.folder = folder;
  changed(true);
  return list_json();
}

std::filesystem::path DownloadService::folder() const {
  std::lock_guard lock(mutex_);
  return index_.folder;
}

std::optional<LocalFile> DownloadService::local_file(std::uint64_t id) const {
  std::lock_guard lock(mutex_);
  const Item* item = find(id);
  // Only a done item yields a path, so a .part file or a missing file is never handed to the page.
  if (!item || item->state != State::done) return std::nullopt;
  return LocalFile{file_path(*item), item->kind};
}

nlohmann::json DownloadService::page_json(const Item& item) const {
  double speed = 0;
  // Speed comes from `running_`, so it is 0 for every item that is not being transferred.
  if (auto found = running_.find(item.id); found != running_.end()) speed = found->second->speed;
  nlohmann::json json = item_summary(item);
  // `pages` is the chapter's page count, or 0 for an episode. `speed` is in bytes per second,
  // truncated to a whole number.
  json["pages"] = item.kind == Kind::chapter ? item.urls.size() : 0;
  json["speed"] = static_cast<std::uint64_t>(speed);
  return json;
}

nlohmann::json DownloadService::list_json() const {
  nlohmann::json items = nlohmann::json::array();
  std::uint64_t used = 0;
  for (const Item& item : index_.items) {
    items.push_back(page_json(item));
    // `usedBytes` sums `total_bytes` of done items only; missing and unfinished items add nothing.
    if (item.state == State::done) used += item.total_bytes;
  }
  return {{"folder", index_.folder.string()},
          {"items", std::move(items)},
          {"usedBytes", used},
          {"revision", revision_}};
}

TransferOutcome DownloadService::run(const Item& item, const std::shared_ptr<Running>& running) {
  const std::uint64_t id = item.id;
  // Runs on the worker's thread outside `mutex_`, so it takes the lock itself on every call.
  const auto progress = [this, id, running](std::uint64_t done, std::uint64_t total) {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    // Speed is resampled at most every half second as an even blend of the old value and the
    // latest rate. Example: with 1,000,000 bytes at the last sample and 3,000,000 now after 1.0 s,
    // the latest rate is 2,000,000 B/s; a previous speed of 1,000,000 becomes 1,500,000.
    const auto elapsed = std::chrono::duration<double>(now - running->sampled_at).count();
    if (elapsed >= 0.5) {
      // `min` keeps the difference from wrapping when `done` falls below the sample, as when a
      // server answers 200 and the file starts over.
      const double recent =
          static_cast<double>(done - std::min(done, running->sampled_bytes)) / elapsed;
      running->speed = running->speed == 0 ? recent : running->speed * 0.5 + recent * 0.5;
      running->sampled_at = now;
      running->sampled_bytes = done;
    }
    // The item may have been forgotten meanwhile. Progress marks the list changed without storing
    // it, so byte counts alone never rewrite the index file.
    if (Item* current = find(id);
        current && (current->done_bytes != done || current->total_bytes != total)) {
      current->done_bytes = done;
      current->total_bytes = total;
      changed(false);
    }
  };
  std::filesystem::path part;
  {
    std::lock_guard lock(mutex_);
    // `part_path` reads `index_.folder` when the item has no folder of its own, so it is called
    // under the lock.
    part = part_path(item);
  }
  if (item.kind == Kind::chapter) {
    return fetch_chapter(item, part, options_.transfer, running->stop, progress);
  }
  // An episode has exactly one address, the one `enqueue` pushed.
  return fetch_to_file({item.urls.front(), item.referer, item.headers}, part, options_.transfer,
                       running->stop, progress);
}

void DownloadService::work() {
  std::unique_lock lock(mutex_);
  while (true) {
    Item* next = nullptr;
    // Waits until the service is stopping or some item is queued, and takes the first queued item
    // in index order, which is queue order. `next` is set inside the predicate, so it is fresh
    // each time the wait returns.
    work_changed_.wait(lock, [&] {
      if (stopping_) return true;
      auto found = std::find_if(index_.items.begin(), index_.items.end(),
                                [](const Item& item) { return item.state == State::queued; });
      next = found == index_.items.end() ? nullptr : &*found;
      return next != nullptr;
    });
    if (stopping_) return;
    next->state = State::running;
    next->error.clear();
    auto running = std::make_shared<Running>();
    running->sampled_at = std::chrono::steady_clock::now();
    // The speed sample starts from the bytes already done, so a resumed transfer's first rate
    // counts only new bytes.
    running->sampled_bytes = next->done_bytes;
    running_[next->id] = running;
    // The item is copied before the lock is dropped, because `next` points into `index_.items`,
    // which other calls may grow or shrink during the transfer.
    const Item item = *next;
    const std::filesystem::path final_path = file_path(item);
    const std::filesystem::path part = part_path(item);
    changed(true);

    // Both the transfer and the rename of the whole .part to its final name happen without the
    // lock.
    lock.unlock();
    TransferOutcome outcome = run(item, running);
    std::string rename_error;
    if (outcome.kind == TransferOutcome::Kind::complete &&
        std::rename(part.c_str(), final_path.c_str()) != 0) {
      rename_error = write_failure(errno);
    }
    lock.lock();

    // The item is looked up again by id, since it may have moved or been erased while the lock was
    // released.
    running_.erase(item.id);
    Item* current = find(item.id);
    if (!current) continue;
    if (outcome.kind == TransferOutcome::Kind::stopped) {
      // `remove` asked for this item, so it is forgotten and its .part is deleted, the deletion
      // running outside the lock.
      if (running->then == Running::Then::forget) {
        forget(item.id);
        lock.unlock();
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
        lock.lock();
        continue;
      }
      // A pause taken back while the transfer was stopping, or the end of the application: the
      // item waits to continue.
      current->state = running->then == Running::Then::pause ? State::paused : State::queued;
      // `done_bytes` takes the size on disk reported by the transfer, which is where the next run
      // continues.
      current->done_bytes = outcome.size;
    } else if (outcome.kind == TransferOutcome::Kind::complete && rename_error.empty()) {
      current->state = State::done;
      current->done_bytes = outcome.size;
      current->total_bytes = outcome.size;
    } else {
      current->state = State::failed;
      current->error = rename_error.empty() ? outcome.error : rename_error;
    }
    changed(true);
    // Wakes every idle worker to look for queued items again. During shutdown no worker is woken;
    // each one returns at its next wait.
    if (!stopping_) work_changed_.notify_all();
  }
}

void DownloadService::announce_loop() {
  std::unique_lock lock(mutex_);
  // Starting one interval in the past lets the first change go out without delay.
  auto last = std::chrono::steady_clock::now() - options_.announce_interval;
  while (true) {
    announce_changed_.wait(lock, [&] { return stopping_ || dirty_; });
    // The wait returned only because the service is stopping and nothing is pending, so the thread
    // ends. If a change is pending while stopping, the interval wait below is skipped and the
    // change is flushed first.
    if (!dirty_) return;
    // Changes that come within the interval go out together at its end.
    if (!stopping_) {
      announce_changed_.wait_until(lock, last + options_.announce_interval,
                                   [&] { return stopping_; });
    }
    // `store_` and `dirty_` are cleared under the lock before the slow work, so any change made
    // during the write or the callback marks the list again and gets its own pass.
    const bool store = std::exchange(store_, false);
    dirty_ = false;
    // The index is copied only when it must be written, so `save_index` and `announce_` run
    // without the lock.
    const Index snapshot = store ? index_ : Index{};
    nlohmann::json list = list_json();
    lock.unlock();
    if (store) {
      if (const int error = save_index(options_.data_directory, snapshot)) {
        std::fprintf(stderr, "downloads: the index could not be stored (error %d)\n", error);
      }
    }
    // The callback runs on this thread with `mutex_` released, so calling into the service from it
    // does not block on this thread's lock.
    announce_(list);
    last = std::chrono::steady_clock::now();
    lock.lock();
  }
}

}  // namespace sorvani::services::downloads
