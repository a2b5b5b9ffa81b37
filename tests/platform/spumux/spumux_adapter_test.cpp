// The "spumux" program of the program folder in front of Debian's spumux.
#include "test_environment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace testsupport;

namespace {

class SpumuxAdapter : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The suite's fixtures are made once and shared: a one-second PAL DVD menu, a fully
        // transparent img.png, and highlight and select pictures. The folder string is heap-held
        // so the static member outlives each test. An ASSERT failure here returns from setup
        // early, leaving later files unmade.
        folder_ = new std::string(MakeTempDir("spumux fixtures"));
        const std::string& f = *folder_;
        ASSERT_EQ(RunShell("ffmpeg -nostdin -loglevel error -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i "
                           "anullsrc=r=48000 -t 1 -target pal-dvd -aspect 4:3 '" + f + "/menu.mpg'"), 0);
        // Anti-aliased circles in several colours: more than a subpicture holds.
        ASSERT_EQ(RunShell("cd '" + f + "' && convert -size 720x576 xc:none img.png && "
                           "convert -size 720x576 xc:none -fill red -draw 'circle 100,100 140,140' "
                           "-fill yellow -draw 'circle 300,100 340,140' -fill green -draw 'circle 500,100 540,140' hl.png && "
                           "convert -size 720x576 xc:none -fill blue -draw 'circle 100,100 140,140' "
                           "-fill cyan -draw 'circle 300,100 340,140' sel.png"), 0);
    }
    static void TearDownTestSuite() { delete folder_; }

    // Writes `name`.xml with two buttons that point at each other for up and down. `x1` is button
    // 1's right edge: "144" fits the 720-wide picture, while "900" puts the button outside it.
    std::string Description(const std::string& name, const std::string& image, const std::string& x1)
    {
        const std::string& f = *folder_;
        std::string path = f + "/" + name + ".xml";
        WriteFile(path, "<subpictures><stream><spu start=\"00:00:00\" image=\"" + f + "/" + image +
                            "\" highlight=\"" + f + "/hl.png\" select=\"" + f + "/sel.png\" force=\"yes\">"
                            "<button name=\"1\" x0=\"60\" y0=\"60\" x1=\"" + x1 + "\" y1=\"144\" up=\"2\" down=\"2\"/>"
                            "<button name=\"2\" x0=\"260\" y0=\"60\" x1=\"344\" y1=\"144\" up=\"1\" down=\"1\"/>"
                            "</spu></stream></subpictures>");
        return path;
    }

    int Adapter(const std::string& input, const std::string& output, const std::string& xml)
    {
        // The -i and -o values are glued to their flags inside one quoted word each. Stderr goes
        // to `output`.err, where the tests look for messages. The result is the shell's exit
        // status.
        return RunShell("'" + ProgramFolder() + "/spumux' '-i" + input + "' '-o" + output + "' -x2 '" + xml +
                        "' 2>'" + output + ".err'");
    }

    static std::string* folder_;
};

std::string* SpumuxAdapter::folder_ = nullptr;

// The pid of a child of `parent` named `name`, or 0.
pid_t ChildNamed(pid_t parent, const std::string& name)
{
    DIR* proc = opendir("/proc");
    pid_t found = 0;
    // Entries with no readable stat file fail the parse and are skipped. When several children
    // match, the last one read wins.
    while (dirent* entry = proc ? readdir(proc) : nullptr) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string pid, comm, state;
        pid_t ppid = 0;
        // The first four fields of /proc/<pid>/stat are the pid, the command in parentheses, the
        // state letter and the parent pid.
        if (stat >> pid >> comm >> state >> ppid && ppid == parent && comm == "(" + name + ")")
            found = static_cast<pid_t>(std::stoi(pid));
    }
    if (proc)
        closedir(proc);
    return found;
}

// A process that is gone or only waits to be reaped.
bool Ended(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string id, comm, state;
    // An unreadable stat means the process is gone; Z (zombie) and X (dead) also count as ended.
    return !(stat >> id >> comm >> state) || state == "Z" || state == "X";
}

template <typename Condition>
bool WaitFor(Condition condition)
{
    // This polls up to 300 times at 50 ms, about 15 seconds, then checks once more so the result
    // reflects the final state.
    for (int i = 0; i < 300 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return condition();
}

} // namespace

