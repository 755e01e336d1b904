#include "core/media/buffer_wait.h"

#include <algorithm>
#include <limits>

#include "component/object/query.h"
#include "core/media/switch_ticket.h"
#include "foundation/util/result.h"
#include "interfaces/audio/chain_types.h"
#include "interfaces/audio/media_chain.h"
#include "interfaces/audio/module_properties.h"
#include "interfaces/ids.h"
#include "platform/clock.h"
#include "platform/sleep.h"

namespace vk2 {

int32_t CueAndFill(MMediaChain* chain, double level, SwitchTicket* ticket, uint32_t limitMs) {
  if (!chain) return kErrMissingArg;
  auto cancelled = [ticket] { return ticket && ticket->IsCancelled(); };
  if (cancelled()) return kErrCancelled;
  const int32_t cued = chain->StateChange(kChainCued);
  if (cancelled()) return kErrCancelled;
  if (cued < 0) return cued;
  auto info = Query<MModuleInfo>(chain, kIID_MModuleInfo);
  if (!info) return kOk;
  Clock& clock = CurrentClock();
  const uint64_t deadline = clock.NowMs() + limitMs;
  for (;;) {
    double current = 0.0;
    if (info->GetNumber(u"bufferlevel", &current) < 0 || current >= level) return kOk;
    if (clock.NowMs() >= deadline) return kOk;
    if (ticket ? ticket->cancel.Wait(kBufferPollMs) : (SleepMs(kBufferPollMs), false)) {
      return kErrCancelled;
    }
  }
}

bool WaitUntilHeard(MMediaChain* chain, double seconds, SwitchTicket* ticket, uint32_t limitMs) {
  auto info = Query<MModuleInfo>(chain, kIID_MModuleInfo);
  if (!info) return false;
  Clock& clock = CurrentClock();
  const uint64_t deadline = clock.NowMs() + limitMs;
  for (;;) {
    double heard = 0.0;
    if (info->GetNumber(u"streamtime", &heard) < 0) return false;
    if (heard >= seconds) return true;
    if (clock.NowMs() >= deadline) return false;
    if (ticket ? ticket->cancel.Wait(kHeardPollMs) : (SleepMs(kHeardPollMs), false)) return false;
  }
}

bool WaitUntilLeftToHear(MMediaChain* chain, double seconds, SwitchTicket* ticket,
                         uint32_t limitMs) {
  auto info = Query<MModuleInfo>(chain, kIID_MModuleInfo);
  if (!info) return false;
  // What the endpoint took in and what of it has been heard, in seconds; false once it no longer
  // holds the end of its stream alone (a seek, a stop).
  auto left = [&info](double* out) {
    double level = 0.0;
    int32_t through = 0;
    int32_t heard = 0;
    int32_t rate = 0;
    if (info->GetNumber(u"bufferlevel", &level) < 0 || level < 1.0 ||
        info->GetInteger(u"throughbytes", &through) < 0 ||
        info->GetInteger(u"heardbytes", &heard) < 0 ||
        info->GetInteger(u"bytespersecond", &rate) < 0 || rate <= 0 ||
        through == std::numeric_limits<int32_t>::max()) {  // beyond what the count carries
      return false;
    }
    *out = static_cast<double>(through - std::min(heard, through)) / rate;
    return true;
  };
  Clock& clock = CurrentClock();
  const uint64_t deadline = clock.NowMs() + limitMs;
  double first = 0.0;
  if (!left(&first)) return false;
  for (;;) {
    double now = 0.0;
    if (!left(&now)) return false;
    // More to hear than before: the device has played past the end of the data, into what its
    // drain is about to find (a late wake-up).
    if (now <= seconds || now > first + 0.1) return true;
    if (clock.NowMs() >= deadline) return false;
    // Half the time still to wait, so that the moment is met closely however late this thread
    // is woken.
    const auto sleepMs =
        static_cast<uint32_t>(std::clamp((now - seconds) * 500.0, 1.0, double{kHeardPollMs * 10}));
    if (ticket ? ticket->cancel.Wait(sleepMs) : (SleepMs(sleepMs), false)) return false;
  }
}

}  // namespace vk2
