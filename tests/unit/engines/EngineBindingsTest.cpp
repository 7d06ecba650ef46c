// Creating and releasing the three engines together.
#include <gtest/gtest.h>

#include <filesystem>

#include "EngineTestAudio.h"
#include "device/EngineBindings.h"
#include "support/TempDir.h"

using device::EngineBindings;
using testing_support::TempDir;

namespace {

TEST(EngineBindingsTest, CreatesEachEngineOnceAndReleasesThemAll) {
  EngineBindings engines(engine_tests::StagedCommonFolder());
  EXPECT_EQ(engines.EngineFolder(), engine_tests::StagedCommonFolder() + "/ovr/bin");
  EXPECT_EQ(engines.QbxTablePath(), engines.EngineFolder() + "/qbxusrev.bin");
  ASSERT_TRUE(engines.CreateQbx());
  ASSERT_TRUE(engines.CreateMurmex());
  ASSERT_TRUE(engines.LoadTne());
  // Kept to compare with the pointers after the second round of create calls, which must report
  // success without replacing the engines.
  QbxEngine* qbx = engines.Qbx();
  MurmexEngine* murmex = engines.Murmex();
  EXPECT_TRUE(engines.CreateQbx());
  EXPECT_TRUE(engines.CreateMurmex());
  EXPECT_EQ(engines.Qbx(), qbx);
  EXPECT_EQ(engines.Murmex(), murmex);

  // A real call to each engine before the release, so that ReleaseAll is tried on engines that
  // have been in use.
  EXPECT_EQ(engines.Tne().Startup(), TNE_OK);
  EXPECT_EQ(murmex->StartTransport(-1, 0), MURMEX_OK);
  EXPECT_EQ(qbx->LoadTable(engines.QbxTablePath().c_str()), QBX_OK);

  engines.ReleaseAll();
  EXPECT_EQ(engines.Qbx(), nullptr);
  EXPECT_EQ(engines.Murmex(), nullptr);
  EXPECT_FALSE(engines.Tne().IsLoaded());
  // A null pointer only shows that the binding forgot the engine; the process map shows that the
  // library was unloaded too.
  EXPECT_FALSE(engine_tests::IsMapped(engines.EngineFolder() + "/qbx.so"));
  engines.ReleaseAll();  // twice is harmless

  // They can be made again after a release.
  EXPECT_TRUE(engines.CreateQbx());
  EXPECT_TRUE(engines.LoadTne());
}

TEST(EngineBindingsTest, MissingLibrariesOrFactoriesCountAsNotCreated) {
  TempDir dir;
  // An empty folder: the libraries can't be found, which must give false and not a crash.
  EngineBindings empty(dir.Path());
  EXPECT_FALSE(empty.CreateQbx());
  EXPECT_FALSE(empty.CreateMurmex());
  EXPECT_FALSE(empty.LoadTne());

  // Libraries without the factory are freed again.
  std::filesystem::create_directories(dir / "ovr/bin");
  // The stub loads as a library but stands under the engines' names, so the failure comes from the
  // factory lookup, after loading. That is why the mappings are checked below.
  std::filesystem::copy_file(ENGINES_TEST_STUB, dir / "ovr/bin/qbx.so");
  std::filesystem::copy_file(ENGINES_TEST_STUB, dir / "ovr/bin/murmex.so");
  EngineBindings wrong(dir.Path());
  EXPECT_FALSE(wrong.CreateQbx());
  EXPECT_FALSE(wrong.CreateMurmex());
  EXPECT_EQ(wrong.Qbx(), nullptr);
  EXPECT_FALSE(engine_tests::IsMapped(dir / "ovr/bin/qbx.so"));
  EXPECT_FALSE(engine_tests::IsMapped(dir / "ovr/bin/murmex.so"));

  // An empty folder name must fail in the same way as a folder without libraries.
  EngineBindings noFolder("");
  EXPECT_FALSE(noFolder.CreateQbx());
  EXPECT_FALSE(noFolder.CreateMurmex());
  EXPECT_FALSE(noFolder.LoadTne());
}

}  // namespace
