/*
 * Tests CAppSetting two ways: direct calls check the product file's scrambling and the readers'
 * corrections, while World runs the demo helper inside a private folder tree with its own XDG
 * folders and home, so each run starts the settings, changes them and saves them at a normal exit.
 * Run gathers the helper's printed key=value lines into a map, and the tests compare those and the
 * written INI file across restarts, kills, size limits, odd files and read-only folders.
 */
#include "cappsetting.h"
#include "cmsvcrandom.h"
#include "test_environment.h"

#include <QFile>
#include <QString>

#include <csignal>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::ShellQuote;

namespace {

// The user-setting keys, in their stored spelling.
const char* const kKeys[] = {
    "windowPoint",           "windowSize",          "maximization",         "auto_update",
    "lastCheckDate",         "outputPath",          "musicPath",            "noMenu",
    "dvdDisplayRatio",       "enableInstructionMenu", "enableChapterMenu",  "menuTempalteID",
    "outputBitrate",         "outputEnableDisc",    "outputEnableISO",      "outputEnableFolder",
    "outputDVDStandard",     "outputChannels",      "outputMaxProcess",     "outputCPUCores",
    "dvdStartMenu",          "dvdPlayMode",         "dvdOptimizeMode",      "tivoMediaKey",
    "chapterGeneratePolicy", "chapterGenerateCount", "importFilePath",      "importFolderPath",
    "importISOPath",         "importImagePath",     "confirmSwitchDVDRatio", "showSwitchDVDRatioMsg",
    "confirmChangeMenuStyle", "showChangeMenuStyle"};

// One user's world: the program folder (a copy of the helper, with its
// "settings.dat") and private XDG folders and home.
struct World {
    // A fresh temporary folder holding the four folders below, plus the helper's stderr file and
    // other scratch files.
    std::string root;
    std::string app;
    std::string config;
    std::string data;
    std::string home;

    World()
        : root(testsupport::MakeTempDir("world"))
        , app(root + "/program")
        , config(root + "/config")
        , data(root + "/data")
        , home(root + "/home")
    {
        for (const std::string& folder : {app, config, data, home})
            mkdir(folder.c_str(), 0700);
        // The copy makes app the helper's program folder, where WriteProductInfo puts
        // settings.dat.
        std::string helper = testsupport::ProgramFolder() + "/appsetting-demo";
        EXPECT_EQ(testsupport::RunShell("cp " + ShellQuote(helper) + " " + ShellQuote(app + "/")), 0);
    }

    void WriteProductInfo(const std::string& text) const
    {
        ASSERT_TRUE(CAppSetting::WriteProductInfoFile(QString::fromStdString(app + "/settings.dat"),
                                                      QString::fromStdString(text)));
    }

    std::string Command(const std::string& arguments) const
    {
        // env points the XDG config and data folders and HOME into the world, and LD_LIBRARY_PATH
        // at the build's program folder so the copied helper finds its libraries.
        return "env XDG_CONFIG_HOME=" + ShellQuote(config) + " XDG_DATA_HOME=" + ShellQuote(data) +
               " HOME=" + ShellQuote(home) + " LD_LIBRARY_PATH=" + ShellQuote(testsupport::ProgramFolder()) +
               " " + ShellQuote(app + "/appsetting-demo") + " " + arguments;
    }

    // Runs the helper; its printed "key=value" lines.
    std::map<std::string, std::string> Run(const std::string& arguments, int* status = nullptr,
                                           const std::string& wrapper = "") const
    {
        // --print goes last, so the printed values show the state after every other argument has
        // been applied.
        std::string command = Command(arguments + " --print");
        // The wrapper runs under bash -c so shell settings such as ulimit, trap or timeout apply
        // to the helper command that follows it.
        if (!wrapper.empty())
            command = "bash -c " + ShellQuote(wrapper + " " + command);
        // stderr goes to a file that Stderr reads; the appended exit line carries the helper's
        // status into the map.
        std::string out = testsupport::ShellOutput(command + " 2>" + ShellQuote(root + "/stderr.txt") +
                                                   "; echo \"exit=$?\"");
        std::map<std::string, std::string> values;
        size_t start = 0;
        while (start < out.size()) {
            size_t end = out.find('\n', start);
            std::string line = out.substr(start, end - start);
            // Only the first '=' splits, so a value such as a=b keeps its own '='; lines without
            // '=' are skipped and a later duplicate key replaces an earlier one.
            size_t equals = line.find('=');
            if (equals != std::string::npos)
                values[line.substr(0, equals)] = line.substr(equals + 1);
            start = end == std::string::npos ? out.size() : end + 1;
        }
        if (status)
            *status = std::atoi(values["exit"].c_str());
        return values;
    }

