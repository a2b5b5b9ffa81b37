/*
 * Builds and maintains the menu canvas: a QGraphicsView over a scene whose one background item
 * parents every element item, so clearing the page means deleting that item's children. BuildScene
 * reads the current page's ratio, background picture and visible elements, turns each element into
 * picture and/or text items through AddElementItem, and then FitView scales the 720-wide scene
 * into the widget at the page's aspect. With menus off, ShowNoMenuScene shows a fixed picture with
 * a translated explanation instead. The lookups scan scene items for those pointing at an element,
 * and the selection helpers answer only for a single selected item. The tool bar and font panel
 * are made once in the constructor, and their signals go to this widget's slots.
 */
#include "VKMMenuEditWidget.h"

#include "VKMBGFrameSettingDlg.h"
#include "VKMFontDlg.h"
#include "VKMMenuBGItem.h"
#include "VKMMenuEditScene.h"
#include "VKMMenuPicItem.h"
#include "VKMMenuTextItem.h"
#include "VMenuEditToolBar.h"
#include "kmmenucanvastools.h"

#include "base_exception.h"
#include "ckmmenubutton.h"
#include "ckmmenucontentnode.h"
#include "ckmmenudecorationpic.h"
#include "ckmmenudecorationvideo.h"
#include "ckmmenuitem.h"
#include "ckmmenutext.h"
#include "ckmmenutextbutton.h"
#include "ckmmenutextpic.h"
#include "ckmmenuthumbnail.h"

#include <QEvent>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QResizeEvent>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>

using namespace KMMenuCanvasTools;

VKMMenuEditWidget::VKMMenuEditWidget(QWidget* parent)
    : QFrame(parent)
{
    setObjectName("VKMMenuEditWidget");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFrameShape(QFrame::NoFrame);

    view_ = new QGraphicsView(this);
    view_->setObjectName("menuEditView");
    view_->setFrameShape(QFrame::NoFrame);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setAlignment(Qt::AlignCenter);
    view_->setContentsMargins(0, 0, 0, 0);

    // The scene's parent is the view, not this widget, so it is deleted with the view.
    scene_ = new VKMMenuEditScene(view_);
    view_->setScene(scene_);
    scene_->setBackgroundBrush(QBrush(Qt::black, Qt::SolidPattern));

    // Every element item is created as a child of this item, so with the clipping flag below
    // nothing is drawn outside the page rectangle.
    bgItem_ = new VKMMenuBGItem;
    scene_->addItem(bgItem_);
    view_->setRenderHint(QPainter::SmoothPixmapTransform);
    bgItem_->setZValue(0);
    bgItem_->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    // The 4:3 height, matching the default ratio_ and the initial sceneRect_.
    SetSceneSize(540);

    connect(scene_, &QGraphicsScene::selectionChanged, this, &VKMMenuEditWidget::slot_scene_selectionChanged);
    // ConnectToolBar reads ratio_, which already holds its member initializer here.
    ConnectToolBar();
    ConnectFontDlg();
    setMouseTracking(true);
    // Registered by name so these enum types can travel through queued connections.
    qRegisterMetaType<e_ButtonClass>("e_ButtonClass");
    qRegisterMetaType<e_ButtonFunction>("e_ButtonFunction");
}

VKMMenuEditWidget::~VKMMenuEditWidget()
{
    // The scene goes with the view; its selection must not reach the slots
    // of a canvas half torn down.
    disconnect(scene_, nullptr, this, nullptr);
}

