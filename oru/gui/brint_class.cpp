/*
 * CreateBrintObject turns an interface id into an object for the caller. Ids in the part table go
 * to that row's factory, which also receives the outer object for aggregation. Other ids are
 * refused whenever an outer object is given. The app and input-settings objects are shared
 * instances answered through QueryInterface, while dock points, menu items and menu windows are
 * made anew on each call.
 */
#include "oru/gui/brint_class.h"

#include "foundation/util/result.h"
#include "interfaces/ids.h"
#include "oru/gui/loop/app_object.h"
#include "oru/gui/loop/input_settings_object.h"
#include "oru/gui/menus/menu_item.h"
#include "oru/gui/menus/menu_window.h"
#include "oru/gui/window/dock_point_object.h"

namespace vk2::brint {

int32_t CreateBrintObject(const Guid& iid, void** out, MUnknown* outer) {
  // A null out is refused before anything is written; otherwise *out is cleared first, so every
  // path below that returns without setting it leaves it null.
  if (!out) return kErrMissingArg;
  *out = nullptr;
  // Searched front to back and the first matching row wins, so a later row with the same id is
  // never reached.
  for (int32_t i = 0; i < kBrintPartCount; ++i) {
    if (*kBrintPartTable[i].iid == iid) return kBrintPartTable[i].create(outer, iid, out);
  }
  // The rest are not parts: nothing aggregates them.
  if (outer) return kErrNoInterface;
  if (iid == kIID_MOmbrixApp) return AppObject::Instance().QueryInterface(iid, out, 1, 0);
  if (iid == kIID_MInputSettings) {
    return InputSettingsObject::Instance().QueryInterface(iid, out, 1, 0);
  }
  if (iid == kIID_MDockPoint) {
    RefPtr<MDockPoint> point;
    const int32_t r = DockPointObject::Create(&point);
    // Only on success does the reference leave point for the caller through Detach; on failure r
    // is returned as is and *out stays null.
    if (r == 0) *out = point.Detach();
    return r;
  }
  if (iid == kIID_MMenuItem) return (new MenuItem)->QueryInterface(iid, out, 1, 0);
  if (iid == kIID_MMenuWindow) return MenuWindowObject::Make()->QueryInterface(iid, out, 1, 0);
  return kErrNoInterface;
}

}  // namespace vk2::brint
