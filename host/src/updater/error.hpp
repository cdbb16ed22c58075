#pragma once

#include <stdexcept>

namespace sorvani::updater {

// A failed updater step; the text is what the page receives.
class UpdateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace sorvani::updater
