#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/services/services.hpp"
#include "services/http/http_service.hpp"

namespace sorvani::app {

namespace {

// The verification window's label, size and title, before the site's name.
constexpr const char* kVerifyWindow = "verify";
constexpr int kVerifyWidth = 900;
constexpr int kVerifyHeight = 700;
constexpr const char* kVerifyTitle = "Verifikasi ";
// The longest site name a title takes.
constexpr std::size_t kMaxSiteName = 64;

class HttpService final : public Service {
 public:
  void init(ServiceContext& context) override {
    service_ = std::make_unique<services::http::HttpService>(
        context.resources,
        services::http::HttpOptions::from_environment(context.permissions.http_scope()));
    services::http::register_http(context.dispatcher, *service_);
    register_verify(context);
  }

 private:
  // verify.open {url, site} → true once the user passed the site's browser check in the
  // verification window (requests to the page's origin carry that browser's cookies and
  // User-Agent from then on), false when the window was closed before.
  void register_verify(ServiceContext& context) {
    shell::Shell& shell = context.shell;
    services::http::HttpService& http = *service_;
    permissions::Scope scope = context.permissions.verify_scope();
    context.dispatcher.add(
        "verify.open", [&shell, &http, scope](const bridge::Args& args, const bridge::Caller&,
                                              bridge::Responder respond) {
          std::string url = args.string("url");
          std::string site = args.string("site");
          if (auto refusal = permissions::url_refusal(scope, url)) {
            return respond(bridge::Reply::failure(*refusal));
          }
          std::string origin = services::http::origin_of(url);
          if (origin.empty() || site.empty() || site.size() > kMaxSiteName) {
            return respond(bridge::Reply::failure("verify.open: invalid url or site"));
          }
          shell::VerificationSettings settings{kVerifyWindow, kVerifyTitle + site, kVerifyWidth,
                                               kVerifyHeight, url};
          shell.verify_in_browser(
              settings, [&http, origin, respond](std::optional<shell::VerifiedIdentity> identity) {
                if (!identity) return respond(bridge::Reply::json(false));
                http.adopt_identity(origin, {identity->cookie, identity->user_agent});
                respond(bridge::Reply::json(true));
              });
        });
  }

  std::unique_ptr<services::http::HttpService> service_;
};

}  // namespace

std::unique_ptr<Service> http_service() { return std::make_unique<HttpService>(); }

}  // namespace sorvani::app
