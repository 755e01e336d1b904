/*
 * Sums voluntary_ctxt_switches over this process's threads by reading each /proc/self/task entry's
 * comm and status. The walk matches the name exactly or as a prefix.
 */
#include "tests/support/thread_switches.h"

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace vk2::test {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

uint64_t Field(const std::string& status, const std::string& key) {
  const size_t at = status.find(key);
  // A missing key gives 0. The key begins with a newline, so it matches only at the start of a
  // line and not inside "nonvoluntary_ctxt_switches:".
  return at == std::string::npos ? 0 : std::strtoull(status.c_str() + at + key.size(), nullptr, 10);
}

std::optional<uint64_t> SwitchesOf(std::string_view name, bool prefix) {
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return std::nullopt;
  // Stays nullopt unless some thread matches, so a matching thread with no switches gives 0 rather
  // than nullopt.
  std::optional<uint64_t> sum;
  while (dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    const std::string base = std::string("/proc/self/task/") + entry->d_name;
    std::string comm = ReadAll(base + "/comm");
    // comm ends in a newline, which is stripped before the name is compared.
    if (!comm.empty() && comm.back() == '\n') comm.pop_back();
    if (prefix ? comm.compare(0, name.size(), name) != 0 : comm != name) continue;
    const std::string status = ReadAll(base + "/status");
    sum = sum.value_or(0) + Field(status, "\nvoluntary_ctxt_switches:");
  }
  closedir(tasks);
  return sum;
}

}  // namespace

std::optional<uint64_t> ThreadSwitches(std::string_view name) {
  return SwitchesOf(name, false);
}

std::optional<uint64_t> ThreadSwitchesByPrefix(std::string_view prefix) {
  return SwitchesOf(prefix, true);
}

}  // namespace vk2::test