    std::string Stderr() const { return testsupport::ReadFile(root + "/stderr.txt"); }
};

// A product text whose two-byte letter "ü" starts at byte 10239, so that it
// lies across the first 10240-byte chunk of the file.
std::string ProductText()
{
    // Values hold non-ASCII letters, a %1 placeholder and, later, a value containing '='; lines
    // end in CRLF.
    std::string head = "companyName=Ünïcode Co\r\nproductName=DVD Stüdio\r\nversion=2.0.5\r\n"
                       "updateAddress=https://example.org/update?v=%1\r\ncopyright=";
    std::string filler(10239 - head.size(), 'x');
    return head + filler + "ü end\r\nicloudPrivacy=a=b\r\n";
}

} // namespace

TEST(AppSetting, TheGeneratorIsTheCRuntimesOwn)
{
    CMsvcRandom random(529);
    // Fixes the first four values for seed 529; the product file test relies on the first, 1766,
    // to pick the key letter of the first byte.
    EXPECT_EQ(random.Next(), 1766);
    EXPECT_EQ(random.Next(), 24762);
    EXPECT_EQ(random.Next(), 1433);
    EXPECT_EQ(random.Next(), 17946);
}

TEST(AppSetting, ProductFileDecodesWholeAcrossChunks)
{
    std::string folder = testsupport::MakeTempDir("product");
    QString path = QString::fromStdString(folder + "/settings.dat");
    std::string text = ProductText();
    ASSERT_TRUE(CAppSetting::WriteProductInfoFile(path, QString::fromStdString(text)));
    std::string stored = testsupport::ReadFile(folder + "/settings.dat");
    EXPECT_EQ(stored.size(), text.size());
    EXPECT_EQ(stored.find("companyName"), std::string::npos); // scrambled on disk
    // The first byte is 'c' combined with the key letter of the first value.
    EXPECT_EQ(static_cast<unsigned char>(stored[0]), 'c' ^ "lemra"[1766 % 5]);
    EXPECT_EQ(CAppSetting::ReadProductInfoFile(path).toStdString(), text);

    // Missing, truncated inside a letter, or not UTF-8: text, never a crash.
    EXPECT_TRUE(CAppSetting::ReadProductInfoFile(QString::fromStdString(folder + "/missing.dat")).isEmpty());
    // Keeping the first 10240 bytes splits the letter that starts at byte 10239, so the decoded
    // text ends in U+FFFD instead of failing.
    testsupport::WriteFile(folder + "/settings.dat", stored.substr(0, 10240));
    QString truncated = CAppSetting::ReadProductInfoFile(path);
    EXPECT_TRUE(truncated.startsWith("companyName=Ünïcode Co"));
    EXPECT_TRUE(truncated.endsWith(QChar(0xFFFD)));
}

TEST(AppSetting, ReadersStoreTheCorrectedValue)
{
    CAppSetting setting;
    struct Case {
        int stored;
        int expected;
    };
    // Stored 0 and 9 become 4 while 1 and 4 stay, and each corrected value is written back into
    // the field.
    for (const Case& c : {Case{0, 4}, Case{9, 4}, Case{1, 1}, Case{4, 4}}) {
        setting.outputMaxProcess = c.stored;
        EXPECT_EQ(setting.checkedOutputMaxProcess(), c.expected);
        EXPECT_EQ(setting.outputMaxProcess, c.expected);
    }
    // With 8 processors, -5 becomes 0, -1 and 0 stay, 64 is capped at 8 and 3 stays.
    for (const Case& c : {Case{-5, 0}, Case{-1, -1}, Case{0, 0}, Case{64, 8}, Case{3, 3}}) {
        setting.outputCPUCores = c.stored;
        EXPECT_EQ(setting.checkedOutputCPUCores(8), c.expected) << c.stored;
        EXPECT_EQ(setting.outputCPUCores, c.expected);
    }
    // Policy 1 and -3 become 0 while 2 stays; below, counts 7 and 0 become 3 while 6 stays.
    for (const Case& c : {Case{1, 0}, Case{2, 2}, Case{-3, 0}}) {
        setting.chapterGeneratePolicy = c.stored;
        EXPECT_EQ(setting.checkedChapterGeneratePolicy(), c.expected);
    }
    for (const Case& c : {Case{7, 3}, Case{0, 3}, Case{6, 6}}) {
        setting.chapterGenerateCount = c.stored;
        EXPECT_EQ(setting.checkedChapterGenerateCount(), c.expected);
    }
    // settingKeys must list exactly as many keys as kKeys, 34.
    EXPECT_EQ(setting.settingKeys().size(), static_cast<int>(sizeof kKeys / sizeof kKeys[0]));
}

