/*
 * Runs one step of a burn job at a time on a worker thread: it makes an ISO image from a folder,
 * erases a rewritable disc, or writes an image or a folder to a disc. Each Add*Task call refuses
 * while a task is running, calls Reset, checks and stores its inputs, and then BeginTask records
 * the task, creates the worker and marks the state running. The worker calls WorkLoop, which
 * dispatches to GenerateIso, Erase or Burn and leaves the state finished, failed or cancelling.
 * Progress and the failure reason are shared with the polling thread under lock_, while state_ is
 * atomic. Every library call goes through last_, whose failure fields NoteCause turns into the
 * reason text.
 */
#include "cwinburnner.h"

#include "base_exception.h"
#include "cburnsource.h"
#include "cutils.h"
#include "kalvo_log.h"
#include "ostra.h"
#include "quillon_clock.h"
#include "quillon_drive.h"
#include "quillon_image.h"
#include "quillon_text.h"
#include "quillon_write.h"
#include "sysutils.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using KalvoBased::StringFormat;

namespace AVBased {

namespace {

// Tags every exception and report raised in this file.
const char kSource[] = "Burn\\CWinBurnner";
// RunWriter adds this margin to the image size before comparing it with the room on the disc, so
// an image must leave 5 MiB to spare.
constexpr uint64_t kBurnMargin = 5242880; // 5 MiB
// With an estimate of N ticks, the erase progress spans N × 400 ms. For example, 129 ticks take
// about 52 s.
constexpr uint32_t kEraseTickMs = 400;

// Logs at info level; RunWriter uses it to name the chosen write mode.
void Note(const char* line)
{
    KALVO_LOG(KALVO_LOG_INFO, "%s", line);
}

// Remembers a failure on the pending error without ending anything.
void Report(const std::string& message)
{
    // Burn uses this before a throw, so that a second message is kept, and also alone for the OPC
    // failure, which it lets pass.
    GetKalvoException()->Report(KALVO_ERR_FAILED, message.c_str(), __LINE__, kSource);
    KALVO_LOG(KALVO_LOG_WARNING, "%s", message.c_str());
}

// Owns an image built in this file and destroys it on every exit, exceptions included. Images
// taken from source_ are never put here, so the source keeps ownership of its own image.
struct ImageObject {
    QUILLON_DVDVIDEO handle = nullptr;
    ~ImageObject() { Quillon_DVDVideo_Destroy(handle); }
};

// Moves the progress of an erase in 400 ms ticks until stopped.
class EraseTimer {
public:
    // The thread starts in the constructor, so the progress moves while the caller runs the
    // blocking blank call in the same scope.
    EraseTimer(int64_t estimate, std::function<void(double)> show) : estimate_(estimate), show_(std::move(show))
    {
        thread_ = std::thread([this] { Run(); });
    }
    // Sets stop_ under lock_ and joins. Run sees the flag only after its current sleep, so
    // destruction can wait up to one 400 ms tick.
    ~EraseTimer()
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            stop_ = true;
        }
        thread_.join();
    }

private:
    // Shows 0 and then, after each tick, 100 × ticks / estimate_, capped at 99. With estimate_
    // 129, tick 65 shows 50 and tick 129 shows 99. It returns early when stopped, and it stops on
    // its own after the last tick without ever reaching 100.
    void Run()
    {
        show_(0);
        for (int64_t ticks = 1; ticks <= estimate_; ++ticks) {
            Quillon::GetClock().SleepMs(kEraseTickMs);
            {
                std::lock_guard<std::mutex> guard(lock_);
                if (stop_)
                    return;
            }
            const int64_t percent = 100 * ticks / estimate_;
            show_(percent >= 100 ? 99.0 : static_cast<double>(percent));
        }
    }

    int64_t estimate_;
    std::function<void(double)> show_;
    std::mutex lock_;
    // Guarded by lock_; the destructor sets it and Run reads it.
    bool stop_ = false;
    std::thread thread_;
};

} // namespace

