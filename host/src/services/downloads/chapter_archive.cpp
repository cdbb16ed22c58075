/*
 * Downloads a chapter's page images one at a time into a temporary file and checks each is an
 * image by its leading bytes. Each one is then appended as an uncompressed ZIP entry to the part
 * file, and a ComicInfo.xml entry and the central directory follow. Entries are kept in memory
 * with their CRC, size and offset, so finish_archive can write the directory after all data.
 * Reading runs the other way: pages_of reads the file's end, read_entries walks the central
 * directory, and archive_page follows an entry to its local header to read the bytes. The reader
 * expects archives as written here: stored entries and no archive comment.
 */
#include "services/downloads/chapter_archive.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/unique_fd.hpp"
#include "platform/held_folder.hpp"

namespace sorvani::services::downloads {

namespace {

// The largest page image kept; a page beyond it is no image this reader shows.
constexpr std::size_t kMaxPageBytes = 64 * 1024 * 1024;
constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndRecord = 0x06054b50;
constexpr std::uint16_t kUtf8Names = 0x0800;
// Written as the last entry and left out of the page list by read_entries.
constexpr const char* kComicInfo = "ComicInfo.xml";

// One member of the archive. `offset` is where its local header starts. Because entries are stored
// uncompressed, `size` serves as both compressed and uncompressed size.
struct Entry {
  std::string name;
  std::uint32_t crc = 0;
  std::uint32_t size = 0;
  std::uint32_t offset = 0;
};

// Little-endian, as ZIP fields are. Only the low 16 bits are written, so 32-bit values go through
// put32.
void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}
std::uint32_t get16(const std::uint8_t* at) { return at[0] | (at[1] << 8); }
std::uint32_t get32(const std::uint8_t* at) { return get16(at) | (get16(at + 2) << 16); }

// The extension and media type the image's first bytes say it is.
std::optional<std::pair<std::string, std::string>> image_kind(const std::vector<std::uint8_t>& b) {
  // Compares `magic` at byte `at`. A buffer too short to hold it never matches.
  const auto starts = [&](std::initializer_list<std::uint8_t> magic, std::size_t at = 0) {
    if (b.size() < at + magic.size()) return false;
    return std::equal(magic.begin(), magic.end(), b.begin() + static_cast<long>(at));
  };
  if (starts({0xFF, 0xD8, 0xFF})) return std::pair{".jpg", "image/jpeg"};
  if (starts({0x89, 'P', 'N', 'G'})) return std::pair{".png", "image/png"};
  if (starts({'G', 'I', 'F', '8'})) return std::pair{".gif", "image/gif"};
  if (starts({'R', 'I', 'F', 'F'}) && starts({'W', 'E', 'B', 'P'}, 8)) {
    return std::pair{".webp", "image/webp"};
  }
  if (starts({'f', 't', 'y', 'p', 'a', 'v', 'i', 'f'}, 4)) return std::pair{".avif", "image/avif"};
  return std::nullopt;
}

// Decides by the name's suffix alone. Any other name, ".jpg" included, is served as JPEG.
std::string content_type_of(const std::string& name) {
  const auto ends = [&](const char* extension) { return name.ends_with(extension); };
  if (ends(".png")) return "image/png";
  if (ends(".gif")) return "image/gif";
  if (ends(".webp")) return "image/webp";
  if (ends(".avif")) return "image/avif";
  return "image/jpeg";
}

// Single quotes pass through unchanged. The text only lands in element content, where they need no
// escaping.
std::string xml_escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Appends one stored entry to the archive open at `fd`, which stands at `offset`.
int append_entry(int fd, std::uint32_t& offset, std::vector<Entry>& entries, std::string name,
                 const std::vector<std::uint8_t>& data) {
  // `offset` is taken before writing, so the entry records where its local header starts, as the
  // central directory needs.
  Entry entry{std::move(name),
              static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size()))),
              static_cast<std::uint32_t>(data.size()), offset};
  std::vector<std::uint8_t> head;
  put32(head, kLocalHeader);
  put16(head, 10);
  put16(head, kUtf8Names);
  put16(head, 0);  // stored
  put16(head, 0);
  put16(head, 0x21);  // 1980-01-01
  put32(head, entry.crc);
  put32(head, entry.size);
  // With no compression, the compressed and uncompressed sizes are the same value.
  put32(head, entry.size);
  put16(head, static_cast<std::uint32_t>(entry.name.size()));
  put16(head, 0);
  head.insert(head.end(), entry.name.begin(), entry.name.end());
  // On a failed write the entry is neither recorded nor counted in `offset`, and the caller
  // abandons the archive.
  if (const int code = common::write_all(fd, head.data(), head.size())) return code;
  if (const int code = common::write_all(fd, data.data(), data.size())) return code;
  // The local header is 30 bytes plus the name: "001.jpg" with 5000 bytes of data moves offset on
  // by 30 + 7 + 5000 = 5037.
  offset += static_cast<std::uint32_t>(head.size() + data.size());
  entries.push_back(std::move(entry));
  return 0;
}

