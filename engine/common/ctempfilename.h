// CTempFileName: one temporary name made in a folder; the file of that name
// is deleted with the object once the object owns it.
#pragma once

#include <string>

namespace AVBased {

class CTempFileName {
public:
    // A name that does not exist yet in `folder` (empty: the engine
    // temporary folder) ending in `extension`; throws when none can be made.
    CTempFileName(const std::string& folder, const std::string& extension);
    ~CTempFileName();
    CTempFileName(const CTempFileName&) = delete;
    CTempFileName& operator=(const CTempFileName&) = delete;

    const std::string& Name() const { return name_; }
    bool Owns() const { return owns_; }
    // Once set, the destructor deletes the file (when there is one).
    void SetOwns(bool owns) { owns_ = owns; }

private:
    std::string name_;
    bool owns_ = false;
};

} // namespace AVBased