void VKMMenuEditWidget::ConnectToolBar()
{
    toolBar_ = new VMenuEditToolBar(this);
    connect(toolBar_, &VMenuEditToolBar::signal_AddText, this, &VKMMenuEditWidget::slot_AddText);
    connect(toolBar_, &VMenuEditToolBar::signal_EditBGMusic, this, &VKMMenuEditWidget::slot_EditBGMusic);
    connect(toolBar_, &VMenuEditToolBar::signal_EditBGFrame, this, &VKMMenuEditWidget::slot_EditBGFrame);
    connect(toolBar_, &VMenuEditToolBar::signal_CustomizeThumbnail, this, &VKMMenuEditWidget::slot_CustomizeThumbnail);
    connect(toolBar_, &VMenuEditToolBar::signal_SwitchRatio, this, &VKMMenuEditWidget::slot_ChangeDVDRatio);
    connect(toolBar_, &VMenuEditToolBar::signal_queryEnableAddText, this, &VKMMenuEditWidget::slot_queryEnableAddText);
    connect(toolBar_, &VMenuEditToolBar::signal_queryEnableBGMusic, this, &VKMMenuEditWidget::slot_queryEnableBGMusic);
    connect(toolBar_, &VMenuEditToolBar::signal_queryEnableBGFrame, this, &VKMMenuEditWidget::slot_queryEnableBGFrame);
    connect(toolBar_, &VMenuEditToolBar::signal_queryEnableCustomBGThumbnail, this,
            &VKMMenuEditWidget::slot_queryEnableCustomBGThumbnail);
    // The tool bar shows the canvas's ratio from the start.
    toolBar_->SetRatio(ratio_);
}

void VKMMenuEditWidget::ConnectFontDlg()
{
    fontDlg_ = new VKMFontDlg(this);
    connect(fontDlg_, &VKMFontDlg::signal_font_changed, this, &VKMMenuEditWidget::slot_font_changed);
    connect(fontDlg_, &VKMFontDlg::signal_bold_changed, this, &VKMMenuEditWidget::slot_bold_changed);
    connect(fontDlg_, &VKMFontDlg::signal_Italic_changed, this, &VKMMenuEditWidget::slot_Italic_changed);
    connect(fontDlg_, &VKMFontDlg::signal_Underline_changed, this, &VKMMenuEditWidget::slot_Underline_changed);
    connect(fontDlg_, &VKMFontDlg::signal_Strikeout_changed, this, &VKMMenuEditWidget::slot_Strikeout_changed);
    connect(fontDlg_, &VKMFontDlg::signal_FontSizeChanged, this, &VKMMenuEditWidget::slot_FontSizeChanged);
    connect(fontDlg_, &VKMFontDlg::signal_TextColorChanged, this, &VKMMenuEditWidget::slot_TextColorChanged);
    connect(fontDlg_, &VKMFontDlg::signal_resetDefaultFont, this, &VKMMenuEditWidget::slot_resetDefaultFont);
    connect(fontDlg_, &VKMFontDlg::signal_applyFontToAll, this, &VKMMenuEditWidget::slot_applyFontToAll);
    // The panel never takes keyboard focus by tab or click.
    fontDlg_->setFocusPolicy(Qt::NoFocus);
    // Hidden until a text item asks for it through signal_ShowFontDialog.
    fontDlg_->hide();
}

// ---------------------------------------------------------------- setters

void VKMMenuEditWidget::SetBGFrameSettingDlg(VKMBGFrameSettingDlg* dialog)
{
    // A null dialog only clears the pointer; the string-based connection is made only when the
    // dialog's class declares the query signal, and UniqueConnection keeps a repeated call with
    // the same dialog from connecting it twice.
    frameDlg_ = dialog;
    // The dialog asks the canvas for the ratio when it has such a question.
    if (dialog && dialog->metaObject()->indexOfSignal("signal_queryDVDFrameRatio(bool&)") >= 0)
        connect(dialog, SIGNAL(signal_queryDVDFrameRatio(bool&)), this, SLOT(slot_queryDVDFrameRatio(bool&)),
                Qt::UniqueConnection);
}

// Only stores and shows the ratio; the scene is not rebuilt, and a later BuildScene resets ratio_
// from the page when its wide ratio is 0 or 1.
void VKMMenuEditWidget::SetDVDRatio(DVDFrameRatio ratio)
{
    ratio_ = ratio;
    toolBar_->SetRatio(ratio);
}

void VKMMenuEditWidget::RefreshScene()
{
    // With no page, the "No Menu" view is shown even while menus are enabled.
    if (menusEnabled_ && page_)
        BuildScene();
    else
        ShowNoMenuScene();
}

void VKMMenuEditWidget::HideFontPanel()
{
    fontDlg_->hide();
}

// ---------------------------------------------------------- scene building

