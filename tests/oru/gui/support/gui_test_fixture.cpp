/*
 * Records what reaches a window part and drives a GUI loop on the headless backend for the tests.
 * RecordingPart appends each notification and query it receives to its vectors and answers paint,
 * hit-test, region and size requests from fields a test sets beforehand. GuiTest builds the
 * backend, keeps a raw pointer to it, and hands ownership to the GuiLoop, so tests can feed input
 * and read presented pixels through backend_ while the loop owns it. Work only happens when a test
 * runs a loop turn through Turn or Step. The destructor closes every host and runs one last turn.
 */
#include "tests/oru/gui/support/gui_test_fixture.h"

#include <algorithm>

#include "interfaces/graphics/canvas.h"
#include "interfaces/graphics/image.h"

namespace vk2::brint::test {

// The constructor is private, so this is the way tests get a part; the default colour 0 makes
// OnPaint draw nothing.
RefPtr<RecordingPart> RecordingPart::Make(uint32_t color) {
  RefPtr<RecordingPart> part(new RecordingPart);
  part->color = color;
  return part;
}

int32_t RecordingPart::CountNotes(uint32_t code) const {
  return static_cast<int32_t>(std::count_if(notes.begin(), notes.end(),
                                            [code](const Received& r) { return r.code == code; }));
}

int32_t RecordingPart::CountQueries(uint32_t code) const {
  return static_cast<int32_t>(std::count_if(queries.begin(), queries.end(),
                                            [code](const Received& r) { return r.code == code; }));
}

bool RecordingPart::OnPaint(MCanvas* canvas, const PaintRecord& record) {
  (void)record;
  // With no colour set, nothing is drawn and false is returned.
  if (!color) return false;
  // The fill covers the whole virtual extent rather than only the part's size.
  const SizeI extent = VirtualSize();
  canvas->FillRect(
      RectD{0, 0, static_cast<double>(extent.width), static_cast<double>(extent.height)}, color,
      0xF, 256, false);
  return true;
}

// The base hit test still decides whether the point lands on the part; only on a hit is the
// test-chosen hitCode returned, so a miss stays kHitNone.
int32_t RecordingPart::OnHitCode(PointI point) {
  return WindowPart::OnHitCode(point) == kHitNone ? kHitNone : hitCode;
}

void RecordingPart::OnNotify(uint32_t code, uintptr_t argument) {
  notes.push_back(Received{code, argument, {}});
  // The size is adjusted in place by raising each side to at least minSize, e.g. a proposed
  // 150x100 with minSize 190x140 comes back as 190x140.
  if (code == kNotifySizeRequest) {
    auto* size = reinterpret_cast<SizeI*>(argument);
    size->width = std::max(size->width, minSize.width);
    size->height = std::max(size->height, minSize.height);
  }
  if (code == kNotifyDock) {
    const auto* record = reinterpret_cast<const DockChangeRecord*>(argument);
    dockChanges.push_back(*record);
    // A null name is stored as an empty string, so dockNames stays index-aligned with dockChanges.
    dockNames.emplace_back(record->name ? record->name : u"");
  }
  if (code == kNotifyFileDrop) {
    const auto* record = reinterpret_cast<const FileDropRecord*>(argument);
    for (int32_t i = 0; i < record->count; ++i)
      dropped.emplace_back(record->paths[i]);
  }
}

int32_t RecordingPart::OnQuery(uint32_t code, uintptr_t a, uintptr_t b, uintptr_t c) {
  (void)b;
  (void)c;
  Received r{code, a, {}};
  // The point is read only for codes from kQueryLeftDown to kQueryPointerMove with a nonzero first
  // argument.
  if (code >= kQueryLeftDown && code <= kQueryPointerMove && a) {
    r.point = *reinterpret_cast<const PointI*>(a);
  }
  queries.push_back(r);
  // Reports the query handled (1) only when its code is listed in handles, otherwise 0.
  return std::find(handles.begin(), handles.end(), code) != handles.end() ? 1 : 0;
}

bool RecordingPart::OnRegion(MMaskImage* target, int32_t width, int32_t height) {
  // width / 2 rounds down, so a 201-wide part gets a 100-wide left-half region; success means
  // CombineRect returned 0.
  return target->CombineRect(RectI{0, 0, leftHalfRegion ? width / 2 : width, height}, kClipUnion) ==
         0;
}

GuiTest::GuiTest() {
  auto backend = std::make_unique<HeadlessBackend>();
  // The raw pointer is taken before the unique_ptr moves into the loop.
  backend_ = backend.get();
  loop_ = std::make_unique<GuiLoop>(std::move(backend));
}

GuiTest::~GuiTest() {
  // Iterates over a copy of the host list, so closing hosts does not change the list being walked.
  for (HostWindowObject* host : std::vector<HostWindowObject*>(loop_->Hosts()))
    host->Close();
  loop_->RunPending();
}

RefPtr<HostWindowObject> GuiTest::MakeHost(RecordingPart* root, const RectI& rect) {
  RefPtr<HostWindowObject> host;
  // EXPECT rather than ASSERT: a failed create or attach is reported but the helper still returns.
  EXPECT_EQ(HostWindowObject::Create(loop_.get(), &host), 0);
  // The requested screen rect is given to the root as its location and size before it is attached.
  root->SetLocation(PointI{rect.left, rect.top});
  root->SetSize(SizeI{rect.Width(), rect.Height()});
  EXPECT_EQ(host->SetRoot(root), 0);
  Turn();
  return host;
}

RefPtr<RecordingPart> GuiTest::AddChild(RecordingPart* parent, int32_t x, int32_t y, int32_t w,
                                        int32_t h, uint32_t color) {
  RefPtr<RecordingPart> child = RecordingPart::Make(color);
  child->SetLocation(PointI{x, y});
  child->SetSize(SizeI{w, h});
  EXPECT_EQ(parent->AttachChild(child.Get(), kPlaceModeTop), 0);
  return child;
}

void GuiTest::Step(uint64_t ms) {
  // The clock moves first so work due by the new time runs in this turn; Step(0) runs a turn with
  // no time passing.
  clock_.Advance(ms);
  loop_->RunPending();
}

uint32_t GuiTest::PixelAt(HostWindowObject* host, int32_t x, int32_t y) {
  const HeadlessWindow w = backend_->Window(host->BackendWindow());
  // Outside the presented image a fixed marker value is returned; inside, the buffer is row-major,
  // so (3, 2) in a 200-wide image reads index 403.
  if (x < 0 || y < 0 || x >= w.presentedWidth || y >= w.presentedHeight) return 0xDEADBEEF;
  return w.pixels[static_cast<size_t>(y) * w.presentedWidth + x];
}

TweenRecord PointTween(int32_t x, int32_t y, int32_t curve) {
  TweenRecord record;
  // All four (x, y) pairs of the eight words get the same point; from is a copy of to, and
  // kTweenFromCurrent starts the tween at the current value.
  for (int i = 0; i < 8; i += 2) {
    record.to.words[i] = x;
    record.to.words[i + 1] = y;
  }
  record.from = record.to;
  record.curve = curve;
  record.mode = kTweenFromCurrent;
  return record;
}

}  // namespace vk2::brint::test
