/*
 * Gathers the outside files a project output reads. AddTitle walks each non-empty title's sources:
 * clips with their replacement sound and picture watermark, and slideshow photos and music.
 * AddPage walks the output menu pages' backgrounds, music and user-chosen thumbnails. Add drops
 * empty paths and duplicates in first-seen order, and Gone keeps those that are not an existing
 * regular file. The unreadable variants also add existing files flagged as unreadable, and map
 * them to time spans in the title.
 */
#include "ckmneededfiles.h"

#include "ckmmenubgframe.h"
#include "ckmmenubgmusic.h"
#include "ckmmenucontentnode.h"
#include "ckmmenuitem.h"
#include "ckmmenumgr.h"
#include "ckmmenuthumbnail.h"
#include "ckmmenuthumbnailbutton.h"
#include "ckmmusicplayitem.h"
#include "ckmpicgroupitem.h"
#include "ckmpicitem.h"
#include "ckmprojectdata.h"
#include "ckmtitleitem.h"
#include "ckmvideoitem.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <vector>

namespace {
void Add(QStringList& files, const QString& path)
{
    // A linear contains check keeps each path once, in the order first met.
    if (!path.isEmpty() && !files.contains(path))
        files << path;
}

void AddThumbnail(CKMMenuThumbnail* thumbnail, QStringList& files)
{
    // 3 a video and 5 a picture the user chose; the other kinds show the
    // title's own pictures or the program's copies.
    if (thumbnail && (thumbnail->GetSourceKind() == 3 || thumbnail->GetSourceKind() == 5))
        Add(files, thumbnail->GetVideoPath());
}
} // namespace

void CKMNeededFiles::AddPage(CKMMenuItem* page, QStringList& files)
{
    if (!page)
        return;
    const CKMMenuBGFrame* bg = page->GetBGFrame();
    // Kind 1 plays the user's video through its timeline; kinds 2 and 3 use
    // the program's picture; kind 0 a template file, or (media type 2) the
    // title's own timeline.
    if (bg->GetKind() == 1 || (bg->GetKind() == 0 && bg->GetMediaType() != 2))
        Add(files, bg->GetRawSourcePath());
    if (page->GetBGMusic()->IsEnabled())
        Add(files, page->GetBGMusic()->GetFilePath());
    // Thumbnails are checked both as free elements and inside thumbnail buttons; Add lists a
    // shared path once.
    for (CKMMenuVisibleElem* element : page->GetElements(KM_ELEM_THUMBNAIL))
        AddThumbnail(dynamic_cast<CKMMenuThumbnail*>(element), files);
    for (CKMMenuVisibleElem* element : page->GetElements(KM_ELEM_ALL_BUTTONS))
        if (auto* button = dynamic_cast<CKMMenuThumbnailButton*>(element))
            AddThumbnail(button->GetThumbnail(), files);
}

void CKMNeededFiles::AddTitle(CKMTitleItem* title, QStringList& files)
{
    // A null title adds nothing.
    for (int32_t i = 0; title && i < title->GetSourceCount(); ++i) {
        IKMSourceItem* source = title->GetSource(i);
        if (auto* video = dynamic_cast<CKMVideoItem*>(source)) {
            Add(files, video->GetFilePath());
            if (video->IsAudioFileOn())
                Add(files, video->GetAudioFilePath());
            if (video->IsPicWatermarkOn())
                Add(files, video->GetPicWatermarkPath());
        } else if (auto* show = dynamic_cast<CKMPicGroupItem*>(source)) {
            for (CKMPicItem* picture : show->GetPictureList())
                Add(files, picture->GetFilePath());
            if (show->IsBGMusicOn())
                Add(files, show->GetMusic()->GetFilePath());
        }
    }
}

QStringList CKMNeededFiles::Needed(CKMProjectData* project, CKMMenuMgr* menus, int menuMode)
{
    QStringList files;
    if (project) {
        std::vector<CKMTitleItem*> titles;
        project->GetNonEmptyTitles(titles);
        for (CKMTitleItem* title : titles)
            AddTitle(title, files);
    }
    if (menus)
        for (CKMMenuItem* page : menus->OutputPages(menuMode))
            AddPage(page, files);
    return files;
}

QStringList CKMNeededFiles::Gone(const QStringList& files)
{
    QStringList missing;
    for (const QString& path : files)
        if (!QFileInfo(path).isFile())
            missing << path;
    return missing;
}

QStringList CKMNeededFiles::Missing(CKMProjectData* project, CKMMenuMgr* menus, int menuMode)
{
    return Gone(Needed(project, menus, menuMode));
}

QStringList CKMNeededFiles::MissingOfTitle(CKMTitleItem* title)
{
    QStringList files;
    AddTitle(title, files);
    return Gone(files);
}

QStringList CKMNeededFiles::UnreadableOfTitle(CKMTitleItem* title)
{
    // Starts from the gone files, then adds those that exist but are flagged unreadable; Add keeps
    // a file that is both only once.
    QStringList files = MissingOfTitle(title);
    for (int32_t i = 0; title && i < title->GetSourceCount(); ++i) {
        IKMSourceItem* source = title->GetSource(i);
        if (auto* video = dynamic_cast<CKMVideoItem*>(source); video && video->CannotBeRead())
            Add(files, video->GetFilePath());
        if (auto* show = dynamic_cast<CKMPicGroupItem*>(source))
            for (CKMPicItem* picture : show->GetPictureList())
                if (picture->CannotBeRead())
                    Add(files, picture->GetFilePath());
    }
    return files;
}

QList<QPair<qint64, qint64>> CKMNeededFiles::UnreadableSpansOfTitle(CKMTitleItem* title)
{
    QList<QPair<qint64, qint64>> spans;
    for (int32_t i = 0; title && i < title->GetSourceCount(); ++i) {
        IKMSourceItem* source = title->GetSource(i);
        // Each span is measured from where this source begins in the title's timeline.
        const qint64 start = title->StartOfSource(i).GetMilliseconds();
        if (auto* video = dynamic_cast<CKMVideoItem*>(source); video && video->CannotBeRead())
            spans << qMakePair(start, start + CKMTitleItem::EditedLength(source).GetMilliseconds());
        if (auto* show = dynamic_cast<CKMPicGroupItem*>(source)) {
            // Photos follow one another from the slideshow's start. at advances by every photo's
            // duration, readable or not. For example, from 0 with durations 3000 and 2000 and only
            // the second unreadable, the span is [3000, 5000).
            qint64 at = start;
            for (CKMPicItem* picture : show->GetPictureList()) {
                const qint64 length = picture->GetDuration()->GetMilliseconds();
                if (picture->CannotBeRead())
                    spans << qMakePair(at, at + length);
                at += length;
            }
        }
    }
    return spans;
}

QString CKMNeededFiles::UnreadableText(const QString& titleName, const QStringList& files)
{
    // %1 takes the title's name and %2 the files, one per line.
    return QCoreApplication::translate("CKMNeededFiles",
                                       "These files of the title \"%1\" cannot be read: they are gone, or were "
                                       "replaced by files that do not open. The rest of the title plays, with black "
                                       "in their place; put them back or remove them from the project before the "
                                       "output:\n%2")
        .arg(titleName, files.join("\n"));
}
