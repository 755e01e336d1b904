// A minimal interface object for container tests: born with one reference, answers no interface,
// logs its destruction.
#pragma once

#include <vector>

#include "component/object/com_object.h"
#include "interfaces/unknown.h"

namespace vk2::test {

class CountedUnknown final : public ComObject<CountedUnknown, SilentFace<MUnknown>> {
 public:
  // `log` receives `id` when the object is destroyed.
  CountedUnknown(int id, std::vector<int>* log) : id_(id), log_(log) { AddRef(); }

  int id() const { return id_; }

 private:
  ~CountedUnknown() override {
    if (log_) log_->push_back(id_);
  }

  int id_;
  std::vector<int>* log_;
};

}  // namespace vk2::test
