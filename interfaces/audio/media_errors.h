// The "MediaSystem" error table: the media side's common vocabulary of failures. Every module
// that speaks it registers its own copy with the runtime's error registry (media_error_table.h in
// component/module), so every module can return these codes; the registry maps each copy's
// entries to the same codes.
//
// Threads: constants only; any thread reads them.
#pragma once

#include <cstdint>

namespace vk2 {

enum MediaSystemEntry : uint32_t {
  kMsAlreadyInState = 0,
  kMsNoEndpoint = 1,
  kMsNoReader = 2,
  kMsInsertRefused = 3,
  kMsIncompleteChain = 4,
  kMsWrongState = 5,
  kMsUnknownState = 6,
  kMsIncompatibleFormat = 7,
  kMsNotInChain = 8,
  kMsEndOfData = 9,
  kMsUnsupportedForFormat = 10,
  kMsCannotSeek = 11,
  kMsDeviceFailed = 12,
  kMsChainNotBuilt = 13,
  kMsNoDecoder = 14,
  kMsEndpointRefusesFormat = 15,
  kMsFilterGetInputFailed = 16,
  kMsFilterGetOutputFailed = 17,
  kMsFilterStateChangeFailed = 18,
  kMsFilterDetectionFailed = 19,
  kMsFilterCanHandleFailed = 20,
  kMsRegisterCallbackFailed = 21,
  kMsEndpointDetectionFailed = 22,
  kMsEndpointGetInputFailed = 23,
  kMsEndpointCanHandleFailed = 24,
  kMsTooCostly = 25,
  kMediaSystemEntryCount = 26,
};

inline constexpr char kMediaSystemTable[] = "MediaSystem";

}  // namespace vk2
