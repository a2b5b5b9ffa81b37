// The menu page: structure tree, canvas and template gallery.
#pragma once

#include "VKMMenuEditWidget.h"
#include "VKMMenuStructWidget.h"
#include "VKMMenuStyleWidget.h"
#include <QWidget>

class VKMMenuEditPageWidget : public QWidget {
    Q_OBJECT
public:
    explicit VKMMenuEditPageWidget(QWidget* parent = nullptr);
    // Each getter returns a child created in the constructor; it is never null and is owned by the
    // page.
    VKMMenuStructWidget* GetMenuStructWidget() const { return structWidget_; }
    VKMMenuEditWidget* GetMenuEditWidget() const { return editWidget_; }
    VKMMenuStyleWidget* GetMenuStyleWidget() const { return styleWidget_; }
    // Only schedules a repaint of the canvas; the menu data itself is not reloaded.
    void RefreshMenuEdit() { editWidget_->update(); }

private:
    VKMMenuStructWidget* structWidget_;
    VKMMenuEditWidget* editWidget_;
    VKMMenuStyleWidget* styleWidget_;
};
