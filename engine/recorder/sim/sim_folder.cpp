// A simulated drive lives in a folder: "drive.conf" (its state as key=value
// lines) beside "medium.img" (the disc). Each process keeps one drive object
// per folder, so that a test and the library share it.
#include "sim/sim_drive.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>

namespace QuillonSim {

namespace {

const char kStateFile[] = "/drive.conf";
const char kImageFile[] = "/medium.img";

bool MakeFolders(const std::string& path)
{
    std::string partial;
    std::stringstream in(path);
    std::string part;
    if (!path.empty() && path[0] == '/')
        partial = "/";
    while (std::getline(in, part, '/')) {
        if (part.empty())
            continue;
        partial += part + "/";
        if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

std::string Trimmed(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string JoinSpeeds(const std::vector<uint32_t>& speeds)
{
    std::string s;
    for (uint32_t v : speeds)
        s += (s.empty() ? "" : ",") + std::to_string(v);
    return s;
}

std::vector<uint32_t> SplitSpeeds(const std::string& text)
{
    std::vector<uint32_t> v;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty())
            v.push_back(static_cast<uint32_t>(std::strtoul(item.c_str(), nullptr, 10)));
    return v;
}

} // namespace

bool CSimDrive::CreateFolder(const std::string& folder, const std::string& kind, const std::string& preset,
                             std::string* error)
{
    const SimPreset* p = FindSimPreset(preset.empty() ? "default" : preset);
    if (!p) {
        if (error)
            *error = "unknown preset '" + preset + "'";
        return false;
    }
    if (!SimMedium::IsKnownKind(kind)) {
        if (error)
            *error = "unknown medium '" + kind + "'";
        return false;
    }
    const std::string dir = Trimmed(folder);
    if (!MakeFolders(dir)) {
        if (error)
            *error = "cannot create folder " + dir + ": " + std::strerror(errno);
        return false;
    }
    CSimDrive drive;
    drive.folder_ = dir;
    drive.preset_ = *p;
    if (!drive.medium_.Make(kind, dir + kImageFile, error))
        return false;
    if (!drive.SaveFolder()) {
        if (error)
            *error = "cannot write the state of " + dir;
        return false;
    }
    return true;
}

bool CSimDrive::SaveFolder()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (folder_.empty())
        return true;
    const std::string path = folder_ + kStateFile;
    const std::string temp = path + ".new";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << "preset=" << preset_.name << "\n"
            << "tray=" << (trayOpen_ ? "open" : "closed") << "\n"
            << "attention=" << static_cast<int>(pendingAttentionAsc_) << "\n"
            << "page30=" << switches_.page30Present << "\n"
            << "getconfig=" << switches_.getConfigurationSupported << "\n"
            << "readdiscinfo=" << switches_.readDiscInformationSupported << "\n"
            << "devicetype=" << static_cast<int>(switches_.deviceType) << "\n"
            << "bufferkb=" << switches_.bufferKb << "\n"
            << "speeds=" << JoinSpeeds(switches_.writeSpeeds) << "\n"
            << "strict=" << switches_.strictWriteType << "\n"
            << "minimaldao=" << switches_.minimalBlankRefusesDao << "\n"
            << "formatwipes=" << switches_.formatWipes << "\n";
        medium_.Save(out);
        out.flush();
        if (!out)
            return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

bool CSimDrive::LoadFolder(const std::string& folder, std::string* error)
{
    const std::string dir = Trimmed(folder);
    std::ifstream in(dir + kStateFile);
    if (!in) {
        if (error)
            *error = dir + " is no simulated drive (no" + std::string(kStateFile) + ")";
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    folder_ = dir;
    medium_.Unload();
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        const unsigned long n = std::strtoul(value.c_str(), nullptr, 10);
        if (key == "preset") {
            if (const SimPreset* p = FindSimPreset(value))
                preset_ = *p;
        } else if (key == "tray") {
            trayOpen_ = value == "open";
        } else if (key == "attention") {
            pendingAttentionAsc_ = static_cast<uint8_t>(n);
        } else if (key == "page30") {
            switches_.page30Present = n != 0;
        } else if (key == "getconfig") {
            switches_.getConfigurationSupported = n != 0;
        } else if (key == "readdiscinfo") {
            switches_.readDiscInformationSupported = n != 0;
        } else if (key == "devicetype") {
            switches_.deviceType = static_cast<uint8_t>(n);
        } else if (key == "bufferkb") {
            switches_.bufferKb = static_cast<uint32_t>(n);
        } else if (key == "speeds") {
            switches_.writeSpeeds = SplitSpeeds(value);
        } else if (key == "strict") {
            switches_.strictWriteType = n != 0;
        } else if (key == "minimaldao") {
            switches_.minimalBlankRefusesDao = n != 0;
        } else if (key == "formatwipes") {
            switches_.formatWipes = n != 0;
        } else {
            medium_.LoadKey(key, value);
        }
    }
    return medium_.OpenImage(dir + kImageFile, error);
}

std::vector<std::string> ListedSimDrives()
{
    std::vector<std::string> folders;
    const char* list = std::getenv("QUILLON_SIM_DRIVES");
    if (!list)
        return folders;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ':'))
        if (!item.empty())
            folders.push_back(Trimmed(item));
    return folders;
}

std::shared_ptr<CSimDrive> OpenSimDriveFolder(const std::string& folder, std::string* error)
{
    static std::mutex registryMutex;
    static std::map<std::string, std::shared_ptr<CSimDrive>> registry;
    const std::string dir = Trimmed(folder);
    std::lock_guard<std::mutex> lock(registryMutex);
    auto it = registry.find(dir);
    if (it != registry.end())
        return it->second;
    auto drive = std::make_shared<CSimDrive>();
    if (!drive->LoadFolder(dir, error))
        return nullptr;
    registry[dir] = drive;
    return drive;
}

std::shared_ptr<CSimDrive> OpenSimDrive(const std::string& name, std::string* error)
{
    const std::string dir = Trimmed(name);
    for (const std::string& listed : ListedSimDrives())
        if (listed == dir)
            return OpenSimDriveFolder(dir, error);
    if (error)
        *error = name + " is not a listed simulated drive";
    return nullptr;
}

} // namespace QuillonSim
