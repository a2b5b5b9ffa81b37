/*
 * Turns the project, its menu pages and the chosen output options into an engine disc project
 * file, with an encoding profile written next to it. Options come from CAppSetting in the
 * constructor, are checked against their allowed values, and go back in the destructor.
 * BuildProject is the entry point: DoBuild clones and adjusts the PAL or NTSC profile, fills the
 * engine project through its setters, and saves it. Menu pages become menu program chains and
 * titles become title program chains. Each source is wrapped in a .seix file held in buildFiles_
 * until the next build or destruction, and menu geometry and chapter pages are checked before
 * anything is written.
 */
#include "ckmoutputmgr.h"

#include "base_exception.h"
#include "ckmchapteritem.h"
#include "ckmmenuitem.h"
#include "ckmmenumgr.h"
#include "ckmmenucontentnode.h"
#include "ckmmenubutton.h"
#include "ckmneededfiles.h"
#include "ckmoutputtexts.h"
#include "ckmprojectdata.h"
#include "ckmtitleitem.h"
#include "held_files.h"
#include "kmmediaselection.h"
#include "sysutils.h"
#include "tessar.h"
#include "utility.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace {
const char kSource[] = "ProjectMgr/ckmoutputmgr";

// Returns the pointer unchanged, or throws with "Bad pointer: " and the given name when it is
// null, so that call chains can check each step inline.
template <typename T>
T* Checked(T* object, const char* what)
{
    if (!object)
        KALVO_THROW(10021003, std::string("Bad pointer: ") + what, kSource);
    return object;
}

// One button's action, passed to ISetButton::SetFunction in field order, with a constant 0 put
// between isMenu and pgc.
struct ButtonFunction {
    uint32_t function;
    uint8_t vts;
    uint8_t isMenu;
    uint8_t pgc;
    uint8_t chapter;
};

// Buttons the tables do not list go back to the main menu.
const ButtonFunction kNeutral{8, 0, 1, 1, 0};

// Clamps to 0..255 before narrowing, so a count of 300 becomes 255 and a negative index becomes 0
// instead of wrapping.
uint8_t Byte(int value)
{
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}
} // namespace

CKMOutputMgr::CKMOutputMgr(CAppSetting* settings, QObject* parent) : QObject(parent), settings_(settings)
{
    // At least 1 even when the processor count is reported as 0 or negative.
    cores_ = std::max(1, KalvoBased::get_processor_count());
    LoadSettings();
}

CKMOutputMgr::~CKMOutputMgr()
{
    // Both temp files are removed here, so their paths are only good while this object lives.
    QFile::remove(projectFile_.Path());
    QFile::remove(profileFile_.Path());
    buildFiles_.clear();
    SaveSettings();
}

void CKMOutputMgr::SetMenuMgr(CKMMenuMgr* menus)
{
    menus_ = menus;
    // Only the new manager is connected; a manager set earlier keeps any connection it already
    // had.
    if (menus)
        connect(menus, &CKMMenuMgr::signal_DVDRatioChanged, this, &CKMOutputMgr::slot_DVDRatioChanged);
}

void CKMOutputMgr::LoadSettings()
{
    if (!settings_)
        return;
    CAppSetting& s = *settings_;
    // An empty or unwritable saved path falls back to the setting's default, before outputPath_
    // copies it.
    if (s.outputPath.isEmpty() || !IsDirWritable(s.outputPath.toUtf8().constData()))
        s.resetOutputPath();
    outputPath_ = s.outputPath;
    // Out of range rates are replaced, for example 1500 or 12000 becomes 5000.
    if (s.outputBitrate < 2000 || s.outputBitrate > 9000)
        s.outputBitrate = 5000;
    bitrate_ = s.outputBitrate;
    disc_ = s.outputEnableDisc;
    iso_ = s.outputEnableISO;
    folder_ = s.outputEnableFolder;
    // Replaces a value not in the allowed list with the fallback inside the settings object
    // itself, then returns it. For example, 4 saved channels becomes 2, and SaveSettings later
    // writes 2 back.
    auto within = [](int& value, std::initializer_list<int> allowed, int fallback) {
        if (std::find(allowed.begin(), allowed.end(), value) == allowed.end())
            value = fallback;
        return value;
    };
    tvStandard_ = within(s.outputDVDStandard, {0, 1}, 0);
    channels_ = within(s.outputChannels, {1, 2, 6}, 2);
    ratio_ = within(s.dvdDisplayRatio, {0, 1}, 0);
    playbackStart_ = within(s.dvdStartMenu, {0, 1}, 0);
    playMode_ = within(s.dvdPlayMode, {0, 1, 2, 3}, 0);
    optimizeMode_ = within(s.dvdOptimizeMode, {0, 1}, 0);
}

