/*
 * Wraps an XML node so that every GetChild call adds one to a shared FetchCount. Children, parents
 * and added children are handed out wrapped as well, so the whole tree reached through one wrapper
 * counts into the same counter. All other calls pass straight to the inner node. A node passed
 * back in is unwrapped first, so the inner tree only ever sees its own nodes, and IsSameNode still
 * matches a wrapper with the node it stands for. CountingElement takes a new reference on the
 * element's node and hands it to a wrapper.
 */
#include "tests/markup/support/counting_node.h"

#include <new>

#include "component/object/com_object.h"
#include "interfaces/ids.h"

namespace vk2::test {
namespace {

class CountingNode final : public ComObject<CountingNode, Face<MXmlNode, kIID_MXmlNode>> {
 public:
  CountingNode(RefPtr<MXmlNode> inner, std::shared_ptr<FetchCount> count)
      : inner_(std::move(inner)), count_(std::move(count)) {}

  // Takes over the reference in `adopted`; a null node gives null, so out-parameters that were not
  // filled stay null.
  static MXmlNode* Wrap(MXmlNode* adopted, const std::shared_ptr<FetchCount>& count) {
    if (!adopted) return nullptr;
    auto* node = new (std::nothrow) CountingNode(RefPtr<MXmlNode>::Adopt(adopted), count);
    // This AddRef is the reference the caller owns, in place of the one the inner call's
    // out-parameter carried.
    if (node) node->AddRef();
    return node;
  }

  int32_t GetType() override { return inner_->GetType(); }
  int32_t GetName(TString* name) override { return inner_->GetName(name); }
  int32_t GetText(TString* text) override { return inner_->GetText(text); }
  int32_t SetText(const char16_t* text) override { return inner_->SetText(text); }
  int32_t GetParent(MXmlNode** parent) override {
    const int32_t r = inner_->GetParent(parent);
    // Parents are wrapped too, so climbing up the tree and then back down still counts.
    if (r == 0 && parent) *parent = Wrap(*parent, count_);
    return r;
  }
  int32_t GetChildCount(const char16_t* name, int32_t type) override {
    return inner_->GetChildCount(name, type);
  }
  int32_t GetChild(const char16_t* name, uint32_t index, int32_t type, MXmlNode** child) override {
    // The count goes up before the inner call, so a fetch that fails or is out of range costs as
    // much as one that succeeds.
    ++count_->children;
    const int32_t r = inner_->GetChild(name, index, type, child);
    if (r == 0 && child) *child = Wrap(*child, count_);
    return r;
  }
  int32_t AddChild(const char16_t* name, const char16_t* text, int32_t type,
                   MXmlNode** child) override {
    const int32_t r = inner_->AddChild(name, text, type, child);
    // A new child is wrapped like a fetched one, so later fetches through it also count.
    if (r == 0 && child) *child = Wrap(*child, count_);
    return r;
  }
  // The inner node is given its own child, not the wrapper it handed out.
  int32_t RemoveChild(MXmlNode* child) override { return inner_->RemoveChild(Unwrapped(child)); }
  int32_t GetAttributeCount() override { return inner_->GetAttributeCount(); }
  int32_t GetAttributeAt(uint32_t index, TString* name, TString* value) override {
    return inner_->GetAttributeAt(index, name, value);
  }
  int32_t GetAttribute(const char16_t* name, TString* value) override {
    return inner_->GetAttribute(name, value);
  }
  int32_t GetAttributeNumber(const char16_t* name, double* value) override {
    return inner_->GetAttributeNumber(name, value);
  }
  int32_t GetAttributeInt(const char16_t* name, int32_t* value) override {
    return inner_->GetAttributeInt(name, value);
  }
  int32_t GetAttributeBool(const char16_t* name, bool* value) override {
    return inner_->GetAttributeBool(name, value);
  }
  int32_t SetAttribute(const char16_t* name, const char16_t* value) override {
    return inner_->SetAttribute(name, value);
  }
  int32_t RemoveAttribute(const char16_t* name) override { return inner_->RemoveAttribute(name); }
  int32_t GetLine() override { return inner_->GetLine(); }
  int32_t GetAttributeLine(const char16_t* name) override { return inner_->GetAttributeLine(name); }
  // Unwrapping here is what makes a wrapper compare equal to the node it stands for.
  bool IsSameNode(MXmlNode* other) override { return inner_->IsSameNode(Unwrapped(other)); }
  int32_t GetLastLine() override { return inner_->GetLastLine(); }
  int32_t GetTextPosition() override { return inner_->GetTextPosition(); }

 private:
  // The destructor is private, so only the last Release can destroy a wrapper.
  ~CountingNode() override = default;
  static MXmlNode* Unwrapped(MXmlNode* node) {
    // The cast gives null for a node that is not a wrapper, and such a node is passed on as it is.
    auto* counting = dynamic_cast<CountingNode*>(node);
    return counting ? counting->inner_.Get() : node;
  }

  RefPtr<MXmlNode> inner_;
  // Shared by every wrapper made from one element, so the total outlives any single node.
  std::shared_ptr<FetchCount> count_;
};

}  // namespace

markup::Element CountingElement(const markup::Element& element,
                                const std::shared_ptr<FetchCount>& count) {
  // An empty element is returned unchanged, with nothing wrapped.
  if (!element) return element;
  // Wrap takes over a reference, but the element keeps its own, so one more is taken first.
  element.Node()->AddRef();
  return markup::Element(RefPtr<MXmlNode>::Adopt(CountingNode::Wrap(element.Node(), count)));
}

}  // namespace vk2::test
