/*
 * Builds the read-only "system" object, with a "timer" child registered with the engine, and stops
 * that timer when the system object is destroyed.
 */
#include "script/native/system_object.h"

namespace vk2 {

RefPtr<SystemObject> SystemObject::Make(MScriptEngine* engine, bool timerWorker) {
  RefPtr<SystemObject> object(new SystemObject());
  if (!object->AttachScriptObject(u"system", u"Script System Object")) return nullptr;
  object->timer_ = TimerObject::Make(engine, timerWorker);
  // If the timer cannot be made, the system object is still returned, with no timer child.
  if (object->timer_) {
    MScriptObject* timer = object->timer_->Script();
    static_cast<MScriptMemberRegistry*>(object->Script()->GetMemberRegistry())->AddChild(timer);
    timer->RegisterWithEngine(engine);
  }
  // Scripts cannot add members to the system object.
  object->Script()->SetReadOnly(true);
  return object;
}

SystemObject::~SystemObject() {
  if (timer_) timer_->Stop();
}

}  // namespace vk2
