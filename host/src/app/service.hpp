#pragma once

#include "app/local_files.hpp"
#include "bridge/dispatcher.hpp"
#include "permissions/permissions.hpp"
#include "services/files/file_grants.hpp"
#include "services/resources/resource_table.hpp"
#include "shell/shell.hpp"

namespace sorvani::app {

// What a host service may use when it starts: the shell, the command table, the permission
// table's scopes, the files picked this run and the page's handles.
struct ServiceContext {
  shell::Shell& shell;
  bridge::Dispatcher& dispatcher;
  const permissions::Permissions& permissions;
  services::FileGrants& grants;
  services::ResourceTable& resources;
  // The files of the download folder the page may load.
  LocalFiles& local_files;
};

// A host service: registered at start-up, initialised once the event loop is ready, before
// any window exists (so page scripts it adds reach the first document).
class Service {
 public:
  virtual ~Service() = default;
  virtual void init(ServiceContext& context) = 0;
};

}  // namespace sorvani::app
