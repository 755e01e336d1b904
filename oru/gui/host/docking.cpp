/*
 * Snaps and links hosts by their dock points. Each part offers named points, marked as master or
 * slave, placed on screen from its host's origin and size; Snap matches a dragged host's slave
 * points against other shown hosts' master points and records the link in one list held for the
 * loop thread. Links carry both parts and names so both sides can be notified on dock and undock,
 * and moves of a master are passed on to its slaves.
 */
#include "oru/gui/host/docking.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "oru/gui/host/host_window_object.h"
#include "oru/gui/loop/gui_loop.h"
#include "oru/gui/window/window_part.h"

namespace vk2::brint {

namespace {

struct PlacedPoint {
  WindowPart* part;
  std::u16string name;
  PointI screen;
  bool master;
};

struct Link {
  HostWindowObject* slave;
  HostWindowObject* master;
  WindowPart* slavePart;
  WindowPart* masterPart;
  std::u16string slaveName;
  std::u16string masterName;
};

// Loop thread only, like every host.
std::vector<Link>& Links() {
  // Each slave host has at most one link: Snap replaces the existing one before adding another.
  static std::vector<Link> links;
  return links;
}

void Collect(WindowPart* part, PointI hostOrigin, std::vector<PlacedPoint>* out) {
  const RectI r = part->RectInHost();
  for (const auto& [point, master] : part->DockPoints()) {
    DockPointRecord record;
    // Points whose record cannot be read are skipped, not errors.
    if (point->GetRecord(&record) != 0) continue;
    // A point lies at host origin + part offset + record offset + alignment times part size: host
    // at x 100, part left 10, width 200, alignX 1.0, offsetX -5 gives x 305.
    const PointI at{hostOrigin.x + r.left + record.offsetX +
                        static_cast<int32_t>(std::lround(record.alignX * part->Size().width)),
                    hostOrigin.y + r.top + record.offsetY +
                        static_cast<int32_t>(std::lround(record.alignY * part->Size().height))};
    out->push_back(PlacedPoint{part, record.name ? record.name : u"", at, master});
  }
  for (WindowPart* child : part->Children())
    Collect(child, hostOrigin, out);
}

std::vector<PlacedPoint> PointsOf(HostWindowObject* host) {
  std::vector<PlacedPoint> points;
  if (host->Root()) {
    const RectI screen = host->ScreenRect();
    Collect(host->Root(), PointI{screen.left, screen.top}, &points);
  }
  return points;
}

void NotifyDock(WindowPart* part, const std::u16string& otherName, int32_t kind) {
  DockChangeRecord record{otherName.c_str(), kind};
  // The record's name points into the link's string and is valid only during this call; the
  // reference keeps the element alive through Notify.
  RefPtr<MWindowElement>(part->Outer())->Notify(kNotifyDock, reinterpret_cast<uintptr_t>(&record));
}

void Undock(const Link& link) {
  // Undocking tells the slave part 1 and the master part 3, as docking tells them 0 and 2.
  NotifyDock(link.slavePart, link.masterName, 1);
  NotifyDock(link.masterPart, link.slaveName, 3);
}

// Used to skip hosts already docked under the moving one, so a master is never docked onto its own
// slave chain.
bool IsBelow(HostWindowObject* host, HostWindowObject* master) {
  // Whether `host` is `master` or docked (directly or not) to it.
  for (HostWindowObject* h = host; h; h = Docking::MasterOf(h)) {
    if (h == master) return true;
  }
  return false;
}

}  // namespace

HostWindowObject* Docking::MasterOf(HostWindowObject* slave) {
  for (const Link& link : Links()) {
    if (link.slave == slave) return link.master;
  }
  return nullptr;
}

void Docking::Snap(HostWindowObject* moving, PointI* location) {
  GuiLoop* loop = GuiLoop::Current();
  if (!loop || !moving->Root()) return;
  const PointI current = moving->Root()->Location();
  // Only the moving host's slave points are shifted to where the proposed location would put them;
  // master points take no part.
  const PointI shift{location->x - current.x, location->y - current.y};
  std::vector<PlacedPoint> slaves;
  for (PlacedPoint& p : PointsOf(moving)) {
    if (!p.master) {
      p.screen.x += shift.x;
      p.screen.y += shift.y;
      slaves.push_back(p);
    }
  }
  for (HostWindowObject* other : loop->Hosts()) {
    if (other == moving || !other->IsShown() || IsBelow(other, moving)) continue;
    for (const PlacedPoint& m : PointsOf(other)) {
      if (!m.master) continue;
      for (const PlacedPoint& s : slaves) {
        const int32_t dx = m.screen.x - s.screen.x;
        const int32_t dy = m.screen.y - s.screen.y;
        // A master point within kSnapDistance on each axis matches; the first match, in host then
        // point order, wins.
        if (std::abs(dx) > kSnapDistance || std::abs(dy) > kSnapDistance) continue;
        // The location moves so the slave point lands exactly on the master point.
        location->x += dx;
        location->y += dy;
        auto& links = Links();
        auto it = std::find_if(links.begin(), links.end(),
                               [moving](const Link& l) { return l.slave == moving; });
        if (it != links.end() && it->master == other && it->slavePart == s.part &&
            it->masterPart == m.part) {
          // A repeat of the same link sends no notifications, so a drag does not fire dock events
          // on every move.
          return;  // still docked where it was
        }
        if (it != links.end()) {
          const Link old = *it;
          links.erase(it);
          // The old link is undocked before the new one is announced, so parts see undock then
          // dock.
          Undock(old);
        }
        links.push_back(Link{moving, other, s.part, m.part, s.name, m.name});
        NotifyDock(s.part, m.name, 0);
        NotifyDock(m.part, s.name, 2);
        return;
      }
    }
  }
  // With no point in range the moving host leaves any dock it had.
  auto& links = Links();
  auto it = std::find_if(links.begin(), links.end(),
                         [moving](const Link& l) { return l.slave == moving; });
  if (it != links.end()) {
    const Link old = *it;
    links.erase(it);
    Undock(old);
  }
}

void Docking::MasterMoved(HostWindowObject* master, PointI delta) {
  // Slaves are gathered first, so the link list is not walked while the moves run.
  std::vector<HostWindowObject*> slaves;
  for (const Link& link : Links()) {
    if (link.master == master) slaves.push_back(link.slave);
  }
  for (HostWindowObject* slave : slaves) {
    // A slave being dragged itself follows the drag, not its master.
    if (!slave->Root() || slave->InMoveLoop()) continue;
    const PointI at = slave->Root()->Location();
    slave->MoveTo(PointI{at.x + delta.x, at.y + delta.y});
  }
}

void Docking::MasterHidden(HostWindowObject* master) {
  auto& links = Links();
  std::vector<Link> gone;
  // Links are removed before any notification goes out, so handlers already see the slaves free.
  for (auto it = links.begin(); it != links.end();) {
    if (it->master == master) {
      gone.push_back(*it);
      it = links.erase(it);
    } else {
      ++it;
    }
  }
  for (const Link& link : gone)
    Undock(link);
}

void Docking::Forget(HostWindowObject* host) {
  // Links are dropped silently, with no undock notifications.
  std::erase_if(Links(), [host](const Link& l) { return l.slave == host || l.master == host; });
}

}  // namespace vk2::brint