void CKMOutputMgr::SaveSettings()
{
    if (!settings_)
        return;
    CAppSetting& s = *settings_;
    s.outputPath = outputPath_;
    s.outputBitrate = bitrate_;
    s.outputEnableDisc = disc_;
    s.outputEnableISO = iso_;
    s.outputEnableFolder = folder_;
    s.outputDVDStandard = tvStandard_;
    s.outputChannels = channels_;
    s.dvdStartMenu = playbackStart_;
    s.dvdPlayMode = playMode_;
    s.dvdOptimizeMode = optimizeMode_;
}

int CKMOutputMgr::GetCreateMode() const
{
    // For example, disc on, ISO off and folder on gives 5; only folder gives 0, the value also
    // used when nothing is on.
    if (disc_)
        return iso_ ? (folder_ ? 6 : 4) : (folder_ ? 5 : 3);
    return iso_ ? (folder_ ? 2 : 1) : 0;
}

int CKMOutputMgr::SnapAudioBitrate(int kbps)
{
    // Snaps to the nearest listed rate, and a tie goes to the higher one. 150 lies 22 from 128 and
    // 42 from 192, so it gives 128; 160 lies 32 from each, so it gives 192. Anything above 320
    // gives 320.
    static const int allowed[] = {96, 128, 192, 256, 320};
    if (kbps <= allowed[0])
        return allowed[0];
    for (size_t i = 1; i < sizeof allowed / sizeof allowed[0]; ++i)
        if (kbps <= allowed[i])
            return kbps - allowed[i - 1] < allowed[i] - kbps ? allowed[i - 1] : allowed[i];
    return 320;
}

int CKMOutputMgr::AudioBitrateFor(int baseKbps, int outputKbps)
{
    double f = 1.0;
    // Whole thousands of the output rate: 5000 gives k = 5 and f = 1 + 3 × 0.15 = 1.45, so a base
    // of 192 gives 278, which snaps to 256. Outside 2..9 the base is used unscaled.
    int k = outputKbps / 1000;
    if (k >= 2 && k <= 9)
        f = 1.0 + (k - 2) * 0.15;
    return SnapAudioBitrate(static_cast<int>(f * baseKbps));
}

void CKMOutputMgr::PrepareProfile()
{
    // Standard 0 uses the PAL profile and any other value uses NTSC. The shared profile is cloned
    // so that each build changes only its own copy.
    IProfile* profile = tvStandard_ == 0 ? pal_ : ntsc_;
    if (!profile)
        KALVO_THROW(10021003, tvStandard_ == 0 ? "No PAL encoding profile" : "No NTSC encoding profile", kSource);
    IProfile* s = Checked(profile->Clone(), "profile copy");
    try {
        IAudioSettings* audio = Checked(s->GetAudioSettings(), "audio settings");
        IPictureSettings* video = Checked(s->GetPictureSettings(), "video settings");
        QStringList rates;
        // The profile's "AudioBitrate" value is a comma list of rates in bits per second, read by
        // position: first for mono, second for stereo, third for six channels. A missing entry
        // falls back to 128, 192 or 256 kbps.
        if (IProfileValue* value = s->GetValue("AudioBitrate"); value && value->GetText())
            rates = QString::fromUtf8(value->GetText()).split(',', Qt::SkipEmptyParts);
        audio->SetChannels(channels_);
        int base = 192;
        if (channels_ == 1)
            base = rates.size() >= 1 ? rates[0].trimmed().toInt() / 1000 : 128;
        else if (channels_ == 6)
            base = rates.size() >= 3 ? rates[2].trimmed().toInt() / 1000 : 256;
        else
            base = rates.size() >= 2 ? rates[1].trimmed().toInt() / 1000 : 192;
        int a = AudioBitrateFor(base, bitrate_);
        audio->SetBitrate(a * 1000);
        video->SetDisplayAspect(ratio_ == 1 ? "16:9" : "4:3");
        // The video gets what is left of the total: 5000 minus 256 leaves 4744.
        video->SetBitrate(bitrate_ - a);
        if (!s->SaveToFile(profileFile_.Path().toUtf8().constData()))
            KalvoBased::ThrowPendingError();
    } catch (...) {
        s->Release();
        throw;
    }
    s->Release();
}

