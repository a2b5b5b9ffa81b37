/*
 * Lists menu texts, slideshow captions and active video text watermarks that contain characters
 * the chosen font cannot draw. Titles come from the project's non-empty titles and menu pages from
 * the manager's output pages for the menu mode. Each hit becomes one line with the text and its
 * code points, added only once.
 */
#include "ckmoutputtexts.h"

#include "ckmfontcoverage.h"
#include "ckmmenuitem.h"
#include "ckmmenumgr.h"
#include "ckmmenutext.h"
#include "ckmpicgroupitem.h"
#include "ckmpicitem.h"
#include "ckmprojectdata.h"
#include "ckmtitleitem.h"
#include "ckmvideoitem.h"

#include <QFont>

#include <vector>

namespace {
void Check(const QString& text, const QFont& font, QStringList& lines)
{
    // Blank texts are skipped, since nothing is drawn for them.
    if (text.trimmed().isEmpty())
        return;
    const QString missing = CKMFontCoverage::Undrawable(text, font);
    if (missing.isEmpty())
        return;
    const QString line =
        QString::fromUtf8("\u201C%1\u201D (%2)").arg(text.simplified(), CKMFontCoverage::CodePoints(missing));
    // Duplicates are removed by the whole line, so the same text with another missing set appears
    // separately.
    if (!lines.contains(line))
        lines << line;
}
} // namespace

QStringList CKMOutputTexts::Undrawable(CKMProjectData* project, CKMMenuMgr* menus, int menuMode)
{
    QStringList lines;
    if (project) {
        std::vector<CKMTitleItem*> titles;
        project->GetNonEmptyTitles(titles);
        for (CKMTitleItem* title : titles)
            for (int32_t i = 0; i < title->GetSourceCount(); ++i) {
                IKMSourceItem* source = title->GetSource(i);
                // Watermarks count only when switched on; picture groups are checked caption by
                // caption with each picture's own font.
                if (auto* video = dynamic_cast<CKMVideoItem*>(source)) {
                    if (video->IsTextWatermarkOn())
                        Check(video->GetWatermarkText(), QFont(video->GetTextFontFamily()), lines);
                } else if (auto* show = dynamic_cast<CKMPicGroupItem*>(source)) {
                    for (CKMPicItem* picture : show->GetPictureList())
                        Check(picture->GetText(), picture->GetCaptionFont(), lines);
                }
            }
    }
    if (menus)
        for (CKMMenuItem* page : menus->OutputPages(menuMode))
            for (CKMMenuText* text : page->GetTextElements())
                Check(text->GetText(), text->GetFont(), lines);
    return lines;
}
