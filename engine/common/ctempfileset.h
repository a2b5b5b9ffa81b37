// CTempFileSet: the temporary files one module or runner keeps, by path, with
// their open descriptors; everything is closed and deleted by RemoveAll.
#pragma once

#include "sysutils.h"

#include <map>
#include <string>

namespace AVBased {

class CTempFileSet {
public:
    CTempFileSet() = default;
    ~CTempFileSet();
    CTempFileSet(const CTempFileSet&) = delete;
    CTempFileSet& operator=(const CTempFileSet&) = delete;

    bool Add(const char* path);                                      // reports
    KalvoBased::FileHandle Open(const char* path);                  // reports; -1 on failure
    std::string MakeTempFileName(const char* extension, bool open);  // reports
    void RemoveAll();
    size_t Count() const { return files_.size(); }

private:
    std::map<std::string, KalvoBased::FileHandle> files_;
};

} // namespace AVBased
