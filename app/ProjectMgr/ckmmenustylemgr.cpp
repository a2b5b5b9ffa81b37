/*
 * Reads the template list from the engine's pattern interface and collects the thumbnail and
 * switch button styles from its common buttons. It then picks the current template by the guid
 * saved in settings, and writes the choice back to settings, on load and on destruction.
 * SwitchStyle resolves a template in the engine's list, loads its record and announces the change.
 * SetPatternInterface must come before LoadStyles, and SetSettings before it for the saved choice
 * to apply.
 */
#include "ckmmenustylemgr.h"

#include "base_exception.h"

#include <cstring>

namespace {
const char kSource[] = "ProjectMgr/ckmmenustylemgr";

QString Utf8(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

bool SameId(const char* a, const char* b)
{
    return a && b && strcmp(a, b) == 0;
}
} // namespace

CKMMenuStyleMgr::CKMMenuStyleMgr(QObject* parent) : QObject(parent)
{
    // Registering by name lets these types travel through queued signal-slot connections.
    qRegisterMetaType<SinglePatternID>("SinglePatternID");
    qRegisterMetaType<SinglePatternID*>("SinglePatternID*");
    qRegisterMetaType<SinglePatternIDList_t>("SinglePatternIDList_t");
}

CKMMenuStyleMgr::~CKMMenuStyleMgr()
{
    // Saves the current template's guid so the next LoadStyles picks it again.
    if (current_ && settings_)
        settings_->menuTempalteID = Utf8(current_->guid);
}

void CKMMenuStyleMgr::LoadStyles(const QString& folder)
{
    styles_.clear();
    thumbnailStyles_.clear();
    for (auto& list : switchStyles_)
        list.clear();
    // State is cleared before the interface check, so without one everything stays empty and no
    // list signal goes out.
    current_ = nullptr;
    record_ = nullptr;
    engineList_ = nullptr;
    if (!pattern_)
        return;
    pattern_->SetTemplateFolder(folder.toUtf8().constData());
    engineList_ = pattern_->GetPatternList();
    if (engineList_)
        for (uint32_t i = 0; i < engineList_->count; ++i)
            styles_.push_back(engineList_->entries[i]);
    emit signal_refreshStyleList(styles_);

    if (CommonButtonsInfo* buttons = pattern_->LoadCommonButtons()) {
        for (int32_t i = 0; i < buttons->sonVideoBtns.count; ++i) {
            SonVideoBtn* record = &buttons->sonVideoBtns.items[i];
            thumbnailStyles_.push_back(
                {Utf8(record->backPict.BackPictPath), record, Utf8(record->backPict.relSubPictMaskPath)});
        }
        for (int32_t i = 0; i < buttons->switchBtns.count; ++i) {
            SwitchBtn* record = &buttons->switchBtns.items[i];
            int32_t function = record->basic.eBtnFunction;
            // Only functions 7 to 10 have a list; for example, function 9 goes to
            // switchStyles_[2]. Other switch buttons are not offered.
            if (function >= 7 && function <= 10)
                switchStyles_[function - 7].push_back({Utf8(record->backPict.BackPictPath), record, function});
        }
    }

    if (styles_.empty())
        return;
    // Falls back to the first template when the saved guid is empty, absent or unmatched; SameId
    // treats null as no match.
    current_ = &styles_.front();
    QByteArray saved = settings_ ? settings_->menuTempalteID.toUtf8() : QByteArray();
    for (SinglePatternID& style : styles_)
        if (SameId(style.guid, saved.constData())) {
            current_ = &style;
            break;
        }
    if (settings_)
        settings_->menuTempalteID = Utf8(current_->guid);
}

bool CKMMenuStyleMgr::SwitchStyle(SinglePatternID style)
{
    try {
        current_ = nullptr;
        // Compares guid pointers, not their text, so the style must carry a guid from the engine's
        // list; the last match wins.
        for (uint32_t i = 0; engineList_ && i < engineList_->count; ++i)
            if (engineList_->entries[i].guid == style.guid)
                current_ = &engineList_->entries[i];
        if (!current_ || !pattern_)
            KALVO_THROW(10021003, "Bad pointer", kSource);
        record_ = pattern_->LoadPattern(current_->guid);
        if (!record_)
            KALVO_THROW(10021003, "Bad pointer", kSource);
        // Both signals go out only once a record is loaded; any failure is caught below and
        // returns false.
        emit signal_MenuStyleChanged();
        emit signal_MenuStyleChanged(current_);
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

void CKMMenuStyleMgr::slot_queryStyleList()
{
    emit signal_refreshStyleList(styles_);
}

void CKMMenuStyleMgr::slot_queryCurStyle(SinglePatternID** style)
{
    if (style)
        *style = current_;
}

void CKMMenuStyleMgr::slot_querySwitchBtnStyleList(CKMSwithBtnStyleList_t& list, int function)
{
    // Other function values leave the caller's list unchanged.
    if (function >= 7 && function <= 10)
        list = switchStyles_[function - 7];
}
