// The engine of a test binary that calls the core in-process: linked before the first test, and again before
// a test suite or a test whenever another engine was linked over it or it was unlinked, so that each test
// starts with every subsystem linked (to the same state, which carries over from test to test as it would in
// one process). A fixture that needs other links (a backend's platform pieces, its own HostContext) sets them
// in SetUp.
#include <gtest/gtest.h>

#include "host/engine.h"

namespace kbz::test {

namespace {

Engine& TestEngine() {
  static Engine* engine = new Engine;  // never freed: tests may still run the mixer's feeding step at exit
  return *engine;
}

// Links it unless it still is: a test that left it linked keeps what it set, as with one process's state,
// and nothing is written that a feeding step still running could be reading.
void LinkTestEngine() {
  Engine& engine = TestEngine();
  if (engine.Linked() && DrawStateLinked() && &CurrentDrawState() == &engine.draw) return;
  engine.Link(EngineLinks{});
}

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
