#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "services/downloads/download_item.hpp"
#include "services/downloads/file_transfer.hpp"

namespace sorvani::services::downloads {

// Fetches the chapter's pages one by one and stores them, in reading order, as an uncompressed
// ZIP at `part`: "001.jpg", "002.png" … (each named by what its bytes are) and a ComicInfo.xml
// with the series, the number and the page count. Complete only once every page is in; progress
// counts pages. A stopped or failed chapter starts again from its first page.
TransferOutcome fetch_chapter(const Item& item, const std::filesystem::path& part,
                              const TransferOptions& options, const std::atomic<bool>& stop,
                              const ProgressCallback& progress);

struct ArchivePage {
  std::vector<std::uint8_t> bytes;
  std::string content_type;
};

// The number of page images in the chapter archive at `path`, nullopt when it is no archive this
// host wrote.
std::optional<std::size_t> archive_page_count(const std::filesystem::path& path);
// Page `index` (from 0) of the archive, nullopt when there is none.
std::optional<ArchivePage> archive_page(const std::filesystem::path& path, std::size_t index);

}  // namespace sorvani::services::downloads
