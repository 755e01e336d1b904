// The language the GUI thread publishes and the add-files worker reads: a language change on
// one thread while installs read texts and fonts on others. Every reader sees one choice whole,
// and a replaced domain goes once its last reader is done with it.
#include "gui/app/language_snapshot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "component/object/com_object.h"
#include "foundation/util/result.h"
#include "interfaces/ids.h"

namespace vk2::gui {
namespace {

// A domain whose every text is its own name; counts the domains alive.
class NamedDomain final : public ComObject<NamedDomain, Face<MTextDomain, kIID_MTextDomain>> {
 public:
  NamedDomain(TString name, std::atomic<int>* alive) : name_(std::move(name)), alive_(alive) {
    alive_->fetch_add(1);
  }
  ~NamedDomain() override { alive_->fetch_sub(1); }
  int32_t GetText(const char16_t*, TString* text) override {
    *text = name_;
    return kOk;
  }
  int32_t GetFontFace(const char16_t*, TString*) override { return kErrNotFound; }
  int32_t GetFontSize(const char16_t*, int32_t*) override { return kErrNotFound; }
  int32_t GetSubDomain(const char16_t*, MTextDomain**) override { return kErrNotFound; }

 private:
  TString name_;
  std::atomic<int>* alive_;
};

std::shared_ptr<const LanguageView> ViewOf(const std::u16string& name, int32_t size,
                                           std::atomic<int>* alive) {
  auto view = std::make_shared<LanguageView>();
  view->domain = RefPtr<MTextDomain>(new NamedDomain(name.c_str(), alive));
  view->language = name.c_str();
  view->displayFont.face = name.c_str();
  view->displayFont.size = size;
  return view;
}

TEST(LanguageSnapshot, NothingBeforeTheFirstChoice) {
  LanguageSnapshot snapshot;
  EXPECT_EQ(snapshot.Current(), nullptr);
  EXPECT_TRUE(snapshot.Text(u"any").IsEmpty());
}

TEST(LanguageSnapshot, ReadersSeeEachChoiceWholeWhileTheLanguageChanges) {
  std::atomic<int> alive{0};
  {
    LanguageSnapshot snapshot;
    snapshot.Publish(ViewOf(u"english", 10, &alive));
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
      readers.emplace_back([&] {
        while (!stop.load()) {
          const std::shared_ptr<const LanguageView> view = snapshot.Current();
          TString text;
          view->domain->GetText(u"key", &text);
          const bool english = view->language == TString(u"english");
          if (text != view->language || view->displayFont.face != view->language ||
              view->displayFont.size != (english ? 10 : 12)) {
            torn.fetch_add(1);
          }
          const TString direct = snapshot.Text(u"key");
          if (direct != TString(u"english") && direct != TString(u"deutsch")) torn.fetch_add(1);
          reads.fetch_add(1);
        }
      });
    }
    for (int i = 0; i < 2000; ++i) {
      snapshot.Publish(i % 2 ? ViewOf(u"english", 10, &alive) : ViewOf(u"deutsch", 12, &alive));
    }
    // Bounded: the readers have run at least a little beside the changes.
    for (int i = 0; i < 20000 && reads.load() < 100; ++i) {
      std::this_thread::yield();
    }
    stop = true;
    for (std::thread& t : readers)
      t.join();
    EXPECT_EQ(torn.load(), 0);
    // Only the choice in effect is left alive.
    EXPECT_EQ(alive.load(), 1);
    snapshot.Publish(nullptr);
    EXPECT_EQ(alive.load(), 0);
  }
  EXPECT_EQ(alive.load(), 0);
}

}  // namespace
}  // namespace vk2::gui
