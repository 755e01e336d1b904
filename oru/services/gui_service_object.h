// The GUI service object: one per runtime, shared by every holder.
#pragma once

#include "component/object/com_object.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/gui_service.h"

namespace vk2::oru {

class GuiServiceObject final
    : public ComObject<GuiServiceObject, Face<MGuiService, kIID_MGuiService>> {
 private:
  ~GuiServiceObject() override = default;
};

}  // namespace vk2::oru
