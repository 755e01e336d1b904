/*
 * Provides the "files" script object, whose script functions register, unregister and query
 * file-extension associations by converting the extension to UTF-8 and forwarding to the free
 * functions of file_associations. Associate serves both registering and unregistering, with the
 * handler tag choosing which, and negative codes are turned into message text through the object's
 * error registry. A single shared instance is made lazily under a mutex by GetFilesObject and
 * dropped by ReleaseFilesObject.
 */
#include "core/script/files_object.h"

#include <mutex>

#include "component/script/native_object.h"
#include "component/script/script_args.h"
#include "core/script/file_associations.h"
#include "core/script/handler_frame.h"

namespace vk2 {
namespace {

class FilesObject final
    : public NativeScriptObject<FilesObject, Face<MBaseObject, kIID_MBaseObject>,
                                Face<MFilesObject, kIID_FilesScriptObject>> {
 public:
  FilesObject() : errors_(MakeErrorRegistry()) {}
  bool Init();

  // A null path is passed on as an empty string. The free function's outcome is not returned: this
  // always reports 0.
  int32_t CreateProgIdKeys(const char* programPath) override {
    vk2::CreateProgIdKeys(programPath ? programPath : "");
    return 0;
  }
  int32_t SetExtensionAssociation(const TString& extension, bool registered) override {
    return vk2::SetExtensionAssociation(Utf8(extension), registered);
  }
  int32_t IsExtensionAssociated(const TString& extension) override {
    return vk2::IsExtensionAssociated(Utf8(extension));
  }
  // Returns a borrowed pointer that stays owned by errors_.
  MErrorRegistry* Errors() const { return errors_.Get(); }

 private:
  RefPtr<MErrorRegistry> errors_;
};

int32_t Associate(HandlerCall& call) {
  auto* files = HandlerTarget<FilesObject>(call);
  TString extension;
  // Without an extension there is no key to name: never ".".
  if (UnpackScriptArgs(call, u"W", &extension) < 0 || !HasRequiredArgs(call, u"W") ||
      extension.IsEmpty()) {
    return kHandlerBadArguments;
  }
  // Tag 1 registers and tag 0 unregisters. When unregistering, "un" fills the %s so the message
  // reads "Unable to unregister ...".
  const bool registered = call.handlerTag != 0;
  const int32_t r = files->SetExtensionAssociation(extension, registered);
  if (r < 0) {
    return ReportFailure(call,
                         TString::Format(u"Unable to %sregister file association for "
                                         u"Velkora 2 - %s",
                                         registered ? u"" : u"un", ErrorText(files->Errors(), r)));
  }
  SetResultText(call, TString(registered ? u"registered" : u"unregistered"));
  return kHandlerDone;
}

int32_t IsRegistered(HandlerCall& call) {
  auto* files = HandlerTarget<FilesObject>(call);
  TString extension;
  if (UnpackScriptArgs(call, u"W", &extension) < 0 || !HasRequiredArgs(call, u"W") ||
      extension.IsEmpty()) {
    return kHandlerBadArguments;
  }
  const int32_t r = files->IsExtensionAssociated(extension);
  if (r < 0) {
    return ReportCode(call, files->Errors(), r,
                      u"Error querying if file extension is registered for Velkora 2 - ");
  }
  // Any positive code reads as "1" and zero as "0".
  SetResultText(call, TString(r > 0 ? u"1" : u"0"));
  return kHandlerDone;
}

bool FilesObject::Init() {
  // When the script object cannot be attached, no functions are added and the instance is not
  // kept.
  if (!AttachScriptObject(TString(u"files"),
                          TString(u"Helper functions for loading files through the OS"))) {
    return false;
  }
  AddFunction(u"RegisterFileAssociation", u"Registers a file extension for Velkora 2", &Associate,
              this, 1);
  AddFunction(u"UnregisterFileAssociation", u"Unregisters a file extension for Velkora 2",
              &Associate, this, 0);
  AddFunction(u"IsFileAssociationRegistered",
              u"Queries whether a file extension is registered for Velkora 2", &IsRegistered, this);
  return true;
}

std::mutex g_filesLock;
RefPtr<FilesObject> g_files;

}  // namespace

// A failed Init returns empty and leaves g_files null, so the next call tries again. After one
// success, every call shares that instance.
RefPtr<MFilesObject> GetFilesObject() {
  std::lock_guard hold(g_filesLock);
  if (!g_files) {
    RefPtr<FilesObject> made(new FilesObject);
    if (!made->Init()) return {};
    g_files = made;
  }
  return RefPtr<MFilesObject>(static_cast<MFilesObject*>(g_files.Get()));
}

void ReleaseFilesObject() {
  // The instance is swapped out under the lock, but its reference is dropped only when gone leaves
  // scope after the lock is released, so any destruction runs outside the lock.
  RefPtr<FilesObject> gone;
  {
    std::lock_guard hold(g_filesLock);
    gone.Swap(g_files);
  }
}

}  // namespace vk2
