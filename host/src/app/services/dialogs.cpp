/*
 * Provides the dialog service. On init it adds the message-dialog page script, then registers
 * dialog.open and dialog.save. Both read optional file filters, ask the shell's picker, and pass
 * the result to a shared callback. That callback grants the picked file to the page under its
 * shown text before replying with that text, and replies null when nothing was picked.
 */
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/page_scripts.hpp"
#include "app/services/services.hpp"
#include "services/files/file_grants.hpp"

namespace sorvani::app {

namespace {

// A malformed entry anywhere throws ArgumentError, failing the whole call instead of skipping it;
// for example [{"name":"Text","extensions":["txt"]}] yields one filter named Text with the single
// extension txt.
std::vector<shell::FileFilter> read_filters(const bridge::Args& args) {
  std::vector<shell::FileFilter> filters;
  const nlohmann::json list = args.value("filters");
  if (list.is_null()) return filters;
  if (!list.is_array()) throw bridge::ArgumentError("invalid args `filters`: expected an array");
  for (const nlohmann::json& filter : list) {
    // value() with a null default makes a missing name or extensions key fail the type checks too,
    // so filter["name"] below always reads an existing string.
    if (!filter.is_object() || !filter.value("name", nlohmann::json()).is_string() ||
        !filter.value("extensions", nlohmann::json()).is_array()) {
      throw bridge::ArgumentError("invalid args `filters`: expected {name, extensions}");
    }
    shell::FileFilter parsed{filter["name"].get<std::string>(), {}};
    for (const nlohmann::json& extension : filter["extensions"]) {
      if (!extension.is_string()) {
        throw bridge::ArgumentError("invalid args `filters`: extensions must be strings");
      }
      parsed.extensions.push_back(extension.get<std::string>());
    }
    filters.push_back(std::move(parsed));
  }
  return filters;
}

// Answers the picked path as text and adds the file to those the page may read and write this
// run, under that text.
shell::PathCallback grant_and_answer(services::FileGrants& grants, bridge::Responder respond) {
  // grants is captured by reference, so the FileGrants must outlive every picker still open;
  // respond is held by value.
  return [&grants, respond](std::optional<shell::PickedFile> picked) {
    if (!picked) return respond(bridge::Reply::null());
    // When the grant fails, the page gets an error and no path, so it never holds a path it could
    // not use.
    if (!grants.grant(picked->path, picked->shown)) {
      return respond(
          bridge::Reply::failure("the folder of " + picked->shown + " cannot be opened"));
    }
    respond(bridge::Reply::json(picked->shown));
  };
}

class DialogService final : public Service {
 public:
  void init(ServiceContext& context) override {
    context.shell.add_page_script(kMessageDialogScript);
    shell::Shell& shell = context.shell;
    services::FileGrants& grants = context.grants;
    context.dispatcher.add(
        "dialog.open", [&shell, &grants](const bridge::Args& args, const bridge::Caller&,
                                         bridge::Responder respond) {
          // Only JSON true refuses; false, absent or a non-boolean value falls through to a
          // single-file picker, and the refusal comes before any picker opens.
          if (args.value("multiple") == true || args.value("directory") == true) {
            respond(bridge::Reply::failure("dialog.open offers single files only"));
            return;
          }
          // read_filters runs before the picker, so bad filters throw and no dialog appears.
          shell.choose_file_to_open(read_filters(args), grant_and_answer(grants, respond));
        });
    context.dispatcher.add(
        "dialog.save", [&shell, &grants](const bridge::Args& args, const bridge::Caller&,
                                         bridge::Responder respond) {
          shell.choose_file_to_save(args.optional_string("defaultPath"), read_filters(args),
                                    grant_and_answer(grants, respond));
        });
  }
};

}  // namespace

std::unique_ptr<Service> dialog_service() { return std::make_unique<DialogService>(); }

}  // namespace sorvani::app