void VKMMenuEditWidget::SetSceneSize(int height)
{
    // The width is always 720 DVD pixels; the height is 540 for 4:3 or 404 for 16:9. Scene and
    // view get the same rectangle, and the background item is resized with them so its clipping
    // follows.
    sceneRect_ = QRectF(0, 0, 720, height);
    scene_->setSceneRect(sceneRect_);
    view_->setSceneRect(sceneRect_);
    bgItem_->SetRect(sceneRect_);
    bgItem_->setPos(0, 0);
}

void VKMMenuEditWidget::ClearScene()
{
    // The child list is copied first because each removal changes it; deleting a child also
    // deletes its own children, such as the text inside a text picture. The background item itself
    // stays.
    const QList<QGraphicsItem*> children = bgItem_->childItems();
    for (QGraphicsItem* child : children) {
        scene_->removeItem(child);
        delete child;
    }
}

void VKMMenuEditWidget::BuildScene()
{
    // Hidden first because the text item the panel serves is about to be deleted.
    HideFontPanel();
    if (!page_)
        return;
    ClearScene();
    // 0 means 4:3 and 1 means 16:9, and the number is cast straight to DVDFrameRatio; e.g. 1 gives
    // a 404-high scene. Any other value keeps the current height and ratio_.
    const int wide = page_->GetWideRatio();
    if (wide == 0 || wide == 1) {
        ratio_ = static_cast<DVDFrameRatio>(wide);
        SetSceneSize(wide == 1 ? 404 : 540);
    } else {
        SetSceneSize(static_cast<int>(sceneRect_.height()));
    }
    bgItem_->LoadImage(page_->GetBGFrame()->GetImagePath());
    // The texts in the room they have on the disc, however the page was
    // last changed (a project read back, a title renamed).
    page_->FitTextsToPage();
    // Items are added in the page's element order; stacking comes from each element's Z order in
    // AddPicItem and AddTextItem.
    for (CKMMenuVisibleElem* element : page_->GetElements(KM_ELEM_ALL))
        AddElementItem(element);
    // After the build, because the scene height and ratio_ may have changed.
    FitView();
    // On a main page each thumbnail found clears the selection before being selected, so the last
    // one met in items() order stays selected, which reaches slot_scene_selectionChanged.
    if (page_->GetPageType() == KM_PAGE_MAIN) {
        for (QGraphicsItem* item : scene_->items()) {
            auto* pic = dynamic_cast<VKMMenuPicItem*>(item);
            if (pic && pic->GetElement() && pic->GetElement()->GetElemType() == KM_ELEM_THUMBNAIL) {
                scene_->clearSelection();
                pic->setSelected(true);
            }
        }
    }
}

void VKMMenuEditWidget::AddElementItem(CKMMenuVisibleElem* element)
{
    // The throws below, including the null element, end in the KALVO_CATCH_ALL that closes this
    // function.
    try {
        if (!element)
            KALVO_THROW(10021003, "Bad pointer", kSource);
        switch (element->GetElemType()) {
        case KM_ELEM_TEXT:
            AddTextItem(new VKMMenuTextItem(bgItem_), element);
            break;
        case KM_ELEM_BUTTON: {
            auto* item = new VKMMenuPicItem(bgItem_);
            item->SetImagePath(ButtonPicture(static_cast<CKMMenuButton*>(element)));
            AddPicItem(item, element);
            break;
        }
        case KM_ELEM_THUMBNAIL_BUTTON: {
            auto* item = new VKMMenuPicItem(bgItem_);
            item->SetImagePath(ButtonPicture(static_cast<CKMMenuButton*>(element)));
            AddPicItem(item, element);
            SetupThumbnailArea(item, element);
            break;
        }
        // The hidden picture item still carries the button element for lookups and moves.
        case KM_ELEM_TEXT_BUTTON: {
            auto* button = static_cast<CKMMenuTextButton*>(element);
            auto* item = new VKMMenuPicItem(bgItem_);
            item->SetImagePath(ButtonPicture(button));
            AddPicItem(item, element);
            // A text button shows only its text.
            item->setVisible(false);
            // The button's text element is passed, so AddTextItem handles it as a plain text at
            // the text's own position.
            AddTextItem(new VKMMenuTextItem(bgItem_), button->GetText());
            break;
        }
        case KM_ELEM_DECORATION_VIDEO: {
            auto* item = new VKMMenuPicItem(bgItem_);
            // A video decoration shows the picture at its GetThirdPath.
            item->SetImagePath(static_cast<CKMMenuDecorationVideo*>(element)->GetThirdPath());
            AddPicItem(item, element);
            break;
        }
        case KM_ELEM_DECORATION_PIC: {
            auto* item = new VKMMenuPicItem(bgItem_);
            item->SetImagePath(static_cast<CKMMenuDecorationPic*>(element)->GetImagePath());
            AddPicItem(item, element);
            // The text of a text picture is parented to the picture item, so it moves with it and
            // is placed relative to it.
            if (auto* textPic = dynamic_cast<CKMMenuTextPic*>(element))
                AddTextItem(new VKMMenuTextItem(item), textPic);
            break;
        }
        case KM_ELEM_THUMBNAIL: {
            auto* item = new VKMMenuPicItem(bgItem_);
            // The thumbnail's own frame, when it has one; the still goes in
            // its area below.
            item->SetImagePath(static_cast<CKMMenuThumbnail*>(element)->GetFramePath());
            AddPicItem(item, element);
            SetupThumbnailArea(item, element);
            break;
        }
        // Other element types get no item.
        default:
            break;
        }
    }
    KALVO_CATCH_ALL(kSource)
}

