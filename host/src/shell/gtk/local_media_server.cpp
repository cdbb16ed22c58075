/*
 * Serves local files over HTTP on a loopback port, so a web page can load them by address. Every
 * path must begin with a random secret segment; the rest of the path goes to the files_ callback,
 * which picks the file and its content type. A Range header is honoured, and the body is streamed
 * in pieces: a Sending object holds the open file and the bytes left, each "wrote-chunk" appends
 * the next piece, and "finished" frees the object.
 */
#include "shell/gtk/local_media_server.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <random>

#include "shell/gtk/byte_ranges.hpp"

namespace sorvani::shell {

namespace {

// The largest piece read and queued at once, 256 KiB, so a large file is never held whole in
// memory.
constexpr std::size_t kPieceSize = 256 * 1024;

std::string make_secret() {
  std::random_device random;
  std::string secret;
  static constexpr char kHex[] = "0123456789abcdef";
  // Each character takes the low four bits of one random draw: 32 hex digits carry 128 bits.
  for (int i = 0; i < 32; ++i) secret += kHex[random() & 15];
  return secret;
}

// One answer being written: the file and the bytes still to send.
struct Sending {
  int fd = -1;
  std::uint64_t next = 0;
  std::uint64_t end = 0;  // one past the last byte
  ~Sending() {
    if (fd >= 0) ::close(fd);
  }
};

// Appends the next piece of the file to the body, or completes the body at its end.
void send_piece(SoupServerMessage* message, Sending* sending) {
  SoupMessageBody* body = soup_server_message_get_response_body(message);
  if (sending->next >= sending->end) {
    soup_message_body_complete(body);
    return;
  }
  // With 600 KiB left, this gives 256 KiB, then 256 KiB, then the last 88 KiB.
  const std::size_t size =
      static_cast<std::size_t>(std::min<std::uint64_t>(kPieceSize, sending->end - sending->next));
  auto* piece = static_cast<guchar*>(g_malloc(size));
  const ssize_t read = ::pread(sending->fd, piece, size, static_cast<off_t>(sending->next));
  if (read <= 0) {
    // The file shrank under the answer: what was promised cannot come, so the answer ends short.
    g_free(piece);
    soup_message_body_complete(body);
    return;
  }
  sending->next += static_cast<std::uint64_t>(read);
  // The body takes over the buffer and frees it.
  soup_message_body_append_take(body, piece, static_cast<gsize>(read));
}

void answer_status(SoupServerMessage* message, guint status) {
  soup_server_message_set_status(message, status, nullptr);
  // Status answers carry an empty body.
  soup_message_headers_set_content_length(soup_server_message_get_response_headers(message), 0);
}

}  // namespace

LocalMediaServer::LocalMediaServer(
    std::function<std::optional<LocalAnswer>(std::string_view)> files)
    : files_(std::move(files)), secret_(make_secret()) {
  server_ = soup_server_new("server-header", "", nullptr);
  GError* error = nullptr;
  // Port 0 lets the system pick a free port. If listening fails, no handler is added and origin_
  // is left as it was.
  if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
    std::fprintf(stderr, "local media server: %s\n", error->message);
    g_error_free(error);
    return;
  }
  soup_server_add_handler(server_, nullptr, &LocalMediaServer::on_request, this, nullptr);
  GSList* uris = soup_server_get_uris(server_);
  if (uris) {
    // The origin includes the secret, so addresses built as origin plus "/name" pass the prefix
    // check in on_request.
    origin_ = "http://127.0.0.1:" + std::to_string(g_uri_get_port(static_cast<GUri*>(uris->data))) +
              "/" + secret_;
  }
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
}

LocalMediaServer::~LocalMediaServer() {
  if (server_) {
    soup_server_disconnect(server_);
    g_object_unref(server_);
  }
}

