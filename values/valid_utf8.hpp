#pragma once
// Text the program takes from outside (a device path, a host name) made
// valid UTF-8 before it goes where only UTF-8 is allowed: a Prometheus
// label value, a JSON string. Any bytes a POSIX path may hold stay
// readable: each invalid byte (a stray continuation byte, a truncated,
// overlong or surrogate sequence, a byte F5 to FF) becomes U+FFFD.

#include <string>
#include <string_view>

namespace values {

std::string valid_utf8(std::string_view bytes);

}  // namespace values
