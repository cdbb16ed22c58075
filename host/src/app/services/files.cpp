#include <memory>

#include "app/services/services.hpp"
#include "services/files/text_files.hpp"
#include "services/work_queue.hpp"

namespace sorvani::app {

namespace {

class FileService final : public Service {
 public:
  void init(ServiceContext& context) override {
    services::register_text_files(context.dispatcher, context.grants, work_);
  }

 private:
  services::WorkQueue work_;
};

}  // namespace

std::unique_ptr<Service> file_service() { return std::make_unique<FileService>(); }

}  // namespace sorvani::app
