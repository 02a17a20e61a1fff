#pragma once
// Lines for the operator from a part that runs on a thread of its own (the
// network publisher): the acquisition shows them on its own thread, when
// it looks anyway (after a record, at a look at the keys).

#include <string>
#include <vector>

namespace logger {

class SideNotices {
 public:
  virtual ~SideNotices() = default;
  // Cheap, called often: true when lines wait.
  virtual bool waiting() const = 0;
  virtual std::vector<std::string> take() = 0;
};

}  // namespace logger
