/*
 * Implements the updater's commands as tasks on one worker queue. check takes the first feed that
 * yields a release and stores it under a resource id with its package entry; download and install
 * then look that id up. A Handle keeps the release, the chosen entry and, after a verified
 * download, the package file under its own mutex. Exceptions in any task become failure replies
 * through answer_failures. A successful system installation restarts the application and keeps its
 * responder unanswered.
 */
#include "updater/updater.hpp"

#include <curl/curl.h>

#include <limits>
#include <optional>
#include <string>

#include "updater/error.hpp"
#include "updater/release.hpp"
#include "updater/transfer.hpp"

namespace sorvani::updater {

// A release found by a check, and its verified package once downloaded.
class Updater::Handle : public services::Resource {
 public:
  Handle(Release release, PackageEntry package)
      : release(std::move(release)), entry(std::move(package)) {}

  // Closing the handle removes a downloaded package that was not handed over.
  void close() override {
    std::lock_guard lock(mutex_);
    package_.reset();
  }

  void keep(std::shared_ptr<PackageFile> package) {
    std::lock_guard lock(mutex_);
    package_ = std::move(package);
  }

  // Returns a copy of the shared_ptr, so the file stays referenced while install uses it even if
  // close() runs meanwhile.
  std::shared_ptr<PackageFile> package() const {
    std::lock_guard lock(mutex_);
    return package_;
  }

