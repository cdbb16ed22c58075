#pragma once

#include <string>
#include <string_view>

#include "services/http/request.hpp"

namespace sorvani::services::http {

// The final response's status line and headers.
struct ResponseHead {
  long status = 0;
  std::string status_text;
  std::string url;
  HeaderList headers;
};

// Builds the final response's head from the header lines libcurl hands over: those of every
// response of the transfer in turn, so interim 1xx answers and the redirects libcurl follows
// come first and are dropped.
class HeadReader {
 public:
  explicit HeadReader(bool follows_redirects) : follows_redirects_(follows_redirects) {}

  // Takes one header line, with or without its line end. True at the blank line that ends the
  // final response's head. What the head keeps is fit for the page's Response: a field whose
  // name is not a token is dropped, line breaks and NULs in a value and control characters in
  // the status text become spaces, and blanks around values go.
  bool take(std::string_view line);

  const ResponseHead& head() const { return head_; }

 private:
  // Whether the head read so far is the final response's (not an interim answer, not a
  // redirect about to be followed).
  bool is_final() const;

  bool follows_redirects_;
  bool has_location_ = false;
  // Whether the last line was a field that was kept, which a folded line continues.
  bool in_field_ = false;
  ResponseHead head_;
};

}  // namespace sorvani::services::http
