// An element whose tree counts how many children are fetched from it: what reading a piece of
// markup costs, as a number a test can hold to a bound instead of a time.
#pragma once

#include <cstdint>
#include <memory>

#include "markup/dom/element.h"

namespace vk2::test {

struct FetchCount {
  uint64_t children = 0;
};

// `element` seen through nodes that count into `count`: every node reached from it (children,
// parents) counts too, and compares equal to the node it stands for.
markup::Element CountingElement(const markup::Element& element,
                                const std::shared_ptr<FetchCount>& count);

}  // namespace vk2::test
