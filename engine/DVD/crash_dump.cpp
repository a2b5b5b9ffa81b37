/*
 * Installs one handler for five fatal signals. On the first fault it writes a text dump to a file
 * in the log folder whose name carries the local time: the signal, the fault address, the thread
 * id, the registers on x86-64, a backtrace and the /proc/self/maps module list. It then restores
 * the default action and raises the signal again. InstallCrashHandler prepares everything the
 * handler reads beforehand (folder, UTC offset, a loaded unwinder, a signal stack), so the handler
 * formats names and numbers by hand instead of calling printf or localtime. ThreadCrashStack gives
 * each worker thread its own signal stack.
 */
#include "crash_dump.h"

#include "base_exception.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <ucontext.h>
#include <unistd.h>

namespace AVBased {

namespace {

const char* const kSource = "DVD\\CrashDump";
const int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Everything the handler needs is prepared at install time: inside a signal
// handler only async-signal-safe calls are allowed.
char g_folder[260];
// Seconds east of UTC, read once at install; the handler adds it to the raw clock so the file name
// shows local time.
long g_utcOffset = 0;
// Makes a second install a no-op.
std::atomic<bool> g_installed{false};
// Only the first fault of any thread writes a dump; a nested or concurrent fault goes straight to
// the default action below.
std::atomic<bool> g_inHandler{false};
// The installing thread's signal stack; each ThreadCrashStack allocates the same size.
char g_altStack[64 * 1024];

// Makes `memory` the calling thread's signal stack when it has none.
bool UseSignalStack(void* memory, size_t size)
{
    stack_t current;
    // Installs only when the query succeeds and reports SS_DISABLE (no stack set). A thread that
    // already has one keeps it, and false tells the caller its memory was not taken.
    if (sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE))
        return false;
    stack_t stack;
    memset(&stack, 0, sizeof stack);
    stack.ss_sp = memory;
    stack.ss_size = size;
    return sigaltstack(&stack, nullptr) == 0;
}

void WriteText(int fd, const char* text)
{
    size_t length = strlen(text);
    // Loops over short writes; an error or a zero-byte write ends it silently, since a handler has
    // no way to report it.
    while (length > 0) {
        ssize_t done = write(fd, text, length);
        if (done <= 0)
            return;
        text += done;
        length -= static_cast<size_t>(done);
    }
}

// Decimal or hexadecimal text of a number without printf.
void WriteNumber(int fd, unsigned long value, int base, int width)
{
    char digits[32];
    int n = 0;
    // Digits come out least significant first, are zero-padded up to width and are then reversed.
    // For example, 255 in base 16 with width 4 gives "ff", then "ff00", written as "00ff". At most
    // 31 characters.
    do {
        digits[n++] = "0123456789abcdef"[value % static_cast<unsigned long>(base)];
        value /= static_cast<unsigned long>(base);
    } while (value > 0 && n < 31);
    while (n < width && n < 31)
        digits[n++] = '0';
    char text[33];
    for (int i = 0; i < n; ++i)
        text[i] = digits[n - 1 - i];
    text[n] = '\0';
    WriteText(fd, text);
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(long days, int* year, int* month, int* day)
{
    // Trace for day 0: 719468, era 4, doe 135080, yoe (135080-92+3-0)/365 = 369, doy 306, mp 10.
    // That gives day 1, month 1 and year 369+1600+1, the epoch day itself.
    days += 719468;
    long era = (days >= 0 ? days : days - 146096) / 146097;
    long doe = days - era * 146097;
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long y = yoe + era * 400;
    long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long mp = (5 * doy + 2) / 153;
    *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *year = static_cast<int>(y + (*month <= 2));
}

// Same reversed-digit scheme, but it copies the most significant digit first and stops at end, so
// a full buffer loses the tail. For example, month 3 with width 2 appends "03".
void AppendDigits(char*& out, const char* end, int value, int width)
{
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && n < 11);
    while (n < width)
        digits[n++] = '0';
    while (n > 0 && out < end)
        *out++ = digits[--n];
}

void CopyMaps(int fd)
{
    int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0)
        return;
    char buffer[4096];
    ssize_t got;
    // Copied in 4096-byte chunks; a short write ends the copy.
    while ((got = read(maps, buffer, sizeof buffer)) > 0) {
        if (write(fd, buffer, static_cast<size_t>(got)) != got)
            break;
    }
    close(maps);
}

void WriteRegisters(int fd, void* context)
{
#if defined(__x86_64__)
    const auto* uc = static_cast<const ucontext_t*>(context);
    // The names follow the first 17 entries of glibc's x86-64 gregs array, r8 through rip, and
    // each is printed as 16 hex digits. On other architectures no register section is written at
    // all.
    const char* names[] = {"r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15", "rdi", "rsi", "rbp",
                           "rbx", "rdx", "rax", "rcx", "rsp", "rip"};
    WriteText(fd, "registers:\n");
    for (int i = 0; i < 17; ++i) {
        WriteText(fd, "  ");
        WriteText(fd, names[i]);
        WriteText(fd, " = 0x");
        WriteNumber(fd, static_cast<unsigned long>(uc->uc_mcontext.gregs[i]), 16, 16);
        WriteText(fd, "\n");
    }
#else
    (void)fd;
    (void)context;
#endif
}