void CKMOutputMgr::DiscButtonCorners(const QRect& r, int hd, int hp, uint16_t corners[4])
{
    // Columns are kept as they are. Rows are scaled from the page height to the picture height:
    // top 100 on a 480 page becomes 100 × 576 / 480 = 120 for PAL. QRect's right() and bottom()
    // are inclusive, so 1 is added to make them exclusive. Division truncates and negatives become
    // 0.
    corners[0] = static_cast<uint16_t>(std::max(0, r.left()));
    corners[1] = static_cast<uint16_t>(std::max(0, r.top() * hd / hp));
    corners[2] = static_cast<uint16_t>(std::max(0, r.right() + 1));
    corners[3] = static_cast<uint16_t>(std::max(0, (r.bottom() + 1) * hd / hp));
}

QString CKMOutputMgr::WrapExactSeek(const QString& seix)
{
    // Re-saves the selection as a one-clip timeline with exact seeking switched on, at the frame
    // rate of the chosen standard. It returns the new .seix path, whose temp file stays alive in
    // buildFiles_.
    IAVSource* importer = Checked(manager_, "media manager")->CreateImporter("SimpleEditImporter");
    if (!importer)
        KalvoBased::ThrowPendingError();
    try {
        auto* timeline = Checked(static_cast<ISimpleEditTimeLine*>(importer->QueryInterface("ISimpleEditTimeLine")),
                                 "timeline");
        CKMMediaSelection selection;
        selection.Parse(seix.toUtf8().toStdString());
        selection.SetValue("acuracy_seek", "1");
        timeline->AddImageClip(0, selection.ToString(), "SimpleEditImporter", 0, -1, 0, 0);
        timeline->SetFrameRate(tvStandard_ == 0 ? 25.0 : 29.97);
        // Kept in buildFiles_ before saving, so the file still exists when the engine reads it
        // later.
        auto file = std::make_unique<CKMItemTempFile>(".seix");
        QString path = file->Path();
        buildFiles_.push_back(std::move(file));
        if (!timeline->Save(path.toUtf8().constData()))
            KalvoBased::ThrowPendingError();
        importer->Release();
        return path;
    } catch (...) {
        importer->Release();
        throw;
    }
}

void CKMOutputMgr::BuildTitlePGC(CKMTitleItem* title, AVBased::ISetDiscTitle* target)
{
    // The preview plays black for a file that cannot be read; the disc
    // never does.
    const QStringList unreadable = CKMNeededFiles::UnreadableOfTitle(title);
    // Checked before anything is added to the target, so a failing title leaves no half-built
    // program chain.
    if (!unreadable.isEmpty())
        KALVO_THROW(KALVO_ERR_BAD_FILE, "Err: These files cannot be read: " + unreadable.join(", ").toStdString(),
                    kSource);
    AVBased::ISetTitlePGC* pgc = Checked(target->AddTitlePGC(), "title program chain");
    title->SetWideFlag(ratio_);
    title->SetTVStandard(tvStandard_);
    title->SetMode(1);
    if (!title->BuildTimeline())
        KalvoBased::ThrowPendingError();
    // The title's timeline must be built first, because GetTimelinePath names the file it wrote.
    pgc->SetSourcePath(WrapExactSeek(title->GetTimelinePath()).toUtf8().constData());
    // One cell start for each chapter, in milliseconds, in the title's chapter order.
    for (CKMChapterItem* chapter : title->GetChapterList())
        pgc->AddCellStart(static_cast<double>(chapter->GetStartTime().GetMilliseconds()));
}

