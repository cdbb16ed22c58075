/*
 * Turns any text into one file or folder name. cleaned keeps valid UTF-8 characters, and turns
 * each refused ASCII character and each byte that is not UTF-8 into "_". trimmed strips spaces and
 * dots from both ends, cut shortens the text on a character boundary, and reserved spots device
 * names. safe_name chains these steps. numbered_name passes its " (n)" suffix to safe_name as part
 * of the extension, so the suffix counts against the byte limit too.
 */
#include "services/downloads/safe_names.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace sorvani::services::downloads {

namespace {

// The length of the UTF-8 sequence that starts at `i`, or 0 when the bytes there are not one.
std::size_t utf8_sequence(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  unsigned min = 0;
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  // A lead byte whose sequence runs past the end of the text counts as invalid, so a truncated
  // "\xE2\x82" at the end becomes "__", one "_" per byte.
  if (i + length > text.size()) return 0;
  // Keeps the lead byte's payload bits: 0x7F >> 2 = 0x1F gives five bits for a two-byte sequence,
  // 0x0F gives four for three bytes and 0x07 gives three for four bytes.
  unsigned code = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // Refuses overlong forms (C0 80 decodes to 0, below its minimum of 0x80), values past U+10FFFF
  // and UTF-16 surrogates.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

bool refused_character(unsigned char c) {
  return c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == '<' || c == '>' || c == ':' ||
         c == '"' || c == '|' || c == '?' || c == '*';
}

// Every character of `text` kept or replaced, one "_" for each byte that is not UTF-8.
std::string cleaned(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = utf8_sequence(text, i);
    // A bad byte is replaced on its own and the scan moves on one byte, so the valid characters
    // that follow it are kept.
    if (length == 0) {
      out += '_';
      ++i;
    } else if (length == 1) {
      const auto c = static_cast<unsigned char>(text[i]);
      out += refused_character(c) ? '_' : static_cast<char>(c);
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

std::string trimmed(std::string_view text) {
  const auto edge = [](char c) { return c == ' ' || c == '.'; };
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && edge(text[first])) ++first;
  while (last > first && edge(text[last - 1])) --last;
  return std::string(text.substr(first, last - first));
}

// True for "CON", "prn.txt", "COM1" and the other names the old DOS devices take.
bool reserved(std::string_view name) {
  // The stem ends at the first dot; with no dot, find gives npos and the stem is the whole name.
  // "nul.txt" gives "NUL".
  std::string stem(name.substr(0, name.find('.')));
  std::transform(stem.begin(), stem.end(), stem.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  static constexpr std::array<std::string_view, 4> kDevices{"CON", "PRN", "AUX", "NUL"};
  if (std::find(kDevices.begin(), kDevices.end(), stem) != kDevices.end()) return true;
  // Matches COM or LPT followed by any single digit, so "com1" and "LPT9.log" count as reserved.
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) &&
         stem[3] >= '0' && stem[3] <= '9';
}

// `text` cut to at most `limit` bytes without splitting a character (it is valid UTF-8 here).
std::string cut(std::string text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

}  // namespace

std::string safe_name(std::string_view text, std::string_view extension) {
  // An extension longer than kMaxNameBytes leaves no room for the name at all.
  const std::size_t room = kMaxNameBytes > extension.size() ? kMaxNameBytes - extension.size() : 0;
  // The text is trimmed again after the cut, because the cut can leave a space or dot at the new
  // end.
  std::string name = trimmed(cut(trimmed(cleaned(text)), room));
  // Text that cleans to nothing, such as "..." or "  ", gets the default name.
  if (name.empty()) name = "Tanpa judul";
  // "CON" becomes "CON_". The name is cut one byte shorter first, so the added "_" still fits in
  // the room.
  if (reserved(name)) name = cut(name, room - 1) + "_";
  return name + std::string(extension);
}

std::string numbered_name(std::string_view text, std::string_view extension, int n) {
  // For n = 2 and ".mp4" the suffix is " (2).mp4", eight bytes, which leaves 112 bytes for the
  // text.
  const std::string suffix = " (" + std::to_string(n) + ")" + std::string(extension);
  return safe_name(text, suffix);
}

}  // namespace sorvani::services::downloads
