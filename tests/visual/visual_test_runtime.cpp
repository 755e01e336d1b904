/*
 * Stands in for the component runtime in the visual tests: while alive, it is installed as the
 * runtime hook. CreateInstance answers the root class with a Registrar or an Enumerator, the
 * handler's class with a post effect, and other classes through registry_, unless they were marked
 * as refusing. The Registrar and the Enumerator share one State with the runtime through
 * shared_ptr, so handles they give out stay valid after the runtime goes. The Registrar opens a
 * registered module file and calls its RegisterORU export, which records classes and categories
 * under that file's path, then tells listeners. The libraries close only when the runtime is
 * destroyed.
 */
#include "tests/visual/visual_test_runtime.h"
#include "component/object/com_object.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>

#include "foundation/util/result.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/class_enumerator.h"
#include "interfaces/runtime/registrar.h"
#include "visual/post_effect.h"

namespace vk2::test {

// Every member is read and written under mutex.
struct VisualTestRuntime::State {
  std::recursive_mutex mutex;
  std::vector<ClassRecord> classes;
  std::vector<std::pair<Guid, Guid>> categories;  // (category, member)
  std::vector<MRegistryChangeListener*> listeners;
  std::vector<void*> libraries;
  // Path of the file whose RegisterORU is running; RegisterClass tags each class it records with
  // it.
  std::u16string registeringFile;
  int registeredFiles = 0;
  std::vector<Guid> refusing;

  // Copying first means that a listener which adds or removes listeners during its call changes
  // the list, not the loop running over it.
  void Changed() {
    std::vector<MRegistryChangeListener*> copy;
    {
      std::lock_guard<std::recursive_mutex> lock(mutex);
      copy = listeners;
    }
    // Outside the lock, as the runtime does.
    for (MRegistryChangeListener* l : copy)
      l->OnRegistryChanged();
  }
};

namespace {

using State = VisualTestRuntime::State;
using RegisterFn = int32_t (*)(int32_t, MRegistrar*, uintptr_t);

// Plain counted objects over the shared state: they may outlive a test's runtime object.
template <class Derived, class Interface>
class Counted : public ComObject<Derived, SilentFace<Interface>> {
 public:
  explicit Counted(std::shared_ptr<State> state) : state_(std::move(state)) {}

 protected:
  ~Counted() override = default;
  std::shared_ptr<State> state_;
};

class Registrar final : public Counted<Registrar, MRegistrar> {
 public:
  using Counted::Counted;
  // Only mode 1 with a path is handled. The file is kept and counted even without a RegisterORU
  // export, in which case the result is kErrNotSupported. Listeners are told in both cases. A
  // negative result from RegisterORU is passed back; any other result becomes kOk.
  int32_t RegisterModuleFile(int32_t mode, const char16_t* path, uint32_t) override {
    if (mode != 1 || !path) return kErrNotSupported;
    const NarrowString narrow = NarrowFromWide(path);
    void* library = dlopen(narrow.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return kErrCannotOpen;
    auto registerOru = reinterpret_cast<RegisterFn>(dlsym(library, "RegisterORU"));
    {
      std::lock_guard<std::recursive_mutex> lock(state_->mutex);
      state_->libraries.push_back(library);
      ++state_->registeredFiles;
      // Set before RegisterORU runs, so that the classes it registers are tagged with this file.
      state_->registeringFile = path;
    }
    const int32_t r = registerOru ? registerOru(1, this, 0) : kErrNotSupported;
    state_->Changed();
    return r < 0 ? r : kOk;
  }
  int32_t RegisterClass(int32_t, const Guid& classId, uintptr_t, const char16_t*) override {
    std::lock_guard<std::recursive_mutex> lock(state_->mutex);
    // Duplicates are not checked here, so GetClassModule answers with the first record of an id.
    state_->classes.push_back({classId, state_->registeringFile});
    return kOk;
  }
  int32_t AddToCategory(int32_t, const Guid& category, const Guid& member,
                        const char16_t*) override {
    std::lock_guard<std::recursive_mutex> lock(state_->mutex);
    // A pair already present is not added again, so each member is counted once in its category.
    for (const auto& c : state_->categories) {
      if (c.first == category && c.second == member) return kOk;
    }
    state_->categories.emplace_back(category, member);
    return kOk;
  }
  int32_t SetBatch(int32_t) override { return kOk; }
  int32_t Attach() override { return 0; }
  int32_t Detach() override { return kOk; }
};

class Enumerator final : public Counted<Enumerator, MClassEnumerator> {
 public:
  Enumerator(std::shared_ptr<State> state, RuntimeHook* runtime)
      : Counted(std::move(state)), runtime_(runtime) {}
  // A second add gives kErrAlreadyPresent; removing an absent listener gives kErrNotFound.
  int32_t AddRemoveChangeListener(MRegistryChangeListener* listener, int32_t add) override {
    std::lock_guard<std::recursive_mutex> lock(state_->mutex);
    auto& l = state_->listeners;
    auto it = std::find(l.begin(), l.end(), listener);
    if (add) {
      if (it != l.end()) return kErrAlreadyPresent;
      l.push_back(listener);
      return kOk;
    }
    if (it == l.end()) return kErrNotFound;
    l.erase(it);
    return kOk;
  }
  int32_t GetClassModule(const Guid& classId, TString* path) override {
    std::lock_guard<std::recursive_mutex> lock(state_->mutex);
    for (const auto& c : state_->classes) {
      if (c.classId == classId) {
        *path = TString(c.file.c_str());
        return kOk;
      }
    }
    return kErrNotFound;
  }
  int32_t GetClassName(const Guid&, TString*) override { return kErrNotFound; }
  // Goes through the hook, so instances made here follow the same rules as
  // VisualTestRuntime::CreateInstance, refusing classes included.
  int32_t CreateInstance(const Guid& classId, const Guid& iid, void** out, MUnknown*) override {
    return runtime_->CreateInstance(classId, iid, out, nullptr);
  }
  int32_t GetCategoryCount(const Guid& category, uint32_t* count) override {
    std::lock_guard<std::recursive_mutex> lock(state_->mutex);
    *count =
        static_cast<uint32_t>(std::count_if(state_->categories.begin(), state_->categories.end(),
                                            [&](const auto& c) { return c.first == category; }));
    return kOk;
  }
  int32_t GetCategoryEntry(const Guid& category, uint32_t index, Guid* member, TString*) override {
    std::lock_guard<std::recursive_mutex> lock(state_->mutex);
    for (const auto& c : state_->categories) {
      if (!(c.first == category)) continue;
      // The index counts only entries of this category, in the order they were added. With (A,x),
      // (B,y), (A,z), index 1 of A gives z.
      if (index-- == 0) {
        *member = c.second;
        return kOk;
      }
    }
    return kErrNotFound;
  }

