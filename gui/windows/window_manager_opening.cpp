// Opening interface windows: the main window of the default interface, named windows of the
// current interface, windows of any package, and reopening them after the interface changed.
#include <utility>

#include "component/module/runtime_loader.h"
#include "component/object/query.h"
#include "foundation/text/number_parse.h"
#include "foundation/util/result.h"
#include "gui/state/app_state_store.h"
#include "gui/windows/window_manager.h"
#include "gui/windows/window_observer_part.h"
#include "gui/windows/window_title.h"
#include "interfaces/gui/host_window.h"
#include "interfaces/gui/window_element.h"
#include "interfaces/ids.h"
#include "interfaces/markup/window_definition.h"
#include "interfaces/runtime/base_object.h"

namespace vk2::gui {
namespace {

// The log level every failure in this file is reported at.
constexpr int32_t kLevelError = 7;
// Preference key under which SetDefaultInterface stores the default interface's unique name and
// OpenMainWindow reads it back.
constexpr char16_t kDefaultInterfaceKey[] = u"DefaultInterface";
// The name an interface lists its main window under; NameWindow gives a title only to a window
// opened by this name.
constexpr char16_t kMainWindowName[] = u"main";
// Creation style: shown, plus a child's bit when a parent is given.
constexpr uint32_t kCreateStyle = 3;
// CreateInterfaceWindow adds this bit to the shown or the hidden style alike, so a hidden child
// still carries it.
constexpr uint32_t kCreateStyleChild = 8;

// The window of that name in a table, searched from the last entry (case-sensitive).
const WindowPair* FindWindowPair(const std::vector<WindowPair>& table, const TString& name) {
  // Searching from the back means a name listed twice resolves to its later entry: with main→a
  // then main→b, "main" gives b.
  for (auto it = table.rbegin(); it != table.rend(); ++it) {
    if (it->name.Equals(name, true)) return &*it;
  }
  // OpenListedWindow logs the name and fails on null; ReopenWindows just leaves that window
  // closed.
  return nullptr;
}

// A window's position and size read back from its state record; `given` stays false when there is
// no text or it is not four numbers, and a zero size means the size was stored as none.
struct SavedPlace {
  bool given = false;
  PointI at;
  SizeI size;
};

// Four whole numbers parted by commas ("x,y,width,height").
bool ReadFourNumbers(const TString& text, int32_t (&v)[4]) {
  const char16_t* p = text.c_str();
  for (int i = 0; i < 4; ++i) {
    // Each number after the first must follow exactly one comma; on a mismatch the false return
    // ends the parse.
    if (i > 0 && *p++ != u',') return false;
    // ReadSigned32 gives how many characters it consumed, so zero means no number starts here, as
    // in the empty field of "10,,3,4".
    const int32_t used = ReadSigned32(p, 10, &v[i]);
    if (used == 0) return false;
    p += used;
  }
  // Text after the fourth number is not checked: "1,2,3,4,5" reads as 1,2,3,4.
  return true;
}

// A null state or a negative GetText result leaves `given` false, so CreateInterfaceWindow keeps
// the definition's own place.
SavedPlace ReadPlace(MAppStateStore* state) {
  SavedPlace place;
  TString text;
  if (!state || state->GetText(kWindowPositionKey, &text) < 0) return place;
  int32_t v[4] = {};
  // Example: "40,60,0,0" gives a place at (40,60) with a zero size, which CreateInterfaceWindow
  // applies as a location only.
  if (ReadFourNumbers(text, v)) place = SavedPlace{true, PointI{v[0], v[1]}, SizeI{v[2], v[3]}};
  return place;
}

// Without `withSize` the size is kept as none: the window opens at its definition's size.
void StorePlace(MWindowElement* window, MAppStateStore* state, bool withSize) {
  // If either value cannot be read, the record keeps whatever it held before.
  PointI at;
  SizeI size;
  if (window->GetValue(kValueLocation, &at, sizeof at) != kOk ||
      window->GetValue(kValueSize, &size, sizeof size) != kOk) {
    return;
  }
  // A zeroed size stores text like "120,80,0,0", which ReadPlace later turns into a location-only
  // place.
  if (!withSize) size = SizeI{};
  state->SetText(kWindowPositionKey,
                 TString::Format(u"%d,%d,%d,%d", at.x, at.y, size.width, size.height));
}

// `value.text` points into `text`, so `text` must stay alive through the SetProperty call.
void SetText(MWindowElement* window, const char16_t* name, const TString& text) {
  PropertyValue value;
  value.type = kPropertyString;
  value.text = text.c_str();
  window->SetProperty(name, kPropertyString, &value);
}

// Sets an interface-typed named value; ReopenWindows reads the app state record back from such a
// value under kAppStateProperty.
void SetObject(MWindowElement* window, const char16_t* name, MUnknown* object) {
  PropertyValue value;
  value.type = kPropertyInterface;
  value.object = object;
  window->SetProperty(name, kPropertyInterface, &value);
}

}  // namespace

// current_ is set under interfaceMutex_; the preference write is skipped when BrintPreferences
// gives no store.
void WindowManager::SetDefaultInterface(const InterfaceRecord& record) {
  std::lock_guard lock(interfaceMutex_);
  current_ = record;
  hasCurrent_ = true;
  if (RefPtr<MPreferenceStore> prefs = BrintPreferences()) {
    prefs->SetString(kDefaultInterfaceKey, record.uniqueName.c_str());
  }
}

// Copies under the lock, so the caller gets a whole record even while another thread changes the
// default; a null `out` only asks whether one is set.
bool WindowManager::CurrentInterface(InterfaceRecord* out) {
  std::lock_guard lock(interfaceMutex_);
  if (!hasCurrent_) return false;
  if (out) *out = current_;
  return true;
}

// Needs at least one installed interface: the first id's record is the fallback default and the
// value the stored preference is prepared with.
bool WindowManager::OpenMainWindow(MWindowElement* parent) {
  std::vector<uint32_t> ids;
  InterfaceRecord first;
  if (!enumerator_ || !enumerator_->GetIds(&ids) || ids.empty() ||
      !enumerator_->FindById(ids.front(), &first)) {
    hooks_.log(kLevelError, u"Unable to find window \"main\" for creation.\n");
    return false;
  }
  InterfaceRecord chosen = first;
  TString failure;
  TString wanted;
  if (RefPtr<MPreferenceStore> prefs = BrintPreferences()) {
    prefs->PrepString(kDefaultInterfaceKey, first.uniqueName.c_str());
    TString name;
    InterfaceRecord named;
    // When the stored name is not an installed interface, the first interface stays chosen and the
    // enumerator's failures are kept for TellReplaced.
    if (prefs->GetString(kDefaultInterfaceKey, &name) >= 0) {
      if (enumerator_->FindByName(name, &named)) {
        chosen = named;
      } else {
        // Its package may be one that could not be read: the person is told why below.
        failure = enumerator_->Failures();
        wanted = name;
      }
    }
  }
  SetDefaultInterface(chosen);
  // The cache's last failure is discarded here, so the one taken after a failed open belongs to
  // that attempt.
  if (cache_) cache_->TakeLastFailure();
  if (OpenWindow(kMainWindowName, parent, nullptr)) {
    // TellReplaced says something only if a stored name was not found and a failure was recorded.
    TellReplaced(wanted, chosen, failure);
    return true;
  }
  // Now the chosen interface itself is what was wanted, and its cache failure explains why its
  // main window did not open.
  wanted = chosen.uniqueName;
  failure = cache_ ? cache_->TakeLastFailure() : TString();
  // The default has no main window that opens: the first installed interface that has one
  // becomes the default.
  for (uint32_t id : ids) {
    InterfaceRecord record;
    // Skips the interface that just failed; each candidate becomes the default before it is tried,
    // so when every attempt fails the last one tried remains the default.
    if (!enumerator_->FindById(id, &record) || record.identifier == chosen.identifier) continue;
    SetDefaultInterface(record);
    if (!OpenWindow(kMainWindowName, parent, nullptr)) continue;
    TellReplaced(wanted, record, failure);
    return true;
  }
  return false;
}

void WindowManager::TellReplaced(const TString& wanted, const InterfaceRecord& shown,
                                 const TString& failure) {
  // The console says why, but a person looks at the window that came instead.
  if (wanted.IsEmpty() || failure.IsEmpty() || !tell_) return;
  tell_(u"Velkora 2: interface replaced",
        TString::Format(u"The interface \"%s\" could not be loaded; \"%s\" is shown in "
                        u"its place.\n\n%s",
                        wanted, shown.uniqueName, failure));
}

bool WindowManager::OpenWindow(const TString& name, MWindowElement* parent,
                               RefPtr<MWindowElement>* out) {
  // The recursive interfaceMutex_ is held across the whole open, so current_ cannot change midway
  // while nested calls may still lock it.
  std::lock_guard lock(interfaceMutex_);
  if (!hasCurrent_) return false;
  RefPtr<MWindowElement> window;
  if (!OpenWindowOf(current_, name, parent, &window)) return false;
  // Only windows opened through here record the shown interface and get the "vis_app_window" name,
  // which ReopenWindows and SetSongTitle look for.
  shownInterface_ = current_.uniqueName;
  NameWindow(window.Get(), name);
  if (out) *out = std::move(window);
  return true;
}

bool WindowManager::OpenWindowOf(const InterfaceRecord& record, const TString& name,
                                 MWindowElement* parent, RefPtr<MWindowElement>* out) {
  // Names are looked up in the record's frames table; OpenRemoteWindow uses its remotes table
  // instead.
  return OpenListedWindow(record, record.frames, name, parent, out);
}

bool WindowManager::OpenRemoteWindow(const InterfaceRecord& record, const TString& name,
                                     MWindowElement* parent, RefPtr<MWindowElement>* out) {
  return OpenListedWindow(record, record.remotes, name, parent, out);
}

bool WindowManager::OpenListedWindow(const InterfaceRecord& record,
                                     const std::vector<WindowPair>& table, const TString& name,
                                     MWindowElement* parent, RefPtr<MWindowElement>* out) {
  // The table maps the asked-for name to the window's name inside the interface's document, and
  // that inner name is what gets created.
  const WindowPair* frame = FindWindowPair(table, name);
  if (!frame) {
    hooks_.log(kLevelError, TString::Format(u"Unable to find window \"%s\" for creation.\n", name));
    return false;
  }
  // No state record is passed, so CreateInterfaceWindow makes a fresh one for the window.
  return CreateFromRecord(record, frame->window, parent, nullptr, out);
}

bool WindowManager::CreateFromRecord(const InterfaceRecord& record, const TString& windowName,
                                     MWindowElement* parent, MAppStateStore* state,
                                     RefPtr<MWindowElement>* out) {
  MInterfaceDefinition* definition = nullptr;
  // The context is taken first so the document is read with the current default font and language;
  // the mood document is passed along too.
  const LoadContext context = Context();
  if (!cache_ || !cache_->AcquireDefinition(record, &definition, &context, mood_.Get()) ||
      !definition) {
    hooks_.log(kLevelError,
               TString::Format(u"Unable to find window \"%s\" for creation.\n", windowName));
    return false;
  }
  // `useHeld` true: the acquired cache use passes to CreateInterfaceWindow, which gives it back on
  // failure or stores it in the open entry.
  return CreateInterfaceWindow(definition, true, windowName, parent, state, nullptr, out);
}

bool WindowManager::CreateInterfaceWindow(MInterfaceDefinition* definition, bool useHeld,
                                          const TString& windowName, MWindowElement* parent,
                                          MAppStateStore* state, RefPtr<MUnknown> keep,
                                          RefPtr<MWindowElement>* out, const Guid& makeAs,
                                          bool visible) {
  // A use taken from the cache goes back unless the new window keeps it.
  auto giveBack = [&] {
    // On failure two references end: the cache use, only when held, and the definition reference
    // the caller handed over.
    if (useHeld && cache_) cache_->ReleaseDefinition(definition);
    definition->Release();
  };
  // A caller's state record, such as the one ReopenWindows keeps, carries the saved place;
  // otherwise a fresh record is made.
  RefPtr<MAppStateStore> record(state);
  if (!record) record = AppStateStore::Create();
  const SavedPlace place = ReadPlace(record.Get());

  WindowCreateRequest request;
  request.typeClass = makeAs;
  request.windowName = windowName.c_str();
  request.parent = parent;
  // A hidden window clears kWindowStyleVisible from the base style; the child bit is added either
  // way when there is a parent.
  request.style = (visible ? kCreateStyle : kCreateStyle & ~kWindowStyleVisible) |
                  (parent ? kCreateStyleChild : 0u);
  MWindowElement* raw = nullptr;
  // kErrNotFound is told apart below, so the log says whether the name was missing or its type
  // could not be made.
  const int32_t made = definition->CreateWindowEx(&request, &raw);
  if (made < 0 || !raw) {
    hooks_.log(
        kLevelError,
        made == kErrNotFound
            ? TString::Format(u"Unable to find window \"%s\" for creation.\n", windowName)
            : TString::Format(u"Unable to create window type: \"%s\" for creation.\n", windowName));
    giveBack();
    return false;
  }
  // Adopt takes over the reference CreateWindowEx returned instead of adding one.
  RefPtr<MWindowElement> window = RefPtr<MWindowElement>::Adopt(raw);
  // Stored on the window so ReopenWindows can recover this same record and save the place into it.
  SetObject(window.Get(), kAppStateProperty, record.Get());
  PropertyValue duration;
  duration.type = kPropertyInteger;
  duration.integer = animationDuration_;
  window->SetProperty(kAnimationProperty, kPropertyInteger, &duration);

  // A window that is no markup control, or that has no size, is of no use.
  SizeI size;
  bool usable = QueryBorrowed<MControl>(window.Get(), kIID_MControl) != nullptr;
  // A saved size is applied only when both sides are positive, so a location-only record keeps the
  // definition's size.
  if (usable && place.given) {
    window->SetValue(kValueLocation, &place.at, sizeof place.at);
    if (place.size.width > 0 && place.size.height > 0) {
      window->SetValue(kValueSize, &place.size, sizeof place.size);
    }
  }
  // This check runs after any saved size is applied, so it judges the final size: a window ending
  // up 0×200 is rejected.
  if (usable && (window->GetValue(kValueSize, &size, sizeof size) != kOk || size.width <= 0 ||
                 size.height <= 0)) {
    usable = false;
  }
  if (!usable) {
    // The made window is destroyed because it never joins the open list.
    window->DestroyWindow();
    hooks_.log(kLevelError, TString::Format(u"Unable to create window type: \"%s\" for creation.\n",
                                            windowName));
    giveBack();
    return false;
  }
  SetObject(window.Get(), kMmlInterfaceProperty, definition);
  // Only a held cache use goes into the entry, to be given back when the window goes; a loader's
  // document is kept through `keep` instead.
  AddEntry(OpenEntry{window, useHeld ? definition : nullptr, std::move(keep)});
  definition->Release();  // the cache use (or the window's property) keeps it now
  if (out) *out = std::move(window);
  return true;
}

bool WindowManager::CreateWindowOf(const InterfaceRecord& record, std::optional<Guid> definitionId,
                                   std::optional<Guid> classId, const TString& name,
                                   const TString& typeName, RefPtr<MWindowElement>* out) {
  std::lock_guard lock(interfaceMutex_);
  MInterfaceDefinition* definition = nullptr;
  const LoadContext context = Context();
  if (!cache_ || !cache_->AcquireDefinition(record, &definition, &context, mood_.Get()) ||
      !definition) {
    hooks_.log(kLevelError, TString::Format(u"Unable to find window \"%s\" for creation.\n", name));
    return false;
  }
  Guid type{};
  // An explicit definitionId skips the lookup by typeName.
  if (definitionId) {
    type = *definitionId;
  } else if (definition->GetWindowTypeClass(typeName.c_str(), &type) < 0) {
    hooks_.log(kLevelError,
               TString::Format(u"Unable to create window type: \"%s\" for creation.\n", name));
    cache_->ReleaseDefinition(definition);
    definition->Release();
    return false;
  }
  TArray<TString> ofType;
  // Only windows of that type count, and the name match below ignores case, unlike FindWindowPair.
  definition->ListWindowNames(&ofType, type);
  bool listed = false;
  for (uint32_t i = 0; i < ofType.Count() && !listed; ++i)
    listed = ofType[i].Equals(name, false);
  if (!listed) {
    hooks_.log(kLevelError, TString::Format(u"Unable to find window \"%s\" for creation.\n", name));
    cache_->ReleaseDefinition(definition);
    definition->Release();
    return false;
  }
  // The window is always top-level, with a fresh state record, made as classId or else the type
  // just found.
  return CreateInterfaceWindow(definition, true, name, nullptr, nullptr, nullptr, out,
                               classId ? *classId : type);
}

void WindowManager::Attach(MWindowElement* window) {
  // The window takes itself off the list when it is destroyed, however that comes about.
  auto* base = QueryBorrowed<MBaseObject>(window, kIID_MBaseObject);
  if (!base) return;
  // Only a weak pointer is captured, so the observer does not keep the link alive; once it is gone
  // the callback does nothing.
  std::weak_ptr<Link> link = link_;
  RefPtr<WindowObserver> observer = WindowObserver::Create(window, [link](MWindowElement* gone) {
    std::shared_ptr<Link> alive = link.lock();
    if (!alive) return;
    // A window the loop destroys while the manager goes finds it gone.
    std::lock_guard hold(alive->mutex);
    if (alive->manager) alive->manager->RemoveWindow(gone);
  });
  // The observer becomes a part of the window's base object; this method's own reference ends on
  // return.
  base->AddPart(static_cast<MWindowObserver*>(observer.Get()));
}

bool WindowManager::OpenInterfaceWindow(RefPtr<MWindowElement>* out, const TString& packagePath,
                                        const TString& documentName, const TString& windowName,
                                        MWindowElement* parent, bool visible) {
  std::lock_guard lock(interfaceMutex_);
  // Each call makes its own archive and loader rather than using the resources_ and loader_
  // members.
  RefPtr<MResourceFile> archive =
      CreateRuntimeObject<MResourceFile>(kServiceClass, kIID_MResourceFile);
  RefPtr<MInterfaceLoader> loader =
      CreateRuntimeObject<MInterfaceLoader>(kMmlModuleClass, kIID_MInterfaceLoader);
  if (!archive || !loader) return false;
  LoadContext context = Context();
  TString error;
  int32_t loaded = kErrCannotOpen;
  // An archive that does not open leaves `loaded` at kErrCannotOpen, which is logged like a parse
  // error.
  if (archive->OpenFile(packagePath.c_str())) {
    loaded = loader->LoadFromPackage(archive.Get(), Utf8(documentName).c_str(), &context, &error,
                                     mood_.Get());
  }
  if (loaded < 0) {
    TString message(u"Interface Parse error:\t\n");
    // The loader's own error text comes first; otherwise only a missing resource gets a line
    // naming the document, and other failures log just the heading.
    if (!error.IsEmpty()) {
      message += error;
    } else if (loaded == kErrResourceNotFound) {
      message.AppendPrintf(u"Error: \"%s\" not found in package!\n", documentName);
    }
    message += u"\n\n";
    hooks_.log(kLevelError, message);
    return false;
  }
  // Each definition the loader produced is tried in order, and the first that yields the window
  // ends the search.
  for (int32_t i = 0; i < loader->Count(); ++i) {
    MInterfaceDefinition* definition = nullptr;
    if (loader->GetByIndex(i, &definition) < 0 || !definition) continue;
    RefPtr<MWindowElement> window;
    // `useHeld` false: no cache use is involved; the loader goes along as `keep`, so the document
    // stays while the window is open.
    if (CreateInterfaceWindow(definition, false, windowName, parent, nullptr,
                              RefPtr<MUnknown>(static_cast<MUnknown*>(loader.Get())), &window,
                              Guid{}, visible)) {
      if (out) *out = std::move(window);
      return true;
    }
  }
  return false;
}

void WindowManager::ReopenWindows() {
  std::lock_guard lock(interfaceMutex_);
  if (!hasCurrent_) return;
  std::vector<RefPtr<MWindowElement>> open = GetOpenWindows();
  // A window of another interface is laid out for another size (a small fixed window would
  // squeeze a large one's controls together).
  const bool sameInterface = shownInterface_.Equals(current_.uniqueName, false);
  shownInterface_ = current_.uniqueName;
  {
    std::lock_guard hold(windowsMutex_);
    ++quitHeld_;  // the windows close only to open again
  }
  // The snapshot from GetOpenWindows is walked, so windows made by the reopening are not visited
  // again.
  for (const RefPtr<MWindowElement>& window : open) {
    PropertyValue name;
    if (window->GetProperty(kAppWindowProperty, &name) != kOk || name.type != kPropertyString ||
        !name.text) {
      continue;  // not one of the interface's named windows: it stays
    }
    const TString windowName(name.text);
    RefPtr<MAppStateStore> state;
    PropertyValue held;
    if (window->GetProperty(kAppStateProperty, &held) == kOk && held.type == kPropertyInterface) {
      state = Query<MAppStateStore>(static_cast<MUnknown*>(held.object), kIID_MAppStateStore);
    }
    if (!state) state = AppStateStore::Create();
    // For the same interface the full place is stored; otherwise the size is stored as none, and
    // the new window takes its definition's size.
    StorePlace(window.Get(), state.Get(), sameInterface);
    // The new window goes where the old one was: under the same parent.
    MWindowElement* under = nullptr;
    // If this read fails, `under` stays null and the window reopens top-level.
    window->GetValue(kValueParent, &under, sizeof under);
    // The parent is held before the old window is destroyed.
    const RefPtr<MWindowElement> parent(under);
    window->DestroyWindow();
    // quitHeld_, raised above, marks that this window closes only to open again, even when it was
    // the last one.
    RemoveWindow(window.Get());
    // A name the new interface does not list leaves that window closed.
    const WindowPair* frame = FindWindowPair(current_.frames, windowName);
    RefPtr<MWindowElement> again;
    if (frame && CreateFromRecord(current_, frame->window, parent.Get(), state.Get(), &again)) {
      NameWindow(again.Get(), windowName);
    }
  }
  bool last = false;
  {
    std::lock_guard hold(windowsMutex_);
    // The quit hook runs outside windowsMutex_, and only when no window came back, for example
    // when the new interface lists none of the names.
    last = --quitHeld_ == 0 && windows_.empty();
  }
  if (last && hooks_.quit) hooks_.quit();
}

void WindowManager::NameWindow(MWindowElement* window, const TString& name) {
  SetText(window, kAppWindowProperty, name);
  // Only "main" gets a title, and the name must match exactly.
  if (name != kMainWindowName) return;
  RefPtr<MHostWindow> host;
  MHostWindow* raw = nullptr;
  // GetHost hands back a reference, adopted so it ends with `host`; a window without a host keeps
  // its title.
  if (window->GetHost(&raw) >= 0 && raw) host = RefPtr<MHostWindow>::Adopt(raw);
  if (host) host->SetTitle(MainWindowTitle(song_).c_str());
}

void WindowManager::SetSongTitle(const TString& song) {
  // song_ is set first so later main windows use it too; open ones are found by their
  // "vis_app_window" name.
  song_ = song;
  for (const RefPtr<MWindowElement>& window : GetOpenWindows()) {
    PropertyValue name;
    if (window->GetProperty(kAppWindowProperty, &name) == kOk && name.type == kPropertyString &&
        name.text && TString(name.text) == kMainWindowName) {
      NameWindow(window.Get(), kMainWindowName);
    }
  }
}

}  // namespace vk2::gui