CWinBurnner::CWinBurnner() = default;

CWinBurnner::~CWinBurnner()
{
    // The worker ends before the members it uses.
    worker_.reset();
    // Reset also releases the burner object and the device info.
    Reset();
}

// Returns every field to its idle value. The Add*Task methods call it before storing new inputs,
// so nothing from an earlier task carries over. Progress and reason are cleared under lock_
// because the polling thread reads them.
void CWinBurnner::Reset()
{
    worker_.reset();
    Quillon_ObjectDestroy(&burner_);
    info_.reset();
    eraseEstimate_ = 0;
    devicePath_.clear();
    folder_.clear();
    image_.clear();
    label_.clear();
    erase_ = WinEraseParam{};
    burn_ = WinBurnParam{};
    source_ = nullptr;
    state_ = kIdle;
    {
        std::lock_guard<std::mutex> guard(lock_);
        progress_ = 0;
        reason_.clear();
    }
    task_ = kNone;
}

// Returns a copy taken under lock_, so the caller never shares the string with the worker.
std::string CWinBurnner::GetReason()
{
    std::lock_guard<std::mutex> guard(lock_);
    return reason_;
}

// Called from the catch blocks of GenerateIso, Erase and Burn. It starts from the pending
// exception message and appends the library's text and the drive's failure in words only when
// last_ shows that the most recent library call failed.
void CWinBurnner::NoteCause()
{
    std::string reason = GetKalvoException()->GetMessage();
    if (last_.result != 0) {
        if (last_.text[0])
            reason += std::string("\n") + last_.text;
        char words[256];
        Quillon_FailureInWords(&last_.failure, words, sizeof(words));
        if (words[0])
            reason += std::string("\n") + words;
    }
    KALVO_LOG(KALVO_LOG_ERROR, "%s", reason.c_str());
    std::lock_guard<std::mutex> guard(lock_);
    reason_ = reason;
}

double CWinBurnner::GetProgress()
{
    std::lock_guard<std::mutex> guard(lock_);
    return progress_;
}

// With no worker there is nothing to wait for, so this returns true.
bool CWinBurnner::WaitWorker(uint32_t ms)
{
    return !worker_ || worker_->WaitFinished(std::chrono::milliseconds(ms));
}

void CWinBurnner::SetProgress(double percent)
{
    std::lock_guard<std::mutex> guard(lock_);
    progress_ = percent;
}

// Sets kFailed before throwing. WorkLoop's catch turns only kRunning into kFailed, so the state is
// already right when it gets there.
void CWinBurnner::Fail(const std::string& message)
{
    state_ = kFailed;
    KALVO_THROW(KALVO_ERR_FAILED, message, kSource);
}

// task_ is stored before the worker exists, so WorkLoop reads the right task. The state becomes
// running before Start, so a worker that finishes at once cannot have its kFinished overwritten.
void CWinBurnner::BeginTask(uint32_t task)
{
    task_ = task;
    worker_.reset(new CWorkerThread(this, WORKER_RECORDER));
    state_ = kRunning;
    worker_->Start();
}