VKMMenuPicItem* VKMMenuEditWidget::AddPicItem(VKMMenuPicItem* item, CKMMenuVisibleElem* element)
{
    // Stacking among the background's children follows the element's Z order, shifted by one.
    item->setZValue(element->GetZOrder() + 1);
    const QRect rect = element->GetRect();
    // The item's rectangle is local, starting at 0,0; its position carries the element's top-left,
    // and the background sits at 0,0 so local and scene coordinates agree.
    item->SetRect(QRectF(0, 0, rect.width(), rect.height()));
    item->setPos(rect.topLeft());
    item->SetElement(element);
    const QRect templ = element->GetDefaultRect();
    // Taken from the template rectangle, else the current one, else 1.0; e.g. template 200x100
    // gives 2.0, and an empty template with a 150x0 rectangle gives 1.0.
    item->SetAspectRatio(templ.height() > 0 && templ.width() > 0
                             ? static_cast<double>(templ.width()) / templ.height()
                             : (rect.height() > 0 ? static_cast<double>(rect.width()) / rect.height() : 1.0));
    item->setFlag(QGraphicsItem::ItemIsMovable, element->IsMovable());
    // An item whose picture file is missing stays in the scene for lookups but is not drawn.
    if (!FileExists(item->GetImagePath()))
        item->setVisible(false);
    connect(item, &VKMMenuPicItem::signal_ItemMoved, this, &VKMMenuEditWidget::slot_ItemMoved);
    connect(item, &VKMMenuPicItem::signal_ItemDragResized, this, &VKMMenuEditWidget::slot_ItemDragResized);
    return item;
}

