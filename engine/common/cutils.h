// Engine utilities: log and program folders, sizes, time texts, log streams,
// stream appending and temporary names.
#pragma once

#include "kalvo_base_streams.h"

#include <cstdint>
#include <deque>
#include <string>

namespace AVBased {

// Program names the stages start from the program folder.
extern const char* const kDvdauthorProgram;
extern const char* const kSpumuxProgram;

std::string QueryLoggerFolder();          // reports; empty on failure
const std::string& GetLogFolder();        // cached once it is known
const std::string& GetModuleFolder();     // the executable's folder, cached
bool AppendStream(KalvoBased::IKalvoStream* source, KalvoBased::IKalvoStream* target); // reports
KalvoBased::CFileStream* CreateLogStream(const char* path);                           // throws
// The log at `path` opened for appending; created when it does not exist yet.
KalvoBased::CFileStream* OpenLogForAppend(const char* path);                          // throws
std::string FormatTimeCode(int64_t milliseconds);
int64_t GetFileSize(const char* path);    // reports; 0 on failure
int64_t GetFolderSize(const char* folder); // reports; the sum so far on failure
std::string MakeTimeStampName();          // reports; empty on failure
bool GetCurrentDateTime(int* year, int* month, int* day, int* hour, int* minute, int* second,
                        int* reserved); // reports
std::string ExcludeTrailingSeparator(const std::string& path); // throws

void RemovePath(const char* path); // reports

// An item of a caller's queue: six words, all 0 but the fourth, which holds
// the caller's value.
struct QueueItem {
    uint32_t words[6];
};
// Appends a new item holding `value`; false only when it cannot be made.
// The caller owns the queue and deletes its items.
bool ListPushBack(std::deque<QueueItem*>& queue, uint32_t value);

// The folder in which the engine makes its temporary files; empty means the
// system's ($TMPDIR, else /tmp). The creator sets it for a job.
void SetEngineTempFolder(const std::string& folder);
std::string GetEngineTempFolder();
// A name that does not exist yet in `folder` (empty: the engine temporary
// folder), ending in `extension`.
std::string MakeUniqueTempName(const std::string& folder, const std::string& extension); // throws

} // namespace AVBased
