// The enumeration service object: one per request, each with its own walk over the runtime's
// one store of package descriptions.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "component/object/com_object.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/enumeration_service.h"
#include "oru/services/enumeration/package_descriptions.h"

namespace vk2::oru {

// Keeps one walk per object: walk_ holds the entries of the last Begin call and next_ the index of
// the next entry Next returns. Both are guarded by lock_, while the store is shared and locks
// itself.
class EnumerationServiceObject final
    : public ComObject<EnumerationServiceObject,
                       Face<MEnumerationService, kIID_MEnumerationService>> {
 public:
  explicit EnumerationServiceObject(std::shared_ptr<PackageDescriptions> store);

  int32_t BeginKnown(MPreferenceStore* section) override;
  int32_t BeginListing(const char16_t* location, uint32_t options) override;
  int32_t Forget(const char16_t* folder, uint32_t options) override;
  bool Next(EnumerationEntry* entry) override;
  int32_t GetDescription(const char16_t* path, MXmlNode** description) override;
  int32_t Save() override;

 private:
  // A private destructor keeps outside code from deleting the object or holding it by value.
  ~EnumerationServiceObject() override = default;
  // Replaces the walk, rewinds the cursor and returns the entry count.
  int32_t Start(std::vector<EnumerationEntry> entries);

  std::shared_ptr<PackageDescriptions> store_;
  std::mutex lock_;
  std::vector<EnumerationEntry> walk_;
  size_t next_ = 0;
};

}  // namespace vk2::oru