 private:
  RuntimeHook* runtime_;
};

}  // namespace

VisualTestRuntime::VisualTestRuntime() : state_(std::make_shared<State>()) {
  // The previous hook is kept so that the destructor can restore it.
  previous_ = SetRuntimeHook(this);
  // The handler's own class is a post-effect class, as the module registers it.
  state_->categories.emplace_back(kCategoryVisuals, kVisualHandlerClass);
}

VisualTestRuntime::~VisualTestRuntime() {
  // The hook is restored before the libraries close.
  SetRuntimeHook(previous_);
  // Module files stay loaded until the runtime goes, as with the runtime itself.
  for (void* library : state_->libraries)
    dlclose(library);
}

int VisualTestRuntime::RegisteredFiles() {
  std::lock_guard<std::recursive_mutex> lock(state_->mutex);
  return state_->registeredFiles;
}

// The class is listed in the visuals category, yet CreateInstance refuses it, so a walk over that
// category finds it but cannot make a post effect from it.
void VisualTestRuntime::AddRefusingPostEffectClass(const Guid& classId) {
  std::lock_guard<std::recursive_mutex> lock(state_->mutex);
  state_->categories.emplace_back(kCategoryVisuals, classId);
  state_->refusing.push_back(classId);
}

int32_t VisualTestRuntime::CreateInstance(const Guid& classId, const Guid& iid, void** out,
                                          MUnknown*) {
  *out = nullptr;
  if (classId == kRuntimeRootClass && iid == kIID_MRegistrar) {
    auto* r = new Registrar(state_);
    // The caller receives the reference taken here.
    r->AddRef();
    *out = static_cast<MRegistrar*>(r);
    return kOk;
  }
  if (classId == kRuntimeRootClass && iid == kIID_MClassEnumerator) {
    auto* e = new Enumerator(state_, this);
    e->AddRef();
    *out = static_cast<MClassEnumerator*>(e);
    return kOk;
  }
  if (classId == kVisualHandlerClass && iid == kIID_MVisualPostEffect) {
    *out = static_cast<MVisualPostEffect*>(VisualPostEffect::Make().Detach());
    return kOk;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(state_->mutex);
    if (std::find(state_->refusing.begin(), state_->refusing.end(), classId) !=
        state_->refusing.end()) {
      return kErrNoInterface;
    }
  }
  return registry_.CreateInstance(classId, iid, out);
}

}  // namespace vk2::test