VKMMenuTextItem* VKMMenuEditWidget::AddTextItem(VKMMenuTextItem* item, CKMMenuVisibleElem* element)
{
    try {
        CKMMenuText* text = nullptr;
        QPoint at;
        bool movable = true;
        if (auto* textPic = dynamic_cast<CKMMenuTextPic*>(element)) {
            text = textPic->GetTextElem();
            // Relative to the picture, its parent: text at (120,80) in a picture at (100,50) is
            // placed at (20,30).
            at = text->GetPosition() - textPic->GetPosition();
            movable = false;
        } else if (auto* textButton = dynamic_cast<CKMMenuTextButton*>(element)) {
            text = textButton->GetText();
            at = text->GetPosition();
            movable = text->IsMovable();
        } else {
            text = dynamic_cast<CKMMenuText*>(element);
            if (!text)
                KALVO_THROW(10021003, "Bad pointer", kSource);
            at = text->GetPosition();
            movable = text->IsMovable();
        }
        item->setZValue(text->GetZOrder() + 1);
        item->setPlainText(text->GetText());
        item->SetElement(text);
        item->SetSelectable(text->IsSelectable());
        item->SetMovable(movable);
        const QFont font = FontOf(text);
        item->setFont(font);
        item->setDefaultTextColor(text->GetColor());
        // At the text's corner, where the disc draws it.
        item->setPos(at.x(), at.y());
        item->SetEditable(text->IsEditable());
        // -1 means no fixed width; the item then keeps the text item's default, with no wrapping
        // width.
        if (text->GetTextWidth() != -1)
            item->setTextWidth(text->GetTextWidth());
        connect(item, &VKMMenuTextItem::signal_ItemMoved, this, &VKMMenuEditWidget::slot_ItemMoved);
        connect(item, &VKMMenuTextItem::signal_ShowFontDialog, this, &VKMMenuEditWidget::slot_ShowFontDialog);
        connect(item, &VKMMenuTextItem::signal_contentsChanged, this,
                &VKMMenuEditWidget::slot_TextItem_contentsChanged);
        connect(item, &VKMMenuTextItem::signal_RemoveTextItem, this, &VKMMenuEditWidget::slot_RemoveTextItem);
    }
    // The item is returned whether or not the setup above finished.
    KALVO_CATCH_ALL(kSource)
    return item;
}

// The thumbnail's area is its record's fractions of the element's
// rectangle, the same fractions the disc's overlay uses. Inside a frame
// picture the still is masked by the record's picture, the frame window's
// shape (opaque where the title shows), or without one by the frame
// itself; a thumbnail without a frame of its own is drawn whole, as on
// the disc.
void VKMMenuEditWidget::SetupThumbnailArea(VKMMenuPicItem* item, CKMMenuVisibleElem* element)
{
    CKMMenuThumbnail* thumbnail = ThumbnailOf(element);
    if (!thumbnail)
        KALVO_THROW(10021003, "Bad pointer", kSource);
    const CKMMenuThumbnail::Adjustment record = thumbnail->GetAdjustment();
    const QRect rect = element->GetRect();
    const double w = rect.width(), h = rect.height();
    // Each fraction is truncated to whole pixels: a 200x150 element with record 0.1, 0.2, 0.8, 0.6
    // gives the area (20,30,160,90).
    const QRectF area(static_cast<int>(record.x * w), static_cast<int>(record.y * h), static_cast<int>(record.w * w),
                      static_cast<int>(record.h * h));
    const QString frame = item->GetImagePath();
    item->SetFramePath(frame.isEmpty() ? QString() : record.path.isEmpty() ? frame : record.path);
    // Whatever it shows, a thumbnail shows it as the disc draws a title: in
    // the title's frame, keeping its shape.
    item->SetThumbnailCanvas(page_ ? QSize(720, page_->GetCanvasHeight()) : QSize());
    item->SetThumbnailPath(ThumbnailStill(thumbnail));
    item->SetThumbnailArea(area);
    // Plain thumbnails are shown when either the frame or the still exists, which can undo
    // AddPicItem's hiding; thumbnail buttons keep AddPicItem's choice.
    if (element->GetElemType() == KM_ELEM_THUMBNAIL)
        item->setVisible(FileExists(item->GetImagePath()) || FileExists(item->GetThumbnailPath()));
}

void VKMMenuEditWidget::ShowNoMenuScene()
{
    HideFontPanel();
    ClearScene();
    // The widget's ratio_ decides here, not any page.
    const bool wide = ratio_ == DVD_RATIO_16_9;
    SetSceneSize(wide ? 404 : 540);
    bgItem_->LoadImage(wide ? noMenu16x9_ : noMenu4x3_);
    auto* text = new QGraphicsTextItem(bgItem_);
    // The marker lets RetranslateNoMenuText find this text among the background's children.
    text->setData(kNoMenuTextKey, QStringLiteral("NoMenuText"));
    QFont font = text->font();
    font.setPointSizeF(wide ? 11.0 : 13.5);
    text->setFont(font);
    text->setDefaultTextColor(Qt::white);
    // Under the picture's sign and its "No Menu" line, which end at about
    // 70 % of its height, and centred as they are.
    const double left = wide ? 100 : 70;
    // For 4:3 the text starts at (70, 399.6) and is 580 wide; for 16:9 at (100, 298.96) and 520
    // wide.
    text->setPos(left, (wide ? 404 : 540) * 0.74);
    text->setTextWidth(720 - 2 * left);
    QTextOption centred(Qt::AlignHCenter);
    centred.setWrapMode(QTextOption::WordWrap);
    text->document()->setDefaultTextOption(centred);
    // Sets the text in the current language.
    RetranslateNoMenuText();
    FitView();
}

