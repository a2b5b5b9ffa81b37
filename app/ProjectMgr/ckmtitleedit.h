// CKMTitleEdit: one request's edit of the sources of titles (clips deleted,
// moved within or across titles, added, edited, a stream chosen, a
// slideshow edited, files read again, titles deleted). Each title's
// chapters follow once, when the edit ends; the user hears of the chapters
// they placed that were lost; and only then is the menu told, once for
// each title, so its pages are made from the chapters the title has after
// the edit and never keep one it no longer has.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class CKMMediaSrcMgr;
class CKMTitleItem;

class CKMTitleEdit {
public:
    // What becomes of the chapters' pictures when the edit ends.
    enum class Pictures {
        GrabNow,        // grabbed here, from the sources as they are
        SourcesRemade,  // the sources' pictures were made again: every
                        // chapter's is taken anew, on the worker thread
        Left,           // left as they are: nothing changed, or the
                        // import running makes them at its end
    };

    explicit CKMTitleEdit(CKMMediaSrcMgr* manager);
    // Ends what was not ended (a failure part of the way).
    ~CKMTitleEdit();
    CKMTitleEdit(const CKMTitleEdit&) = delete;
    CKMTitleEdit& operator=(const CKMTitleEdit&) = delete;

    // Before the first change to the title's sources.
    void Add(CKMTitleItem* title);
    // The title is about to be deleted: nothing follows in it, and the menu
    // hears that it went.
    void Delete(CKMTitleItem* title);
    // Lines for the chapters lost, said with the rest of what a re-reading
    // of files changed, instead of in a message of their own.
    void SayLostIn(QStringList* lines) { lostLines_ = lines; }
    void End(Pictures pictures = Pictures::GrabNow);
    // The titles whose edit ended (deleted ones left out).
    const std::vector<CKMTitleItem*>& Ended() const { return ended_; }

    // What the user reads of `count` chapters they placed that an edit
    // removed, and of those a file read again no longer reaches.
    static QString LostText(const QString& title, int32_t count);
    static QString PastEndText(const QString& title, int32_t count);

private:
    CKMMediaSrcMgr* manager_;
    std::vector<CKMTitleItem*> titles_, ended_;
    QStringList deleted_;
    QStringList* lostLines_ = nullptr;
};
