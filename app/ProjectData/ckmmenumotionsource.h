// CKMMenuMotionSource: what a menu page's intro and loop sources share: one
// ".seix" timeline handed to the preview as an outside play source.
#pragma once

#include "cbasetime.h"
#include "ikmplaysourceitem.h"
#include "dravik.h"

#include <QString>

// The size and duration are only what the owner set through SetSize and SetDuration. The importer
// and play source are filled by OpenPlaySource and released in the destructor.
class CKMMenuMotionSource : public IKMPlaySourceItem {
public:
    CKMMenuMotionSource() = default;
    // Copies are deleted because the destructor releases the importer and play source it points
    // to; two copies would release them twice.
    CKMMenuMotionSource(const CKMMenuMotionSource&) = delete;
    CKMMenuMotionSource& operator=(const CKMMenuMotionSource&) = delete;

    QString GetThumbnailPath() override { return QString(); }
    uint32_t GetHeight() override { return static_cast<uint32_t>(height_); }
    uint32_t GetWidth() override { return static_cast<uint32_t>(width_); }
    uint32_t GetDisplayHeight() override { return static_cast<uint32_t>(height_); }
    uint32_t GetDisplayWidth() override { return static_cast<uint32_t>(width_); }
    void* QueryInterface(const char*) override { return nullptr; }
    CBaseTime* GetDuration() override { return &duration_; }
    IAVPlaySource* GetPlaySource() override { return playSource_; }
    void ReleasePlaySource() override;
    bool IsPlaySourceDirty() override { return dirty_; }
    bool OpenPlaySource() override;
    // The manager is only used to create the importer and is never released here.
    void SetAVManager(IAVManager* manager) override { manager_ = manager; }
    virtual ~CKMMenuMotionSource();

    void SetFilePath(const QString& path) { path_ = path; }
    QString GetFilePath() const { return path_; }
    void SetDuration(const CBaseTime& t) { duration_ = t; }
    void SetSize(int32_t width, int32_t height)
    {
        width_ = width;
        height_ = height;
    }
    // Null until the first OpenPlaySource call gets past creating the importer.
    IAVSource* GetImporter() const { return importer_; }

private:
    CBaseTime duration_;
    IAVManager* manager_ = nullptr;
    IAVSource* importer_ = nullptr;
    IAVPlaySource* playSource_ = nullptr;
    QString path_;
    int32_t height_ = 0;
    int32_t width_ = 0;
    // Starts true, so the source reads as dirty until OpenPlaySource succeeds.
    bool dirty_ = true;
};