void VKMMenuEditWidget::RetranslateNoMenuText()
{
    // Only items carrying the marker are touched; on a page scene there are none and nothing
    // changes.
    for (QGraphicsItem* child : bgItem_->childItems())
        if (child->data(kNoMenuTextKey).toString() == QLatin1String("NoMenuText"))
            if (auto* text = dynamic_cast<QGraphicsTextItem*>(child))
                text->setPlainText(
                    tr("When you use \"No Menu\" style it means that the DVD titles will be played sequentially with "
                       "a standard DVD Player.\nBack to Source page if you'd like to reset first play title."));
}

void VKMMenuEditWidget::FitView()
{
    const int W = width(), H = height();
    // A widget not yet sized is skipped; resizeEvent calls this again once it has a size.
    if (W <= 0 || H <= 0)
        return;
    const double target = ratio_ == DVD_RATIO_16_9 ? 16.0 / 9.0 : 4.0 / 3.0;
    const double canvas = static_cast<double>(W) / H;
    QRect geometry;
    // Letterboxing: a 1000x600 widget at 4:3 (1.333 < 1.667) gets an 800x600 view at x 100; at
    // 16:9 (1.778) it gets 1000x562 at y 19.
    if (target < canvas) {
        const int w = static_cast<int>(target * H);
        geometry = QRect((W - w) / 2, 0, w, H);
    } else {
        const int h = static_cast<int>(W / target);
        geometry = QRect(0, (H - h) / 2, W, h);
    }
    view_->setGeometry(geometry);
    // The larger of the two scales fills the view; at 16:9 above, max(1000/720, 562/404) is about
    // 1.391, and with scroll bars off any overflow is cut off.
    const double scale = std::max(geometry.width() / sceneRect_.width(), geometry.height() / sceneRect_.height());
    view_->setTransform(QTransform::fromScale(scale, scale));
    view_->update();
    scene_->update();
}

void VKMMenuEditWidget::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    FitView();
    // The tool bar sits on the left edge, centred vertically, raised over the view created before
    // it.
    toolBar_->move(0, (height() - toolBar_->height()) / 2);
    toolBar_->raise();
}

bool VKMMenuEditWidget::event(QEvent* e)
{
    // Only while menus are off; the page scene has no explanation text to retranslate.
    if (e->type() == QEvent::LanguageChange && !menusEnabled_)
        RetranslateNoMenuText();
    return QFrame::event(e);
}

// ------------------------------------------------------------ drive slots

void VKMMenuEditWidget::slot_SetMenuData(CKMMenuItem* page)
{
    // Setting the same page again does not rebuild; slot_UpdateMenuContent does.
    if (page == page_)
        return;
    page_ = page;
    if (!page) {
        // The page may be gone with the manager's rebuild: keep nothing
        // that points into it.
        HideFontPanel();
        ClearScene();
        return;
    }
    BuildScene();
    const int wide = page->GetWideRatio();
    // 1 shows 16:9 on the tool bar; any other value shows 4:3.
    toolBar_->SetRatio(wide == 1 ? DVD_RATIO_16_9 : DVD_RATIO_4_3);
}

void VKMMenuEditWidget::slot_UpdateMenuContent()
{
    BuildScene();
}

void VKMMenuEditWidget::slot_ContentNodeSeletionChanged(CKMMenuContentNode* node)
{
    if (!node)
        return;
    // Only picture items match the node's button; without a match the selection is left as it was.
    for (QGraphicsItem* item : scene_->items()) {
        auto* pic = dynamic_cast<VKMMenuPicItem*>(item);
        if (pic && pic->GetElement() && pic->GetElement() == node->GetButton()) {
            scene_->clearSelection();
            pic->setSelected(true);
            return;
        }
    }
}

