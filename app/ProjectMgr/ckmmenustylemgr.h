// CKMMenuStyleMgr: the list of menu templates read through the engine's
// template reader, the current template and its record, and the button
// styles the menu editor offers.
#pragma once

#include "dvdpattern.h"
#include "cappsetting.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <vector>

typedef std::vector<SinglePatternID> SinglePatternIDList_t;

// A thumbnail button style: name holds the record's background picture path, picture its
// sub-picture mask path.
struct CKMThumbnailBtnStyle {
    QString name;
    // Points into the common buttons data the pattern interface returned.
    SonVideoBtn* record = nullptr;
    QString picture;
};
typedef std::vector<CKMThumbnailBtnStyle> CKMThumbnailBtnStyleList_t;

struct CKMSwitchBtnStyle {
    QString name;
    SwitchBtn* record = nullptr;
    // The button's function code, 7 to 10; its list in switchStyles_ is at function minus 7.
    int32_t function = 0;
};
typedef std::vector<CKMSwitchBtnStyle> CKMSwithBtnStyleList_t;

// Declared so these types fit in QVariant and, with the constructor's registration, pass through
// queued connections.
Q_DECLARE_METATYPE(SinglePatternID)
Q_DECLARE_METATYPE(SinglePatternID*)
Q_DECLARE_METATYPE(SinglePatternIDList_t)

class CKMMenuStyleMgr : public QObject {
    Q_OBJECT

public:
    explicit CKMMenuStyleMgr(QObject* parent = nullptr);
    ~CKMMenuStyleMgr() override;

    void SetPatternInterface(AVBased::IDVDPattern* pattern) { pattern_ = pattern; }
    void SetSettings(CAppSetting* settings) { settings_ = settings; }
    void LoadStyles(const QString& folder);
    SinglePatternID* GetCurrentStyle() const { return current_; }
    DVDPatternInfo* GetCurrentPattern() const { return record_; }
    // Same as SwitchStyle, including its signals.
    bool SelectStyle(SinglePatternID style) { return SwitchStyle(style); }
    bool SwitchStyle(SinglePatternID style);
    const SinglePatternIDList_t& GetStyleList() const { return styles_; }

signals:
    void signal_MenuStyleChanged();
    void signal_MenuStyleChanged(SinglePatternID* style);
    void signal_refreshStyleList(SinglePatternIDList_t styles);

public slots:
    void slot_queryStyleList();
    void slot_queryCurStyle(SinglePatternID** style);
    void slot_switchStyle(SinglePatternID style) { SwitchStyle(style); }
    void slot_querySwitchBtnStyleList(CKMSwithBtnStyleList_t& list, int function);
    void slot_queryThumbnailBtnStyleList(CKMThumbnailBtnStyleList_t& list) { list = thumbnailStyles_; }

private:
    AVBased::IDVDPattern* pattern_ = nullptr;
    // The engine's own list. SwitchStyle looks templates up here, so current_ may point into it.
    PatternIDList* engineList_ = nullptr;
    SinglePatternIDList_t styles_;
    // Points into styles_ after LoadStyles, or into the engine's list after SwitchStyle; null when
    // there is no template.
    SinglePatternID* current_ = nullptr;
    // Set only by SwitchStyle; LoadStyles resets it to null.
    DVDPatternInfo* record_ = nullptr;
    CKMThumbnailBtnStyleList_t thumbnailStyles_;
    CKMSwithBtnStyleList_t switchStyles_[4];
    CAppSetting* settings_ = nullptr;
};
