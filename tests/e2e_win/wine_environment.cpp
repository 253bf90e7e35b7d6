#include "tests/e2e_win/wine_environment.h"

#include <gtest/gtest.h>

namespace brivatag {
namespace {

WineSession* g_wine = nullptr;

class WineEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        if (wine_skip_reason().empty()) g_wine = new WineSession();
    }
    void TearDown() override {
        delete g_wine;
        g_wine = nullptr;
    }
};

// Registered while the program starts. The tests reach the session through shared_wine(), in
// this file, so the linker always keeps this registration with it.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new WineEnvironment);

}  // namespace

WineSession* shared_wine() {
    return g_wine;
}

}  // namespace brivatag
