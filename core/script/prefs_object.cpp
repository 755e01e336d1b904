/*
 * Exposes the preference store to scripts as "prefs", with GetString, SetString, PrepString,
 * CreateSection and Save. The four string functions share one handler, which reads its Operation
 * back from the tag given at registration and picks the argument count from it. Each call creates
 * a fresh store through the runtime and opens the named section; only CreateSection may create a
 * section. Save writes through a store of its own, and failures are reported through the object's
 * error registry.
 */
#include "core/script/prefs_object.h"

#include "component/module/runtime_loader.h"
#include "component/script/script_args.h"
#include "core/script/handler_frame.h"
#include "interfaces/runtime/error_tables.h"
#include "interfaces/runtime/preference_store.h"

namespace vk2 {
namespace {

class PrefsObject final
    : public NativeScriptObject<PrefsObject, Face<MBaseObject, kIID_MBaseObject>> {
 public:
  // The error registry classifies the store's codes and turns them into messages.
  PrefsObject() : errors_(MakeErrorRegistry()) {}
  bool Init();
  MErrorRegistry* Errors() const { return errors_.Get(); }

 private:
  RefPtr<MErrorRegistry> errors_;
};

// Each value is stored as the handler tag of one registered function and cast back in Strings.
enum class Operation : uintptr_t { kGet, kSet, kPrep, kCreate };

// Each call works on a store of its own, positioned on the section.
RefPtr<MPreferenceStore> OpenStore(const TString& section, bool create, int32_t* status) {
  RefPtr<MPreferenceStore> store =
      CreateRuntimeObject<MPreferenceStore>(kServiceClass, kIID_MPreferenceStore);
  *status = store ? store->OpenSection(section.c_str(), create ? 1 : 0) : kHandlerNoTarget;
  return *status < 0 ? RefPtr<MPreferenceStore>() : store;
}

int32_t Strings(HandlerCall& call) {
  auto* prefs = HandlerTarget<PrefsObject>(call);
  const auto operation = static_cast<Operation>(call.handlerTag);
  TString section, name, value;
  // CreateSection takes (section), GetString takes (section, name), and SetString and PrepString
  // take (section, name, value).
  const char16_t* format = operation == Operation::kCreate ? u"W"
                           : operation == Operation::kGet  ? u"WW"
                                                           : u"WWW";
  int32_t unpacked;
  if (operation == Operation::kCreate) {
    unpacked = UnpackScriptArgs(call, u"W", &section);
  } else if (operation == Operation::kGet) {
    unpacked = UnpackScriptArgs(call, u"WW", &section, &name);
  } else {
    unpacked = UnpackScriptArgs(call, u"WWW", &section, &name, &value);
  }
  if (unpacked < 0 || !HasRequiredArgs(call, format)) return kHandlerBadArguments;
  int32_t r = 0;
  RefPtr<MPreferenceStore> store = OpenStore(section, operation == Operation::kCreate, &r);
  // The message depends only on the operation; the status code in r is not reported.
  if (!store) {
    return ReportFailure(call, TString(operation == Operation::kCreate
                                           ? u"unable to create section"
                                           : u"preferences branch requested doesn't exist"));
  }
  switch (operation) {
    case Operation::kGet: {
      TString text;
      // The answer is the text as GetString leaves it; its return code does not change the result.
      store->GetString(name.c_str(), &text);
      SetResultText(call, text);
      return kHandlerDone;
    }
    case Operation::kCreate:
      // Opening the section with creation allowed already did the work.
      SetResultText(call, TString(u"created"));
      return kHandlerDone;
    case Operation::kPrep:
      r = store->PrepString(name.c_str(), value.c_str());
      // A value already there is kept, and that is no failure.
      if (r < 0 &&
          IsErrorInCategory(prefs->Errors(), r, kPrefsValueExists, kPreferenceSystemTable)) {
        return kHandlerDone;
      }
      break;
    case Operation::kSet:
      r = store->SetString(name.c_str(), value.c_str());
      break;
  }
  // Reached by SetString and by PrepString failures other than an existing value.
  if (r < 0) return ReportCode(call, prefs->Errors(), r, u"preferences could not be set - ");
  SetResultText(call, TString(u"set"));
  return kHandlerDone;
}

int32_t Save(HandlerCall& call) {
  if (HasArguments(call)) return kHandlerBadArguments;
  auto* prefs = HandlerTarget<PrefsObject>(call);
  RefPtr<MPreferenceStore> store =
      CreateRuntimeObject<MPreferenceStore>(kServiceClass, kIID_MPreferenceStore);
  // A store that cannot be created fails with kHandlerNoTarget; no section is opened before
  // saving.
  const int32_t r = store ? store->Save() : kHandlerNoTarget;
  if (r < 0) return ReportCode(call, prefs->Errors(), r, u"unable to save preferences - ");
  SetResultText(call, TString(u"saved"));
  return kHandlerDone;
}

bool PrefsObject::Init() {
  if (!AttachScriptObject(TString(u"prefs"), TString(u"Script Preferences Object"))) return false;
  // Each registration passes `this` as the target and, for the string functions, the Operation as
  // the tag.
  AddFunction(u"GetString", u"Retrieves a string value from the preferences", &Strings, this,
              static_cast<uintptr_t>(Operation::kGet));
  AddFunction(u"SetString", u"Stores a string value to the preferences", &Strings, this,
              static_cast<uintptr_t>(Operation::kSet));
  AddFunction(u"PrepString",
              u"Stores a string value to the preferences if one doesn't already exist under the "
              u"specified name.",
              &Strings, this, static_cast<uintptr_t>(Operation::kPrep));
  AddFunction(u"CreateSection", u"Creates a preferences section in which you can store data",
              &Strings, this, static_cast<uintptr_t>(Operation::kCreate));
  AddFunction(u"Save",
              u"Forces Velkora to write its preferences out to disk now. This is normally only "
              u"done on program shutdown.",
              &Save, this);
  return true;
}

}  // namespace

RefPtr<MScriptObject> CreatePrefsObject() {
  RefPtr<PrefsObject> prefs(new PrefsObject);
  if (!prefs->Init()) return {};
  // The caller receives the script interface, or an empty pointer when Init fails.
  return RefPtr<MScriptObject>(prefs->Script());
}

}  // namespace vk2
