#include <memory>

#include "app/services/services.hpp"
#include "services/http/http_service.hpp"

namespace sorvani::app {

namespace {

class HttpService final : public Service {
 public:
  void init(ServiceContext& context) override {
    service_ = std::make_unique<services::http::HttpService>(
        context.resources,
        services::http::HttpOptions::from_environment(context.permissions.http_scope()));
    services::http::register_http(context.dispatcher, *service_);
  }

 private:
  std::unique_ptr<services::http::HttpService> service_;
};

}  // namespace

std::unique_ptr<Service> http_service() { return std::make_unique<HttpService>(); }

}  // namespace sorvani::app