QStringList CKMOutputMgr::MissingFiles() const
{
    return CKMNeededFiles::Missing(project_, menus_, menuMode_);
}

QStringList CKMOutputMgr::HoldNeededFiles(KalvoBased::CHeldFiles* held) const
{
    std::vector<std::string> paths;
    // Paths are handed to CHeldFiles as UTF-8. The lines it returns, one for each file it could
    // not hold, are passed back as they are.
    for (const QString& path : CKMNeededFiles::Needed(project_, menus_, menuMode_))
        paths.push_back(path.toUtf8().toStdString());
    QStringList refused;
    for (const std::string& line : held->Hold(paths))
        refused << QString::fromUtf8(line.c_str());
    return refused;
}

QStringList CKMOutputMgr::UndrawableTexts() const
{
    return CKMOutputTexts::Undrawable(project_, menus_, menuMode_);
}

// Returns the index of the first title page with a node for this title, or 0 when there is no menu
// manager, no title, or no page lists it.
int CKMOutputMgr::TitlePageOf(CKMTitleItem* title) const
{
    if (!menus_ || !title)
        return 0;
    const std::vector<CKMMenuItem*> pages = menus_->GetTitlePages();
    for (size_t k = 0; k < pages.size(); ++k)
        for (int32_t i = 0; i < pages[k]->GetContentNodeCount(); ++i)
            if (pages[k]->GetContentNodeAt(i)->GetTitle() == title)
                return static_cast<int>(k);
    return 0;
}

