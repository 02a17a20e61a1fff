#pragma once
// A name for the new file that replaces `name`, beside it and unguessable:
// "<name>.<16 hex digits>.new". Whoever can write in the folder cannot
// prepare a link at it in advance.

#include <string>

namespace publisher {

std::string random_sibling_name(const std::string& name);

}  // namespace publisher