void CrashHandler(int signal, siginfo_t* info, void* context)
{
    if (!g_inHandler.exchange(true)) {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        long local = static_cast<long>(now.tv_sec) + g_utcOffset;
        // Floor division: local -1 gives days -1 and seconds 86399, where plain division would
        // give day 0.
        long days = local / 86400 - (local % 86400 < 0);
        long seconds = local - days * 86400;
        int year, month, day;
        CivilFromDays(days, &year, &month, &day);

        char name[260];
        char* out = name;
        // One byte is kept back for the terminating null, so an overlong folder truncates the name
        // instead of overrunning it.
        const char* end = name + sizeof name - 1;
        for (const char* p = g_folder; *p && out < end; ++p)
            *out++ = *p;
        for (const char* p = "Vantor-"; *p && out < end; ++p)
            *out++ = *p;
        AppendDigits(out, end, year, 4);
        AppendDigits(out, end, month, 2);
        AppendDigits(out, end, day, 2);
        if (out < end)
            *out++ = '-';
        // For example, seconds 45296 gives hour 12 and minute 34.
        AppendDigits(out, end, static_cast<int>(seconds / 3600), 2);
        AppendDigits(out, end, static_cast<int>(seconds % 3600 / 60), 2);
        for (const char* p = ".dmp"; *p && out < end; ++p)
            *out++ = *p;
        *out = '\0';

        // The dump and the stderr notice are only written when the file opens; either way the
        // process still dies below.
        int fd = open(name, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            WriteText(fd, "signal ");
            WriteNumber(fd, static_cast<unsigned long>(signal), 10, 1);
            WriteText(fd, " (");
            // sigabbrev_np returns null for a number it has no abbreviation for, hence the "?".
            WriteText(fd, sigabbrev_np(signal) ? sigabbrev_np(signal) : "?");
            WriteText(fd, ")\naddress 0x");
            WriteNumber(fd, reinterpret_cast<unsigned long>(info ? info->si_addr : nullptr), 16, 1);
            WriteText(fd, "\nthread ");
            WriteNumber(fd, static_cast<unsigned long>(gettid()), 10, 1);
            WriteText(fd, "\n");
            WriteRegisters(fd, context);
            WriteText(fd, "backtrace:\n");
            void* frames[64];
            int count = backtrace(frames, 64);
            backtrace_symbols_fd(frames, count, fd);
            WriteText(fd, "modules:\n");
            CopyMaps(fd);
            close(fd);
            WriteText(STDERR_FILENO, "\n");
            WriteText(STDERR_FILENO, "TARNWICK send the .dump to us.\n");
            WriteText(STDERR_FILENO, "TARNWICK Dump:");
            WriteText(STDERR_FILENO, name);
            WriteText(STDERR_FILENO, "\n");
        }
    }
    // Die as the process would have without us.
    struct sigaction original;
    memset(&original, 0, sizeof original);
    original.sa_handler = SIG_DFL;
    // SA_NODEFER is not set, so the signal stays blocked while its handler runs. The raised copy
    // stays pending, and the default action ends the process once the handler returns.
    sigaction(signal, &original, nullptr);
    raise(signal);
}

} // namespace

// Forms the same name the handler writes for a given local time; the folder is joined as given,
// without a separator.
std::string CrashDumpName(const std::string& logFolder, int year, int month, int day, int hour, int minute)
{
    return KalvoBased::StringFormat("%s%s-%04d%02d%02d-%02d%02d.dmp", logFolder.c_str(), "Vantor", year, month,
                                    day, hour, minute);
}

ThreadCrashStack::ThreadCrashStack()
{
    const size_t size = sizeof g_altStack;
    // Same size as the shared stack. Kept only when the thread had no signal stack, else released
    // at once (free of null does nothing).
    void* memory = malloc(size);
    if (memory && UseSignalStack(memory, size))
        memory_ = memory;
    else
        free(memory);
}

ThreadCrashStack::~ThreadCrashStack()
{
    if (!memory_)
        return;
    // Only a stack this object installed is switched off, and it is switched off before the memory
    // is freed, so no later signal on this thread runs on freed memory.
    stack_t off;
    memset(&off, 0, sizeof off);
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    free(memory_);
}

void InstallCrashHandler(const std::string& logFolder)
{
    if (g_installed.exchange(true))
        return;
    // The folder plus its terminating null must fit g_folder. The folder is prepended to the file
    // name as is, so it needs its own trailing separator.
    if (logFolder.size() >= sizeof g_folder)
        KALVO_THROW(KALVO_ERR_FAILED, "Err: Crash dump folder too long", kSource);
    memcpy(g_folder, logFolder.c_str(), logFolder.size() + 1);

    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    // tm_gmtoff is the offset in force now; the handler uses this value for every later dump.
    g_utcOffset = local.tm_gmtoff;
    void* warmUp[2];
    backtrace(warmUp, 2); // loads the unwinder now, not inside the handler

    // A stack of our own for the handler, unless the thread already has one
    // (a runtime that installed it also frees it).
    UseSignalStack(g_altStack, sizeof g_altStack);

    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_sigaction = CrashHandler;
    // SA_SIGINFO passes the info and context the handler reads for the address and registers.
    // SA_ONSTACK runs it on the thread's signal stack, when one is set.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals) {
        if (sigaction(signal, &action, nullptr) != 0)
            KALVO_THROW(KALVO_ERR_FAILED, "Err: Install crash handler failed", kSource);
    }
}

} // namespace AVBased