// Writes one 46-byte central record plus its name per entry, then the 22-byte end record. `offset`
// must be where the directory begins, which is the byte count written so far.
int finish_archive(int fd, std::uint32_t offset, const std::vector<Entry>& entries) {
  std::vector<std::uint8_t> tail;
  for (const Entry& entry : entries) {
    put32(tail, kCentralHeader);
    put16(tail, 20);
    put16(tail, 10);
    put16(tail, kUtf8Names);
    put16(tail, 0);
    put16(tail, 0);
    put16(tail, 0x21);
    put32(tail, entry.crc);
    put32(tail, entry.size);
    put32(tail, entry.size);
    put16(tail, static_cast<std::uint32_t>(entry.name.size()));
    put16(tail, 0);
    put16(tail, 0);
    put16(tail, 0);
    put16(tail, 0);
    put32(tail, 0);
    put32(tail, entry.offset);
    tail.insert(tail.end(), entry.name.begin(), entry.name.end());
  }
  // Measured before the end record is appended, so it covers the central records only.
  const auto directory_size = static_cast<std::uint32_t>(tail.size());
  put32(tail, kEndRecord);
  put16(tail, 0);
  put16(tail, 0);
  put16(tail, static_cast<std::uint32_t>(entries.size()));
  put16(tail, static_cast<std::uint32_t>(entries.size()));
  put32(tail, directory_size);
  put32(tail, offset);
  // A zero-length archive comment lets read_entries find the end record exactly 22 bytes from the
  // end of the file.
  put16(tail, 0);
  return common::write_all(fd, tail.data(), tail.size());
}

// The entries of the archive's central directory, read from its end.
std::optional<std::vector<Entry>> read_entries(const std::vector<std::uint8_t>& tail,
                                               std::uint64_t tail_start) {
  if (tail.size() < 22) return std::nullopt;
  // Expects the end record to close the file, which holds for archives without a comment.
  const std::uint8_t* end = tail.data() + tail.size() - 22;
  if (get32(end) != kEndRecord) return std::nullopt;
  const std::uint32_t count = get16(end + 10);
  const std::uint32_t size = get32(end + 12);
  const std::uint32_t start = get32(end + 16);
  // The directory must lie inside the bytes read and before the end record. For example, a
  // 1000-byte tail read from offset 0 allows start 900 with size 78, since 900 + 78 = 978 = 1000 −
  // 22, but not size 79.
  if (start < tail_start || start - tail_start + size > tail.size() - 22) return std::nullopt;
  const std::uint8_t* at = tail.data() + (start - tail_start);
  const std::uint8_t* limit = at + size;
  std::vector<Entry> entries;
  for (std::uint32_t i = 0; i < count; ++i) {
    // Each record needs 46 bytes left, the central signature and method 0. One compressed entry
    // rejects the whole archive.
    if (limit - at < 46 || get32(at) != kCentralHeader || get16(at + 10) != 0) return std::nullopt;
    const std::uint32_t name_length = get16(at + 28);
    // The name, extra and comment lengths sit at 28, 30 and 32. The record is skipped by all three
    // so the next one is found.
    const std::uint32_t skip = name_length + get16(at + 30) + get16(at + 32);
    if (static_cast<std::size_t>(limit - at) < 46 + skip) return std::nullopt;
    Entry entry;
    entry.crc = get32(at + 16);
    entry.size = get32(at + 24);
    entry.offset = get32(at + 42);
    entry.name.assign(reinterpret_cast<const char*>(at + 46), name_length);
    // Dropping ComicInfo.xml leaves indices counting pages only, in directory order, which is
    // writing order.
    if (entry.name != kComicInfo) entries.push_back(std::move(entry));
    at += 46 + skip;
  }
  return entries;
}

std::optional<std::vector<Entry>> pages_of(int fd, off_t size) {
  // The central directory of a chapter stays small: its last 256 KiB hold it.
  const off_t start = size > 256 * 1024 ? size - 256 * 1024 : 0;
  std::vector<std::uint8_t> tail(static_cast<std::size_t>(size - start));
  if (::pread(fd, tail.data(), tail.size(), start) != static_cast<ssize_t>(tail.size())) {
    return std::nullopt;
  }
  return read_entries(tail, static_cast<std::uint64_t>(start));
}

}  // namespace