TEST(AppSetting, SettingsSurviveARestartUnderTheirKeys)
{
    World world;
    world.WriteProductInfo(ProductText());
    // The single quotes make the shell hand the helper one argument with its Cyrillic letters,
    // quotes, dollar sign and semicolon intact.
    auto first = world.Run("outputMaxProcess=9 tivoMediaKey='Ключ \"x\" $y;z' chapterGenerateCount=7");
    EXPECT_EQ(first["product.companyName"], "Ünïcode Co");
    EXPECT_EQ(first["product.productName"], "DVD Stüdio");
    std::string product = ProductText();
    size_t copyright = product.find("copyright=") + 10;
    EXPECT_EQ(first["product.copyright"], product.substr(copyright, product.find("\r\nicloud") - copyright));
    // The value's tail from byte 10239 on is the letter that crossed the chunk boundary, decoded
    // whole.
    EXPECT_EQ(first["product.copyright"].substr(10239 - copyright), "ü end");
    // The %1 placeholder is expected to be filled with the version's digits without dots, 2.0.5
    // giving 205.
    EXPECT_EQ(first["product.updateAddress"], "https://example.org/update?v=205");
    EXPECT_EQ(first["product.icloudPrivacy"], "a=b");
    EXPECT_EQ(first["windowSize"], "874x585");
    EXPECT_EQ(first["menuTempalteID"], "{DBED1FD7-C09F-4a7f-8885-8CC284FFC181}");
    std::string ini = world.config + "/Ünïcode Co/DVD Stüdio.ini";
    EXPECT_EQ(first["settingsPath"], ini);
    EXPECT_EQ(first["appHome"], world.data + "/Ünïcode Co/DVD Stüdio/");
    // The program's log lies in the one log folder of the engine and the recorder.
    EXPECT_EQ(first["logFileName"], std::string(getenv("DVDSTUDIO_LOG_DIR")) + "/Ünïcode Co DVD Stüdio.log");
    EXPECT_EQ(first["homeDir"], world.home + "/.Ünïcode Co/");
    EXPECT_EQ(first["outputPath"], world.home + "/Videos/Ünïcode Co/");

    // Every key is saved at exit, even those left at their defaults; the first run had no --check,
    // so 9 is stored uncorrected.
    std::string written = testsupport::ReadFile(ini);
    for (const char* key : kKeys)
        EXPECT_NE(written.find(std::string("\n") + key + "="), std::string::npos) << key;
    EXPECT_NE(written.find("\noutputMaxProcess=9\n"), std::string::npos) << written;

    // The second run reads the values back; the readers correct and store.
    auto second = world.Run("--check");
    // --check turns 9 into 4 and 7 into 3 and stores them; the third run, without --check, finds
    // the corrected values on disk.
    EXPECT_EQ(second["outputMaxProcess"], "4");
    EXPECT_EQ(second["chapterGenerateCount"], "3");
    EXPECT_EQ(second["tivoMediaKey"], "Ключ \"x\" $y;z");
    EXPECT_EQ(second["outputPath"], first["outputPath"]);
    auto third = world.Run("");
    EXPECT_EQ(third["outputMaxProcess"], "4");
    EXPECT_EQ(third["tivoMediaKey"], "Ключ \"x\" $y;z");
}

