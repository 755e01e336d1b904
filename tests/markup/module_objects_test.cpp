// Dock points and the script-child callback.
#include <gtest/gtest.h>

#include "interfaces/ids.h"
#include "markup/module/module_objects.h"
#include "markup/report/error_sink.h"
#include "markup/resources/dock_point.h"
#include "tests/markup/support/markup_fixture.h"
#include "tests/support/script_host.h"

namespace vk2::markup {
namespace {

using test::LoadElement;

// ParseDockPoint takes the element and fills the output point; the two null arguments pass
// through, and the result says whether the element was accepted without a report.
TEST(DockPointTest, NamedAndUnnamedPoints) {
  test::InProcessMarkup services;
  ErrorSinkScope sink;
  DockPointDefinition point;
  ASSERT_TRUE(ParseDockPoint(
      LoadElement(
          "<dock_point name=\"right\" offset=\"-2,0\" alignment=\"1,0.5\" type=\"MASTER\"/>"),
      nullptr, nullptr, &point));
  EXPECT_EQ(Utf8(point.name), "right");
  EXPECT_TRUE(point.master);
  // With alignment 1,0.5 and offset -2,0 on a 100 by 40 rect, the anchor resolves to 100 - 2 = 98
  // across and 40 × 0.5 = 20 down.
  EXPECT_EQ(point.anchor.Resolve({0, 0, 100, 40}), (PointD{98, 20}));
  // Without a name: reported, and the point is still built (a slave by default).
  EXPECT_FALSE(
      ParseDockPoint(LoadElement("<dock_point offset=\"3,4\"/>"), nullptr, nullptr, &point));
  EXPECT_FALSE(point.master);
  // With no alignment given, only the offset 3,4 counts, so the anchor lands at 3,4 in a 10 by 10
  // rect.
  EXPECT_EQ(point.anchor.Resolve({0, 0, 10, 10}), (PointD{3, 4}));
  EXPECT_EQ(Utf8(sink.Text()),
            "\tError in tag <dock_point> on line (1):\n\tDock points must be named.\n");
}

TEST(ScriptChildCallbackTest, RemovesTheChildOnlyForTheChildEvent) {
  test::ScriptHost host;
  RefPtr<ScriptObject> child = ScriptObject::Make();
  child->SetName(u"knob");
  child->RegisterWithEngine(host.engine);
  ASSERT_TRUE(host.self->AddChild(child.Get()));
  MUnknown* parent = static_cast<MScriptObject*>(host.self.Get());
  MUnknown* member = static_cast<MScriptObject*>(child.Get());
  // Event code 3 leaves the child in place, as the FindChild that follows shows, yet the callback
  // still returns 1.
  EXPECT_EQ(RemoveScriptChildCallback(parent, 3, member), 1);
  MScriptObject* found = nullptr;
  ASSERT_TRUE(host.self->FindChild(TString(u"knob"), &found));
  // The child found by name is released after the lookup.
  found->Release();
  EXPECT_EQ(RemoveScriptChildCallback(parent, 4, member), 1);
  EXPECT_FALSE(host.self->FindChild(TString(u"knob"), &found));
  // A null parent is accepted, and the callback returns 1 all the same.
  EXPECT_EQ(RemoveScriptChildCallback(nullptr, 4, member), 1);
}

}  // namespace
}  // namespace vk2::markup
