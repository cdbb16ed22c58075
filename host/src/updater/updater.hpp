#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "bridge/dispatcher.hpp"
#include "services/resources/resource_table.hpp"
#include "services/work_queue.hpp"
#include "updater/config.hpp"
#include "updater/handover.hpp"
#include "updater/minisign.hpp"
#include "updater/version.hpp"

namespace sorvani::updater {

// What the updater needs from the application. The functions are called on the updater's
// worker thread, never on the main thread.
struct UpdaterDeps {
  // How a verified package is installed.
  Installers installers;
  // Asks the application to end and start its executable again, now the new version.
  std::function<void()> restart_application;
  Config config = compiled_config();
};

// The updater's work: check the feed, download and verify a release's package, install it.
// Every operation runs on the updater's own worker thread, one after another, and answers
// through its responder. A successful installation asks the application to start the new
// version, and leaves its call unanswered: the process is ending. A package
// opened on the desktop instead answers {handedTo: "desktop"}: the user finishes there.
class Updater {
 public:
  // `resources` must outlive the updater. Throws UpdateError when the public key is malformed.
  Updater(services::ResourceTable& resources, UpdaterDeps deps);
  // Cancels running transfers and waits for the worker.
  ~Updater();

  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;

  // Answers the update handle {rid, version, currentVersion, date, body, rawJson}, or null.
  void check(bridge::Responder respond);
  // Downloads the package of update `rid` into a private folder and verifies it there, keeping
  // it with the handle; answers null.
  void download(std::int64_t rid, bridge::Responder respond);
  // Installs the downloaded package of update `rid`.
  void install(std::int64_t rid, bridge::Responder respond);
  void download_and_install(std::int64_t rid, bridge::Responder respond);

 private:
  class Handle;
  // libcurl's global state, held for as long as the updater (its last member) is working.
  struct CurlLibrary {
    CurlLibrary();
    ~CurlLibrary();
  };

  bridge::Json find_release();
  std::shared_ptr<Handle> handle(std::int64_t rid) const;
  void fetch_package(Handle& handle);
  void install_package(Handle& handle, const bridge::Responder& respond);

  CurlLibrary curl_;
  services::ResourceTable& resources_;
  UpdaterDeps deps_;
  PublicKey public_key_;
  std::optional<Version> current_version_;
  std::string user_agent_;

  std::mutex mutex_;
  std::vector<bridge::Responder> unanswered_;
  // Cancels running transfers once the updater is ending.
  std::atomic<bool> stopping_ = false;
  // Last: it stops, waiting for the task under way, before everything the tasks use.
  services::WorkQueue work_;
};

// Registers updater.check, updater.download, updater.install and updater.downloadAndInstall.
// The commands keep the updater alive; `resources` must outlive `dispatcher`.
void register_updater(bridge::Dispatcher& dispatcher, services::ResourceTable& resources,
                      UpdaterDeps deps);

}  // namespace sorvani::updater
