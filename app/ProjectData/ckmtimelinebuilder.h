// CKMTimelineBuilder: the "SimpleEditImporter" through which an item writes
// its ".seix": made on construction (the old file removed, the timeline
// reset), released on destruction.
#pragma once

#include "dravik.h"

#include <QString>

class CKMTimelineBuilder {
public:
    CKMTimelineBuilder(IAVManager* manager, const QString& path);
    ~CKMTimelineBuilder();
    CKMTimelineBuilder(const CKMTimelineBuilder&) = delete;
    CKMTimelineBuilder& operator=(const CKMTimelineBuilder&) = delete;

    // Null when the manager gave no timeline.
    ISimpleEditTimeLine* Timeline() const { return timeline_; }
    // Appends a whole ".seix" as the next clip.
    void AddTimeline(const QString& seixPath);
    // Writes the timeline to the path given at construction.
    bool Save();

private:
    IAVSource* importer_ = nullptr;
    ISimpleEditTimeLine* timeline_ = nullptr;
    QString path_;
};
