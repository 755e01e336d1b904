// The runtime tests' sandbox and helpers for running programs and loading the runtime.
#pragma once

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/runtime_sandbox.h"

namespace vk2::test {

// A test module built for the runtime tests ("vk2test_alpha.so").
std::string BuiltModule(const std::string& name);

// The runtime tests' sandbox: the shared one with this build's runtime in it.
class Sandbox : public RuntimeSandbox {
 public:
  Sandbox() : RuntimeSandbox({VK2_TEST_ORU_SO}) {}

  std::string RuntimePath() const { return LibDir() + "/oru.so"; }
  // Copies a built test module ("vk2test_alpha.so") into `folder` (made when missing).
  std::string CopyModule(const std::string& name, const std::string& folder) const {
    return CopyInto(BuiltModule(name), folder);
  }
};

bool FileExists(const std::string& path);

// Runs a program with the current environment; the exit status, or -1. Its stderr goes to
// `errors` when given.
int RunProgram(const std::vector<std::string>& argv, std::string* errors = nullptr,
               const std::string& folder = "");

}  // namespace vk2::test

namespace vk2::test {

// The runtime loaded and bound for one scope, as a program does it.
class RuntimeSession {
 public:
  RuntimeSession();
  ~RuntimeSession();
  bool Bound() const { return bound_; }

 private:
  bool bound_;
};

}  // namespace vk2::test
