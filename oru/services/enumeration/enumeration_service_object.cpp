/*
 * Hands out a walk over package entries taken from the shared store. BeginKnown and BeginListing
 * fill the walk with one call to the store and reset the cursor, and Next moves the entries out
 * one at a time under lock_. Forget, GetDescription and Save go straight to the store, which does
 * its own locking.
 */
#include "oru/services/enumeration/enumeration_service_object.h"

#include <utility>

#include "foundation/util/result.h"

namespace vk2::oru {

EnumerationServiceObject::EnumerationServiceObject(std::shared_ptr<PackageDescriptions> store)
    : store_(std::move(store)) {}

int32_t EnumerationServiceObject::Start(std::vector<EnumerationEntry> entries) {
  std::lock_guard hold(lock_);
  walk_ = std::move(entries);
  next_ = 0;
  return static_cast<int32_t>(walk_.size());
}

int32_t EnumerationServiceObject::BeginKnown(MPreferenceStore*) {
  return Start(store_->Known());
}

int32_t EnumerationServiceObject::BeginListing(const char16_t* location, uint32_t options) {
  if (!location || !*location) {
    // The old walk is dropped even on a bad argument, so a later Next returns false rather than
    // the entries of an earlier walk.
    Start({});
    return kErrMissingArg;
  }
  return Start(store_->List(TString(location), options));
}

int32_t EnumerationServiceObject::Forget(const char16_t* folder, uint32_t options) {
  if (!folder || !*folder) return kErrMissingArg;
  const int32_t dropped = store_->Forget(TString(folder), (options & kEnumForgetBelow) != 0);
  // Saved at once, so the dropped descriptions reach the file even if the caller never calls Save.
  store_->Save();
  return dropped;
}

bool EnumerationServiceObject::Next(EnumerationEntry* entry) {
  if (!entry) return false;
  std::lock_guard hold(lock_);
  if (next_ >= walk_.size()) {
    // Ended: the nodes are not held past the walk.
    walk_.clear();
    next_ = 0;
    return false;
  }
  *entry = std::move(walk_[next_++]);
  return true;
}

int32_t EnumerationServiceObject::GetDescription(const char16_t* path, MXmlNode** description) {
  if (!description) return kErrMissingArg;
  *description = nullptr;
  if (!path || !*path) return kErrMissingArg;
  RefPtr<MXmlNode> node = store_->Find(TString(path));
  if (!node) return kErrNotFound;
  *description = node.Detach();
  return kOk;
}

int32_t EnumerationServiceObject::Save() {
  return store_->Save();
}

}  // namespace vk2::oru
