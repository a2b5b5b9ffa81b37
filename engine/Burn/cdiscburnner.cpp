#include "cdiscburnner.h"

#include "base_exception.h"
#include "cburnsourcecheck.h"
#include "cutils.h"
#include "kalvo_log.h"
#include "ostra.h"
#include "quillon_clock.h"
#include "sysutils.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using KalvoBased::StringFormat;

namespace AVBased {

namespace {

const char kSource[] = "Burn\\CDiscBurnner";
constexpr int64_t kDiscMargin = 10485760;      // 10 MiB
constexpr int64_t kLargestFile = 1073741824;   // 1 GiB
constexpr uint32_t kPollMs = 100;

[[noreturn]] void Throw(const std::string& message)
{
    KALVO_THROW(KALVO_ERR_FAILED, message, kSource);
}

// Callers read the status record without a lock while the worker writes it:
// each field is stored whole, and the state last, so that a caller who reads
// the state first sees the fields that came with it.
template <class T>
void Publish(T& field, T value)
{
    __atomic_store(&field, &value, __ATOMIC_RELEASE);
}

template <class T>
T Peek(const T& field)
{
    T value;
    __atomic_load(&field, &value, __ATOMIC_ACQUIRE);
    return value;
}

bool Given(const char* text)
{
    return text && *text;
}

uint32_t FlagOfDiscType(uint8_t type)
{
    switch (type) {
    case kDiscDvdR: return 0x1000;
    case kDiscDvdRw: return 0x2000;
    case kDiscDvdRDl: return 0x4000;
    case kDiscDvdPlusR: return 0x8000;
    case kDiscDvdPlusRw: return 0x10000;
    case kDiscDvdPlusRDl: return 0x20000;
    default: return 0;
    }
}

bool Holds(const uint32_t* list, int32_t count, uint32_t value)
{
    for (int32_t i = 0; list && i < count; ++i)
        if (list[i] == value)
            return true;
    return false;
}

// The library's blanking type for the task's erase mode: 0 full for mode 1,
// else 1 minimal.
uint32_t BlankingTypeOf(uint32_t eraseMode)
{
    return eraseMode == 1 ? 0 : 1;
}

} // namespace

CDiscBurnner::CDiscBurnner(IDevice* device, std::shared_ptr<CDeviceLock> driveLock)
    : recorder_(new CWinBurnner), driveLock_(std::move(driveLock))
{
    if (device)
        device_ = device->Clone();
}

CDiscBurnner::~CDiscBurnner()
{
    // A running job ends first: the worker polls the recorder, and the
    // recorder's own worker writes through the device, so they go in that
    // order. An image being made is cancelled; an erase or a burn, which
    // cannot stop halfway, is waited for.
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (status_.state == 1 && status_.step == BURN_STEP_IMAGE)
            Publish<uint8_t>(status_.state, 3);
    }
    worker_.reset();
    recorder_.reset();
    Reset();
    if (device_)
        device_->Release();
}

uint32_t CDiscBurnner::RateOfSpeedCode(uint32_t code)
{
    const auto& rates = CWinDevicesInfo::SpeedNames();
    return code >= 1 && code <= rates.size() ? rates[code - 1].first : rates.front().first;
}

std::string CDiscBurnner::NormaliseFolder(const std::string& text)
{
    std::string folder = text;
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    const size_t slash = folder.find_last_of("/\\");
    const std::string last = slash == std::string::npos ? folder : folder.substr(slash + 1);
    if (KalvoBased::upper_case(last) == "VIDEO_TS")
        return folder;
    return KalvoBased::include_trailing_backslash(folder) + "VIDEO_TS";
}

