// The source list of the source page: titles and their items.
#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>
#include <vector>

class CKMProjectData;
class CKMTitleItem;
class IKMSourceItem;

// A QWidget that reports through its signals and keeps the project pointer.
class VKMSourceDataWidget : public QWidget {
    Q_OBJECT
public:
    explicit VKMSourceDataWidget(QWidget* parent = nullptr);
    // Storing the project at once re-emits signal_checkSourceEmpty, so receivers should be
    // connected first; a null project reports empty.
    void SetDataSource(CKMProjectData* project) { project_ = project; slot_sourceDataChanged(); }

signals:
    void signal_AddTitle(bool);
    void signal_clearAllTitles();
    void signal_move_titles(std::vector<CKMTitleItem*>, bool);
    void signal_move_sourceItems_to(QList<IKMSourceItem*>, IKMSourceItem*);
    void signal_move_sourceItems(std::vector<IKMSourceItem*>, bool);
    void signal_RenameSourceItem(IKMSourceItem*, QString);
    void signal_removeSouItems(std::vector<IKMSourceItem*>);
    void signal_changeVideoSourceStream(IKMSourceItem*, IKMSourceItem*);
    void signal_cloneSourceItem(IKMSourceItem*);
    // True when no title holds a source.
    void signal_checkSourceEmpty(bool);

public slots:
    void slot_sourceDataChanged();
    void slot_addFiles(QStringList);

private:
    // Null until SetDataSource; slot_sourceDataChanged checks it before use.
    CKMProjectData* project_ = nullptr;
};
