// The engine of a test binary that calls the core in-process: linked before the first test and again before
// every test suite and every test, so that each test starts with every subsystem linked (to the same state,
// which carries over from test to test) even after a test that ran and unlinked an engine of its own. A
// fixture that needs other links (a backend's platform pieces, its own HostContext) sets them in SetUp.
#include <gtest/gtest.h>

#include "host/engine.h"

namespace kbz::test {

namespace {

Engine& TestEngine() {
  static Engine* engine = new Engine;  // never freed: tests may still run the mixer's feeding step at exit
  return *engine;
}

void LinkTestEngine() { TestEngine().Link(EngineLinks{}); }

class LinkEngine : public testing::EmptyTestEventListener {
  void OnTestSuiteStart(const testing::TestSuite&) override { LinkTestEngine(); }
  void OnTestStart(const testing::TestInfo&) override { LinkTestEngine(); }
};

const bool g_installed = [] {
  LinkTestEngine();
  testing::UnitTest::GetInstance()->listeners().Append(new LinkEngine);
  return true;
}();

}  // namespace

}  // namespace kbz::test
