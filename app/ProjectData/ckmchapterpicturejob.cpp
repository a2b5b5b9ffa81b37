#include "ckmchapterpicturejob.h"

#include "base_exception.h"
#include "ckmavbasegrappic.h"
#include "ckmchapteritem.h"
#include "ckmtimelinebuilder.h"
#include "ckmtitleitem.h"

#include <QFile>

namespace {
const char* const kSource = "ProjectData\\ckmchapterpicturejob";

struct SourceReleaser {
    void operator()(IAVSource* s) const { s->Release(); }
};
struct PlaySourceReleaser {
    void operator()(IAVPlaySource* p) const { p->Release(); }
};
} // namespace

std::unique_ptr<CKMChapterPictureJob> CKMChapterPictureJob::Take(CKMTitleItem* title)
{
    // Chapters made one per source copy their sources' pictures; the ones
    // the user placed are grabbed, whatever the mode.
    if (!title || title->GetChapterCount() == 0 || (title->GetChapterMode() == 0 && title->GetLayout().chaptersByMode))
        return nullptr;
    std::unique_ptr<CKMChapterPictureJob> job(new CKMChapterPictureJob);
    if (!job->folder_.isValid())
        return nullptr;
    job->title_ = title;
    job->revision_ = title->GetRevision();
    // The sources' timelines as they stand now, composed as the disc's title
    // is, so the pictures show the sources in their shape between the bars
    // the disc gives them, as the chapter menus' buttons play them. The job
    // writes its own copies, so a later edit or a deleted item cannot change
    // them under the grabs.
    job->sourceTimelines_ = title->ComposedSourceTimelines();
    job->wide_ = title->GetWideFlag() != 0;
    job->rows_ = title->GetTVStandard() == 1 ? 480 : 576;
    for (int32_t i = 1; i < title->GetChapterCount(); ++i)
        job->startsMs_.push_back(title->GetChapterAt(i)->GetStartTime().GetMilliseconds());
    job->pictures_.assign(job->startsMs_.size(), QString());
    return job;
}

void CKMChapterPictureJob::Run(IAVManager* manager, const std::atomic<bool>* cancel)
{
    auto stopped = [cancel] { return cancel && cancel->load(); };
    if (startsMs_.empty() || stopped())
        return;
    try {
        if (!manager)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        const QString timelinePath = folder_.filePath("title.seix");
        {
            CKMTimelineBuilder builder(manager, timelinePath);
            if (!builder.Timeline())
                KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
            for (size_t i = 0; i < sourceTimelines_.size(); ++i) {
                const QString path = folder_.filePath(QString("source%1.seix").arg(i));
                QFile file(path);
                if (!file.open(QIODevice::WriteOnly) || file.write(sourceTimelines_[i]) != sourceTimelines_[i].size())
                    KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
                file.close();
                builder.AddTimeline(path);
            }
            // The disc's frame, as the composed title renders at.
            builder.Timeline()->SetOutputSize(720, rows_, 0);
            if (!builder.Save())
                KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        }
        std::unique_ptr<IAVSource, SourceReleaser> importer(manager->CreateImporter("SimpleEditImporter"));
        if (!importer || !importer->Open(timelinePath.toUtf8().constData()))
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        std::unique_ptr<IAVPlaySource, PlaySourceReleaser> play(importer->CreatePlaySource(0, 0, -1));
        if (!play)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        for (size_t i = 0; i < startsMs_.size() && !stopped(); ++i) {
            try {
                const QString picture = folder_.filePath(QString("chapter%1.png").arg(i + 1));
                CKMAVBaseGrapPic grabber(play.get(), false);
                // Both steps report their own failure: the chapter keeps its
                // old picture rather than a half-written one.
                if (!grabber.GrabFrame(startsMs_[i]) ||
                    !grabber.SaveImage(picture.toUtf8().constData(), 5, 720, wide_ ? 404 : 540))
                    KALVO_THROW_PENDING_OR(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
                pictures_[i] = picture;
            }
            KALVO_CATCH_ALL(kSource)
        }
    }
    KALVO_CATCH_ALL(kSource)
}

bool CKMChapterPictureJob::ApplyTo(CKMTitleItem* title) const
{
    if (!title || title != title_ || title->GetRevision() != revision_ ||
        title->GetChapterCount() != static_cast<int32_t>(startsMs_.size()) + 1)
        return false;
    title->GetChapterAt(0)->CopyThumbnailFrom(title->GetThumbnailPath());
    for (size_t i = 0; i < pictures_.size(); ++i)
        if (!pictures_[i].isEmpty())
            title->GetChapterAt(static_cast<int32_t>(i) + 1)->CopyThumbnailFrom(pictures_[i]);
    return true;
}

int32_t CKMChapterPictureJob::PicturesMade() const
{
    int32_t made = 0;
    for (const QString& p : pictures_)
        made += !p.isEmpty();
    return made;
}