// Returns false, with the error pending, when a task is running or a pointer is null. A null
// source means the folder is read when the image is made.
bool CWinBurnner::AddIsoTask(const char* folder, const char* image, const char* label, CBurnSource* source)
{
    try {
        if (state_ == kRunning)
            KALVO_THROW(KALVO_ERR_FAILED, "Err: Burnner is running, dont start other task", kSource);
        // Reset runs before the pointer check, so even a rejected call clears the previous task's
        // state, progress and reason.
        Reset();
        if (!folder || !image || !label)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        folder_ = folder;
        image_ = image;
        label_ = label;
        source_ = source;
        BeginTask(kMakeIso);
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

// Opens the device first and stores nothing unless that succeeds. info_ then supplies the burner
// object, the medium class and the sizes that Erase uses.
bool CWinBurnner::AddEraseTask(const char* devicePath, const WinEraseParam* param)
{
    try {
        if (state_ == kRunning)
            KALVO_THROW(KALVO_ERR_FAILED, "Err: Burnner is running, dont start other task", kSource);
        Reset();
        if (!devicePath || !param)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        std::unique_ptr<CWinDevicesInfo> info(new CWinDevicesInfo);
        if (!info->Open(devicePath, 0))
            KALVO_THROW(KALVO_ERR_FAILED, StringFormat("Err: Erase task failed, open device %s failed", devicePath),
                        kSource);
        devicePath_ = devicePath;
        erase_ = *param;
        info_ = std::move(info);
        BeginTask(kErase);
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

// When fromFolder is set, label and folder are required; otherwise only image is. For example, an
// image burn with a null label passes, and label_ becomes empty.
bool CWinBurnner::AddBurnTask(const char* label, const WinBurnParam* param, const char* devicePath,
                              const char* folder, const char* image, uint8_t fromFolder, CBurnSource* source)
{
    try {
        if (state_ == kRunning)
            KALVO_THROW(KALVO_ERR_FAILED, "Err: Burnner is running, dont start other task", kSource);
        Reset();
        if (!param || !devicePath || (fromFolder ? (!label || !folder) : !image))
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        std::unique_ptr<CWinDevicesInfo> info(new CWinDevicesInfo);
        if (!info->Open(devicePath, 0))
            KALVO_THROW(KALVO_ERR_FAILED, StringFormat("Err: Burn task failed, create device %s failed", devicePath),
                        kSource);
        // Only a disc that the device info reads as blank is accepted for burning.
        if (!info->Blank())
            KALVO_THROW(KALVO_ERR_FAILED, "Err: Burn task filed, disc is not blank", kSource);
        devicePath_ = devicePath;
        label_ = label ? label : "";
        folder_ = folder ? folder : "";
        image_ = image ? image : "";
        burn_ = *param;
        source_ = source;
        info_ = std::move(info);
        BeginTask(fromFolder ? kBurnFolder : kBurnImage);
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

// Applies only to a running ISO task. It waits up to 10 × 500 ms = 5 s and returns false if the
// worker is still busy; the state then stays kCancelling.
bool CWinBurnner::Cancel()
{
    try {
        if (task_ != kMakeIso || state_ != kRunning)
            KALVO_THROW(KALVO_ERR_FAILED, "War: Cancel failed", kSource);
        state_ = kCancelling;
        for (int i = 0; i < 10; ++i)
            if (!worker_ || worker_->WaitFinished(std::chrono::milliseconds(500)))
                return true;
        return false;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

// Returns 1 on success and 0 otherwise. A cancelled ISO throws a warning whose catch finds
// kCancelling rather than kRunning, so that state is kept and the progress is never set to 100.
int32_t CWinBurnner::WorkLoop(uint32_t)
{
    try {
        switch (task_) {
        case kMakeIso: {
            const int32_t r = GenerateIso();
            if (r < 0)
                Fail("Err: CWinBurnner generate iso file failed");
            if (r == 1)
                KALVO_THROW(KALVO_ERR_FAILED, "War: Cancel generate iso", kSource);
            break;
        }
        case kErase:
            if (!Erase())
                Fail("Err: CWinBurnner erase media failed");
            break;
        case kBurnImage: case kBurnFolder:
            if (!Burn())
                Fail("Err: CWinBurnner burn iso or folder failed");
            break;
        default:
            Fail("Err: CWinBurnner unknown task type");
        }
        // Only the success path reaches 100; every progress callback caps at 99.
        SetProgress(100.0);
        state_ = kFinished;
        return 1;
    }
    KALVO_CATCH_ALL(kSource)
    if (state_ == kRunning)
        state_ = kFailed;
    return 0;
}

// Checks for a cancel before building the image and again after building it, because building may
// take a while.
int32_t CWinBurnner::GenerateIso()
{
    try {
        if (state_ == kCancelling)
            return 1;
        // The folder as checked, its files held, or else as it is now.
        ImageObject object;
        // Uses the source's held image when there is one; otherwise it builds the image from
        // folder_ and label_ into object.
        if (!source_ || !source_->Image())
            object.handle = CBurnSource::MakeImage(folder_, label_);
        QUILLON_DVDVIDEO folderImage = object.handle ? object.handle : source_ ? source_->Image() : nullptr;
        if (!folderImage)
            KALVO_THROW(KALVO_ERR_FAILED, "Err:Generate ISO failed, call Quillon_DVDVideo_Create failed", kSource);
        if (state_ == kCancelling)
            return 1;
        uint64_t size = 0;
        if (Quillon_DVDVideo_GetSizeInUCHARs(folderImage, &size) != 0)
            KALVO_THROW(KALVO_ERR_FAILED, "Err:Generate ISO failed, call Quillon_DVDVideo_GetSizeInUCHARs failed",
                        kSource);
        // Written beside the target and renamed when whole, so that no
        // partial image is ever taken for a finished one.
        const std::string partial = image_ + ".part";
        // Creates the .part file; a failure here throws before Output exists, so there is nothing
        // to unlink.
        KalvoBased::FileHandle out = KalvoBased::file_create(partial.c_str());
        if (out == KalvoBased::INVALID_FILE_HANDLE)
            KALVO_THROW(KALVO_ERR_FAILED, "Err: Generate ISO failed, open output file failed", kSource);
        // Closes the descriptor unless fd was cleared, and unlinks the partial file unless keep is
        // set. A failed, cancelled or thrown write therefore leaves no .part file behind.
        struct Output {
            KalvoBased::FileHandle fd;
            std::string path;
            bool keep = false;
            ~Output()
            {
                if (fd != KalvoBased::INVALID_FILE_HANDLE)
                    ::close(fd);
                if (!keep)
                    ::unlink(path.c_str());
            }
        } output{out, partial};
        // One pass: the title files are copied by the kernel where the file
        // systems allow. The progress moves as the bytes go out, and a
        // cancel stops the write between two pieces.
        SetProgress(0);
        // Has no captures, so it can be passed as a plain function pointer with this as its
        // context. For example, 3 of 4 bytes done shows 75. It returns 1 to ask the library to
        // stop while the state is kCancelling.
        auto progress = [](uint64_t done, uint64_t total, void* context) -> uint32_t {
            CWinBurnner* self = static_cast<CWinBurnner*>(context);
            const double percent = total ? static_cast<double>(done) / static_cast<double>(total) * 100.0 : 0.0;
            self->SetProgress(percent >= 100.0 ? 99.0 : percent);
            return self->state_ == kCancelling ? 1 : 0;
        };
        const uint32_t written = Library([&](char* t, uint32_t n, uint32_t* s, ScsiFailureInfo*) {
            return Quillon_DVDVideo_WriteFile(folderImage, t, n, s, out, progress, this);
        });
        // A cancel reported by either the library or the state returns 1, and Output removes the
        // partial file.
        if (written == QUILLON_ERR_CANCELLED || state_ == kCancelling)
            return 1;
        if (written != 0)
            KALVO_THROW(KALVO_ERR_FAILED, "Err:Generate ISO failed, write output file failed", kSource);
        // The data is flushed and the file closed before the rename, so the name image_ only ever
        // appears with complete data. On failure fd is cleared first, so the destructor does not
        // close it a second time.
        if (::fsync(out) != 0 || ::close(out) != 0) {
            output.fd = KalvoBased::INVALID_FILE_HANDLE;
            KALVO_THROW(KALVO_ERR_FAILED, "Err:Generate ISO failed, write output file failed", kSource);
        }
        output.fd = KalvoBased::INVALID_FILE_HANDLE;
        // std::rename replaces an existing file at image_.
        if (std::rename(partial.c_str(), image_.c_str()) != 0)
            KALVO_THROW(KALVO_ERR_FAILED, "Err:Generate ISO failed, write output file failed", kSource);
        // Set only after the rename, so every earlier failure still unlinks the partial file.
        output.keep = true;
        return 0;
    }
    KALVO_CATCH_ALL(kSource)
    NoteCause();
    return -1;
}

bool CWinBurnner::Erase()
{
    try {
        // Any method above 1 is treated as 1.
        if (erase_.method > 1)
            erase_.method = 1;
        // The requested rate is sent to the drive; after that the drive's current write speed
        // replaces it in the estimate.
        uint32_t rate = erase_.rateKbps;
        bool ok = Library([&](char* t, uint32_t n, uint32_t* s, ScsiFailureInfo* f) {
                      return Quillon_CdvdBurnerGrabber_TestUnitReady(info_->Burner(), t, n, s, f);
                  }) == 0 &&
                  Library([&](char* t, uint32_t n, uint32_t* s, ScsiFailureInfo* f) {
                      return Quillon_CdvdBurnerGrabber_SetSpeeds(info_->Burner(), t, n, s, f, 0xFFFF, rate);
                  }) == 0;
        uint32_t currentRead = 0, maximumRead = 0, currentWrite = 0, maximumWrite = 0;
        ok = ok && Library([&](char* t, uint32_t n, uint32_t* s, ScsiFailureInfo* f) {
                       return Quillon_CdvdBurnerGrabber_GetSpeeds(info_->Burner(), t, n, s, f, &currentRead,
                                                                  &maximumRead, &currentWrite, &maximumWrite);
                   }) == 0;
        eraseEstimate_ = 0;
        if (ok && currentWrite) {
            rate = currentWrite;
            const uint32_t cls = info_->MediumClass();
            // The full-size estimate applies only to method 0 on classes 7, 8 and 9; every other
            // case uses the fixed term alone.
            const bool full = erase_.method == 0 && (cls == 7 || cls == 8 || cls == 9);
            const int64_t bytes = static_cast<int64_t>(info_->UsedSize() + info_->FreeSize());
            // Example of a minimal erase at rate 5540: 716800 / 5540 = 129 ticks. For a full erase
            // of 4,700,000,000 bytes: (4,589,843 + 716800) / 5540 = 957 ticks.
            eraseEstimate_ = full ? (bytes / 1024 + 716800) / rate : 716800 / rate;
        }
        // The estimate stays 0 when any speed call fails, when the current write speed is 0, or
        // when the rate is larger than the dividend, so the erase is refused before blanking.
        if (eraseEstimate_ == 0)
            KALVO_THROW(KALVO_ERR_FAILED, "Err:Erase disc media failed, cacle erase total time failed", kSource);
        uint32_t result;
        {
            // The timer's scope ends right after the blank call, so its thread is stopped and
            // joined before the result is checked. WorkLoop then moves the progress from its last
            // value to 100.
            EraseTimer timer(eraseEstimate_, [this](double percent) { SetProgress(percent); });
            result = Library([&](char* t, uint32_t n, uint32_t* s, ScsiFailureInfo* f) {
                return Quillon_CdvdBurnerGrabber_Blank(info_->Burner(), t, n, s, f, erase_.method);
            });
        }
        if (result != 0)
            KALVO_THROW(KALVO_ERR_FAILED,
                        "Err:Eraseing disc media failed, call Quillon_CdvdBurnerGrabber_Blank failed", kSource);
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    NoteCause();
    return false;
}

// Registered in Burn with this as its context. It writes progress_ directly under lock_ because it
// is static.
void CWinBurnner::ProgressCallback(uint32_t reason, void* context, void* first, void* second)
{
    CWinBurnner* self = static_cast<CWinBurnner*>(context);
    // Only reason 12 is read, as two uint64_t values: the total first and the amount done second.
    // Every other reason is ignored.
    if (reason != 12 || !self || !first || !second)
        return;
    const uint64_t total = *static_cast<uint64_t*>(first);
    const uint64_t done = *static_cast<uint64_t*>(second);
    if (total == 0)
        return; // nothing to measure against
    // For example, a total of 200 with 150 done gives 75; a count of done that reaches the total
    // gives 99, leaving 100 to WorkLoop.
    const uint64_t percent = done * 100 / total;
    std::lock_guard<std::mutex> guard(self->lock_);
    if (static_cast<uint64_t>(self->progress_) != percent)
        self->progress_ = percent >= 100 ? 99.0 : static_cast<double>(percent);
}

bool CWinBurnner::Burn()
{
    try {
        // The device info's own burner object on this device is released before Burn creates one
        // that reports progress.
        info_->ReleaseBurner();
        if (Library([&](char* t, uint32_t n, uint32_t* s, ScsiFailureInfo* f) {
                return Quillon_CdvdBurnerGrabber_Create(&burner_, t, n, s, f, ProgressCallback, this,
                                                        devicePath_.c_str(), 0);
            }) != 0 ||
            !burner_) {
            Report("Register Quillon Callback failed");
            KALVO_THROW(KALVO_ERR_FAILED, "Err:Burn failed, Register callback failed", kSource);
        }
        // Modes 0 and 1 each need their own ability. Modes 2 and 3 accept either disc-at-once
        // ability, so a drive with only ability 3 still passes for mode 2.
        const uint8_t* abilities = info_->WriteAbilities();
        const uint32_t mode = burn_.writeMode;
        const bool match = (mode == 0 && abilities[0]) || (mode == 1 && abilities[1]) ||
                           ((mode == 2 || mode == 3) && (abilities[2] || abilities[3]));
        if (!match)
            KALVO_THROW(KALVO_ERR_FAILED, "Err:Burn failed, matching Write mode failed", kSource);
        if (Library([&](char* t, uint32_t n, uint32_t* s, ScsiFailureInfo* f) {
                return Quillon_CdvdBurnerGrabber_TestUnitReady(burner_, t, n, s, f);
            }) != 0)
            KALVO_THROW(KALVO_ERR_FAILED, "Err:Burn failed, Device Test Unit Ready failed", kSource);
        // The query must succeed before BUP is switched on; a failure at either step ends the
        // burn.
        uint8_t enabled = 0, supported = 0;
        if (Library([&](char* t, uint32_t n, uint32_t* s, ScsiFailureInfo* f) {
                return Quillon_CdvdBurnerGrabber_GetBUP(burner_, t, n, s, f, &enabled, &supported);
            }) != 0) {
            Report("Get device support BUP status failed");
            KALVO_THROW(KALVO_ERR_FAILED, "Err:Burn failed, Set BUP failed", kSource);
        }
        if (Library([&](char* t, uint32_t n, uint32_t* s, ScsiFailureInfo* f) {
                return Quillon_CdvdBurnerGrabber_SetBUP(burner_, t, n, s, f, 1);
            }) != 0) {
            Report("Set device support BUP failed");
            KALVO_THROW(KALVO_ERR_FAILED, "Err:Burn failed, Set BUP failed", kSource);
        }
        uint32_t currentRead = 0, maximumRead = 0, currentWrite = 0, maximumWrite = 0;
        if (Library([&](char* t, uint32_t n, uint32_t* s, ScsiFailureInfo* f) {
                return Quillon_CdvdBurnerGrabber_SetSpeeds(burner_, t, n, s, f, 0xFFFF, burn_.rateKbps);
            }) != 0 ||
            Library([&](char* t, uint32_t n, uint32_t* s, ScsiFailureInfo* f) {
                return Quillon_CdvdBurnerGrabber_GetSpeeds(burner_, t, n, s, f, &currentRead, &maximumRead,
                                                           &currentWrite, &maximumWrite);
            }) != 0)
            KALVO_THROW(KALVO_ERR_FAILED, StringFormat("Err:Burn failed, Try Set speed %u failed", burn_.speedWord),
                        kSource);
        // From here on the rate is the drive's actual current write speed, not the requested one.
        burn_.rateKbps = currentWrite;
        // A failed OPC is only reported, and the burn goes on.
        if (burn_.opc && Library([&](char* t, uint32_t n, uint32_t* s, ScsiFailureInfo* f) {
                             return Quillon_CdvdBurnerGrabber_SendOPC(burner_, t, n, s, f);
                         }) != 0)
            Report("Sen OPC failed");
        // The erase step used another burner object: tell this one.
        if (burn_.blankedMinimally) {
            if (Library([&](char* t, uint32_t n, uint32_t* s, ScsiFailureInfo* f) {
                    return Quillon_CdvdBurnerGrabber_SetBlankedMinimally(burner_, t, n, s, f, 1);
                }) != 0)
                KALVO_THROW(KALVO_ERR_FAILED, "Err:Burn failed, Set blanking state failed", kSource);
        }
        // RunWriter throws on every failure, and Burn's catch records the cause.
        RunWriter();
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    NoteCause();
    return false;
}

// Sizes the source, checks that it fits the disc, builds the track list or file tree, and runs the
// write call for the chosen mode; track at once then closes the session.
void CWinBurnner::RunWriter()
{
    static const char* const kLines[4] = {"Use Track-At-Once-From-File Burn", "Use Session-At-Once-From-File Burn",
                                          "Use Disc-At-Once-PQ-From-File Burn", "Use Disc-At-Once-PW-From-File Burn"};
    const uint32_t mode = burn_.writeMode;
    // Checked before kLines is indexed, so any mode above 3 is rejected.
    if (mode > 3)
        KALVO_THROW(KALVO_ERR_FAILED, "Err: Unknown Record type", kSource);
    Note(kLines[mode]);
    if (task_ != kBurnImage && task_ != kBurnFolder)
        KALVO_THROW(KALVO_ERR_FAILED, "Err: Unknown Record type", kSource);

    // A held source is written as it was checked; without one the source is
    // taken now.
    ImageObject object;
    uint64_t size = 0;
    QUILLON_DVDVIDEO folderImage = nullptr;
    // With a source, its size and image are used; for an image burn that image may be null, and
    // the held descriptor is used instead. Without a source, an image file is measured with stat
    // and a folder is built now.
    if (source_) {
        // A negative size from the source becomes 0, and the size check below then rejects it.
        size = source_->Size() > 0 ? static_cast<uint64_t>(source_->Size()) : 0;
        folderImage = source_->Image();
    } else if (task_ == kBurnImage) {
        struct stat st;
        if (::stat(image_.c_str(), &st) == 0)
            size = static_cast<uint64_t>(st.st_size);
    } else {
        object.handle = CBurnSource::MakeImage(folder_, label_);
        folderImage = object.handle;
        if (object.handle)
            Quillon_DVDVideo_GetSizeInUCHARs(object.handle, &size);
    }
    // A blank disc offers its free size; any other disc offers used plus free. For example,
    // 4,000,000,000 bytes plus the 5 MiB margin must not exceed that room.
    const double room = info_->Blank() ? info_->FreeSize() : info_->UsedSize() + info_->FreeSize();
    // A size of 0 covers a failed stat, a missing image and a failed size query, and each of these
    // is rejected.
    if (size == 0 || static_cast<double>(size + kBurnMargin) > room)
        KALVO_THROW(KALVO_ERR_FAILED, "Err:Disc Size too small", kSource);
    QUILLON_HANDLE tree = nullptr;
    // A folder burn needs a file tree from the image; an image burn never takes a tree.
    if (task_ == kBurnFolder && (!folderImage || Quillon_DVDVideo_GetTree(folderImage, &tree) != 0 || !tree))
        KALVO_THROW(KALVO_ERR_FAILED, "Err: Create ISO9660JolietFileTree failed", kSource);

    const uint8_t test = burn_.testWrite;
    QuillonTrackList* list = nullptr;
    std::unique_ptr<QuillonTrackList> oneTrack;
    // An image burn writes a single track whose path is image_. A folder burn leaves list null, so
    // modes 1 to 3 use the tree and mode 1 rejects it.
    if (task_ == kBurnImage) {
        oneTrack.reset(new QuillonTrackList());
        std::memset(oneTrack.get(), 0, sizeof(QuillonTrackList));
        oneTrack->count = 1;
        std::snprintf(oneTrack->tracks[0].path, sizeof(oneTrack->tracks[0].path), "%s", image_.c_str());
        list = oneTrack.get();
    }
    uint32_t result = 0;
    const char* path = image_.c_str();
    // The held descriptor is used only for an image burn with a source, because a folder burn
    // always has a tree; otherwise it is -1.
    const int held = source_ && !tree ? source_->Descriptor() : -1;
    switch (mode) {
    case 0:
        result = Library([&](char* t, uint32_t n, uint32_t* s, ScsiFailureInfo* f) {
            // Track at once prefers the tree, then the held descriptor, then the image path.
            if (tree)
                return Quillon_CdvdBurnerGrabber_TrackAtOnce(burner_, t, n, s, f, tree, 0, test, 0, 1, 5);
            if (held >= 0)
                return Quillon_CdvdBurnerGrabber_TrackAtOnceFromDescriptor(burner_, t, n, s, f, held, size, path, 0,
                                                                           test, 0, 1, 5);
            return Quillon_CdvdBurnerGrabber_TrackAtOnceFromFile(burner_, t, n, s, f, path, 0, test, 0, 1, 5);
        });
        break;
    case 1:
        if (tree)
            KALVO_THROW(KALVO_ERR_FAILED, "Err: Unknown Record type", kSource);
        result = Library([&](char* t, uint32_t n, uint32_t* s, ScsiFailureInfo* f) {
            return Quillon_CdvdBurnerGrabber_SessionAtOnce(burner_, t, n, s, f, list, 0, test, 0, 1, 5);
        });
        break;
    case 2:
        result = Library([&](char* t, uint32_t n, uint32_t* s, ScsiFailureInfo* f) {
            return tree ? Quillon_CdvdBurnerGrabber_DiscAtOncePQFromTree(burner_, t, n, s, f, tree, 0, test, 0, 1, 5)
                        : Quillon_CdvdBurnerGrabber_DiscAtOncePQFromFile(burner_, t, n, s, f, list, 0, test, 0, 0, 1,
                                                                         5);
        });
        break;
    default:
        result = Library([&](char* t, uint32_t n, uint32_t* s, ScsiFailureInfo* f) {
            return tree ? Quillon_CdvdBurnerGrabber_DiscAtOnceRawPWFromTree(burner_, t, n, s, f, tree, 0, test, 0, 1,
                                                                            5)
                        : Quillon_CdvdBurnerGrabber_DiscAtOnceRawPWFromFile(burner_, t, n, s, f, list, 0, test, 0, 0,
                                                                            1, 5);
        });
        break;
    }
    // Destroyed as soon as the write ends, before the session is closed; nulling the handle keeps
    // ImageObject from destroying it a second time.
    Quillon_DVDVideo_Destroy(object.handle);
    object.handle = nullptr;
    if (result != 0)
        KALVO_THROW(KALVO_ERR_FAILED, "Err:Burn Failed", kSource);
    // The session is closed only after a real track-at-once write; test writes and the other modes
    // skip this step.
    if (mode == 0 && !test &&
        Library([&](char* t, uint32_t n, uint32_t* s, ScsiFailureInfo* f) {
            return Quillon_CdvdBurnerGrabber_CloseSession(burner_, t, n, s, f);
        }) != 0)
        KALVO_THROW(KALVO_ERR_FAILED, "Err: Burn Close Session failed", kSource);
}

} // namespace AVBased
