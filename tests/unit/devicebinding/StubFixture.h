#pragma once
// The binding bound to the complete stand-in library, and that library's
// controls.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "device/DeviceBinding.h"

namespace devicebinding_test {

inline std::string StubFolder(const std::string& variant) { return std::string(STUB_ROOT) + "/" + variant; }

class StubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(binding.Load());
    // RTLD_NOLOAD yields a handle only if the library is already loaded, so Load must come first.
    module = dlopen((StubFolder("complete") + "/DvLink.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    configure = reinterpret_cast<Configure>(dlsym(module, "Stub_Configure"));
    ASSERT_NE(configure, nullptr);
    configure(0, 0, 0, "Stub error", "1.4.7.12");
  }
  void TearDown() override {
    if (module) dlclose(module);
  }
  template <typename F>
  F Control(const char* name) {
    return reinterpret_cast<F>(dlsym(module, name));
  }

  using Configure = void (*)(int, int32_t, int32_t, const char*, const char*);
  device::DeviceBinding binding{StubFolder("complete")};
  void* module = nullptr;
  Configure configure = nullptr;
};

}  // namespace devicebinding_test
