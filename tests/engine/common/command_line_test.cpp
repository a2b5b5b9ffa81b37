/*
 * Checks how SplitCommandLine breaks a command text into arguments. Double quotes keep spaces
 * inside one argument, runs of spaces separate arguments, shell syntax inside quotes stays
 * literal, and a bare "" gives an empty argument. Escaped quotes become plain quotes, and
 * QuoteArgument's output splits back to its exact input.
 */
#include "command_line.h"

#include <gtest/gtest.h>

using AVBased::SplitCommandLine;
using Args = std::vector<std::string>;

TEST(CommandLine, SplitsTheStagesQuotedForms)
{
    EXPECT_EQ(SplitCommandLine("\"/opt/p f/dvdauthor\" \"-x/tmp/a b/author.xml\""),
              (Args{"/opt/p f/dvdauthor", "-x/tmp/a b/author.xml"}));
    EXPECT_EQ(SplitCommandLine("sleep   30 "), (Args{"sleep", "30"}));
    EXPECT_EQ(SplitCommandLine("echo \"$(rm -rf x); `id`\""), (Args{"echo", "$(rm -rf x); `id`"}));
    EXPECT_EQ(SplitCommandLine("a \"\" b"), (Args{"a", "", "b"}));
    EXPECT_EQ(SplitCommandLine("say \\\"hi\\\""), (Args{"say", "\"hi\""}));
    EXPECT_TRUE(SplitCommandLine("   ").empty());
}

TEST(CommandLine, QuotedArgumentsComeBackWhole)
{
    for (const std::string text : {"/tmp/plain", "/tmp/a b/c", "/tmp/say \"hi\"/x", "-o/tmp/it's; $(id)"})
        EXPECT_EQ(SplitCommandLine("prog " + AVBased::QuoteArgument(text)), (Args{"prog", text})) << text;
}
