// CAVManager: makes importers, opens sources by content and loads the
// engine library for QueryModule.
#pragma once

#include "dravik.h"

#include <mutex>
#include <string>

namespace Dravik {

// Release deletes the manager, and its destructor closes the engine library if one was loaded.
class CAVManager final : public IAVManager {
public:
    explicit CAVManager(const std::string& programFolder) : folder_(programFolder) {}
    ~CAVManager();

    void Release() override { delete this; }
    IAVSource* CreateImporter(const char* name) override;
    IAVSource* OpenSource(const char* path) override;
    IAVVideoFilter* CreateVideoFilter(const char* name) override;
    IAVAudioFilter* CreateAudioFilter(const char* name) override;
    // FlushCaches does nothing and reports 0, as do all the Reserved slots.
    int32_t FlushCaches() override { return 0; }
    int32_t Reserved6() override { return 0; }
    int32_t Reserved7() override { return 0; }
    int32_t Reserved8() override { return 0; }
    int32_t Reserved9() override { return 0; }
    int32_t Reserved10() override { return 0; }
    int32_t Reserved11() override { return 0; }
    int32_t Reserved12() override { return 0; }
    int32_t Reserved13() override { return 0; }
    int32_t Reserved14() override { return 0; }
    int32_t Reserved15() override { return 0; }
    int32_t Reserved16() override { return 0; }
    bool SetParameter(const char* name, const char* value) override;
    int32_t Reserved18() override { return 0; }
    int32_t Reserved19() override { return 0; }
    void* QueryModule(const char* name) override;

private:
    std::string folder_;
    // Guards engine_ while QueryModule loads the library and looks up its entry point.
    std::mutex mutex_;
    // dlopen handle, null until the first successful load.
    void* engine_ = nullptr;
};

} // namespace Dravik
