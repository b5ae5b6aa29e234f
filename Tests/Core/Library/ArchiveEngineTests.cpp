#include "Base/Environment.h"
#include "Library/ArchiveEngine.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string>

namespace velmo {
namespace {

// The module the program ships is found by the path the program takes; a module that is missing,
// a library that is not the module and a module of another interface are errors naming the file,
// never the end of the program.
TEST(ArchiveEngineTests, OnlyTheModuleOfThisInterfaceLoads) {
    const auto& shared = ArchiveEngine::shared();
    EXPECT_TRUE(shared) << shared.error().message;

    const auto missing = ArchiveEngine::load("/nonexistent/velmo-archive.so");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message.find("/nonexistent/velmo-archive.so"), std::string::npos);

    const auto other = ArchiveEngine::load("libm.so.6");
    ASSERT_FALSE(other);
    EXPECT_NE(other.error().message.find(ArchiveModule::entryName), std::string::npos);

    const auto path = Environment::executablePath()->parent_path() / ArchiveModule::fileName;
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << ::dlerror();
    const auto entry = reinterpret_cast<VelmoArchiveEntryPoint>(::dlsym(module, ArchiveModule::entryName));
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(entry(ArchiveModule::version), nullptr);
    EXPECT_EQ(entry(ArchiveModule::version + 1), nullptr);
}

} // namespace
} // namespace velmo
