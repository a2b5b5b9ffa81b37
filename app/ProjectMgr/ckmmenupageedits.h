// CKMMenuPageEdits: what the user gave menu pages in the menu dialogs (a
// background of their own, music, customised thumbnails), taken before the
// manager rebuilds a series of pages and given back to the pages and
// buttons that are there again afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CKMMenuBGFrame;
class CKMMenuBGMusic;
class CKMMenuContentNode;
class CKMMenuItem;
class CKMMenuThumbnail;
class CKMTitleItem;

class CKMMenuPageEdits {
public:
    CKMMenuPageEdits();
    CKMMenuPageEdits(CKMMenuPageEdits&&) noexcept;
    CKMMenuPageEdits& operator=(CKMMenuPageEdits&&) noexcept;
    ~CKMMenuPageEdits();

    // Takes the pages' backgrounds and music (by position in the series)
    // and the customised thumbnails of their buttons.
    void TakePages(const std::vector<CKMMenuItem*>& pages);
    // Takes the customised thumbnail of the node's button.
    void TakeButton(const CKMMenuContentNode* node);
    // Gives them back: page by position, thumbnail to the button that
    // stands for the same title or chapter.
    void GivePages(const std::vector<CKMMenuItem*>& pages) const;
    void GiveButton(CKMMenuContentNode* node) const;

    // A thumbnail whose settings are no longer those it was built with.
    static bool IsCustomised(const CKMMenuThumbnail* thumbnail);

private:
    struct Page {
        std::unique_ptr<CKMMenuBGFrame> background; // null: the template's
        std::unique_ptr<CKMMenuBGMusic> music;
    };
    // A button stands for its title and, on chapter pages, for the chapter
    // starting at the time it was built with (chapters are replaced as a
    // whole when they change, so their objects cannot be compared).
    struct Button {
        const CKMTitleItem* title;
        int64_t startMs;
        std::unique_ptr<CKMMenuThumbnail> thumbnail;
    };
    static bool KeyOf(const CKMMenuContentNode* node, CKMMenuThumbnail** thumbnail, int64_t* startMs);

    std::vector<Page> pages_;
    std::vector<Button> buttons_;
};
