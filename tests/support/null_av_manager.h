// A media manager that makes nothing: unit tests of the manager's callers
// derive from it and override only the calls they watch.
#pragma once

#include "dravik.h"

// Every factory and lookup returns nullptr, every numbered call returns 0 and SetParameter returns
// true, so a caller under test sees a manager that accepts any setting but yields no objects.
class NullAVManager : public IAVManager {
public:
    // Release frees nothing, so the instance lives exactly as long as the test that made it, even
    // when held in a Released pointer.
    void Release() override {}
    IAVSource* CreateImporter(const char*) override { return nullptr; }
    IAVSource* OpenSource(const char*) override { return nullptr; }
    IAVVideoFilter* CreateVideoFilter(const char*) override { return nullptr; }
    IAVAudioFilter* CreateAudioFilter(const char*) override { return nullptr; }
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
    bool SetParameter(const char*, const char*) override { return true; }
    int32_t Reserved18() override { return 0; }
    int32_t Reserved19() override { return 0; }
    void* QueryModule(const char*) override { return nullptr; }
};
