#include "ckmtimelinebuilder.h"

#include "kmreleaseinterface.h"

#include <QFile>

CKMTimelineBuilder::CKMTimelineBuilder(IAVManager* manager, const QString& path) : path_(path)
{
    if (!manager)
        return;
    importer_ = manager->CreateImporter("SimpleEditImporter");
    if (!importer_)
        return;
    if (QFile::exists(path_))
        QFile::remove(path_);
    timeline_ = static_cast<ISimpleEditTimeLine*>(importer_->QueryInterface("ISimpleEditTimeLine"));
    if (timeline_)
        timeline_->Reset();
}

CKMTimelineBuilder::~CKMTimelineBuilder()
{
    KMReleaseInterface(importer_);
}

void CKMTimelineBuilder::AddTimeline(const QString& seixPath)
{
    if (!timeline_)
        return;
    const std::string source = seixPath.toUtf8().toStdString();
    KMClipDescriptor clip{};
    clip.source = source.c_str();
    clip.importer = "SimpleEditImporter";
    clip.startMs = 0;
    clip.endMs = -1;
    timeline_->AddClip(-1, &clip);
}

bool CKMTimelineBuilder::Save()
{
    return timeline_ && timeline_->Save(path_.toUtf8().constData());
}