  const Release release;
  const PackageEntry entry;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<PackageFile> package_;
};

namespace {

// Used when no endpoint threw, for example when every endpoint answered a non-2xx status or the
// list is empty.
constexpr const char* kNoReleaseFound = "Could not fetch a valid release JSON from the remote";

// Runs `work`; when it throws, the failure's text is the answer.
template <typename Work>
void answer_failures(const bridge::Responder& respond, Work&& work) {
  // Only std::exception is caught; the reply carries its what() text.
  try {
    work();
  } catch (const std::exception& error) {
    respond(bridge::Reply::failure(error.what()));
  }
}

bridge::Json optional_json(const std::optional<std::string>& text) {
  return text ? bridge::Json(*text) : bridge::Json(nullptr);
}

}  // namespace

// Members initialise in declaration order, and public_key_ and current_version_ read deps_.config,
// so deps_ must stay declared before them. The user agent becomes, for example,
// "Sorvani-Updater/1.2.0".
Updater::Updater(services::ResourceTable& resources, UpdaterDeps deps)
    : resources_(resources),
      deps_(std::move(deps)),
      public_key_(parse_public_key(deps_.config.public_key)),
      current_version_(parse_version(deps_.config.current_version)),
      user_agent_("Sorvani-Updater/" + deps_.config.current_version) {
  if (!current_version_)
    throw UpdateError("the updater's current version is not a semantic version");
}

// curl_ is the first member, so global init precedes every transfer and cleanup runs only after
// work_ has stopped.
Updater::CurlLibrary::CurlLibrary() { curl_global_init(CURL_GLOBAL_DEFAULT); }

Updater::CurlLibrary::~CurlLibrary() { curl_global_cleanup(); }

// Set in the body, before any member is destroyed; work_, declared last, is destroyed first and
// waits for the task under way.
Updater::~Updater() {
  // The running task's transfer ends at its next progress check; the queue then stops.
  stopping_ = true;
}

void Updater::check(bridge::Responder respond) {
  work_.post([this, respond = std::move(respond)] {
    answer_failures(respond, [&] { respond(bridge::Reply::json(find_release())); });
  });
}

bridge::Json Updater::find_release() {
  const Config& config = deps_.config;
  std::optional<std::string> failure;
  std::optional<Release> release;
  // Endpoints are tried in order. A 204 at once means there is no update. A non-2xx status moves
  // on without recording a failure. A thrown UpdateError is recorded before moving on. The first
  // parsed release ends the loop.
  for (const std::string& endpoint : config.endpoints) {
    try {
      HttpAnswer answer = https_get(fill_placeholders(endpoint, config), "application/json",
                                    user_agent_, stopping_, config.max_feed_size);
      if (answer.status == 204) return nullptr;
      if (answer.status < 200 || answer.status > 299) continue;
      release = parse_release(answer.body);
      break;
    } catch (const UpdateError& error) {
      failure = error.what();
    }
  }
  // The text is the last recorded endpoint failure.
  if (!release) throw UpdateError(failure.value_or(kNoReleaseFound));

  // An equal or older version answers null and creates no handle; if select_package throws,
  // nothing has been added to the table.
  if (release->version <= *current_version_) return nullptr;
  PackageEntry entry = select_package(release->document, config);
  auto handle = std::make_shared<Handle>(std::move(*release), std::move(entry));
  std::uint32_t rid = resources_.add(handle);
  return bridge::Json{
      {"rid", rid},
      {"version", handle->release.version.to_string()},
      {"currentVersion", config.current_version},
      {"date", optional_json(handle->release.date)},
      {"body", optional_json(handle->release.notes)},
      {"rawJson", handle->release.document},
  };
}

std::shared_ptr<Updater::Handle> Updater::handle(std::int64_t rid) const {
  std::shared_ptr<Handle> found;
  // Rejects negative ids and ids above the uint32 range before narrowing, so 4294967297 cannot
  // wrap to 1.
  if (rid >= 0 && rid <= std::numeric_limits<std::uint32_t>::max()) {
    found = resources_.get<Handle>(static_cast<std::uint32_t>(rid));
  }
  if (!found) throw UpdateError("no update is open under resource id " + std::to_string(rid));
  return found;
}

void Updater::fetch_package(Handle& handle) {
  // Written to its private folder as it arrives and verified there; removed again on failure.
  auto package = std::make_shared<PackageFile>(handle.entry.url, deps_.config);
  long status = https_download(handle.entry.url, "application/octet-stream", user_agent_, stopping_,
                               deps_.config.max_package_size, package->descriptor());
  // The status is known only after the transfer, so a non-2xx body has already been written to the
  // file when this throws.
  if (status < 200 || status > 299) {
    throw UpdateError("the update package download answered with status " + std::to_string(status));
  }
  package->finish_writing();
  // The package is kept with the handle only after verification returns; a throw before that
  // leaves it owned only by this function. A second download replaces an earlier package.
  verify_file_signature(package->path(), handle.entry.signature, public_key_);
  handle.keep(std::move(package));
}

void Updater::install_package(Handle& handle, const bridge::Responder& respond) {
  auto package = handle.package();
  if (!package) throw UpdateError("the update has not been downloaded");
  switch (hand_over(package->path(), deps_.installers, stopping_)) {
    case HandedOver::opened_on_desktop:
      // The desktop's installer reads the package after this call.
      package->keep();
      respond(bridge::Reply::json({{"handedTo", "desktop"}}));
      return;
    case HandedOver::installed:
      // The restart is requested before the responder is stored; the installed case then falls
      // through to the queueing below.
      deps_.restart_application();
      break;
  }
  // The responder is stored instead of called, so the page's call stays open while the process
  // ends; mutex_ guards unanswered_.
  std::lock_guard lock(mutex_);
  unanswered_.push_back(respond);
}

void Updater::download(std::int64_t rid, bridge::Responder respond) {
  work_.post([this, rid, respond = std::move(respond)] {
    answer_failures(respond, [&] {
      // handle() throws for an unknown rid, and that becomes the failure reply.
      fetch_package(*handle(rid));
      respond(bridge::Reply::null());
    });
  });
}

void Updater::install(std::int64_t rid, bridge::Responder respond) {
  work_.post([this, rid, respond = std::move(respond)] {
    answer_failures(respond, [&] { install_package(*handle(rid), respond); });
  });
}

void Updater::download_and_install(std::int64_t rid, bridge::Responder respond) {
  work_.post([this, rid, respond = std::move(respond)] {
    answer_failures(respond, [&] {
      // Holding the shared_ptr keeps the handle alive across both steps, even if its resource is
      // closed in between.
      std::shared_ptr<Handle> found = handle(rid);
      fetch_package(*found);
      install_package(*found, respond);
    });
  });
}

void register_updater(bridge::Dispatcher& dispatcher, services::ResourceTable& resources,
                      UpdaterDeps deps) {
  // Each command captures the shared_ptr, so the updater lives as long as the dispatcher keeps the
  // commands.
  auto updater = std::make_shared<Updater>(resources, std::move(deps));
  dispatcher.add("updater.check",
                 [updater](const bridge::Args&, const bridge::Caller&, bridge::Responder respond) {
                   updater->check(std::move(respond));
                 });
  dispatcher.add("updater.download", [updater](const bridge::Args& args, const bridge::Caller&,
                                               bridge::Responder respond) {
    updater->download(args.integer("rid"), std::move(respond));
  });
  dispatcher.add("updater.install", [updater](const bridge::Args& args, const bridge::Caller&,
                                              bridge::Responder respond) {
    updater->install(args.integer("rid"), std::move(respond));
  });
  dispatcher.add(
      "updater.downloadAndInstall",
      [updater](const bridge::Args& args, const bridge::Caller&, bridge::Responder respond) {
        updater->download_and_install(args.integer("rid"), std::move(respond));
      });
}

}  // namespace sorvani::updater