bool CDiscBurnner::CheckFolder(const std::string& folder)
{
    const std::string base = KalvoBased::include_trailing_backslash(folder);
    if (!KalvoBased::directory_exists(base.c_str()))
        Throw(StringFormat("%s folder is not include VIDEO_TS", folder.c_str()));
    const std::string ifo = base + "VIDEO_TS.IFO";
    struct stat st;
    if (::stat(ifo.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        Throw(StringFormat("%s file not exist ", ifo.c_str()));
    KalvoBased::find_record* record = KalvoBased::find_first(base.c_str(), "*.*");
    struct Closer {
        KalvoBased::find_record* r;
        ~Closer() { KalvoBased::find_close(r); }
    } closer{record};
    do {
        const char* name = record->name.c_str();
        if (record->attributes & KalvoBased::FILE_ATTRIBUTE_DIRECTORY)
            Throw(StringFormat("%s folder dont include folder", name));
        const std::string extension = KalvoBased::upper_case(KalvoBased::extract_file_ext(base + record->name));
        if (extension != ".VOB" && extension != ".IFO" && extension != ".BUP")
            Throw(StringFormat("%s folder include invalid file", name));
        if (record->size > kLargestFile)
            Throw(StringFormat("%s folder include greater than 1GB file\n", name));
        // Read, not only listed: a file that cannot be read would fail the
        // burn after the disc was erased.
        const std::string path = base + record->name;
        // Never blocking: a pipe named like a VOB would hold the open.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat opened;
        const bool regular = fd < 0 || (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode));
        char byte;
        const bool readable = fd >= 0 && regular &&
                              (record->size == 0 || (::pread(fd, &byte, 1, 0) == 1 &&
                                                     ::pread(fd, &byte, 1, record->size - 1) == 1));
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        if (!regular)
            Throw(StringFormat("%s is not a regular file", name));
        if (!readable)
            Throw(StringFormat("%s cannot be read: %s", name, std::strerror(error)));
    } while (KalvoBased::find_next(record));
    // Every file there is not enough: each must hold the sectors its IFO
    // gives it, or the disc would be erased for a burn that cannot end well.
    const std::string shortfall = CBurnSourceCheck::FolderShortfall(folder);
    if (!shortfall.empty())
        Throw(StringFormat("%s not valid DVD-Video folder\n%s", folder.c_str(), shortfall.c_str()));
    return true;
}

bool CDiscBurnner::CheckImage(const std::string& image)
{
    // Opening alone accepts any existing file: the image must also hold a
    // readable video manager.
    dvd_reader_t* dvd = DVDOpen(image.c_str());
    ifo_handle_t* vmg = dvd ? ifoOpen(dvd, 0) : nullptr;
    const bool valid = vmg != nullptr;
    if (vmg)
        ifoClose(vmg);
    if (dvd)
        DVDClose(dvd);
    if (!valid)
        Throw(StringFormat("%s Image file is not valid DVD-Video Image", image.c_str()));
    // The video manager sits at the start: a cut image still opens.
    const std::string shortfall = CBurnSourceCheck::ImageShortfall(image);
    if (!shortfall.empty())
        Throw(StringFormat("%s not valid DVD-Video Image\n%s", image.c_str(), shortfall.c_str()));
    return true;
}

bool CDiscBurnner::SetTask(const BurnTaskParam* task)
{
    try {
        if (!task)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        if (!Reset())
            Throw("War: Burnner is running, dont open again");
        switch (task->type) {
        case BURN_MAKE_IMAGE:
            if (!Given(task->folder) || !Given(task->image) || !Given(task->label))
                Throw("War: Generator iso param invalid");
            break;
        case BURN_IMAGE:
            if (!Given(task->image) || !device_)
                Throw("War: Burn iso param invalid");
            break;
        case BURN_FOLDER: case BURN_FOLDER_BY_IMAGE:
            if (task->type == BURN_FOLDER_BY_IMAGE && !Given(task->image))
                Throw("War: Burn folder param invalid");
            if (!Given(task->folder) || !Given(task->label) || !device_)
                Throw("War: Burn folder param invalid");
            break;
        case BURN_ERASE:
            if (!device_)
                Throw("War: Erase disc param invalid");
            break;
        default:
            Throw("War: Unknown Burn type");
        }
        type_ = task->type;
        eraseMode_ = task->eraseMode;
        recordMode_ = task->recordMode;
        writeSpeed_ = task->writeSpeed;
        const bool withFolder = type_ == BURN_MAKE_IMAGE || type_ == BURN_FOLDER || type_ == BURN_FOLDER_BY_IMAGE;
        const bool withImage = type_ == BURN_MAKE_IMAGE || type_ == BURN_IMAGE || type_ == BURN_FOLDER_BY_IMAGE;
        folder_ = withFolder ? NormaliseFolder(task->folder) : std::string();
        image_ = withImage ? std::string(task->image) : std::string();
        label_ = withFolder ? std::string(task->label) : std::string();
        if (!CheckTask())
            Throw("War: Burnner task param invalid");
        if (!PlanSteps())
            Throw("War: Create task queue failed");
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

bool CDiscBurnner::CheckTask()
{
    switch (type_) {
    case BURN_MAKE_IMAGE:
        if (!CheckFolder(folder_))
            Throw(StringFormat("%s not valid DVD-Video folder", folder_.c_str()));
        return true;
    case BURN_IMAGE: {
        // Opened before it is checked: the burn writes the file checked here,
        // at the size it has now, whatever happens to its name meanwhile.
        source_ = std::make_unique<CBurnSource>();
        source_->HoldImage(image_);
        if (!CheckImage(image_))
            Throw(StringFormat("%s not valid DVD-Video Image", image_.c_str()));
        const int64_t size = std::max<int64_t>(source_->Size(), 0);
        if (!CheckDriveAndDisc(size))
            Throw("War: Burn device param error");
        return true;
    }
    case BURN_FOLDER: case BURN_FOLDER_BY_IMAGE: {
        if (!CheckFolder(folder_))
            Throw(StringFormat("%s not valid DVD-Video folder", folder_.c_str()));
        // The image is built here, before any erase, and is the one the burn
        // writes: every file it needs is there, read and held open, and its
        // own size, not the files' sum, is what must fit on the disc.
        source_ = std::make_unique<CBurnSource>();
        try {
            source_->HoldFolder(folder_, label_);
        } catch (const CBaseException& e) {
            Throw(StringFormat("%s not valid DVD-Video folder\n%s", folder_.c_str(), e.message().c_str()));
        }
        if (!CheckDriveAndDisc(source_->Size()))
            Throw("War: Burn device param error");
        return true;
    }
    case BURN_ERASE:
        if (!CheckErase())
            Throw("War: Erase device param error");
        return true;
    default:
        return false;
    }
}

bool CDiscBurnner::CheckDriveAndDisc(int64_t size)
{
    if (!device_)
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
    if (size <= 0 || !(device_->GetDiscCapacity() > static_cast<double>(size + kDiscMargin)))
        Throw(StringFormat("Err: dvd folder or image file size %lld", static_cast<long long>(size)));
    int32_t count = 0;
    const uint32_t* types = device_->GetSupportedDiscTypes(&count);
    if (!types || count <= 0)
        Throw("Err: Request device property failed");
    const uint8_t disc = device_->GetDiscType();
    if (disc < kDiscDvdR || disc > kDiscDvdPlusRDl)
        Throw(StringFormat("Err: device dont support disc type %d", static_cast<int>(disc)));
    if (!device_->IsDiscBlank() && disc != kDiscDvdRw && disc != kDiscDvdPlusRw)
        Throw("Err: disc dont record");
    if (!Holds(types, count, FlagOfDiscType(disc)))
        Throw("Err: disc or device param mismatching");
    return true;
}

bool CDiscBurnner::CheckErase()
{
    if (!device_)
        return false;
    const uint8_t disc = device_->GetDiscType();
    if (disc != kDiscDvdRw && disc != kDiscDvdPlusRw)
        return false;
    int32_t count = 0;
    const uint32_t* types = device_->GetSupportedDiscTypes(&count);
    return Holds(types, count, FlagOfDiscType(disc));
}

bool CDiscBurnner::PlanSteps()
{
    const bool blank = device_ && device_->IsDiscBlank();
    steps_.clear();
    auto add = [this](uint8_t kind) {
        Step step;
        step.kind = kind;
        steps_.push_back(step);
    };
    switch (type_) {
    case BURN_MAKE_IMAGE: add(BURN_STEP_IMAGE); break;
    case BURN_IMAGE: case BURN_FOLDER:
        if (!blank)
            add(BURN_STEP_ERASE);
        add(BURN_STEP_BURN);
        break;
    case BURN_FOLDER_BY_IMAGE:
        add(BURN_STEP_IMAGE);
        if (!blank)
            add(BURN_STEP_ERASE);
        add(BURN_STEP_BURN);
        break;
    case BURN_ERASE: add(BURN_STEP_ERASE); break;
    default: return false;
    }
    currentStep_ = 1;
    return true;
}

CDiscBurnner::Step* CDiscBurnner::CurrentStep()
{
    return currentStep_ >= 1 && currentStep_ <= steps_.size() ? &steps_[currentStep_ - 1] : nullptr;
}

bool CDiscBurnner::MakeEraseParam(WinEraseParam* param)
{
    if (!device_ || device_->IsDiscBlank())
        return false;
    int32_t count = 0;
    device_->GetEraseModes(&count);
    if (count < 2)
        return false;
    param->method = BlankingTypeOf(eraseMode_);
    const uint32_t* speeds = device_->GetWriteSpeeds(&count);
    if (!speeds || count < 1)
        return false;
    param->rateKbps = RateOfSpeedCode(speeds[count - 1]);
    param->reserved = 0;
    return true;
}

bool CDiscBurnner::MakeBurnParam(WinBurnParam* param)
{
    if (!device_)
        return false;
    int32_t modeCount = 0, speedCount = 0;
    const uint32_t* modes = device_->GetRecordModes(&modeCount);
    const uint32_t* speeds = device_->GetWriteSpeeds(&speedCount);
    if (!modes || modeCount < 1 || !speeds || speedCount < 1)
        return false;
    param->opc = 1;
    param->testWrite = 0;
    if (!Holds(modes, modeCount, recordMode_))
        recordMode_ = modes[0];
    param->writeMode = recordMode_ == 1 ? 2 : recordMode_ == 2 ? 0 : 1;
    if (!Holds(speeds, speedCount, writeSpeed_))
        writeSpeed_ = speeds[0];
    param->rateKbps = RateOfSpeedCode(writeSpeed_);
    param->speedWord = 0;
    // The burn step starts only after the job's own erase step succeeded.
    const bool erases =
        std::any_of(steps_.begin(), steps_.end(), [](const Step& s) { return s.kind == BURN_STEP_ERASE; });
    param->blankedMinimally = erases && BlankingTypeOf(eraseMode_) == 1 ? 1 : 0;
    return true;
}

// Worker only. A re-read of the drive during a write would set its write
// parameters anew under the running burn.
void CDiscBurnner::HoldDrive()
{
    if (driveHeld_ || !driveLock_)
        return;
    // A lock whose owner died is made usable again and reported as a failed
    // wait: the second wait takes it.
    driveHeld_ = driveLock_->Lock(0xFFFFFFFFu) || driveLock_->Lock(0xFFFFFFFFu);
    if (!driveHeld_)
        KALVO_LOG(KALVO_LOG_WARNING, "War: drive lock not taken, drive changes may interrupt the burn");
}

void CDiscBurnner::FreeDrive()
{
    if (driveHeld_)
        driveLock_->Unlock();
    driveHeld_ = false;
}

void CDiscBurnner::SetStatus(uint8_t state, uint8_t step, double progress, uint32_t error)
{
    // An end state comes only from the worker; the drive is free before a
    // caller can see it.
    if (state != 1)
        FreeDrive();
    std::lock_guard<std::mutex> guard(lock_);
    Publish(status_.step, step);
    Publish(status_.progress, progress);
    Publish(status_.error, error);
    Publish(status_.state, state);
}

void CDiscBurnner::FailStep(Step& step, double progress, uint32_t error, const std::string& message,
                            const std::string& cause)
{
    step.state = 4;
    {
        std::lock_guard<std::mutex> guard(lock_);
        reason_ = cause.empty() ? message : message + "\n" + cause;
    }
    KALVO_LOG(KALVO_LOG_ERROR, "%s", reason_.c_str());
    SetStatus(4, static_cast<uint8_t>(step.kind), progress, error);
    Throw(message);
}

const char* CDiscBurnner::GetReason()
{
    // Written before the state that makes a caller look; a caller that looks
    // earlier reads an empty text.
    return BurnStateOf(&status_) == 4 ? reason_.c_str() : "";
}

double CDiscBurnner::JobProgress(double stepProgress) const
{
    const double n = steps_.empty() ? 1 : static_cast<double>(steps_.size());
    return (currentStep_ - 1) * 100.0 / n + (stepProgress / 100.0) * 100.0 / n;
}

void CDiscBurnner::StartStep(Step& step)
{
    if (recorder_->GetState() != CWinBurnner::kRunning)
        recorder_->Reset();
    const char* path = device_ ? device_->GetPath() : nullptr;
    if (step.kind != BURN_STEP_IMAGE)
        HoldDrive(); // until the job ends
    switch (step.kind) {
    case BURN_STEP_IMAGE:
        if (!recorder_->AddIsoTask(folder_.c_str(), image_.c_str(), label_.c_str(), source_.get()))
            FailStep(step, 0, 6, "Err: Create ISO Image failed", GetKalvoException()->GetMessage());
        break;
    case BURN_STEP_ERASE: {
        WinEraseParam param{};
        if (!MakeEraseParam(&param))
            FailStep(step, 0, 7, "Err: Erase Disc Failed", "the drive offers no erase mode or speed for the disc");
        if (!recorder_->AddEraseTask(path, &param))
            FailStep(step, 0, 7, "Err: Erase Disc Failed", GetKalvoException()->GetMessage());
        break;
    }
    default: {
        WinBurnParam param{};
        const bool fromFolder = type_ == BURN_FOLDER;
        if (!MakeBurnParam(&param))
            FailStep(step, 0, 8, "Err: Burn Disc Failed", "the drive offers no record mode or speed for the disc");
        // A job that made its own image burns it by name.
        CBurnSource* held = type_ == BURN_FOLDER_BY_IMAGE ? nullptr : source_.get();
        if (!recorder_->AddBurnTask(label_.c_str(), &param, path, fromFolder ? folder_.c_str() : nullptr,
                                    fromFolder ? nullptr : image_.c_str(), fromFolder ? 1 : 0, held))
            FailStep(step, 0, 8, "Err: Burn Disc Failed", GetKalvoException()->GetMessage());
        break;
    }
    }
    step.state = 1;
}

void CDiscBurnner::PollStep(Step& step)
{
    step.progress = recorder_->GetProgress();
    double progress = JobProgress(step.progress);
    const uint32_t state = recorder_->GetState();
    if (state == CWinBurnner::kFinished) {
        ++currentStep_;
        if (recorder_->GetState() != CWinBurnner::kRunning)
            recorder_->Reset();
    } else if (state != CWinBurnner::kRunning) {
        // A failed job shows how far the failing step's data came, not its
        // share of the whole job: a write that failed at 11 % of the disc
        // after an image and an erase is not 70 % done.
        const std::string cause = recorder_->GetReason();
        switch (step.kind) {
        case BURN_STEP_IMAGE: FailStep(step, step.progress, 6, "Err: Burn Create Image Failed", cause);
        case BURN_STEP_ERASE: FailStep(step, step.progress, 7, "Err: Erase Disc Failed", cause);
        default: FailStep(step, step.progress, 8, "Err: Burn Disc Failed", cause);
        }
    }
    // A cancel requested meanwhile stays visible to the worker's next pass.
    std::lock_guard<std::mutex> guard(lock_);
    Publish(status_.step, static_cast<uint8_t>(step.kind));
    Publish(status_.progress, progress);
    Publish(status_.error, 0u);
    if (status_.state != 3)
        Publish<uint8_t>(status_.state, 1);
}

int32_t CDiscBurnner::WorkLoop(uint32_t)
{
    try {
        for (;;) {
            Step* item = CurrentStep();
            if (!item) {
                if (recorder_->GetState() != CWinBurnner::kRunning)
                    recorder_->Reset();
                SetStatus(5, status_.step, 100.0, 0);
                return 1;
            }
            if (Peek(status_.state) == 3) {
                if (status_.step == 1 || status_.step == 2) {
                    recorder_->Cancel();
                    KALVO_THROW(KALVO_ERR_FAILED, "War: Disc Burn cancel", kSource);
                }
                GetKalvoException()->Report(KALVO_ERR_FAILED, "Burn dont support Cancle operate", __LINE__, kSource);
                SetStatus(1, static_cast<uint8_t>(item->kind), item->progress, 0);
            }
            if (item->state == 0)
                StartStep(*item);
            PollStep(*item);
            Quillon::GetClock().SleepMs(kPollMs);
            // The poll itself stays cheap on a virtual clock: wait a moment
            // for the recorder to end.
            if (recorder_->GetState() == CWinBurnner::kRunning)
                recorder_->WaitWorker(5);
        }
    }
    KALVO_CATCH_ALL(kSource)
    // Whatever ended the worker, a caller polling for an end state gets one.
    if (Peek(status_.state) == 1) {
        const uint8_t step = Peek(status_.step);
        {
            std::lock_guard<std::mutex> guard(lock_);
            reason_ = GetKalvoException()->GetMessage();
        }
        KALVO_LOG(KALVO_LOG_ERROR, "%s", reason_.c_str());
        SetStatus(4, step, Peek(status_.progress), step == BURN_STEP_IMAGE ? 6u : step == BURN_STEP_ERASE ? 7u : 8u);
    }
    FreeDrive();
    return 0;
}

bool CDiscBurnner::Start()
{
    try {
        if (steps_.empty())
            Throw("War: Burnner task queue empty");
        worker_.reset();
        worker_.reset(new CWorkerThread(this, WORKER_DISC_BURN));
        const Step* first = CurrentStep();
        SetStatus(1, static_cast<uint8_t>(first ? first->kind : 0), 0.0, 0);
        worker_->Start();
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

bool CDiscBurnner::Cancel()
{
    try {
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (status_.state != 1 || (status_.step != 1 && status_.step != 2))
                Throw("War: Disc Burn cancel failed");
            Publish<uint8_t>(status_.state, 3);
        }
        if (!worker_)
            return false;
        for (int i = 0; i < 10; ++i)
            if (worker_->WaitFinished(std::chrono::milliseconds(500)))
                return true;
        return false;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

bool CDiscBurnner::Reset()
{
    if (status_.state == 1)
        return false;
    worker_.reset();
    // The recorder lets go of the held source before it closes.
    if (recorder_ && recorder_->GetState() != CWinBurnner::kRunning)
        recorder_->Reset();
    source_.reset();
    steps_.clear();
    folder_.clear();
    image_.clear();
    label_.clear();
    type_ = eraseMode_ = recordMode_ = writeSpeed_ = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        status_ = BurnnerStatus{};
        reason_.clear();
    }
    currentStep_ = 0;
    return true;
}

} // namespace AVBased
