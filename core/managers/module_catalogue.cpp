/*
 * Lists audio modules by name and hands out module instances cached per name and key. The names
 * come from creating one instance of each class that the class registry files under three
 * categories and reading its "modulename". Entries are built without mutex_ and swapped in under
 * it, and cached instances live inside the entries, so a rebuild drops them all. Each request
 * stamps its slot's last use and joins the notification ticks; a tick lets idle instances go and
 * leaves the ticks once none is cached.
 */
#include "core/managers/module_catalogue.h"

#include "component/object/query.h"
#include "foundation/util/result.h"
#include "interfaces/audio/module_properties.h"
#include "interfaces/ids.h"
#include "platform/clock.h"

namespace vk2 {
namespace {

// Pairs a registry category with the interface its members are created through. Decoders and
// output devices are both created as MAudioModule.
struct CatalogueCategory {
  const Guid& category;
  const Guid& iid;
};
const CatalogueCategory kCategories[] = {
    {kCategoryDecoders, kIID_MAudioModule},
    {kCategoryOutputDevices, kIID_MAudioModule},
    {kCategoryStreamReaders, kIID_MStreamReader},
};

}  // namespace

ModuleCatalogue::ModuleCatalogue(RefPtr<MClassEnumerator> classes, uint64_t expiryMs,
                                 MNotificationThread* ticks)
    : classes_(std::move(classes)),
      expiryMs_(expiryMs),
      ticks_(ticks),
      listeners_(
          [](MModuleListListener* listener, const Rebuilt&) { listener->OnModuleListChanged(); }) {
  // The first build runs before the registry listener is added, so no rebuild can run alongside
  // it.
  entries_ = Build();
  if (classes_) classes_->AddRemoveChangeListener(this, 1);
}

ModuleCatalogue::~ModuleCatalogue() {
  // Returns only after a tick in progress.
  if (ticks_) ticks_->AddRemoveListener(this, 0);
  if (classes_) classes_->AddRemoveChangeListener(this, 0);
  // Instances go last, once neither ticks nor registry changes can reach the catalogue.
  ReleaseInstances();
}

// Each listed class is created once, only to read its name, and that instance goes at the end of
// its iteration. A class that cannot be listed, created, queried for MModuleProperties or asked
// for "modulename" is skipped, so one failing module does not stop the rest.
std::vector<ModuleCatalogue::Entry> ModuleCatalogue::Build() {
  std::vector<Entry> entries;
  if (!classes_) return entries;
  for (const CatalogueCategory& c : kCategories) {
    uint32_t count = 0;
    classes_->GetCategoryCount(c.category, &count);
    for (uint32_t i = 0; i < count; ++i) {
      Guid member{};
      if (classes_->GetCategoryEntry(c.category, i, &member, nullptr) < 0) continue;
      RefPtr<MUnknown> object;
      if (classes_->CreateInstance(member, c.iid, object.PutVoid(), nullptr) < 0 || !object) {
        continue;
      }
      RefPtr<MModuleProperties> properties =
          Query<MModuleProperties>(object, kIID_MModuleProperties);
      TString name;
      if (!properties || properties->GetString(u"modulename", &name) < 0) continue;
      // The module filled the name: a copy of our own outlives the module, which may be unloaded
      // before this catalogue goes.
      entries.push_back({TString(name.c_str()), member, c.iid, {}});
    }
  }
  return entries;
}

void ModuleCatalogue::Rebuild() {
  // Modules are made with no lock held; the old entries and their instances go after it.
  std::vector<Entry> fresh = Build();
  {
    std::lock_guard lock(mutex_);
    entries_.swap(fresh);
  }
  // The old entries, and every instance cached in them, are destroyed here, outside the lock.
  fresh.clear();
  listeners_.PostAndDeliver(Rebuilt{});
}

// Names come out in build order: category by category, and registry order within each.
int32_t ModuleCatalogue::ListModules(std::vector<TString>* names) {
  if (!names) return kErrMissingArg;
  std::lock_guard lock(mutex_);
  names->clear();
  for (const Entry& entry : entries_)
    names->push_back(entry.name);
  return kOk;
}

int32_t ModuleCatalogue::AddRemoveListener(MModuleListListener* listener, int32_t add) {
  return listeners_.AddRemove(listener, add);
}

int32_t ModuleCatalogue::GetModuleInstance(const char16_t* module, const char16_t* key,
                                           MPreferenceStore* settings, MUnknown** instance) {
  if (!module || !instance) return kErrMissingArg;
  *instance = nullptr;
  const TString wanted(module);
  // A null key shares the slot of the empty key.
  const TString wantedKey(key ? key : u"");
  std::lock_guard lock(mutex_);
  Entry* entry = nullptr;
  for (Entry& e : entries_) {
    // The first entry whose name matches wins. Keys are matched the same way below.
    if (e.name.Equals(wanted, false)) entry = &e;
    if (entry) break;
  }
  if (!entry) return kErrNotFound;
  Instance* slot = nullptr;
  for (Instance& i : entry->instances) {
    if (i.key.Equals(wantedKey, false)) slot = &i;
    if (slot) break;
  }
  if (!slot) {
    // An unknown key gets an empty slot. The slot stays even if the creation below fails, so the
    // next request tries again.
    entry->instances.push_back({wantedKey, nullptr, 0});
    slot = &entry->instances.back();
  }
  // Every request restarts the slot's expiry, not only the one that creates the instance.
  slot->lastUseMs = CurrentClock().NowMs();
  if (!slot->object) {
    RefPtr<MUnknown> object;
    int32_t r =
        classes_ ? classes_->CreateInstance(entry->classId, entry->iid, object.PutVoid(), nullptr)
                 : kErrNoService;
    if (r < 0) return r;
    if (!object) return kErrOutOfMemory;
    RefPtr<MModuleProperties> properties = Query<MModuleProperties>(object, kIID_MModuleProperties);
    if (!properties) return kErrNoInterface;
    // The instance is cached only after it has loaded `settings`. On failure the slot stays empty
    // and the error is returned.
    r = properties->LoadSettings(settings);
    if (r < 0) return r;
    slot->object = std::move(object);
  }
  // An instance kept is let go by a later tick.
  if (ticks_ && !ticking_) ticking_ = ticks_->AddRemoveListener(this, 1) >= 0;
  // The caller gets a reference of its own. Expiry drops only the slot's reference, so an instance
  // a caller still holds keeps working.
  slot->object->AddRef();
  *instance = slot->object.Get();
  return kOk;
}

void ModuleCatalogue::OnTick() {
  std::vector<RefPtr<MUnknown>> expired;
  {
    std::lock_guard lock(mutex_);
    const uint64_t now = CurrentClock().NowMs();
    bool kept = false;
    for (Entry& entry : entries_) {
      for (Instance& instance : entry.instances) {
        // With an expiry of 5000 and a last use at 10000, a tick at 15000 keeps the instance and a
        // tick at 15001 lets it go.
        if (instance.object && now - instance.lastUseMs > expiryMs_) {
          expired.push_back(std::move(instance.object));
        }
        // Only slots still holding an object after the check count, so emptied slots do not keep
        // the ticks running.
        kept = kept || instance.object;
      }
    }
    // Nothing left to expire: no ticks until an instance is kept again. Under the lock, so an
    // instance kept meanwhile finds the catalogue gone from the ticks and joins them again.
    if (!kept && ticking_ && ticks_) {
      ticking_ = false;
      ticks_->AddRemoveListener(this, 0);
    }
  }
  // Let go outside the lock: a module's last release may stop threads.
}

// Slots and their keys stay in place, so a later request for the same key creates a new instance.
void ModuleCatalogue::ReleaseInstances() {
  std::vector<RefPtr<MUnknown>> all;
  {
    std::lock_guard lock(mutex_);
    for (Entry& entry : entries_) {
      for (Instance& instance : entry.instances) {
        if (instance.object) all.push_back(std::move(instance.object));
      }
    }
  }
}

// Counts filled slots, not keys.
size_t ModuleCatalogue::CachedInstanceCount() {
  std::lock_guard lock(mutex_);
  size_t n = 0;
  for (const Entry& entry : entries_) {
    for (const Instance& instance : entry.instances)
      n += instance.object ? 1 : 0;
  }
  return n;
}

}  // namespace vk2
