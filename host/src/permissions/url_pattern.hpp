#pragma once

#include <string_view>

namespace sorvani::permissions {

// Whether `url` matches a scope entry's pattern. "<scheme>:*" matches every URL of that scheme;
// "<scheme>://*" every URL of that scheme that names a host (any port, path and query); any
// other pattern matches only the identical text. Schemes compare regardless of case.
bool url_matches(std::string_view pattern, std::string_view url);

}  // namespace sorvani::permissions