TransferOutcome fetch_chapter(const Item& item, const std::filesystem::path& part,
                              const TransferOptions& options, const std::atomic<bool>& stop,
                              const ProgressCallback& progress) {
  std::error_code error;
  std::filesystem::create_directories(part.parent_path(), error);
  if (error) return {TransferOutcome::Kind::failed, write_failure(error.value()), 0};
  // O_TRUNC empties any earlier attempt, so every fetch builds the archive from page one.
  common::UniqueFd archive(::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!archive.valid()) return {TransferOutcome::Kind::failed, write_failure(errno), 0};
  std::filesystem::path page_file = part;
  page_file += ".page";

  std::uint32_t offset = 0;
  std::vector<Entry> entries;
  const std::size_t total = item.urls.size();
  for (std::size_t i = 0; i < total; ++i) {
    // A page file left over from an earlier attempt is removed before fetching.
    std::filesystem::remove(page_file, error);
    // No progress callback is passed for the page itself, so progress counts pages only.
    TransferOutcome page = fetch_to_file({item.urls[i], item.referer, item.headers}, page_file,
                                         options, stop, nullptr);
    if (page.kind != TransferOutcome::Kind::complete) {
      std::filesystem::remove(page_file, error);
      // A stopped or failed page outcome is returned as it came. The part file then holds only the
      // pages before it.
      return page;
    }
    // The page is read back no larger than kMaxPageBytes. The temporary file is removed before the
    // result is checked, so none is left behind on either path.
    platform::HeldFolder::Read read =
        platform::HeldFolder(page_file.parent_path()).read(page_file.filename(), kMaxPageBytes);
    std::filesystem::remove(page_file, error);
    if (read.error || read.not_regular || read.too_large) {
      return {TransferOutcome::Kind::failed, "Halaman tidak bisa dibaca.", 0};
    }
    auto kind = image_kind(read.bytes);
    if (!kind) {
      return {TransferOutcome::Kind::failed, "Halaman " + std::to_string(i + 1) + " bukan gambar.",
              0};
    }
    std::array<char, 24> name{};
    // Numbers are padded to at least three digits, so page 7 stored as PNG becomes "007.png".
    std::snprintf(name.data(), name.size(), "%03zu", i + 1);
    if (const int code = append_entry(archive.get(), offset, entries,
                                      std::string(name.data()) + kind->first, read.bytes)) {
      return {TransferOutcome::Kind::failed, write_failure(code), 0};
    }
    if (progress) progress(i + 1, total);
  }
  // PageCount is the number of URLs, which by this point equals the number of pages written.
  const std::string info = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ComicInfo>\n  <Series>" +
                           xml_escaped(item.title) + "</Series>\n  <Number>" +
                           xml_escaped(item.number) + "</Number>\n  <PageCount>" +
                           std::to_string(total) + "</PageCount>\n</ComicInfo>\n";
  if (const int code = append_entry(archive.get(), offset, entries, kComicInfo,
                                    std::vector<std::uint8_t>(info.begin(), info.end()))) {
    return {TransferOutcome::Kind::failed, write_failure(code), 0};
  }
  if (const int code = finish_archive(archive.get(), offset, entries)) {
    return {TransferOutcome::Kind::failed, write_failure(code), 0};
  }
  // fsync runs before close so the data is on disk before completion is reported. A failed close
  // also counts as failure.
  if (::fsync(archive.get()) != 0 || archive.close() != 0) {
    return {TransferOutcome::Kind::failed, write_failure(errno), 0};
  }
  return {TransferOutcome::Kind::complete, {}, std::filesystem::file_size(part, error)};
}

// Reopens the file and rereads the directory on each call; nothing is cached.
std::optional<std::size_t> archive_page_count(const std::filesystem::path& path) {
  common::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return std::nullopt;
  const off_t size = ::lseek(file.get(), 0, SEEK_END);
  // A file smaller than one end record cannot be an archive.
  if (size < 22) return std::nullopt;
  auto entries = pages_of(file.get(), size);
  if (!entries) return std::nullopt;
  return entries->size();
}

std::optional<ArchivePage> archive_page(const std::filesystem::path& path, std::size_t index) {
  common::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return std::nullopt;
  const off_t size = ::lseek(file.get(), 0, SEEK_END);
  if (size < 22) return std::nullopt;
  auto entries = pages_of(file.get(), size);
  if (!entries || index >= entries->size()) return std::nullopt;
  const Entry& entry = (*entries)[index];
  // Oversized entries are refused before any buffer is allocated.
  if (entry.size > kMaxPageBytes) return std::nullopt;
  std::array<std::uint8_t, 30> head{};
  if (::pread(file.get(), head.data(), head.size(), entry.offset) != 30 ||
      get32(head.data()) != kLocalHeader) {
    return std::nullopt;
  }
  // Data starts after the 30-byte local header plus the name and extra lengths read from that
  // local header, which may differ from the central record's.
  const off_t data_at = entry.offset + 30 + get16(head.data() + 26) + get16(head.data() + 28);
  // The whole entry must lie inside the file, or no page is returned.
  if (data_at + static_cast<off_t>(entry.size) > size) return std::nullopt;
  ArchivePage page{std::vector<std::uint8_t>(entry.size), content_type_of(entry.name)};
  if (::pread(file.get(), page.bytes.data(), entry.size, data_at) !=
      static_cast<ssize_t>(entry.size)) {
    return std::nullopt;
  }
  return page;
}

}  // namespace sorvani::services::downloads
