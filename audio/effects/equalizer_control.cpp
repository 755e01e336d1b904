/*
 * A script-visible equalizer control object. The band layout lives in bands_ under bandLock_, is
 * read from a preference subsection at Init and is written back with Store. Each native setter
 * validates its input, changes bands_ under the lock and then calls NotifyChange after releasing
 * it, so listeners can read the bands back. The script handlers unpack and check their arguments,
 * call the native methods through the handler-data pointer set in Make, and turn failure codes
 * into script errors.
 */
#include "audio/effects/equalizer_control.h"

#include <cmath>
#include <new>

#include "audio/effects/value_text.h"
#include "component/module/module_glue.h"
#include "component/module/preference_subsection.h"
#include "component/module/runtime_access.h"
#include "component/object/query_answer.h"
#include "component/script/script_args.h"
#include "component/script/script_errors.h"
#include "component/script/script_factory.h"
#include "component/script/script_report.h"
#include "foundation/text/number_parse.h"
#include "foundation/util/result.h"

namespace vk2 {
namespace {

// This is the script handler's own limit; the native SetNumBands checks kMaxStoredBands on its
// own.
constexpr int32_t kMaxScriptBands = 200;  // SetNumBands from scripts
// Checked both by SetEQDataHandler before parsing and by SetEQData itself.
constexpr uint32_t kMaxDataBands = 100;   // SetEQData
constexpr double kMinBandHz = 1.0;
constexpr double kMaxBandHz = 48000.0;

bool IsGainInRange(double g) {
  // Both ends are inclusive. NaN fails both comparisons, so it is rejected too.
  return g >= -1.0 && g <= 1.0;
}

bool IsHzInRange(double hz) {
  // Used for both frequency and bandwidth, so a bandwidth of 0.5 is rejected just as a frequency
  // of 0.5 would be.
  return hz >= kMinBandHz && hz <= kMaxBandHz;
}

// A new data item with the value "true" or "false".
RefPtr<MScriptObject> MakeFlagItem(bool flag) {
  RefPtr<MScriptObject> item;
  // A null item is returned on failure. Notify accepts a null argument, so the notification still
  // goes out.
  if (CreateScriptInstance(kIID_ScriptDataEntity, nullptr, item.PutVoid()) < 0) return nullptr;
  if (ScriptDataEntity* data = AsDataEntity(item.Get())) data->SetValue(flag ? u"true" : u"false");
  return item;
}

// A scalar member of an array element read as a number: "0x" hexadecimal, else decimal, at
// least one character consumed.
bool ReadMember(ScriptDataEntity* element, const char16_t* name, double* value) {
  MScriptObject* member = element->GetMember(TString(name));
  ScriptDataEntity* data = member ? AsDataEntity(member) : nullptr;
  if (!data || !data->IsScalar()) return false;
  TString text;
  data->GetValue(&text);
  // An empty text, or one where no character is consumed, fails. For example, "0x10" reads as 16
  // and "abc" fails.
  return !text.IsEmpty() && ParseNumberText(text.c_str(), value) > 0;
}

// The message of a failure code: the module's error tables, else the runtime's.
TString CodeText(int32_t code) {
  RefPtr<MErrorRegistry> registry(ModuleErrorRegistry());
  if (!registry)
    registry = CreateRuntimeObject<MErrorRegistry>(kRuntimeRootClass, kIID_MErrorRegistry);
  return ErrorText(registry.Get(), code);
}

EqualizerControl* Self(const HandlerCall& call) {
  // handlerData is the object pointer that Make passed to AddFunction.
  return reinterpret_cast<EqualizerControl*>(call.handlerData);
}

}  // namespace

RefPtr<EqualizerControl> EqualizerControl::Make() {
  // With nothrow, allocation failure gives null instead of throwing.
  RefPtr<EqualizerControl> object(new (std::nothrow) EqualizerControl);
  if (!object) return nullptr;
  // The script object must exist before any AddFunction. On failure `object` releases the new
  // instance.
  if (!object->AttachScriptObject(TString(u"equalizer"), TString(u"Equalizer Control Object"))) {
    return nullptr;
  }
  // A raw pointer used as handler data, so the functions act on this instance only while it is
  // alive.
  const EqualizerControl* data = object.Get();
  object->AddFunction(u"GetNumBands",
                      u"Returns how many bands the equalizer is currently configured to use",
                      &GetNumBandsHandler, data);
  object->AddFunction(u"SetNumBands",
                      u"Sets how many bands the equalizer is currently configured to use, with "
                      u"default frequency allocation",
                      &SetNumBandsHandler, data);
  object->AddFunction(
      u"GetEQData",
      u"Returns the current configuration of the equalizer with information for each "
      u"band",
      &GetEQDataHandler, data);
  object->AddFunction(
      u"SetEQData",
      u"Sets the current configuration of the equalizer with information for each band",
      &SetEQDataHandler, data);
  object->AddFunction(u"GetBandGain",
                      u"Returns the gain of the band number passed in as the parameter",
                      &GetBandGainHandler, data);
  object->AddFunction(u"SetBandGain",
                      u"Sets the gain of the band number passed in as the first parameter to the "
                      u"value of the second",
                      &SetBandGainHandler, data);
  object->AddFunction(u"Reset", u"Resets all the band gains to 0.", &ResetHandler, data);
  // The change-callback functions go on the same script object as the equalizer's own functions.
  object->listeners_.AddFunctions(
      object->Script(),
      u"Registers for a callback whenever the EQ information changes. Parameter passed to the "
      u"callback is a boolean, true if the number of bands or frequencies might have changed, "
      u"false if only the gains will have changed.",
      u"Unregisters for a callback whenever the EQ information changes.");
  return object;
}

EqualizerControl::~EqualizerControl() {
  // The layout is written to the store one last time, under the lock.
  ScopedLock lock(bandLock_);
  Store();
}

// ---- MControlObject ----

int32_t EqualizerControl::Init(MPreferenceStore* section) {
  // The subsection is opened before the lock is taken, so the lock covers only the assignment and
  // the read.
  RefPtr<MPreferenceStore> store = OpenPreferenceSubsection(section, u"equalizer");
  ScopedLock lock(bandLock_);
  store_ = store;
  bands_ = ReadBandLayout(store_.Get());
  return kOk;
}

int32_t EqualizerControl::Attach(uintptr_t parent) {
  return AttachTo(parent);
}

int32_t EqualizerControl::Detach() {
  UnregisterFromEngine();
  return kOk;
}

// ---- MControlObjectPeer ----

void EqualizerControl::Store() {
  // Every shown caller holds bandLock_ across this call.
  WriteBandLayout(store_.Get(), bands_);
}

void EqualizerControl::NotifyChange(bool layoutChanged) {
  // Outside the band lock: a listener may read the bands back or wait on another thread that
  // needs them.
  RefPtr<MScriptObject> item = MakeFlagItem(layoutChanged);
  listeners_.Notify(item.Get());
}

int32_t EqualizerControl::GetNumBands() {
  ScopedLock lock(bandLock_);
  return static_cast<int32_t>(bands_.size());
}

int32_t EqualizerControl::SetNumBands(int32_t count) {
  if (count < 0 || count > kMaxStoredBands) return kErrOutOfRange;
  {
    ScopedLock lock(bandLock_);
    // DefaultLayout replaces every band, so earlier gains are not kept.
    bands_ = DefaultLayout(static_cast<uint32_t>(count));
  }
  NotifyChange(true);
  return kOk;
}

int32_t EqualizerControl::GetEQData(std::vector<EqualizerBandData>* bands) {
  if (!bands) return kErrMissingArg;
  ScopedLock lock(bandLock_);
  bands->clear();
  for (const EqualizerBandSetting& b : bands_)
    bands->push_back({b.frequency, b.width, b.gain});
  return kOk;
}

int32_t EqualizerControl::SetEQData(const EqualizerBandData* bands, uint32_t count) {
  if (!bands || count < 1 || count > kMaxDataBands) return kErrOutOfRange;
  // The whole new layout is built and checked outside the lock. A bad band returns early and
  // leaves bands_ untouched.
  BandLayout layout(count);
  for (uint32_t i = 0; i < count; ++i) {
    const EqualizerBandData& b = bands[i];
    if (!IsHzInRange(b.frequency) || !IsHzInRange(b.bandwidth) || !IsGainInRange(b.gain)) {
      return kErrMissingArg;
    }
    layout[i] = {b.frequency, b.bandwidth, b.gain};
  }
  {
    ScopedLock lock(bandLock_);
    bands_ = std::move(layout);
    Store();
  }
  NotifyChange(true);
  return kOk;
}

int32_t EqualizerControl::GetBandGain(int32_t band, double* gain) {
  if (!gain) return kErrMissingArg;
  ScopedLock lock(bandLock_);
  // The index is checked under the lock because the band count can change on another thread.
  if (band < 0 || static_cast<size_t>(band) >= bands_.size()) return kErrOutOfRange;
  *gain = bands_[static_cast<size_t>(band)].gain;
  return kOk;
}

int32_t EqualizerControl::SetBandGain(int32_t band, double gain) {
  {
    ScopedLock lock(bandLock_);
    // The band index is checked before the gain, so a bad index with a bad gain reports the range
    // error.
    if (band < 0 || static_cast<size_t>(band) >= bands_.size()) return kErrOutOfRange;
    if (!IsGainInRange(gain)) return kErrMissingArg;
    bands_[static_cast<size_t>(band)].gain = gain;
    Store();
  }
  // false because only a gain changed, not the layout.
  NotifyChange(false);
  return kOk;
}

int32_t EqualizerControl::Reset() {
  {
    ScopedLock lock(bandLock_);
    for (EqualizerBandSetting& b : bands_)
      b.gain = 0.0;
    Store();
  }
  NotifyChange(false);
  return kOk;
}

int32_t EqualizerControl::RegisterCallback(MEffectChangeCallback* callback, int32_t add) {
  return listeners_.Update(callback, add != 0);
}

// ---- MBaseObject ----

// ---- Script functions ----

int32_t EqualizerControl::GetNumBandsHandler(HandlerCall& call) {
  if (HasArguments(call)) return kHandlerBadArguments;
  SetResultText(call, TString::Format(u"%d", Self(call)->GetNumBands()));
  return kHandlerDone;
}

int32_t EqualizerControl::SetNumBandsHandler(HandlerCall& call) {
  uint32_t count = 0;
  if (UnpackScriptArgs(call, u"U", &count) < 0) return kHandlerBadArguments;
  // Zero is caught here with a script message; for example, 201 fails the same test.
  if (count == 0 || count > static_cast<uint32_t>(kMaxScriptBands)) {
    ReportScriptError(call, u"Valid number of EQ bands is 1-200.");
    return kHandlerFailed;
  }
  const int32_t r = Self(call)->SetNumBands(static_cast<int32_t>(count));
  if (r < 0) {
    ReportScriptError(call, TString::Format(u"Unable to set number of EQ bands - %s", CodeText(r)));
    return kHandlerFailed;
  }
  SetResultText(call, u"set");
  return kHandlerDone;
}

int32_t EqualizerControl::GetEQDataHandler(HandlerCall& call) {
  if (HasArguments(call)) return kHandlerBadArguments;
  EqualizerControl* self = Self(call);
  std::vector<EqualizerBandData> bands;
  // The result is ignored because the pointer is non-null, which leaves only the success path.
  self->GetEQData(&bands);
  RefPtr<MScriptObject> item;
  if (CreateScriptInstance(kIID_ScriptDataEntity, nullptr, item.PutVoid()) < 0 || !item) {
    return kErrOutOfMemory;
  }
  ScriptDataEntity* list = AsDataEntity(item.Get());
  if (!list) return kErrOutOfMemory;
  for (const EqualizerBandData& b : bands) {
    MScriptObject* element = list->AppendNew();
    if (!element) return kErrOutOfMemory;
    // Each element gets frequency, bandwidth and gain as %g text, the same names that ReadMember
    // expects in SetEQDataHandler.
    AddArrayMember(element, ValueText(b.frequency), u"frequency");
    AddArrayMember(element, ValueText(b.bandwidth), u"bandwidth");
    AddArrayMember(element, ValueText(b.gain), u"gain");
  }
  {
    ScopedLock lock(self->bandLock_);
    // The built list is also kept in lastData_, swapped under the band lock.
    self->lastData_ = item;
  }
  SetCallResult(call, item.Get());
  return kHandlerDone;
}

int32_t EqualizerControl::SetEQDataHandler(HandlerCall& call) {
  ScriptDataEntity* params = call.params ? AsDataEntity(call.params) : nullptr;
  // Exactly one parameter, the array of bands, is accepted.
  if (!params || params->ArraySize() != 1) return kHandlerBadArguments;
  MScriptObject* argument = params->GetAt(0);
  ScriptDataEntity* array = argument ? AsDataEntity(argument) : nullptr;
  if (!array || !array->IsArray()) return kHandlerBadArguments;
  const uint32_t count = array->ArraySize();
  if (count < 1 || count > kMaxDataBands) {
    ReportScriptError(call, u"Invalid number of bands. Must be between 1 and 100.");
    return kHandlerFailed;
  }
  std::vector<EqualizerBandData> bands(count);
  for (uint32_t i = 0; i < count; ++i) {
    MScriptObject* element = array->GetAt(i);
    ScriptDataEntity* fields = element ? AsDataEntity(element) : nullptr;
    // Each element must be an array with all three named members numeric. One bad element rejects
    // the whole call.
    if (!fields || !fields->IsArray() || !ReadMember(fields, u"frequency", &bands[i].frequency) ||
        !ReadMember(fields, u"bandwidth", &bands[i].bandwidth) ||
        !ReadMember(fields, u"gain", &bands[i].gain)) {
      ReportScriptError(call,
                        u"EQ data is not in a valid format. Must be the same format as GetEQData "
                        u"returns.");
      return kHandlerFailed;
    }
  }
  // SetEQData checks the value ranges again. An out-of-range value comes back as a negative code,
  // reported with its message text.
  const int32_t r = Self(call)->SetEQData(bands.data(), count);
  if (r < 0) {
    ReportScriptError(call, TString::Format(u"Unable to set the EQ data - %s", CodeText(r)));
    return kHandlerFailed;
  }
  SetResultText(call, u"set");
  return kHandlerDone;
}

int32_t EqualizerControl::GetBandGainHandler(HandlerCall& call) {
  uint32_t band = 0;
  if (UnpackScriptArgs(call, u"U", &band) < 0) return kHandlerBadArguments;
  double gain = 0.0;
  // Values above the largest int32 would turn negative when cast, so they are refused before the
  // cast, with the same message as any other bad band.
  if (band > 0x7FFFFFFFu || Self(call)->GetBandGain(static_cast<int32_t>(band), &gain) < 0) {
    ReportScriptError(call, u"Unable to get band gain - band number out of range.");
    return kHandlerFailed;
  }
  SetResultText(call, ValueText(gain));
  return kHandlerDone;
}

int32_t EqualizerControl::SetBandGainHandler(HandlerCall& call) {
  uint32_t band = 0;
  double gain = 0.0;
  if (UnpackScriptArgs(call, u"UD", &band, &gain) < 0) return kHandlerBadArguments;
  // The same int32 guard as in GetBandGainHandler, reported as kErrOutOfRange through CodeText.
  const int32_t r = band > 0x7FFFFFFFu ? kErrOutOfRange
                                       : Self(call)->SetBandGain(static_cast<int32_t>(band), gain);
  if (r < 0) {
    ReportScriptError(call, TString::Format(u"Unable to set band gain - %s", CodeText(r)));
    return kHandlerFailed;
  }
  SetResultText(call, u"set");
  return kHandlerDone;
}

int32_t EqualizerControl::ResetHandler(HandlerCall& call) {
  if (HasArguments(call)) return kHandlerBadArguments;
  Self(call)->Reset();
  SetResultText(call, u"reset");
  return kHandlerDone;
}

}  // namespace vk2