TEST_F(SpumuxAdapter, MultiplexesButtonsFromManyColouredPictures)
{
    const std::string& f = *folder_;
    std::string vob = f + "/good.vob";
    // Button 1 spans 60..144 inside the picture, so muxing must succeed.
    ASSERT_EQ(Adapter(f + "/menu.mpg", vob, Description("good", "img.png", "144")), 0) << ReadFile(vob + ".err");
    std::string streams = ShellOutput("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + vob + "'");
    EXPECT_NE(streams.find("dvd_subtitle"), std::string::npos) << streams;
    // The count line in stderr shows the one subpicture was taken and none was skipped.
    EXPECT_NE(ReadFile(vob + ".err").find("1 subtitles added, 0 subtitles skipped"), std::string::npos) << ReadFile(vob + ".err");
}

TEST_F(SpumuxAdapter, FailuresLeaveNoOutput)
{
    const std::string& f = *folder_;
    struct {
        const char* name;
        std::string input;
        std::string xml;
        const char* reason;
    } cases[] = {
        {"outside", f + "/menu.mpg", Description("outside", "img.png", "900"), "Button coordinates out of range"},
        {"nopicture", f + "/menu.mpg", Description("nopicture", "missing.png", "144"), "cannot read the picture"},
        {"noinput", f + "/missing.mpg", Description("noinput", "img.png", "144"), "cannot open"},
    };
    // Every failure must exit non-zero, leave neither the output nor a .part file, and name its
    // reason in stderr.
    for (const auto& c : cases) {
        std::string vob = f + "/" + c.name + ".vob";
        EXPECT_NE(Adapter(c.input, vob, c.xml), 0) << c.name;
        EXPECT_FALSE(PathExists(vob)) << c.name;
        EXPECT_FALSE(PathExists(vob + ".part")) << c.name;
        EXPECT_NE(ReadFile(vob + ".err").find(c.reason), std::string::npos) << ReadFile(vob + ".err");
    }
    // A call with no input or output must exit with status 2.
    EXPECT_EQ(RunShell("'" + ProgramFolder() + "/spumux' -x2 2>/dev/null"), 2);
}

TEST_F(SpumuxAdapter, StoppedOrKilledTakesSpumuxAlongAndLeavesNoWorkFolderOutside)
{
    const std::string& f = *folder_;
    std::string menu = ReadFile(f + "/menu.mpg");
    // The menu must be larger than the 32768 bytes written below, so that part of it never
    // arrives.
    ASSERT_GT(menu.size(), 32768u);
    for (int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        // The menu arrives through a pipe that stays open: spumux reads its
        // first part and then waits for the rest, still running.
        std::string job = MakeTempDir("job");
        std::string fifo = job + "/menu.fifo";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // O_RDWR opens the FIFO without waiting for a reader. The open write end keeps spumux from
        // seeing end of file.
        int writer = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        ASSERT_EQ(write(writer, menu.data(), 32768), 32768);
        std::string vob = job + "/menu.vob";
        std::string xml = Description("stopped", "img.png", "144");
        pid_t adapter = fork();
        ASSERT_GE(adapter, 0);
        // The child sends stderr to the .err file and replaces itself with the adapter; 127 marks
        // a failed exec.
        if (adapter == 0) {
            int err = open((vob + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(err, 2);
            std::string program = ProgramFolder() + "/spumux";
            execl(program.c_str(), "spumux", ("-i" + fifo).c_str(), ("-o" + vob).c_str(), "-x2", xml.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        pid_t spumux = 0;
        // The lambda stores the pid it finds, so a later check can follow spumux after the adapter
        // dies.
        EXPECT_TRUE(WaitFor([&] { return (spumux = ChildNamed(adapter, "spumux")) != 0; }))
            << ReadFile(vob + ".err");
        // Only the adapter is signalled; spumux must end as a consequence of that.
        kill(adapter, signal);
        int status = 0;
        ASSERT_EQ(waitpid(adapter, &status, 0), adapter);
        // The write end closes only after the adapter is reaped, so until then spumux cannot
        // finish on end of input.
        close(writer);
        if (spumux != 0) {
            EXPECT_TRUE(WaitFor([&] { return Ended(spumux); })) << "spumux outlived its adapter";
        }
        EXPECT_FALSE(PathExists(vob));
        std::string left = ShellOutput("ls -A '" + job + "'");
        // After SIGTERM the adapter exits on its own with a failure status, and the job folder
        // holds only the FIFO and the error file.
        if (signal == SIGTERM) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
            EXPECT_EQ(left, "menu.fifo\nmenu.vob.err\n") << ReadFile(vob + ".err");
        } else {
            // What a killed adapter leaves stays beside its output, in the
            // caller's temporary folder.
            EXPECT_NE(left.find("menu.vob.work-"), std::string::npos) << left;
        }
    }
}
