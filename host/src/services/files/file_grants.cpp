/*
 * Records each file the user picked under the normalized text the page uses for it. The entry
 * holds the file's parent folder open and keeps the file's bare name. find normalizes the page's
 * text the same way, so lookups match regardless of "." or "..". One mutex guards the map.
 * Granting the same text again replaces the earlier entry.
 */
#include "services/files/file_grants.hpp"

namespace sorvani::services {

namespace {

// The page's text for a file in one form: absolute, with "." and ".." resolved lexically.
std::string key_of(std::string_view shown) {
  std::filesystem::path path(shown);
  // A relative text yields an empty key, which both grant and find treat as refusal.
  if (!path.is_absolute()) return {};
  // "/a/b/../c.txt" becomes "/a/c.txt" without looking at the disk.
  return path.lexically_normal().string();
}

}  // namespace

bool FileGrants::grant(const std::filesystem::path& path, const std::string& shown) {
  std::string key = key_of(shown);
  std::filesystem::path name = path.filename();
  // The name is empty when the path ends in a separator.
  if (key.empty() || !path.is_absolute() || name.empty() || name == "." || name == "..") {
    return false;
  }
  // The folder is opened before the lock is taken, so a slow open does not block other lookups.
  platform::HeldFolder folder(path.parent_path());
  if (!folder.held()) return false;
  auto file = std::make_shared<const GrantedFile>(std::move(folder), name.string());
  std::lock_guard lock(mutex_);
  granted_.insert_or_assign(std::move(key), std::move(file));
  return true;
}

std::shared_ptr<const GrantedFile> FileGrants::find(std::string_view shown) const {
  std::string key = key_of(shown);
  if (key.empty()) return nullptr;
  std::lock_guard lock(mutex_);
  auto found = granted_.find(key);
  // A shared copy is returned, so the entry stays usable after a later grant replaces it.
  return found == granted_.end() ? nullptr : found->second;
}

}  // namespace sorvani::services
