// CKMNeededFiles: every file outside the program that an output of the
// project reads (title sources, replacement sound, picture watermarks,
// slideshow photos and music, menu backgrounds, menu music, custom
// thumbnails), and those of them that are gone.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class CKMMenuItem;
class CKMMenuMgr;
class CKMProjectData;
class CKMTitleItem;

class CKMNeededFiles {
public:
    // menuMode as the engine takes it: 0 no menus, 1 without chapter pages,
    // 2 with them. Each path once, in project order.
    static QStringList Needed(CKMProjectData* project, CKMMenuMgr* menus, int menuMode);
    static QStringList Missing(CKMProjectData* project, CKMMenuMgr* menus, int menuMode);
    // Those of one title alone (what playing it reads).
    static QStringList MissingOfTitle(CKMTitleItem* title);
    // The title's files that are gone or no longer open (replaced since
    // they were read), and what a window playing the title says of them.
    static QStringList UnreadableOfTitle(CKMTitleItem* title);
    static QString UnreadableText(const QString& titleName, const QStringList& files);
    // Where in the title (ms, [start, end)) those files stand in as black: a
    // clip for its trimmed length, a photo for its own time in its slideshow.
    static QList<QPair<qint64, qint64>> UnreadableSpansOfTitle(CKMTitleItem* title);

private:
    static void AddTitle(CKMTitleItem* title, QStringList& files);
    static void AddPage(CKMMenuItem* page, QStringList& files);
    static QStringList Gone(const QStringList& files);
};
