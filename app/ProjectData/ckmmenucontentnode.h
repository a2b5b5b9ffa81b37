// CKMMenuContentNode: ties a button of a menu page to the title or chapter
// it stands for, and holds the pages below it (a title's chapter pages).
#pragma once

#include <QString>

#include <vector>

class CKMMenuItem;
class CKMMenuVisibleElem;
class CKMTitleItem;
class CKMChapterItem;

class CKMMenuContentNode {
public:
    // Kind 0 stands for a title, kind 1 for a chapter of that title.
    CKMMenuContentNode(int32_t kind, CKMTitleItem* title, CKMChapterItem* chapter = nullptr)
        : kind_(kind), title_(title), chapter_(chapter)
    {
    }
    CKMMenuContentNode(const CKMMenuContentNode&) = delete;
    CKMMenuContentNode& operator=(const CKMMenuContentNode&) = delete;
    ~CKMMenuContentNode() { DeletePages(); }

    // Stores the name and shows it as the thumbnail button's title text.
    void SetName(const QString& name);
    QString GetName() const { return name_; }
    void SetButton(CKMMenuVisibleElem* button) { button_ = button; }
    CKMMenuVisibleElem* GetButton() const { return button_; }
    int32_t GetKind() const { return kind_; }
    CKMTitleItem* GetTitle() const { return title_; }
    CKMChapterItem* GetChapter() const { return chapter_; }
    std::vector<CKMMenuItem*>& Pages() { return pages_; }
    void DeletePages();

private:
    std::vector<CKMMenuItem*> pages_;
    CKMMenuVisibleElem* button_ = nullptr;
    QString name_;
    int32_t kind_;
    CKMTitleItem* title_;
    CKMChapterItem* chapter_;
};
