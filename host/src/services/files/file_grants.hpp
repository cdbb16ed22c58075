#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/held_folder.hpp"

namespace sorvani::services {

// A file the user picked: the folder it was picked in, held open since the pick, and its name
// there. Opening the file relative to that folder reaches the picked file whatever happens to the
// folder's path afterwards (a folder moved away, another put in its place, a link).
class GrantedFile {
 public:
  GrantedFile(platform::HeldFolder folder, std::string name)
      : folder_(std::move(folder)), name_(std::move(name)) {}

  const platform::HeldFolder& folder() const { return folder_; }
  // The file's name in the folder, as the system spells it.
  const std::string& name() const { return name_; }

 private:
  platform::HeldFolder folder_;
  std::string name_;
};

// The files the user picked in a dialog during this run: the only files the page may read or
// write. The page names a file by the text it was given for it; "." and ".." in that text are
// resolved lexically, nothing on the disk is consulted. Thread-safe.
class FileGrants {
 public:
  // Grants the file at `path` (the system's own spelling, which need not be UTF-8) under `shown`,
  // the text the page receives for it. False when its folder cannot be opened.
  bool grant(const std::filesystem::path& path, const std::string& shown);

  // The granted file the page's text names, or null.
  std::shared_ptr<const GrantedFile> find(std::string_view shown) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const GrantedFile>, std::less<>> granted_;
};

}  // namespace sorvani::services