void CKMOutputMgr::BuildMenuPGC(CKMMenuItem* page, AVBased::ISetDiscMenu* menu, int pageKind, int index,
                                CKMTitleItem* owner)
{
    AVBased::ISetMenuPGC* pgc = Checked(menu->AddMenuPGC(), "menu program chain");
    page->BuildPlayTimeline();
    // The intro clip is used only when it is enabled and present, otherwise an empty path; the
    // loop clip is always wrapped.
    QString motion = page->IsIntroEnabled() && page->GetIntroSource()
                         ? WrapExactSeek(page->GetIntroSource()->GetFilePath())
                         : QString();
    QString loop = WrapExactSeek(page->GetLoopSource()->GetFilePath());
    pgc->SetMotionSource(motion.toUtf8().constData(), loop.toUtf8().constData());

    // PAL pictures are 576 rows and NTSC 480; hp is the page canvas the rectangles were drawn on.
    const int hd = tvStandard_ == 0 ? 576 : 480;
    const int hp = page->GetCanvasHeight();
    const int titlePages = menus_ ? static_cast<int>(menus_->GetTitlePages().size()) : 0;
    // The 1-based number of the owning title among non-empty titles, and 0 for pages that have no
    // owner.
    const int tn = owner && project_ ? project_->IndexOfNonEmptyTitle(owner) + 1 : 0;
    for (CKMMenuVisibleElem* element : page->GetElements(KM_ELEM_ALL_BUTTONS)) {
        auto* button = static_cast<CKMMenuButton*>(element);
        AVBased::ISetButton* b = Checked(pgc->AddButton(), "button");
        QRect r = element->GetRect();
        uint16_t corners[4];
        DiscButtonCorners(r, hd, hp, corners);
        b->SetPosition(corners[0], corners[1], corners[2], corners[3]);
        // Any button not matched below keeps the neutral action.
        ButtonFunction f = kNeutral;
        int code = button->GetButtonFunction();
        if (pageKind == KM_PAGE_MAIN) {
            if (code == e_BtnPlayAll)
                f = {0, 1, 0, 1, 0};
            else if (code == e_BtnRemarkMenu)
                f = {1, 0, 1, Byte(titlePages + 2), 0};
            else if (code == e_BtnTitleMenu && titlePages > 0) // no title page: stays neutral
                f = {4, 0, 1, 2, 0};
        } else if (pageKind == KM_PAGE_TITLE) {
            if (code == KM_BTN_TITLE_THUMBNAIL || code == KM_BTN_TITLE_THUMBNAIL_ALT) {
                CKMMenuContentNode* node = page->FindContentNode(element);
                CKMTitleItem* title = node ? node->GetTitle() : nullptr;
                int number = title && project_ ? project_->IndexOfNonEmptyTitle(title) + 1 : 0;
                // A title button opens chapter pages only when chapter menus are on, the title has
                // more than one chapter (or the optimize mode is 1), and its node actually has
                // pages. Otherwise it plays the title.
                bool chapterMenu =
                    menuMode_ == 2 && title && (title->GetChapterCount() > 1 || optimizeMode_ == 1) &&
                    !node->Pages().empty();
                f = {chapterMenu ? 5u : 2u, Byte(number), 0, 1, 0};
            } else if (code == e_BtnPreviousPage) {
                // Title page k is menu k+2, so the previous page is index+1 and the next is
                // index+3. On page 1 (index 0), previous leads to menu 1.
                f = {6, 0, 1, Byte(index + 1), 0};
            } else if (code == e_BtnNextPage) {
                f = {7, 0, 1, Byte(index + 3), 0};
            } else if (code == e_BtnBack) {
                f = {8, 0, 1, 1, 0};
            } else if (code == e_BtnMainMenu) {
                // The main menu (the video manager's first), as its name
                // says and the preview shows, not the first title page.
                f = {8, 0, 1, 1, 0};
            }
        } else if (pageKind == KM_PAGE_CHAPTER) {
            if (code == KM_BTN_CHAPTER_THUMBNAIL) {
                CKMMenuContentNode* node = page->FindContentNode(element);
                // The chapter's 1-based position in the owner's current list, or 0 when the node's
                // chapter is no longer there.
                int chapter = 0;
                if (node && owner) {
                    CKMChapterItemList_t chapters = owner->GetChapterList();
                    auto at = std::find(chapters.begin(), chapters.end(), node->GetChapter());
                    chapter = at == chapters.end() ? 0 : static_cast<int>(at - chapters.begin()) + 1;
                }
                f = {3, Byte(tn), 0, 1, Byte(chapter)};
            } else if (code == e_BtnPreviousPage) {
                // Chapter page j is menu j+1 of its title's menu set, so the previous page is
                // index and the next is index+2.
                f = {6, Byte(tn), 1, Byte(index), 0};
            } else if (code == e_BtnNextPage) {
                f = {7, Byte(tn), 1, Byte(index + 2), 0};
            } else if (code == e_BtnBack) {
                // Back to the title page that lists this title (the first
                // title page is the video manager's second menu).
                f = {8, 0, 1, Byte(TitlePageOf(owner) + 2), 0};
            } else if (code == e_BtnMainMenu) {
                // The main menu, not this title's first chapter page.
                f = {8, 0, 1, 1, 0};
            }
        }
        b->SetFunction(f.function, f.vts, f.isMenu, 0, f.pgc, f.chapter);
    }
    // Layers are drawn at 720 columns by the picture height, after every button is placed.
    page->RenderHighlightLayers(720, hd);
    pgc->SetButtonGroup(page->GetHighlightLayer1Path().toUtf8().constData(),
                        page->GetHighlightLayer2Path().toUtf8().constData(),
                        page->GetHighlightLayer3Path().toUtf8().constData(), 0.0, -1.0);
}

void CKMOutputMgr::CheckMenuGeometry(int menuMode) const
{
    // Every page the disc gets, laid out as the canvas shows it and as the
    // menu stage will draw it: a button off the picture fails there, after
    // every title was encoded, so it is refused before anything starts.
    std::vector<std::pair<QString, CKMMenuItem*>> pages{{"the main menu", menus_->GetMainMenu()}};
    const std::vector<CKMMenuItem*> titlePages = menus_->GetTitlePages();
    for (size_t k = 0; k < titlePages.size(); ++k) {
        pages.push_back({QString("title page %1").arg(k + 1), titlePages[k]});
        // Chapter pages count only in menu mode 2, the only mode in which DoBuild writes them.
        for (int32_t i = 0; menuMode == 2 && i < titlePages[k]->GetContentNodeCount(); ++i) {
            CKMMenuContentNode* node = titlePages[k]->GetContentNodeAt(i);
            for (size_t j = 0; j < node->Pages().size(); ++j)
                pages.push_back({QString("chapter page %1 of \"%2\"").arg(j + 1).arg(node->GetName()),
                                 node->Pages()[j]});
        }
    }
    if (menus_->IsRemarkMenuEnabled() && menus_->GetRemarkMenu())
        pages.push_back({"the remark menu", menus_->GetRemarkMenu()});
    QStringList faults;
    for (const auto& [name, page] : pages) {
        // Texts are fitted first, so the check sees the layout that will be drawn and not the
        // stored one.
        page->FitTextsToPage();
        for (const QString& button : page->ButtonsOffPage())
            faults << QString("%1 on %2").arg(button, name);
    }
    // Every offending button on every page is collected before throwing, so the user sees all of
    // them at once.
    if (!faults.isEmpty())
        KALVO_THROW(10021008,
                    QString("These menu buttons reach past the edge of the menu picture:\n%1\nMove, shrink or "
                            "shorten them on the Menu page, then start again.")
                        .arg(faults.join("\n"))
                        .toStdString(),
                    kSource);
}

