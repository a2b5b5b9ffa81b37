// CTmpFile: makes a new, uniquely named empty file in a folder and holds its
// name. The file is created (not only reserved), so no other process or
// thread can be handed the same name; it stays on disk unless auto-delete is
// switched on.
#pragma once

#include <string>

namespace KalvoBased {

class CTmpFile {
public:
    // folder: UTF-8, empty for the system temporary folder; suffix: the end
    // of the name (".seix", ".png", ...), may be empty. Throws 10021008 when
    // the file cannot be made.
    CTmpFile(const std::string& folder, const std::string& suffix);
    virtual ~CTmpFile();
    CTmpFile(const CTmpFile&) = delete;
    CTmpFile& operator=(const CTmpFile&) = delete;

    const std::string& GetFileName() const { return path_; }
    void SetAutoDelete(bool autoDelete) { autoDelete_ = autoDelete; }

private:
    std::string path_;
    bool autoDelete_ = false;
};

// The system temporary folder: $TMPDIR, else /tmp (no trailing separator).
std::string system_temp_folder();

} // namespace KalvoBased
