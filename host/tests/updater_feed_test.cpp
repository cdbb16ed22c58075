/*
 * Exercises the updater's commands through a dispatcher against a release feed served over
 * loopback HTTPS. Each test publishes a release JSON and a package, starts the updater with fake
 * installers that record what they were given, and checks the replies, what was installed or
 * opened, and whether a restart was asked. FeedServer sends every GET through one handler that
 * counts hits, records the Accept header and answers from a route table, optionally in chunks. The
 * UpdaterService fixture feeds the signing key, size limits and endpoints into the updater; send
 * and call dispatch commands and wait on futures, and ends() races the restart promise against the
 * reply.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "bridge/dispatcher.hpp"
#include "identity.hpp"
#include "services/resources/resource_commands.hpp"
#include "services/resources/resource_table.hpp"
#include "support/https_server.hpp"
#include "support/temp_dir.hpp"
#include "updater/updater.hpp"
#include "updater_test_support.hpp"

namespace sorvani::updater {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using sorvani::testing::HttpsServer;
using sorvani::testing::read_file;
using sorvani::testing::ScopedEnv;
using sorvani::testing::SigningKey;

constexpr const char* kOrigin = sorvani::kEmbeddedOrigin;
// The failure expected when no endpoint yields a release, as with a 404 or a 500.
constexpr const char* kNoRelease = "Could not fetch a valid release JSON from the remote";
// Only guards against a hang; the calls answer in milliseconds.
constexpr auto kPatience = 60s;

// The release feed and its packages on a loopback HTTPS server, trusted through SSL_CERT_FILE
// while it lives. Unknown paths answer 404.
class FeedServer {
 public:
  FeedServer() {
    // The ".*" pattern sends every GET path to this one handler, so paths without a route still
    // get counted and answered 404.
    https_.server().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      ++hits_[request.path];
      // Only the last request's Accept header per path is kept.
      accept_[request.path] = request.get_header_value("Accept");
      auto route = routes_.find(request.path);
      if (route == routes_.end()) {
        response.status = 404;
        return;
      }
      response.status = route->second.first;
      std::string body = route->second.second;
      // An empty body means a bare status, as for 204.
      if (body.empty()) return;
      if (!chunked_.contains(request.path)) {
        response.set_content(body, "application/octet-stream");
        return;
      }
      // Without a Content-Length: the size shows only as the body arrives.
      response.set_chunked_content_provider(
          "application/octet-stream", [body](std::size_t offset, httplib::DataSink& sink) {
            // The body goes out in pieces of at most 8192 bytes: the 20024-byte test package is
            // sent as 8192, 8192 and 3640 bytes, and then done().
            if (offset < body.size()) {
              sink.write(body.data() + offset, std::min<std::size_t>(body.size() - offset, 8192));
            } else {
              sink.done();
            }
            return true;
          });
    });
    https_.start();
  }

  void serve(const std::string& path, int status, const std::string& body = "",
             bool chunked = false) {
    std::lock_guard lock(mutex_);
    // Serving a path again replaces its status and body, and the chunked flag is set anew each
    // time, so a later plain serve undoes chunking.
    routes_[path] = {status, body};
    if (chunked) {
      chunked_.insert(path);
    } else {
      chunked_.erase(path);
    }
  }

  std::string url(const std::string& path) const { return https_.url(path); }

  int hits(const std::string& path) {
    std::lock_guard lock(mutex_);
    // operator[] adds a zero entry for an unseen path, so a path never asked for reads as 0 hits.
    return hits_[path];
  }

  std::string accept(const std::string& path) {
    std::lock_guard lock(mutex_);
    return accept_[path];
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::pair<int, std::string>> routes_;
  std::set<std::string> chunked_;
  std::map<std::string, int> hits_;
  std::map<std::string, std::string> accept_;
  // The maps are declared before https_, so the server is stopped and its workers joined before
  // the handler's state is destroyed.
  HttpsServer https_;
  // Declared after https_, so the certificate file exists when SSL_CERT_FILE is pointed at it, and
  // the variable is restored before the server goes away.
  ScopedEnv trust_{"SSL_CERT_FILE", https_.ca_file().string()};
};

// The package entry is listed only under "linux-x86_64-deb".
nlohmann::json release(const std::string& version, const nlohmann::json& entry) {
  return {{"version", version},
          {"notes", "Perbaikan kecil"},
          {"pub_date", "2025-06-01T08:00:00Z"},
          {"platforms", {{"linux-x86_64-deb", entry}}}};
}

class UpdaterService : public ::testing::Test {
 protected:
  // The packages' private folders in the test's own temporary directory.
  std::vector<fs::path> package_folders() const {
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(temp_.path())) {
      if (entry.path().filename().string().starts_with("sorvani-update-")) {
        folders.push_back(entry.path());
      }
    }
    return folders;
  }

  // Endpoints, key and limits are copied from the fixture at this moment, so a test must change
  // the size limits before calling start().
  void start(std::vector<std::string> endpoints) {
    dispatcher_.set_authoriser(
        [](const bridge::Caller&, std::string_view) { return std::nullopt; });
    UpdaterDeps deps{
        .installers = {
            .install_with_system = [this](const fs::path& package,
                                          const std::atomic<bool>&) { return install(package); },
            .open_with_default_handler = [this](const std::string& path) { return open(path); },
        },
        .restart_application = [this] { ending_.set_value("restart"); },
        .config = compiled_config(),
    };
    deps.config.endpoints = std::move(endpoints);
    deps.config.public_key = signer_.public_key();
    deps.config.max_feed_size = max_feed_size_;
    deps.config.max_package_size = max_package_size_;
    services::register_resource_commands(dispatcher_, resources_);
    register_updater(dispatcher_, resources_, std::move(deps));
  }

  void start() { start({server_.url("/latest.json")}); }

  // The promise is held in a shared_ptr so the responder can be copied; a null args, the default,
  // is sent as an empty object.
  std::future<bridge::Reply> send(const std::string& command, const nlohmann::json& args = {}) {
    auto answer = std::make_shared<std::promise<bridge::Reply>>();
    std::future<bridge::Reply> future = answer->get_future();
    dispatcher_.dispatch(command, args.is_null() ? nlohmann::json::object() : args,
                         bridge::Caller{"main", kOrigin},
                         [answer](bridge::Reply reply) { answer->set_value(std::move(reply)); });
    return future;
  }

  bridge::Reply call(const std::string& command, const nlohmann::json& args = {}) {
    std::future<bridge::Reply> future = send(command, args);
    // A reply that never comes fails the test after kPatience instead of hanging it.
    if (future.wait_for(kPatience) != std::future_status::ready) {
      ADD_FAILURE() << command << " did not answer";
      return bridge::Reply::failure("no answer");
    }
    return future.get();
  }

  // Publishes a release whose package is `package`, signed (or not) as given.
  void publish(const std::string& version, const std::string& package,
               const std::string& signature) {
    server_.serve("/pkg/sorvani_0.5.0_amd64.deb", 200, package);
    server_.serve("/latest.json", 200,
                  release(version, {{"url", server_.url("/pkg/sorvani_0.5.0_amd64.deb")},
                                    {"signature", signature}})
                      .dump());
  }

  std::uint32_t check_rid() {
    bridge::Reply reply = call("updater.check");
    EXPECT_TRUE(reply.ok()) << reply.error;
    EXPECT_TRUE(reply.value.is_object()) << reply.value;
    // A reply without a rid gives 0, which the updater rejects as an unknown id.
    return reply.value.value("rid", 0u);
  }

  // Waits until the application was asked to exit or restart; an answer first means the
  // install failed.
  bool ends(std::future<bridge::Reply>& reply) {
    // Both futures are polled every 10 ms; a restart is success, while a reply means the install
    // stopped short.
    for (auto deadline = std::chrono::steady_clock::now() + kPatience;
         std::chrono::steady_clock::now() < deadline;) {
      if (ended_.wait_for(10ms) == std::future_status::ready) return true;
      if (reply.wait_for(0s) == std::future_status::ready) {
        ADD_FAILURE() << "answered instead of exiting: " << reply.get().error;
        return false;
      }
    }
    ADD_FAILURE() << "neither answered nor ended";
    return false;
  }

  std::optional<std::string> open(const std::string& path) {
    std::lock_guard lock(mutex_);
    opened_.push_back(path);
    // Content and folder mode are read during the call, while the file is sure to be where the
    // updater put it.
    opened_content_ = read_file(path);
    struct stat info {};
    stat(fs::path(path).parent_path().c_str(), &info);
    // Only the permission bits are kept, to be compared with 0700.
    opened_folder_mode_ = info.st_mode & 0777;
    // nullopt is returned unless a test set a failure text.
    return opener_failure_;
  }

  SystemInstall install(const fs::path& package) {
    std::lock_guard lock(mutex_);
    installed_.push_back(package);
    installed_content_ = read_file(package);
    // Returns whatever the test put in system_install_; by default that is the "none" case.
    return system_install_;
  }

  std::size_t installed_count() {
    std::lock_guard lock(mutex_);
    return installed_.size();
  }

  std::size_t opened_count() {
    std::lock_guard lock(mutex_);
    return opened_.size();
  }

  sorvani::testing::TempDir temp_;
  // TMPDIR is set before anything else is built, so the updater's package folders land in temp_,
  // where package_folders() looks.
  ScopedEnv temp_env_{"TMPDIR", temp_.path().string()};
  // 1 MiB limits, well above the test package.
  std::uint64_t max_feed_size_ = 1 << 20;
  std::uint64_t max_package_size_ = 1 << 20;
  FeedServer server_;
  SigningKey signer_;
  // A 20024-byte package that starts like an ar archive.
  std::string package_ = "!<arch>\ndebian-binary   " + std::string(20000, '\x5a');

  std::mutex mutex_;
  std::vector<std::string> opened_;
  std::string opened_content_;
  unsigned opened_folder_mode_ = 0;
  std::optional<std::string> opener_failure_;
  std::vector<fs::path> installed_;
  std::string installed_content_;
  // What the system's package manager makes of the package; by default there is none.
  SystemInstall system_install_;
  std::promise<std::string> ending_;
  std::future<std::string> ended_ = ending_.get_future();

  services::ResourceTable resources_;
  bridge::Dispatcher dispatcher_{kOrigin};
};

TEST_F(UpdaterService, NoContentIsNoUpdate) {
  // A 204 means no update: the reply is null, and the feed was asked for as JSON.
  server_.serve("/latest.json", 204);
  start();
  bridge::Reply reply = call("updater.check");
  ASSERT_TRUE(reply.ok()) << reply.error;
  EXPECT_TRUE(reply.value.is_null());
  EXPECT_EQ(server_.accept("/latest.json"), "application/json");
}

TEST_F(UpdaterService, NothingPublishedFailsWithTheNoReleaseText) {
  start();
  bridge::Reply reply = call("updater.check");
  EXPECT_EQ(reply.error, kNoRelease);
  // A single hit shows a 404 is not retried.
  EXPECT_EQ(server_.hits("/latest.json"), 1);
}

TEST_F(UpdaterService, SameOrOlderVersionIsNoUpdate) {
  start();
  // The running version is 0.4.0: the same version with a "v" prefix or build metadata, an older
  // one, and a pre-release of 0.4.0 are all no update.
  for (const char* version : {"0.4.0", "v0.4.0", "0.4.0+build.9", "0.3.12", "0.4.0-rc.1"}) {
    // No package entry at all: an old release is never looked at further.
    server_.serve("/latest.json", 200, nlohmann::json{{"version", version}}.dump());
    bridge::Reply reply = call("updater.check");
    ASSERT_TRUE(reply.ok()) << version << ": " << reply.error;
    EXPECT_TRUE(reply.value.is_null()) << version;
  }
}

TEST_F(UpdaterService, NewerVersionAnswersAHandleThatTheResourceTableCloses) {
  publish("v0.5.0", package_, signer_.sign(package_));
  start();
  bridge::Reply reply = call("updater.check");
  ASSERT_TRUE(reply.ok()) << reply.error;
  const nlohmann::json& handle = reply.value;
  EXPECT_EQ(handle["version"], "0.5.0");
  EXPECT_EQ(handle["currentVersion"], "0.4.0");
  EXPECT_EQ(handle["date"], "2025-06-01T08:00:00Z");
  EXPECT_EQ(handle["body"], "Perbaikan kecil");
  // rawJson keeps the feed's own "v0.5.0", while version drops the prefix.
  EXPECT_EQ(handle["rawJson"]["version"], "v0.5.0");
  EXPECT_TRUE(handle["rawJson"]["platforms"].contains("linux-x86_64-deb"));

  std::uint32_t rid = handle["rid"];
  // Closing through the command removes the rid, so a second close fails and download no longer
  // finds the update.
  EXPECT_TRUE(call("resources.close", {{"rid", rid}}).ok());
  EXPECT_FALSE(resources_.close(rid));
  bridge::Reply after = call("updater.download", {{"rid", rid}});
  EXPECT_EQ(after.error, "no update is open under resource id " + std::to_string(rid));
}

TEST_F(UpdaterService, FeedAnswersThatAreNoReleaseFailTheCheck) {
  struct Case {
    std::string body;
    std::string failure;
  };
  const std::vector<Case> cases{
      {"<html>rate limited</html>", "the updater response is not JSON"},
      {R"({"version": "0.5.0", "platforms": {"windows-x86_64": {}}})",
       "the updater response has no entry for the platforms `linux-x86_64-deb` or "
       "`linux-x86_64`"},
      {release("0.5.0", {{"signature", "x"}}).dump(),
       "the `url` field was not set on the updater response"},
  };
  start();
  for (const Case& c : cases) {
    server_.serve("/latest.json", 200, c.body);
    EXPECT_EQ(call("updater.check").error, c.failure) << c.body;
  }
}

TEST_F(UpdaterService, EndpointsAreTriedInOrderAndTheLastFailureIsKept) {
  server_.serve("/broken.json", 500, "{}");
  server_.serve("/garbage.json", 200, "not json");
  publish("0.5.0", package_, signer_.sign(package_));
  struct Case {
    std::vector<std::string> endpoints;
    std::string outcome;  // the version found, or the failure
  };
  // The traced outcomes: a 500 and a 404 are passed over until a release is found; a JSON error
  // stays over a later 404; a 404 then a 500 gives the no-release text; and a connect failure
  // stays over a later 404.
  const std::vector<Case> cases{
      {{server_.url("/broken.json"), server_.url("/missing.json"), server_.url("/latest.json")},
       "0.5.0"},
      {{server_.url("/garbage.json"), server_.url("/missing.json")},
       "the updater response is not JSON"},
      {{server_.url("/missing.json"), server_.url("/broken.json")}, kNoRelease},
      // A feed that cannot be reached is a network failure, not "nothing published".
      {{"https://127.0.0.1:1/latest.json", server_.url("/missing.json")},
       "Failed to connect to 127.0.0.1 port 1"},
  };
  for (const Case& c : cases) {
    start(c.endpoints);
    bridge::Reply reply = call("updater.check");
    std::string outcome = reply.ok() ? reply.value.value("version", "") : reply.error;
    // starts_with is used because the connect failure text goes on past the given prefix.
    EXPECT_TRUE(outcome.starts_with(c.outcome)) << c.endpoints.front() << ": " << outcome;
  }
}

TEST_F(UpdaterService, PlainHttpFeedIsRefused) {
  // The http address is refused before any connection is tried, since port 1 has nothing
  // listening.
  start({"http://127.0.0.1:1/latest.json"});
  EXPECT_EQ(call("updater.check").error,
            "the updater only fetches https addresses: http://127.0.0.1:1/latest.json");
}

TEST_F(UpdaterService, PackageKitInstallsTheVerifiedPackageAndTheNewVersionStarts) {
  publish("0.5.0", package_, signer_.sign(package_));
  // The system's package manager reports the package as installed, which should lead to a restart.
  system_install_ = {SystemInstall::Outcome::installed, {}};
  start();
  std::uint32_t rid = check_rid();
  std::future<bridge::Reply> reply = send("updater.downloadAndInstall", {{"rid", rid}});

  ASSERT_TRUE(ends(reply));
  EXPECT_EQ(ended_.get(), "restart");
  ASSERT_EQ(installed_count(), 1u);
  EXPECT_EQ(installed_[0].filename(), "sorvani_0.5.0_amd64.deb");
  EXPECT_EQ(installed_content_, package_);
  EXPECT_EQ(opened_count(), 0u);
  // The application is starting again: the call stays open, so the page asks for nothing more.
  EXPECT_EQ(reply.wait_for(0s), std::future_status::timeout);
  // The package is asked for as an octet stream, while the feed is asked for as JSON.
  EXPECT_EQ(server_.accept("/pkg/sorvani_0.5.0_amd64.deb"), "application/octet-stream");
}

TEST_F(UpdaterService, APackageKitFailureIsAnsweredAndTheApplicationKeepsRunning) {
  publish("0.5.0", package_, signer_.sign(package_));
  system_install_ = {SystemInstall::Outcome::failed,
                     "Pemasangan pembaruan tidak diizinkan oleh sistem."};
  start();
  std::uint32_t rid = check_rid();
  // The package manager's own failure text becomes the reply, and no restart is asked.
  EXPECT_EQ(call("updater.downloadAndInstall", {{"rid", rid}}).error, system_install_.failure);
  EXPECT_EQ(installed_count(), 1u);
  EXPECT_EQ(opened_count(), 0u);
  EXPECT_EQ(ended_.wait_for(0s), std::future_status::timeout);
  EXPECT_TRUE(call("resources.close", {{"rid", rid}}).ok());
  // Closing the update removes the private folder that held its package.
  EXPECT_TRUE(package_folders().empty());
}

TEST_F(UpdaterService, WithoutPackageKitTheVerifiedPackageOpensOnTheDesktop) {
  publish("0.5.0", package_, signer_.sign(package_));
  start();
  std::uint32_t rid = check_rid();
  // With the default SystemInstall the system install is still tried first, then the package is
  // handed to the desktop opener.
  bridge::Reply reply = call("updater.downloadAndInstall", {{"rid", rid}});

  ASSERT_TRUE(reply.ok()) << reply.error;
  EXPECT_EQ(reply.value, nlohmann::json({{"handedTo", "desktop"}}));
  EXPECT_EQ(installed_count(), 1u);
  ASSERT_EQ(opened_count(), 1u);
  EXPECT_EQ(fs::path(opened_[0]).filename(), "sorvani_0.5.0_amd64.deb");
  EXPECT_EQ(opened_content_, package_);
  // The package sits in a folder only its owner can open.
  EXPECT_EQ(opened_folder_mode_, 0700u);
  EXPECT_EQ(ended_.wait_for(0s), std::future_status::timeout);
  // The desktop's installer reads the package later: closing the update leaves it in place.
  EXPECT_TRUE(call("resources.close", {{"rid", rid}}).ok());
  EXPECT_TRUE(fs::exists(opened_[0]));
  // The updater leaves the file behind, so the test removes the folder itself.
  fs::remove_all(fs::path(opened_[0]).parent_path());
}

TEST_F(UpdaterService, DownloadThenInstallInTwoSteps) {
  publish("0.5.0", package_, signer_.sign(package_, true));
  system_install_ = {SystemInstall::Outcome::installed, {}};
  start();
  std::uint32_t rid = check_rid();
  // install before download is refused, and nothing reaches the installer.
  EXPECT_EQ(call("updater.install", {{"rid", rid}}).error, "the update has not been downloaded");
  EXPECT_EQ(installed_count(), 0u);

  bridge::Reply downloaded = call("updater.download", {{"rid", rid}});
  ASSERT_TRUE(downloaded.ok()) << downloaded.error;
  // A successful download answers null.
  EXPECT_TRUE(downloaded.value.is_null());
  EXPECT_EQ(installed_count(), 0u);
  // Verified where it was stored: a private folder holding the package alone.
  std::vector<fs::path> folders = package_folders();
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(fs::status(folders[0]).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(read_file(folders[0] / "sorvani_0.5.0_amd64.deb"), package_);

  std::future<bridge::Reply> installed = send("updater.install", {{"rid", rid}});
  ASSERT_TRUE(ends(installed));
  EXPECT_EQ(installed_content_, package_);
  // One hit on the package shows install used the stored file and did not download it again.
  EXPECT_EQ(server_.hits("/pkg/sorvani_0.5.0_amd64.deb"), 1);
}

TEST_F(UpdaterService, RefusedPackagesInstallNothing) {
  std::string tampered = package_;
  // Flipping one bit at offset 500 changes the content, while the signature stays the one made
  // over the original.
  tampered[500] ^= 0x20;
  SigningKey stranger;
  struct Case {
    std::string name;
    std::string served;
    std::string signature;
    std::string failure;
  };
  start();
  const std::vector<Case> cases{
      {"tampered", tampered, signer_.sign(package_),
       "the signature does not match the downloaded package"},
      {"another key", package_, stranger.sign(package_), "the package was signed with another key"},
      {"malformed", package_, "bm90IGEgc2lnbmF0dXJl", "the signature file is malformed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    publish("0.5.0", c.served, c.signature);
    std::uint32_t rid = check_rid();
    for (const char* command : {"updater.downloadAndInstall", "updater.download"}) {
      // Both download commands refuse with the same failure prefix.
      bridge::Reply reply = call(command, {{"rid", rid}});
      EXPECT_TRUE(reply.error.starts_with(c.failure)) << command << ": " << reply.error;
    }
    // A refused package never counts as downloaded.
    EXPECT_EQ(call("updater.install", {{"rid", rid}}).error, "the update has not been downloaded");
  }
  EXPECT_EQ(installed_count(), 0u);
  EXPECT_EQ(opened_count(), 0u);
  EXPECT_EQ(ended_.wait_for(0s), std::future_status::timeout);
}

TEST_F(UpdaterService, OpenerFailureIsTheFailureAndTheApplicationKeepsRunning) {
  publish("0.5.0", package_, signer_.sign(package_));
  opener_failure_ = "No application is registered as handling this file";
  start();
  std::uint32_t rid = check_rid();
  // The opener's failure text is the reply, and no restart follows.
  EXPECT_EQ(call("updater.downloadAndInstall", {{"rid", rid}}).error, *opener_failure_);
  ASSERT_EQ(opened_count(), 1u);
  EXPECT_EQ(ended_.wait_for(0s), std::future_status::timeout);
  // The verified package stays with its update until the page closes it.
  EXPECT_TRUE(fs::exists(opened_[0]));
  EXPECT_TRUE(call("resources.close", {{"rid", rid}}).ok());
  EXPECT_TRUE(package_folders().empty());
}

TEST_F(UpdaterService, PackageDownloadFailuresAreReported) {
  start();
  struct Case {
    std::string url;
    std::string failure;
  };
  // A 404 on the package and a plain http package address each fail with their own text.
  const std::vector<Case> cases{
      {server_.url("/gone.deb"), "the update package download answered with status 404"},
      {"http://127.0.0.1/p.deb",
       "the updater only fetches https addresses: http://127.0.0.1/p.deb"},
  };
  for (const Case& c : cases) {
    server_.serve("/latest.json", 200,
                  release("0.5.0", {{"url", c.url}, {"signature", signer_.sign(package_)}}).dump());
    std::uint32_t rid = check_rid();
    EXPECT_EQ(call("updater.downloadAndInstall", {{"rid", rid}}).error, c.failure);
  }
  EXPECT_EQ(opened_count(), 0u);
}

TEST_F(UpdaterService, FeedsAndPackagesAboveTheirLimitsAreRefused) {
  max_feed_size_ = 4096;
  // One byte under the 20024-byte package, so 20023 is the limit.
  max_package_size_ = package_.size() - 1;
  start();
  // About 5000 bytes of notes push the feed past the 4096-byte limit.
  const std::string padded_feed =
      nlohmann::json{{"version", "0.5.0"}, {"notes", std::string(5000, 'x')}}.dump();
  // Both with and without a Content-Length, so the size is refused even when it only shows as the
  // body arrives.
  for (bool chunked : {false, true}) {
    SCOPED_TRACE(chunked ? "chunked" : "with a length");
    server_.serve("/latest.json", 200, padded_feed, chunked);
    EXPECT_EQ(call("updater.check").error,
              "the answer from " + server_.url("/latest.json") + " is larger than 4096 bytes");

    publish("0.5.0", package_, signer_.sign(package_));
    server_.serve("/pkg/sorvani_0.5.0_amd64.deb", 200, package_, chunked);
    std::uint32_t rid = check_rid();
    EXPECT_EQ(call("updater.download", {{"rid", rid}}).error,
              "the answer from " + server_.url("/pkg/sorvani_0.5.0_amd64.deb") +
                  " is larger than " + std::to_string(max_package_size_) + " bytes");
    // Nothing of the refused package is left behind.
    EXPECT_TRUE(package_folders().empty());
  }
  EXPECT_EQ(opened_count(), 0u);
}

TEST_F(UpdaterService, HandleArgumentsAreChecked) {
  start();
  EXPECT_FALSE(call("updater.download").ok());
  EXPECT_FALSE(call("updater.install", {{"rid", "1"}}).ok());
  // 0, -1 and 2^40 (which is out of uint32 range) are all refused, and the message shows the value
  // as sent.
  for (std::int64_t rid : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{1} << 40}) {
    EXPECT_EQ(call("updater.downloadAndInstall", {{"rid", rid}}).error,
              "no update is open under resource id " + std::to_string(rid));
  }
}

}  // namespace
}  // namespace sorvani::updater
