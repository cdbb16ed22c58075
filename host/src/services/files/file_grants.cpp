#include "services/files/file_grants.hpp"

namespace sorvani::services {

namespace {

std::optional<std::filesystem::path> canonical_form(const std::filesystem::path& path) {
  if (path.empty()) return std::nullopt;
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  if (error) return std::nullopt;
  return canonical;
}

}  // namespace

void FileGrants::grant(const std::filesystem::path& path) {
  auto canonical = canonical_form(path);
  if (!canonical) return;
  std::lock_guard lock(mutex_);
  granted_.insert(std::move(*canonical));
}

std::optional<std::filesystem::path> FileGrants::resolve(const std::filesystem::path& path) const {
  auto canonical = canonical_form(path);
  if (!canonical) return std::nullopt;
  std::lock_guard lock(mutex_);
  if (!granted_.contains(*canonical)) return std::nullopt;
  return canonical;
}

}  // namespace sorvani::services
