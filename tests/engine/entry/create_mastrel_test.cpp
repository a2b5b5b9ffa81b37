/*
 * Loads the engine library by path and checks its single exported entry point: the dynamic symbol
 * table lists only CreateMastrel, and the factory returns null both for a name it does not hand
 * out (without setting an error) and for an unknown name (with a set error code and message).
 */
#include "mastrel.h"
#include "ostra.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

// Returns null when dlopen fails, so the caller can show dlerror() in its assertion message.
CreateMastrelFunc LoadFactory()
{
    std::string path = testsupport::ProgramFolder() + "/libMastrel.so";
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return nullptr;
    return reinterpret_cast<CreateMastrelFunc>(dlsym(library, "CreateMastrel"));
}

} // namespace

TEST(CreateMastrel, IsTheOnlyExportOfTheEngine)
{
    // Prints the third column of nm's defined dynamic symbols and drops names that begin with an
    // underscore. The result must be exactly one line.
    std::string exports = testsupport::ShellOutput("nm -D --defined-only '" + testsupport::ProgramFolder() +
                                                   "/libMastrel.so' | awk '{print $3}' | grep -v '^_'");
    EXPECT_EQ(exports, "CreateMastrel\n");
}

TEST(CreateMastrel, RefusesNamesItDoesNotHandOut)
{
    CreateMastrelFunc create = LoadFactory();
    ASSERT_NE(create, nullptr) << dlerror();
    int manager = 0;

    // The error is cleared first, so a code of 0 shows that refusing "IVelmora" sets no error,
    // while the unknown name below does set one.
    GetKalvoException()->Clear();
    EXPECT_EQ(create(&manager, "IVelmora"), nullptr);
    EXPECT_EQ(GetKalvoException()->GetCode(), 0);

    EXPECT_EQ(create(&manager, "ivantor-unknown"), nullptr);
    EXPECT_EQ(GetKalvoException()->GetCode(), 10021008);
    EXPECT_STREQ(GetKalvoException()->GetMessage(), "War: Unknow Mastrel Interface");
}
