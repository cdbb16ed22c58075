#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sorvani::services::downloads {

// The most bytes one file or folder name may take in UTF-8.
inline constexpr std::size_t kMaxNameBytes = 120;

// `text` made into one name that every common file system accepts and that can never climb out
// of its folder: path separators, control characters and the characters some systems refuse
// become "_", bytes that are not UTF-8 become "_", leading and trailing spaces and dots go (so
// ".." cannot remain), names the old DOS devices use ("CON", "nul.txt") get a "_" after them, and
// the name is cut at a character boundary to leave room for `extension` within kMaxNameBytes. An
// empty result is "Tanpa judul". `extension` (".mp4") is appended after the cut.
std::string safe_name(std::string_view text, std::string_view extension = {});

// The same name with " (n)" before its extension, cut so that it still fits.
std::string numbered_name(std::string_view text, std::string_view extension, int n);

}  // namespace sorvani::services::downloads
