// A runtime served in process, for test and fuzz programs: the one runtime hook, answering
// MCreateInstance from makers registered by class id (every interface of a class, or one
// interface of it). While it lives it is the installed hook; what it does not serve goes to the
// hook installed before it, else to the bound runtime. Nest them in stack order.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "component/module/runtime_access.h"
#include "component/module/runtime_loader.h"
#include "foundation/util/result.h"

namespace vk2::test {

class ServedRuntime final : public RuntimeHook {
 public:
  // Answers as MCreateInstance does, for one class.
  using ClassMaker = std::function<int32_t(const Guid& iid, void** out, MUnknown* outer)>;
  // A new reference to the object that answers the served interface; null when it has none.
  using ObjectMaker = std::function<RefPtr<MUnknown>()>;

  ServedRuntime() : before_(SetRuntimeHook(this)) {}
  ~ServedRuntime() { SetRuntimeHook(before_); }
  ServedRuntime(const ServedRuntime&) = delete;
  ServedRuntime& operator=(const ServedRuntime&) = delete;

  // Serves every interface of `classId`.
  void ServeClass(const Guid& classId, ClassMaker maker) {
    entries_.push_back(Entry{classId, Guid{}, true, std::move(maker)});
  }
  // Serves `iid` of `classId` with the object `maker` makes; a null maker refuses it.
  void Serve(const Guid& classId, const Guid& iid, ObjectMaker maker) {
    ClassMaker answer = [maker = std::move(maker)](const Guid& asked, void** out,
                                                   MUnknown*) -> int32_t {
      RefPtr<MUnknown> object = maker ? maker() : nullptr;
      return object ? object->QueryInterface(asked, out, 1, 0) : kErrNoInterface;
    };
    entries_.push_back(Entry{classId, iid, false, std::move(answer)});
  }
  // Drops what is served for `classId`.
  void Forget(const Guid& classId) {
    std::erase_if(entries_, [&](const Entry& e) { return e.classId == classId; });
  }

  // The latest serve that matches answers.
  int32_t CreateInstance(const Guid& classId, const Guid& iid, void** out,
                         MUnknown* outer) override {
    for (auto e = entries_.rbegin(); e != entries_.rend(); ++e) {
      if (e->classId == classId && (e->anyInterface || e->iid == iid))
        return e->make(iid, out, outer);
    }
    if (before_) return before_->CreateInstance(classId, iid, out, outer);
    if (MCreateInstanceFn bound = BoundCreateInstance()) return bound(&classId, &iid, out, outer);
    return kErrNoInterface;
  }

 private:
  struct Entry {
    Guid classId;
    Guid iid;
    bool anyInterface;
    ClassMaker make;
  };
  RuntimeHook* before_;
  std::vector<Entry> entries_;
};

// An object's reference as the makers above hand it out.
template <class Interface, class Object>
RefPtr<MUnknown> Served(Object* object) {
  return RefPtr<MUnknown>(static_cast<MUnknown*>(static_cast<Interface*>(object)));
}

}  // namespace vk2::test
