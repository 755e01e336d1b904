/*
 * Implements the probe object and hooks shared by the test modules; each answer comes from
 * module-wide atomic counters that other code paths update. Constructing and destroying a Probe
 * keeps g_liveObjects, the entry-point macro's MIFactory bumps g_factoryRequests, ProbeFirstAttach
 * records the category count seen during attach, and RegisterFromAnotherThread stores the
 * registrar's answer. Probe methods only read these values, except HoldThreadValue, which may
 * create another probe.
 */
#include "tests/oru/modules/probe_module.h"

#include <new>
#include <thread>

#include "component/module/runtime_loader.h"
#include "component/module/thread_value_list.h"
#include "component/object/com_object.h"
#include "foundation/util/result.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/class_enumerator.h"
#include "interfaces/runtime/console.h"
#include "interfaces/runtime/registrar.h"

namespace vk2::test {

std::atomic<int32_t> g_liveObjects{0};
std::atomic<int32_t> g_factoryRequests{0};
// Stays -1 unless ProbeFirstAttach obtains an enumerator and GetCategoryCount answers 0.
std::atomic<int32_t> g_membersSeenAtAttach{-1};
// Stays 1 until a mode-1 registration with a non-null registrar stores the registrar's answer.
std::atomic<int32_t> g_foreignThreadRegistration{1};

namespace {

class Probe final : public ComObject<Probe, Face<MTestProbe, kIID_MTestProbe>> {
 public:
  Probe() { g_liveObjects.fetch_add(1); }

  int32_t AttachCount() override { return ModuleAttachCount(); }
  // Returns the address of ModuleAttachCount as linked into this module, so answers from two
  // modules can be compared.
  const void* FoundationAddress() override {
    return reinterpret_cast<const void*>(&ModuleAttachCount);
  }
  int32_t FactoryRequests() override { return g_factoryRequests.load(); }
  int32_t LiveObjects() override { return g_liveObjects.load(); }
  int32_t MembersSeenAtAttach() override { return g_membersSeenAtAttach.load(); }
  int32_t HoldThreadValue() override {
    // The factory builds another probe through CreateProbe, so a held value also shows up in
    // LiveObjects; -1 means no value could be had.
    MUnknown* value = ModuleThreadValues(0).GetOrCreate([]() -> MUnknown* {
      void* p = nullptr;
      return CreateProbe(kIID_MTestProbe, &p, nullptr) == 0 ? static_cast<MUnknown*>(p) : nullptr;
    });
    return value ? 0 : -1;
  }
  int32_t ForeignThreadRegistration() override { return g_foreignThreadRegistration.load(); }

 private:
  ~Probe() override { g_liveObjects.fetch_sub(1); }
};

}  // namespace

int32_t CreateProbe(const Guid& iid, void** out, MUnknown* outer) {
  // Aggregation is refused: a probe never serves as an inner object.
  if (outer) return kErrNoInterface;
  auto* probe = new (std::nothrow) Probe;
  if (!probe) return kErrOutOfMemory;
  // Holding one reference across QueryInterface means Release destroys the probe when the query
  // fails, and otherwise leaves only the caller's reference.
  probe->AddRef();
  int32_t r = probe->QueryInterface(iid, out, 1, 0);
  probe->Release();
  return r;
}

bool ProbeFirstAttach() {
  if (auto console = CreateRuntimeObject<MConsole>(kServiceClass, kIID_MConsole)) {
    console->Write(kConsoleInfo, u"test module attached", 1);
  }
  if (auto classes =
          CreateRuntimeObject<MClassEnumerator>(kRuntimeRootClass, kIID_MClassEnumerator)) {
    uint32_t count = 0;
    if (classes->GetCategoryCount(kTestCategory, &count) == 0) {
      g_membersSeenAtAttach = static_cast<int32_t>(count);
    }
  }
  return true;
}

void RegisterFromAnotherThread(MRegistrar* registrar, uintptr_t context) {
  // With no registrar nothing runs, so g_foreignThreadRegistration keeps its last value.
  if (!registrar) return;
  // Joined at once: the registration it asks about runs on this thread until it returns.
  std::thread([registrar, context] {
    g_foreignThreadRegistration =
        registrar->RegisterClass(1, kForeignThreadClass, context, u"Foreign thread");
  }).join();
}

}  // namespace vk2::test