TEST(AppSetting, AKilledOrFailedWriteLeavesTheOldFileWhole)
{
    World world;
    world.WriteProductInfo("companyName=Co\r\nproductName=Prod\r\n");
    world.Run("outputBitrate=4321");
    std::string ini = world.config + "/Co/Prod.ini";
    std::string before = testsupport::ReadFile(ini);
    ASSERT_NE(before.find("outputBitrate=4321"), std::string::npos);

    // SIGKILL after the change: nothing is written.
    std::string pidFile = world.root + "/pid";
    // The helper runs in the background of a subshell that records its pid; --wait keeps it alive
    // after the change is applied.
    ASSERT_EQ(testsupport::RunShell("(" + world.Command("outputBitrate=1 --wait") + " > " + ShellQuote(world.root + "/out") +
                                    " & echo $! > " + ShellQuote(pidFile) + ")"),
              0);
    // Polls up to 600 times at 100 ms, about 60 seconds, for the helper's ready line.
    for (int i = 0; i < 600 && testsupport::ReadFile(world.root + "/out") != "ready\n"; ++i)
        usleep(100000);
    ASSERT_EQ(testsupport::ReadFile(world.root + "/out"), "ready\n");
    pid_t pid = std::atoi(testsupport::ReadFile(pidFile).c_str());
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    // Waits until the process is gone before reading the file, so any write it made would already
    // be visible.
    for (int i = 0; i < 600 && kill(pid, 0) == 0; ++i)
        usleep(100000);
    // Settings are saved only when main returns, so a killed helper leaves the earlier file byte
    // for byte.
    EXPECT_EQ(testsupport::ReadFile(ini), before);

    // A disk that fills at exit: the new file cannot be written whole.
    std::string longKey(4000, 'k');
    int status = -1;
    // ulimit -f caps the size of files the helper may write well below the 4000-character key, and
    // trap '' XFSZ ignores the size signal so the write fails with an error instead of killing the
    // helper.
    world.Run("tivoMediaKey=" + longKey, &status, "trap '' XFSZ; ulimit -f 1;");
    // The failed save still ends with status 0, and is reported on stderr and in the log.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(testsupport::ReadFile(ini), before);
    EXPECT_NE(world.Stderr().find("can't write the settings to " + ini), std::string::npos) << world.Stderr();
    // Only Prod.ini remains in the folder, so no partly written file is left beside it.
    EXPECT_EQ(testsupport::ShellOutput("ls -A " + ShellQuote(world.config + "/Co")), "Prod.ini\n");
    std::string log = testsupport::ReadFile(std::string(getenv("DVDSTUDIO_LOG_DIR")) + "/dvdstudio.log");
    EXPECT_NE(log.find("can't write the settings to " + ini), std::string::npos);

    // A read-only configuration folder (root writes anywhere, so only others can check it).
    if (getuid() != 0) {
        // Root writes in spite of the mode, so this part runs only for other users; the mode is
        // restored before the checks.
        chmod((world.config + "/Co").c_str(), 0555);
        world.Run("outputBitrate=2");
        chmod((world.config + "/Co").c_str(), 0755);
        EXPECT_EQ(testsupport::ReadFile(ini), before);
        EXPECT_NE(world.Stderr().find("can't write the settings"), std::string::npos);
    }
}