bool CKMOutputMgr::ChapterPagesInStep(CKMMenuContentNode* node)
{
    // Chapter pointers are compared, never followed: a page out of step may
    // name chapters an edit deleted.
    const CKMChapterItemList_t chapters = node->GetTitle()->GetChapterList();
    // A node without pages matches only a title that has no chapters.
    if (node->Pages().empty())
        return chapters.empty();
    // n counts entries across all pages in order. With 3 chapters, pages of 2 and 1 entries reach
    // n = 3 and match. Pages of 2 and 2 fail at the fourth entry, because n = 3 is past the list.
    size_t n = 0;
    for (CKMMenuItem* page : node->Pages()) {
        for (int32_t i = 0; i < page->GetContentNodeCount(); ++i, ++n) {
            CKMMenuContentNode* entry = page->GetContentNodeAt(i);
            if (n >= chapters.size() || entry->GetChapter() != chapters[n] || !entry->GetButton())
                return false;
        }
        // A chapter thumbnail button with no content node behind it also counts as out of step.
        for (CKMMenuVisibleElem* element : page->GetElements(KM_ELEM_ALL_BUTTONS))
            if (static_cast<CKMMenuButton*>(element)->GetButtonFunction() == KM_BTN_CHAPTER_THUMBNAIL &&
                !page->FindContentNode(element))
                return false;
    }
    return n == chapters.size();
}

void CKMOutputMgr::BringChapterPagesInStep()
{
    // Only applies when chapter menus are on and a menu template is loaded.
    if (!menus_ || !menus_->GetMainMenu() || menus_->IsMenuDisabled() || menuMode_ != 2)
        return;
    QStringList faults;
    for (CKMMenuItem* page : menus_->GetTitlePages())
        for (int32_t i = 0; i < page->GetContentNodeCount(); ++i) {
            CKMMenuContentNode* node = page->GetContentNodeAt(i);
            if (!node->GetTitle() || ChapterPagesInStep(node))
                continue;
            // Rebuilds the pages, then checks again. It throws only if pages still exist and still
            // do not match, since no pages at all is accepted.
            menus_->RemakeChapterPages(node->GetTitle());
            // A template without room for chapters makes no chapter pages:
            // the title's button then plays the title.
            if (!ChapterPagesInStep(node) && !node->Pages().empty())
                faults << node->GetName();
        }
    if (!faults.isEmpty())
        KALVO_THROW(10021008,
                    QString("The chapter menus of these titles do not match their chapters:\n%1\nChoose the menu "
                            "template again on the Menu page, or turn the chapter menus off, then start again.")
                        .arg(faults.join("\n"))
                        .toStdString(),
                    kSource);
}

void CKMOutputMgr::BuildProject()
{
    // An old file must never be taken for this build's result.
    QFile::remove(projectFile_.Path());
    try {
        DoBuild();
    } catch (...) {
        QFile::remove(projectFile_.Path());
        throw;
    }
    if (!QFile::exists(projectFile_.Path()))
        KALVO_THROW(10021008, "Unexpected error", kSource);
}