void VKMMenuEditWidget::slot_EnalbeMenuStateChanged(bool enabled)
{
    if (!enabled)
        ShowNoMenuScene();
    else
        BuildScene();
    // Stored after the switch; event() reads it to decide whether to retranslate the explanation
    // text.
    menusEnabled_ = enabled;
}

void VKMMenuEditWidget::slot_queryDVDFrameRatio(bool& wide)
{
    // Answers the frame dialog's query through the reference.
    wide = ratio_ == DVD_RATIO_16_9;
}

// ----------------------------------------------------------------- lookups

QList<QGraphicsItem*> VKMMenuEditWidget::ItemsOfElement(const CKMMenuVisibleElem* element) const
{
    QList<QGraphicsItem*> found;
    if (!element)
        return found;
    // items() includes nested items, such as a text inside a picture; a null element gives an
    // empty list.
    for (QGraphicsItem* item : scene_->items()) {
        if (auto* pic = dynamic_cast<VKMMenuPicItem*>(item); pic && pic->GetElement() == element)
            found << item;
        else if (auto* text = dynamic_cast<VKMMenuTextItem*>(item); text && text->GetElement() == element)
            found << item;
    }
    return found;
}

VKMMenuPicItem* VKMMenuEditWidget::FindPicItem(const CKMMenuVisibleElem* element) const
{
    // The first match in items() order, or null.
    for (QGraphicsItem* item : ItemsOfElement(element))
        if (auto* pic = dynamic_cast<VKMMenuPicItem*>(item))
            return pic;
    return nullptr;
}

VKMMenuTextItem* VKMMenuEditWidget::FindTextItem(const CKMMenuVisibleElem* element) const
{
    for (QGraphicsItem* item : ItemsOfElement(element))
        if (auto* text = dynamic_cast<VKMMenuTextItem*>(item))
            return text;
    return nullptr;
}

void VKMMenuEditWidget::ShowRect(const CKMMenuVisibleElem* element)
{
    // The element is dereferenced, so it must not be null.
    const QRect r = element->GetRect();
    for (QGraphicsItem* shown : ItemsOfElement(element))
        if (auto* picture = dynamic_cast<VKMMenuPicItem*>(shown)) {
            // Moves by the gap between scene positions, so the parent's offset does not matter:
            // pos (10,10) under a parent at (100,50) is scene (110,60), and a target of (200,80)
            // gives pos (100,30).
            picture->setPos(picture->pos() + QPointF(r.topLeft()) - picture->scenePos());
            picture->SetRect(QRectF(0, 0, r.width(), r.height()));
        }
}

QGraphicsItem* VKMMenuEditWidget::SelectedItem() const
{
    const QList<QGraphicsItem*> selected = scene_->selectedItems();
    return selected.size() == 1 ? selected.front() : nullptr;
}

VKMMenuTextItem* VKMMenuEditWidget::SelectedTextItem() const
{
    return dynamic_cast<VKMMenuTextItem*>(SelectedItem());
}

VKMMenuPicItem* VKMMenuEditWidget::SelectedPicItem() const
{
    return dynamic_cast<VKMMenuPicItem*>(SelectedItem());
}

CKMMenuThumbnail* VKMMenuEditWidget::SelectedThumbnail() const
{
    VKMMenuPicItem* item = SelectedPicItem();
    // ThumbnailOf resolves the thumbnail from the selected picture's element; a text item or no
    // single selection gives null.
    return item ? ThumbnailOf(item->GetElement()) : nullptr;
}

QPoint VKMMenuEditWidget::KeepOnPage(const QPoint& topLeft, const QSize& size) const
{
    const int W = static_cast<int>(sceneRect_.width()), H = static_cast<int>(sceneRect_.height());
    // The max with 0 keeps clamp's upper bound at or above its lower one, so a rectangle larger
    // than the page is pinned to 0; on a 720x540 page a 200x100 rectangle at (600,-20) goes to
    // (520,0).
    return QPoint(std::clamp(topLeft.x(), 0, std::max(0, W - size.width())),
                  std::clamp(topLeft.y(), 0, std::max(0, H - size.height())));
}
