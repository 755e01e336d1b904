/*
 * Drives a markup window tree on the headless backend for control tests: Open loads the windows
 * behind the glyph font and creates "main", which every other helper needs; Find reaches main's
 * children by name; pointer helpers send events to main's backend window and then turn the loop,
 * so scripts have run before the test reads pixels.
 */
#include "tests/markup/controls/control_fixture.h"

#include "component/object/query.h"
#include "tests/markup/styles/style_fixture.h"

namespace vk2::test {

void ControlTest::Open(const std::string& windows) {
  ASSERT_NE(Load(kGlyphFont + windows, {{"glyphs.psd", GlyphStrip()}}), nullptr);
  main_ = Create(u"main");
  ASSERT_NE(main_, nullptr);
  Step(20);
}

MWindowElement* ControlTest::Find(const char16_t* name) {
  if (!main_) return nullptr;
  MScriptObject* script = ScriptOf(main_.Get());
  if (TString(name) == TString(u"main")) return main_.Get();
  RefPtr<MScriptObject> child;
  if (!script->FindChild(TString(name), child.Put()) || !child) return nullptr;
  return QueryBorrowed<MWindowElement>(child.Get(), kIID_MWindowElement);
}

uint32_t ControlTest::HostId() {
  return BackendIdOf(main_.Get());
}

// Steps 20 before reading, whereas PresentedPixel reads at once, so a test can see a look before
// the clock moves.
uint32_t ControlTest::Pixel(int32_t x, int32_t y) {
  Step(20);
  return PresentedPixel(x, y);
}

uint32_t ControlTest::PresentedPixel(int32_t x, int32_t y) {
  const brint::HeadlessWindow w = backend_->Window(HostId());
  // A point outside the presented size gets the sentinel instead of a read past the pixel buffer.
  if (x < 0 || y < 0 || x >= w.presentedWidth || y >= w.presentedHeight) return 0xDEADBEEF;
  // Row-major: (3,2) in a window 100 wide reads index 2*100+3 = 202.
  return w.pixels[static_cast<size_t>(y) * static_cast<size_t>(w.presentedWidth) +
                  static_cast<size_t>(x)];
}

void ControlTest::Press(int32_t x, int32_t y) {
  backend_->Press(HostId(), x, y);
  Turn();
}

void ControlTest::Release(int32_t x, int32_t y) {
  backend_->ReleaseButton(HostId(), x, y);
  Turn();
}

void ControlTest::Move(int32_t x, int32_t y) {
  backend_->MoveTo(HostId(), x, y);
  Turn();
}

void ControlTest::Click(int32_t x, int32_t y) {
  Press(x, y);
  Release(x, y);
}

}  // namespace vk2::test