TEST(AppSetting, BadFilesStartOnDefaultsOrConvertedValues)
{
    World world;
    // No "settings.dat": empty product names, default settings.
    auto bare = world.Run("");
    EXPECT_EQ(bare["product.companyName"], "");
    EXPECT_EQ(bare["windowSize"], "874x585");
    // With empty company and product names the settings file is the config folder plus "/.ini".
    EXPECT_EQ(bare["settingsPath"], world.config + "/.ini");

    // Not UTF-8 and truncated: whatever decodes is used, nothing crashes.
    world.WriteProductInfo("companyName=Co\r\nproductName=Prod\r\n");
    std::string scrambled = testsupport::ReadFile(world.app + "/settings.dat");
    // The stored product text is 34 bytes; 31 keep the company line whole and cut "Prod\r\n" to
    // "Pro", as the next checks expect.
    testsupport::WriteFile(world.app + "/settings.dat", scrambled.substr(0, 31));
    int status = -1;
    auto cut = world.Run("", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(cut["product.companyName"], "Co");
    EXPECT_EQ(cut["product.productName"], "Pro");

    // A garbage INI: defaults, and a clean file at exit.
    world.WriteProductInfo("companyName=Co\r\nproductName=Prod\r\n");
    mkdir((world.config + "/Co").c_str(), 0700);
    std::string ini = world.config + "/Co/Prod.ini";
    // The explicit length of 48 is the whole literal, so the embedded NUL bytes and the text after
    // them are written.
    testsupport::WriteFile(ini, std::string("\xff\xfe garbage [[[\n=\n[General]\nnoMenu=true\n\0\0\0binary", 48));
    // The unreadable file yields defaults, yet the helper exits 0 and saves a clean file from
    // which the next run reads 77.
    auto garbage = world.Run("outputBitrate=77", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(garbage["outputBitrate"], "77");
    EXPECT_EQ(garbage["windowSize"], "874x585");
    EXPECT_EQ(world.Run("")["outputBitrate"], "77");

    // Values of the wrong types convert, and the readers correct them.
    testsupport::WriteFile(ini, "[General]\noutputMaxProcess=abc\nwindowSize=banana\nwindowPoint=@Point(oops)\n"
                                "lastCheckDate=yesterday\nnoMenu=true\noutputBitrate=12x\nmenuTempalteID=7\n");
    auto converted = world.Run("--check", &status);
    EXPECT_EQ(status, 0);
    // The unparsable outputMaxProcess is corrected to 4; windowSize falls back to its default,
    // windowPoint to 0,0 and "12x" to 0, while menuTempalteID keeps the text 7.
    EXPECT_EQ(converted["outputMaxProcess"], "4");
    EXPECT_EQ(converted["windowSize"], "874x585");
    EXPECT_EQ(converted["windowPoint"], "0,0");
    EXPECT_EQ(converted["noMenu"], "true");
    EXPECT_EQ(converted["outputBitrate"], "0");
    EXPECT_EQ(converted["menuTempalteID"], "7");
    EXPECT_FALSE(converted["lastCheckDate"].empty());
    auto after = world.Run("");
    EXPECT_EQ(after["outputMaxProcess"], "4");
    EXPECT_EQ(after["noMenu"], "true");
}

TEST(AppSetting, OnlyARegularFileOfASaneSizeIsReadAndAnyOtherIsKept)
{
    World world;
    world.WriteProductInfo("companyName=Co\r\nproductName=Prod\r\n");
    mkdir((world.config + "/Co").c_str(), 0700);
    const std::string ini = world.config + "/Co/Prod.ini";
    std::string huge = "[General]\noutputBitrate=55\n";
    // Grows the file past 64 * 1024 = 65536 bytes, the limit named in the expected message.
    while (huge.size() <= 64 * 1024)
        huge += "other" + std::to_string(huge.size()) + "=x\n";
    struct Case {
        const char* name;
        std::string make; // shell command that puts it at the settings path
        std::string problem;
    } const cases[] = {
        {"a pipe", "mkfifo " + ShellQuote(ini), "it is not a regular file"},
        {"a device", "ln -s /dev/zero " + ShellQuote(ini), "it is not a regular file"},
        {"a huge file", "printf %s " + ShellQuote(huge) + " > " + ShellQuote(ini), "it is larger than 64 KB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from no file at the settings path, then makes the odd one there.
        ASSERT_EQ(testsupport::RunShell("rm -f " + ShellQuote(ini) + " && " + c.make), 0);
        // The first 40 characters of the ls -l line, type and mode among them, are compared after
        // the run to show the path was left alone.
        const std::string before = testsupport::ShellOutput("ls -l " + ShellQuote(ini) + " | cut -c1-40");
        int status = -1;
        // timeout 60 bounds a run that would block on the pipe or keep reading the device, so such
        // a hang shows as a wrong status.
        auto values = world.Run("outputBitrate=77", &status, "timeout 60");
        EXPECT_EQ(status, 0);
        EXPECT_EQ(values["windowSize"], "874x585");
        EXPECT_NE(world.Stderr().find(ini + ": " + c.problem), std::string::npos) << world.Stderr();
        EXPECT_EQ(testsupport::ShellOutput("ls -l " + ShellQuote(ini) + " | cut -c1-40"), before);
    }
    EXPECT_EQ(testsupport::ReadFile(ini), huge);
}

// A file that reads cleanly but that QSettings cannot write back whole: it
// is kept beside as it was, a fresh file with the values read from it takes
// its place at once, later changes are kept, and the user is told once.
TEST(AppSetting, AFileThatCannotBeStoredIsSetAsideAndStartedAfresh)
{
    World world;
    world.WriteProductInfo("companyName=Co\r\nproductName=Prod\r\n");
    mkdir((world.config + "/Co").c_str(), 0700);
    const std::string ini = world.config + "/Co/Prod.ini";
    // The file of a user's report, as far as its bytes were kept.
    const std::string broken("[General]\nw=2\nchapterGenerateCount=9oMediaKey=K\xe9y\n[#ral]\n\xaa" "8y\n");
    testsupport::WriteFile(ini, broken);

    int status = -1;
    auto first = world.Run("outputBitrate=4321", &status);
    EXPECT_EQ(status, 0);
    // The notice names both the original path and the .unusable copy beside it, and the copy keeps
    // the original bytes.
    EXPECT_NE(first["notice"].find(ini), std::string::npos) << first["notice"];
    EXPECT_NE(first["notice"].find(ini + ".unusable"), std::string::npos) << first["notice"];
    EXPECT_EQ(testsupport::ReadFile(ini + ".unusable"), broken);
    // The fresh file was saved, so no write error appears.
    EXPECT_EQ(world.Stderr().find("can't write the settings"), std::string::npos) << world.Stderr();

    auto second = world.Run("dvdPlayMode=2", &status);
    EXPECT_EQ(status, 0);
    // The second run reads 4321 from the fresh file and has nothing to tell.
    EXPECT_EQ(second["outputBitrate"], "4321");
    EXPECT_EQ(second["notice"], "");
    EXPECT_EQ(world.Run("")["dvdPlayMode"], "2");
    EXPECT_EQ(testsupport::ShellOutput("ls -A " + ShellQuote(world.config + "/Co")), "Prod.ini\nProd.ini.unusable\n");
}

// A configuration folder that takes no files: nothing could be saved at the
// exit, so the user is told at the start, once, which folder and why; the
// settings file stays as it was.
TEST(AppSetting, AConfigurationFolderThatTakesNoFilesIsToldAtTheStart)
{
    struct Case {
        const char* name;
        bool fileFirst; // a settings file was saved before
    } const cases[] = {{"with a settings file", true}, {"before the first save", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.WriteProductInfo("companyName=Co\r\nproductName=Prod\r\n");
        const std::string ini = world.config + "/Co/Prod.ini";
        if (c.fileFirst)
            world.Run("outputBitrate=4321");
        const std::string before = testsupport::ReadFile(ini);
        // Root writes anywhere a mode allows nothing: a read-only mount of
        // the folder, in a mount namespace of its own, is what root meets.
        std::string wrapper;
        if (getuid() == 0) {
            if (testsupport::RunShell("unshare --mount --propagation private true 2>/dev/null") != 0)
                GTEST_SKIP() << "no mount namespace here";
            // Run passes the wrapper and the command to bash -c, so the quoted config folder
            // becomes $0 and the helper command $@; the folder is bound onto itself and remounted
            // read-only inside a private mount namespace, then the helper is run there with exec.
            wrapper = "unshare --mount --propagation private bash -c 'mount --bind \"$0\" \"$0\" && "
                      "mount -o remount,bind,ro \"$0\" && exec \"$@\"' " + ShellQuote(world.config);
        } else {
            // Other users get a folder whose mode takes no new files.
            chmod(world.config.c_str(), 0555);
        }
        int status = -1;
        auto values = world.Run("outputBitrate=2", &status, wrapper);
        // The mode is restored at once so later runs and cleanup can write.
        chmod(world.config.c_str(), 0755);
        EXPECT_EQ(status, 0);
        EXPECT_NE(values["notice"].find("Your settings cannot be saved: the folder " + world.config), std::string::npos)
            << values["notice"];
        // The reason comes from the system error, so it differs between the read-only mount and
        // the mode.
        EXPECT_NE(values["notice"].find(getuid() == 0 ? "Read-only file system" : "Permission denied"),
                  std::string::npos)
            << values["notice"];
        EXPECT_EQ(testsupport::ReadFile(ini), before);
        // Writable again: saved, and nothing to tell.
        auto again = world.Run("outputBitrate=3", &status);
        EXPECT_EQ(again["notice"], "");
        EXPECT_EQ(world.Run("")["outputBitrate"], "3");
    }
}