void LocalMediaServer::on_request(SoupServer*, SoupServerMessage* message, const char* path,
                                  GHashTable*, gpointer self) {
  auto* me = static_cast<LocalMediaServer*>(self);
  const std::string_view method = soup_server_message_get_method(message);
  // Only reads are served; any other method gets 405.
  if (method != "GET" && method != "HEAD") return answer_status(message, 405);
  std::string_view rest(path);
  const std::string prefix = "/" + me->secret_;
  // The secret must be followed by a slash: "/<secret>/a.mp4" leaves "/a.mp4" for files_, while
  // "/<secret>" alone or "/<secret>x/..." gets 404.
  if (!rest.starts_with(prefix + "/")) return answer_status(message, 404);
  rest.remove_prefix(prefix.size());
  // With no callback, no answer, or an answer that is not a file, the reply is 404.
  std::optional<LocalAnswer> answer = me->files_ ? me->files_(rest) : std::nullopt;
  auto* file = answer ? std::get_if<LocalFileAnswer>(&*answer) : nullptr;
  if (!file) return answer_status(message, 404);

  const int fd = ::open(file->path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  // Directories and other non-regular files are refused, and the descriptor is closed before the
  // 404.
  if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    if (fd >= 0) ::close(fd);
    return answer_status(message, 404);
  }
  auto sending = std::make_unique<Sending>();
  sending->fd = fd;
  const auto size = static_cast<std::uint64_t>(info.st_size);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  const char* asked =
      soup_message_headers_get_one(soup_server_message_get_request_headers(message), "Range");
  auto range = requested_range(asked, size);
  // An unsatisfiable range gets 416 with the file's size; the Sending destructor closes the file
  // on return.
  if (!range) {
    soup_message_headers_replace(headers, "Content-Range",
                                 ("bytes */" + std::to_string(size)).c_str());
    return answer_status(message, 416);
  }
  soup_message_headers_set_content_type(headers, file->content_type.c_str(), nullptr);
  soup_message_headers_replace(headers, "Accept-Ranges", "bytes");
  soup_message_headers_replace(headers, "Cache-Control", "no-store");
  if (range->partial) {
    soup_server_message_set_status(message, 206, nullptr);
    soup_message_headers_set_content_range(headers, static_cast<goffset>(range->first),
                                           static_cast<goffset>(range->last),
                                           static_cast<goffset>(size));
  } else {
    soup_server_message_set_status(message, 200, nullptr);
  }
  // For first 100 and last 199, length is 100 and sending stops before byte 200. An empty file
  // sends no bytes.
  const std::uint64_t length = size == 0 ? 0 : range->last - range->first + 1;
  soup_message_headers_set_encoding(headers, SOUP_ENCODING_CONTENT_LENGTH);
  soup_message_headers_set_content_length(headers, static_cast<goffset>(length));
  // A HEAD answer has its headers only; returning destroys `sending`, which closes the file.
  if (method == "HEAD") return;
  sending->next = range->first;
  sending->end = range->first + length;
  SoupMessageBody* body = soup_server_message_get_response_body(message);
  // Sent pieces are dropped from the body instead of piling up in memory.
  soup_message_body_set_accumulate(body, FALSE);
  // From here the signal handlers own the state; the "finished" handler disconnects both handlers
  // and deletes it.
  Sending* state = sending.release();
  g_signal_connect(message, "wrote-chunk", G_CALLBACK(+[](SoupServerMessage* m, gpointer data) {
                     send_piece(m, static_cast<Sending*>(data));
                   }),
                   state);
  g_signal_connect(message, "finished", G_CALLBACK(+[](SoupServerMessage* m, gpointer data) {
                     g_signal_handlers_disconnect_by_data(m, data);
                     delete static_cast<Sending*>(data);
                   }),
                   state);
  // Queues the first piece; each later piece follows a "wrote-chunk". With nothing to send, the
  // body is completed at once.
  send_piece(message, state);
}

}  // namespace sorvani::shell
