// One row of the source tree: a title or one of its sources, shown by a
// node widget that the row fills from its project object.
#pragma once

#include <QList>
#include <QPointer>
#include <QTreeWidgetItem>

class IKMSourceItem;
class VKMSourceDataItemWidget;

class VKMSourceDataWidgetItem : public QTreeWidgetItem {
public:
    VKMSourceDataWidgetItem();
    ~VKMSourceDataWidgetItem() override;

    VKMSourceDataItemWidget* itemWidget() const { return widget_; }
    IKMSourceItem* sourceItem() const { return source_; }
    void setSourceItem(IKMSourceItem* item);
    void refreshWidget();
    void recreateWidget();
    void updateSelectedLook();
    void focusNameEdit();
    QList<VKMSourceDataWidgetItem*> childItems() const;

private:
    // The tree's viewport owns the widget once it sits in a cell, and Qt
    // deletes it when the row leaves the tree: the pointer follows that.
    QPointer<VKMSourceDataItemWidget> widget_;
    IKMSourceItem* source_ = nullptr;
};