void CKMOutputMgr::DoBuild()
{
    // The ratio is taken from the menu manager when one is set, so the profile's aspect and the
    // title flags agree with the menu pages.
    if (menus_)
        ratio_ = menus_->GetDVDRatio();
    // Drops the previous build's wrapped .seix files before new ones are made.
    buildFiles_.clear();
    Checked(project_, "project");
    // The profile is saved before the project is filled, because base info names the profile file.
    PrepareProfile();
    AVBased::IDiscProject* disc = Checked(discProject_, "engine project");
    AVBased::ISetDiscProject* setter = Checked(disc->GetProjectSetter(), "project setter");
    setter->Clear();
    // Without menu pages (no template) the disc is built without menus.
    int menuMode = menus_ && menus_->GetMainMenu() && !menus_->IsMenuDisabled() ? menuMode_ : 0;
    Checked(setter->GetBaseInfoSetter(), "base information")
        ->SetBaseInfo(static_cast<uint32_t>(menuMode), static_cast<uint32_t>(GetCreateMode()),
                      static_cast<uint32_t>(playMode_), static_cast<uint32_t>(optimizeMode_), Byte(maxTasks_),
                      Byte(cores_), Byte(burnSpeed_), outputPath_.toUtf8().constData(),
                      profileFile_.Path().toUtf8().constData(), label_.toUtf8().constData(),
                      burner_.toUtf8().constData());
    // Chapter pages an edit left behind are made again before any page is
    // measured or written: the disc never gets a button for a chapter the
    // title does not have.
    if (menuMode == 2)
        BringChapterPagesInStep();
    if (menuMode != 0)
        CheckMenuGeometry(menuMode);
    AVBased::ISetVMGM* vmgm = Checked(setter->GetVMGMSetter(), "video manager");
    std::vector<CKMTitleItem*> titles;
    project_->GetNonEmptyTitles(titles);
    if (menuMode == 0) {
        // Without menus, titles go on in project order with no menus at all.
        for (CKMTitleItem* title : titles)
            BuildTitlePGC(title, Checked(setter->AddTitle(), "title"));
    } else {
        AVBased::ISetDiscMenu* menu = Checked(vmgm->GetMenuSetter(), "video manager menu");
        // Menus are added in the order BuildMenuPGC's numbering relies on: main, title pages, then
        // remark.
        BuildMenuPGC(menus_->GetMainMenu(), menu, KM_PAGE_MAIN, 0, nullptr);
        std::vector<CKMMenuItem*> pages = menus_->GetTitlePages();
        int listed = 0;
        for (size_t k = 0; k < pages.size(); ++k) {
            BuildMenuPGC(pages[k], menu, KM_PAGE_TITLE, static_cast<int>(k), nullptr);
            for (int32_t i = 0; i < pages[k]->GetContentNodeCount(); ++i) {
                CKMMenuContentNode* node = pages[k]->GetContentNodeAt(i);
                // The node's own title: two titles may carry the same name.
                CKMTitleItem* title = node->GetTitle() ? node->GetTitle() : project_->FindTitleByName(node->GetName());
                if (!title)
                    continue;
                AVBased::ISetDiscTitle* t = Checked(setter->AddTitle(), "title");
                BuildTitlePGC(title, t);
                ++listed;
                // Chapter pages become the title's own menus, added right after its title program
                // chain.
                if (menuMode != 2)
                    continue;
                for (size_t j = 0; j < node->Pages().size(); ++j)
                    BuildMenuPGC(node->Pages()[j], Checked(t->GetTitleMenuSetter(), "title menu"), KM_PAGE_CHAPTER,
                                 static_cast<int>(j), title);
            }
        }
        // A template whose pages list no title still puts every title on the disc.
        if (listed == 0)
            for (CKMTitleItem* title : titles)
                BuildTitlePGC(title, Checked(setter->AddTitle(), "title"));
        if (menus_->IsRemarkMenuEnabled() && menus_->GetRemarkMenu())
            BuildMenuPGC(menus_->GetRemarkMenu(), menu, KM_PAGE_REMARK, 0, nullptr);
    }
    vmgm->SetFirstPlayNavMode(static_cast<uint32_t>(playbackStart_));
    // The engine writes the project file; BuildProject then checks that it exists.
    if (!disc->Save(projectFile_.Path().toUtf8().constData()))
        KalvoBased::ThrowPendingError();
}
