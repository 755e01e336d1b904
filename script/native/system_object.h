// The global "system" object, parent of "system.timer".
#pragma once

#include "component/script/native_object.h"
#include "foundation/util/ref_ptr.h"
#include "interfaces/ids.h"
#include "script/native/timer_object.h"

namespace vk2 {

class SystemObject final
    : public NativeScriptObject<SystemObject, Face<MBaseObject, kIID_MBaseObject>> {
 public:
  static RefPtr<SystemObject> Make(MScriptEngine* engine, bool timerWorker);
  // Null when the timer object could not be made; the returned pointer adds no reference of its
  // own.
  TimerObject* Timer() const { return timer_.Get(); }

 private:
  SystemObject() = default;
  ~SystemObject() override;

  // The timer is owned here and stopped by this object's destructor.
  RefPtr<TimerObject> timer_;
};

}  // namespace vk2
