// The engine object: the run's links reach the engine's own parts, and unlinking clears every hook it set.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/core.h"
#include "host/engine.h"
#include "host/host_context.h"
#include "platform/backend.h"
#include "render/render.h"
#include "resources/resources.h"
#include "video/video.h"

namespace kbz {
namespace {

TEST(Engine, TheRunsLinkReachesTheEnginesPartsAndUnlinkClearsEveryHook) {
  platform::BackendOptions options;
  options.name = "headless";
  std::string error;
  std::unique_ptr<platform::Backend> backend = platform::CreateBackend(options, &error);
  ASSERT_TRUE(backend) << error;
  HostContext host;
  host.backend = backend.get();
  SetCurrentHost(&host);
  LinkSubsystems(host);
  ASSERT_NE(host.engine, nullptr);
  Engine& engine = *host.engine;
  EXPECT_TRUE(engine.Linked());

  // Every subsystem works on its part of this engine, and the services change that part.
  EXPECT_EQ(&CurrentDrawState(), &engine.draw);
  EXPECT_EQ(&CurrentVideo(), &engine.video);
  EXPECT_EQ(&CurrentResources(), &engine.resources);
  EXPECT_EQ(&Cache(), &engine.resources.cache);
  EXPECT_EQ(&zaxo::Mixer(), &engine.audio.mixer);
  SetColor(1.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(engine.draw.currentColor, 0xFFFF0000u);
  SetTextLayout(TEXT_WRAP, 120);
  EXPECT_EQ(engine.resources.text.wrapWidth, 120);

  // What the link handed over.
  EXPECT_EQ(engine.video.host.window, &backend->window());
  EXPECT_EQ(engine.video.host.display, backend->display());
  EXPECT_NE(engine.video.host.windowProc, nullptr);
  EXPECT_NE(engine.video.host.settings, nullptr);
  EXPECT_EQ(engine.resources.prepareHook, &PrepareBitmap);
  EXPECT_EQ(engine.resources.soundLoadHook, &LoadSoundSample);
  EXPECT_EQ(engine.resources.cursors, backend->cursors());
  EXPECT_EQ(engine.resources.soundMixer, nullptr) << "no mixer before it has started";
  EXPECT_EQ(engine.audio.mixer.clock, &backend->clock());
  EXPECT_EQ(engine.audio.mixer.outputDevice, backend->soundDevice());
  EXPECT_EQ(engine.audio.mixer.periodic, &backend->periodic());
  AudioInterface mixer{};
  SetSoundMixer(&mixer);  // as start-up does once the mixer runs
  EXPECT_EQ(engine.resources.soundMixer, &mixer);

  UnlinkSubsystems();
  EXPECT_FALSE(engine.Linked());
  EXPECT_FALSE(DrawStateLinked());
  EXPECT_EQ(engine.video.host.window, nullptr);
  EXPECT_EQ(engine.video.host.display, nullptr);
  EXPECT_EQ(engine.video.host.windowProc, nullptr);
  EXPECT_EQ(engine.video.host.settings, nullptr);
  EXPECT_EQ(engine.video.host.cacheBitmap, nullptr);
  EXPECT_EQ(engine.resources.prepareHook, nullptr);
  EXPECT_EQ(engine.resources.soundLoadHook, nullptr);
  EXPECT_EQ(engine.resources.cursors, nullptr);
  EXPECT_EQ(engine.resources.soundMixer, nullptr);
  EXPECT_EQ(engine.audio.mixer.clock, nullptr);
  EXPECT_EQ(engine.audio.mixer.outputDevice, nullptr);
  EXPECT_EQ(engine.audio.mixer.periodic, nullptr);
  // The questions the host may ask with nothing linked have an answer: none.
  EXPECT_EQ(MainWindow(), nullptr);
  EXPECT_EQ(FrameBuffer(), nullptr);
  EXPECT_EQ(VideoSettings().width, 0);
  SetCurrentHost(nullptr);
}

}  // namespace
}  // namespace kbz
