/*
 * Builds the band designer's main window and carries it from its first showing to its close. The
 * constructor makes the bars and panels first, then the work space and rulers that sit on them;
 * FormShow later reads the settings, fills the report and shows page 0. SetCurPage is the hub that
 * tab clicks, zoom changes and opened sub-reports pass through: it sizes the work space, matches
 * the tabs and drops the selection. SelectionChanged carries a new selection to the controls,
 * toolbars and status. SelNum, the objects' Selected flags and CurPage are shared state, and
 * FUpdating holds back reactions while the window changes itself.
 */
#include "designer/band/designer_window.h"

#include "core/base/application.h"
#include "core/base/font_sizes.h"
#include "core/base/resource_manager.h"
#include "core/base/units.h"
#include "core/datasource/dictionary.h"
#include "core/expr/text_tables.h"
#include "core/objects/picture_view.h"
#include "core/objects/subreport_view.h"
#include "core/pages/band_view.h"
#include "core/pages/dialog_page.h"
#include "core/pages/page.h"
#include "core/report/report.h"
#include "designer/band/designer_component.h"
#include "designer/band/designer_files.h"
#include "designer/band/designer_settings.h"
#include "designer/contract/dialog_design_form.h"
#include "designer/controls/font_combo.h"
#include "designer/controls/scroll_box.h"
#include "designer/controls/tab_control.h"
#include "designer/editors/memo_editor.h"
#include "designer/insp/insp_form.h"
#include "designer/script/syn_editor.h"
#include "designer/workarea/insert_fields.h"
#include "designer/workarea/palette.h"
#include "designer/workarea/work_space.h"
#include "output/controls/designer_ruler.h"
#include "output/controls/dialog_support.h"
#include "output/controls/popup_window.h"
#include "output/controls/toolbar_controls.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/string_list.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

KX_DEFINE_CLASS(TKXDesignerForm, TKXCustomDesignerForm, nullptr, &CreateInstance<TKXDesignerForm>)

namespace {

QString Text(int number) {
    return KXText(number);
}

// The position box's picture: a cross for the position, a frame for the size.
QPixmap PositionGlyph(bool size) {
    QPixmap glyph(15, 15);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.setPen(QColor(0, 0, 0x80));
    if (size) {
        painter.drawRect(2, 2, 10, 10);
        painter.drawLine(9, 12, 12, 9);
    } else {
        painter.drawLine(7, 1, 7, 13);
        painter.drawLine(1, 7, 13, 7);
    }
    return glyph;
}

// A picture's size in percent of its image's, "% w,h"; empty without an image.
QString PictureScale(TKXView& view) {
    auto* picture = dynamic_cast<TKXPictureView*>(&view);
    if (!picture || view.TypeCode != 1) return {};
    const TGraphic* graphic = picture->Picture().Graphic();
    // An image without extent would divide by zero below.
    if (!graphic || graphic->Width() <= 0 || graphic->Height() <= 0) return {};
    // Whole percents, rounded down: an object of 150 by 100 showing an image of 300 by 400 reads
    // "% 50,25".
    return QString("% %1,%2")
        .arg(view.GetspCoord(kxciWidth) * 100 / graphic->Width())
        .arg(view.GetspCoord(kxciHeight) * 100 / graphic->Height());
}

} // namespace

// The position box: the paint box over the first two status panels.
class TKXPositionBox : public QWidget {
  public:
    TKXPositionBox(TKXDesignerForm* form, QWidget* parent) : QWidget(parent), FForm(form) {}
    std::function<void(QPainter&)> OnPaint;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        // Exceptions must not escape from a Qt event handler, so the callback runs through
        // CallGuarded.
        if (OnPaint) CallGuarded([&] { OnPaint(painter); });
    }

  private:
    TKXDesignerForm* FForm;
};

TKXDesignerForm::TKXDesignerForm() {
    setObjectName("KXDesignerForm");
    setWindowTitle(Text(45080));
    setWindowState(Qt::WindowMaximized);
    resize(1024, 768);
    FDialogZoom = -1;
    // Set directly, because SetZoom needs the work space, which does not exist yet. With CurPage
    // at -1 a later SetZoom leaves out the page layout.
    Zoom = 100;
    CurPage = -1;
    GridAlign = ShowGrid = true;
    GridSize = 4;
    UseTableName = true;
    AutoChangeBandPos = false;
    RecentFiles = std::make_unique<TStringList>();
    BuildStatusBar();
    BuildWorkArea();
    BuildDocks();
    BuildMenus();
    BuildToolbars();
    // Needs pnlWorkSpace from BuildWorkArea. Area casts WorkSpace without a check, so nothing may
    // call it before this point.
    auto* area = new TKXWorkSpace(this, pnlWorkSpace);
    WorkSpace = area;
    PagePanel = pnlWorkSpace;
    area->OnObjectMenu = [this](const QPoint& at) { Popup1->popup(at); };
    HorizontalRuler = new TKXDesignerRuler(pnlHorizontalRuler);
    HorizontalRuler->setObjectName("HorizontalRuler");
    VerticalRuler = new TKXDesignerRuler(pnlVerticalRuler);
    VerticalRuler->setObjectName("VerticalRuler");
    VerticalRuler->SetOrientation(1);
    for (TKXDesignerRuler* ruler : {HorizontalRuler, VerticalRuler})
        ruler->SetUnits(KXDesignerUnits);
    ScrollBox1->viewport()->installEventFilter(this);
    // The key goes by reference: the handler sets it to 0 to say that it has been used, as
    // keyPressEvent also expects.
    ScrollBox1->OnkeyDown = [this](QObject* sender, int& key, Qt::KeyboardModifiers shift) {
        DesignerKeyDown(sender, key, shift);
    };
    SetDialogFont(*this, KXLoadText);
    auto* palette = new TKXToolbarComponent(this);
    palette->setObjectName("ToolbarComponent");
    // The cast relies on BuildWorkArea having given the central widget a box layout; index 0 puts
    // the palette to the left of the tabs and the page.
    static_cast<QBoxLayout*>(centralWidget()->layout())->insertWidget(0, palette);
    palette->setFixedWidth(30);
    KXConnectPalette(*palette, *area);
}

TKXDesignerForm::~TKXDesignerForm() {
    // Covers a window destroyed without having been closed. It comes before the insert-fields
    // window is deleted, as that window's splitters are among the settings.
    if (!FSettingsWritten) CallGuarded([this] { KXWriteDesignerSettings(*this); });
    ClearUndo();
    delete InsFieldsForm.data();
}

TKXWorkSpace* TKXDesignerForm::Area() const {
    return static_cast<TKXWorkSpace*>(WorkSpace);
}

// Looks the button up by object name and gives null when there is none, so a renamed button shows
// itself only at run time.
QToolButton* TKXDesignerForm::Button(const QString& name) const {
    return findChild<QToolButton*>(name);
}

QAction* TKXDesignerForm::MenuItem(const QString& name) const {
    return findChild<QAction*>(name);
}

// --- layout ------------------------------------------------------------------------------------

void TKXDesignerForm::BuildStatusBar() {
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    const int widths[] = {75, 260, 50};
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(StatusBar1);
        panel->setObjectName(QString("StatusPanel%1").arg(i));
        panel->setMinimumWidth(widths[i]);
        // Only the last panel stretches, so it takes the room left by the other two.
        StatusBar1->addWidget(panel, i == 2 ? 1 : 0);
    }
    setStatusBar(StatusBar1);
    // Not added to the status bar's layout, but laid over its panels by hand in PlacePositionBox.
    Panel7 = new QWidget(StatusBar1);
    Panel7->setObjectName("Panel7");
    auto* box = new TKXPositionBox(this, Panel7);
    box->setObjectName("PBox1");
    box->setGeometry(0, 0, 256, 15);
    box->OnPaint = [this](QPainter& painter) { PaintPositionBox(painter); };
    PBox1 = box;
    Panel7->resize(256, 15);
}

void TKXDesignerForm::BuildWorkArea() {
    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    row->addLayout(column, 1);
    PageTabs->setObjectName("Tab1");
    PageTabs->setFocusPolicy(Qt::NoFocus);
    PageTabs->setContextMenuPolicy(Qt::CustomContextMenu);
    PageTabs->AddTab("Page1");
    column->addWidget(PageTabs);
    Panel2 = new QFrame(central);
    Panel2->setObjectName("Panel2");
    static_cast<QFrame*>(Panel2)->setFrameShape(QFrame::Panel);
    static_cast<QFrame*>(Panel2)->setFrameShadow(QFrame::Sunken);
    auto* grid = new QGridLayout(Panel2);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(0);
    pnlHorizontalRuler = new QWidget(Panel2);
    pnlHorizontalRuler->setObjectName("pnlHorizontalRuler");
    pnlHorizontalRuler->setFixedHeight(29);
    pnlVerticalRuler = new QWidget(Panel2);
    pnlVerticalRuler->setObjectName("pnlVerticalRuler");
    pnlVerticalRuler->setFixedWidth(29);
    ScrollBox1 = new TKXNewScrollBox(Panel2);
    ScrollBox1->setObjectName("ScrollBox1");
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    // The work space keeps the size SetCurPage gives it; a resizable widget would be stretched to
    // the viewport and lose the page's dimensions.
    ScrollBox1->setWidgetResizable(false);
    QPalette gray = ScrollBox1->palette();
    gray.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    ScrollBox1->setPalette(gray);
    ScrollBox1->setBackgroundRole(QPalette::Window);
    // Made without a parent, as setWidget hands it over to the scroll box.
    pnlWorkSpace = new QWidget;
    pnlWorkSpace->setObjectName("pnlWorkSpace");
    pnlWorkSpace->setAutoFillBackground(true);
    ScrollBox1->setWidget(pnlWorkSpace);
    // The horizontal ruler's panel spans both columns, which is why SetCurPage starts the ruler 29
    // pixels in, at the vertical ruler's width.
    grid->addWidget(pnlHorizontalRuler, 0, 0, 1, 2);
    grid->addWidget(pnlVerticalRuler, 1, 0);
    grid->addWidget(ScrollBox1, 1, 1);
    column->addWidget(Panel2, 1);
    // The script editor shares the column with the page panel; TabChanged and SetCurPage show one
    // and hide the other.
    column->addWidget(ScriptEditor, 1);
    ScriptEditor->hide();
    setCentralWidget(central);
    connect(PageTabs, &QTabBar::currentChanged, this,
            [this](int tab) { CallGuarded([&] { TabChanged(tab); }); });
    connect(PageTabs, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { Popup2->popup(PageTabs->mapToGlobal(at)); });
    for (QScrollBar* bar : {ScrollBox1->horizontalScrollBar(), ScrollBox1->verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] { CallGuarded([&] { ScrollRulers(); }); });
}

void TKXDesignerForm::BuildDocks() {
    Dock971 = new TKXDock(this, Qt::TopToolBarArea, "Dock971");
    Dock972 = new TKXDock(this, Qt::LeftToolBarArea, "Dock972");
    Dock973 = new TKXDock(this, Qt::RightToolBarArea, "Dock973");
    Dock974 = new TKXDock(this, Qt::BottomToolBarArea, "Dock974");
}

void TKXDesignerForm::ApplyTexts() {
    SetDialogFont(*this, KXLoadText);
    SetCaption();
}

void TKXDesignerForm::SetCaption() {
    const AnsiString name = ExtractFileName(CurrentFileName.empty() ? KXLoadText(47209) : CurrentFileName);
    AnsiString shown = name;
    // With the title "Invoice" and the file "inv.dat" the caption ends in "Invoice(inv.dat)";
    // without a title the file name stands alone.
    if (Report && !Report->ReportInfo.Title.empty()) shown = Report->ReportInfo.Title + "(" + name + ")";
    setWindowTitle(Text(45080) + " - " + cp936::ToUnicode(shown));
}

// --- showing and closing ---------------------------------------------------------------------

void TKXDesignerForm::showEvent(QShowEvent* event) {
    TKXCustomDesignerForm::showEvent(event);
    // Filling the window belongs to the first showing only; hiding and showing it again keeps the
    // report, the page and the undo steps.
    if (std::exchange(FShown, true)) return;
    CallGuarded([this] { FormShow(); });
}

void TKXDesignerForm::LoadNewPageIfEmpty() {
    if (Report->Pages().Count() > 0) return;
    // A layout that its caller already named (the host's row of a new layout) keeps the name:
    // the caption, previews and printed files take it from the start.
    const AnsiString name = Report->FileName;
    Report->NewReport();
    if (!name.empty()) Report->FileName = name;
    Report->Pages().AddReportPage()->CreateUniqueName(false);
    const AnsiString dictionary =
        KXDesignerComponent ? KXDesignerComponent->DefaultDictionaryFile : AnsiString();
    // A default dictionary that is not on disk is passed over, and the new report starts with its
    // own.
    if (!dictionary.empty() && FileExists(dictionary)) Report->Dictionary().LoadFromFile(dictionary);
}

void TKXDesignerForm::FormShow() {
    // Until this is cleared, SelectionChanged and resizeEvent return at once, so they do not work
    // on a half-filled window.
    FUpdating = true;
    SetZoom(100);
    {
        // Removing tabs changes the current one, which would send TabChanged to pages that are not
        // ready.
        const QSignalBlocker blocker(PageTabs);
        while (PageTabs->count() > 0)
            PageTabs->removeTab(0);
        if (!EditPreparedMode) PageTabs->AddTab(Text(45253));
    }
    Panel7->hide();
    ToolbarModifyPrepared->setVisible(EditPreparedMode && ShowModifyPreparedToolbar);
    // Keeps RefreshStatus from filling the inspector until the report and its page are in place.
    FInspectorSuppressed = true;
    // The inspector has to exist before the settings are read, since they include its splitters.
    CreateInspector();
    KXReadDesignerSettings(*this);
    ClearUndo();
    if (Report) {
        Report->State = 0;
        // The last file is tried only when the caller brought no pages, and a new page is added
        // only if that gave none either. CurrentFileName is taken after both, because either may
        // change the report's name.
        if (Report->Pages().Count() == 0 && AutoOpenLastFile) KXOpenLastFile(*this);
        LoadNewPageIfEmpty();
        CurrentFileName = Report->FileName.empty() ? KXLoadText(47209) : Report->FileName;
    }
    KXNewMemoStyle.FontName = KXDefaultFontName();
    KXNewMemoStyle.FontSize = 10;
    SetCurPage(0);
    SetCaption();
    LoadScript();
    UnselectAll();
    Area()->ResetState();
    UpdateControls();
    if (ToolbarComponent) ToolbarComponent->ClickSelect();
    // Comes after the page has been placed and named and the script loaded, so that nothing marked
    // on the way counts as the user's change.
    FontColorPicker->SetCurrentColor(0);
    SetModified(false);
    FUpdating = false;
    FInspectorSuppressed = false;
    RefreshStatus();
    PlacePositionBox();
    // The preview button's state decides for the print button and both menu items as well.
    for (const char* item : {"padPreview", "padPrint"})
        MenuItem(item)->setEnabled(Button("btnPreview")->isEnabled());
    Button("btnPrint")->setEnabled(Button("btnPreview")->isEnabled());
    RenumberObjects();
    BuildToolbarMenu();
    // The host's handler runs late, when page, controls and object numbers are ready for it.
    if (KXDesignerComponent && KXDesignerComponent->OnShow) KXDesignerComponent->OnShow(this);
    if (InsFieldsForm && InsFieldsForm->isVisible()) InsFieldsForm->RefreshList();
    KXShowLoadDamage(*this);
}

void TKXDesignerForm::closeEvent(QCloseEvent* event) {
    // A close question that fails (a save that raised) keeps the window open with its changes.
    bool close = false;
    // `close` stays false if the question raises, and the window then stays open.
    CallGuarded([&] { close = FormCloseQuery(); });
    if (!close) {
        // A refused close also takes back the modal result, so that a modal call does not end on
        // it.
        SetModalResult(mrNone);
        event->ignore();
        return;
    }
    if (KXDesignerComponent && KXDesignerComponent->OnClose) KXDesignerComponent->OnClose(this);
    // The settings are kept while the tool windows still show as the user left them.
    CallGuarded([this] { KXWriteDesignerSettings(*this); });
    // Tells the destructor not to write again; by then the tool windows are hidden and would be
    // stored that way.
    FSettingsWritten = true;
    if (InspForm) InspForm->hide();
    if (InsFieldsForm) InsFieldsForm->hide();
    if (DialogForm()) DialogForm()->hide();
    event->accept();
}

void TKXDesignerForm::resizeEvent(QResizeEvent* event) {
    TKXCustomDesignerForm::resizeEvent(event);
    // Resizes that come while FormShow is filling the window are left out, as it places the page
    // and the position box itself.
    if (FUpdating) return;
    ScrollBox1->horizontalScrollBar()->setValue(0);
    ScrollBox1->verticalScrollBar()->setValue(0);
    Area()->SetPageSize();
    PlacePositionBox();
}

void TKXDesignerForm::PlacePositionBox() {
    // FormShow hides the box while it works; showing and raising it here brings it back above the
    // status panels.
    Panel7->setParent(StatusBar1);
    Panel7->move(0, 3);
    Panel7->resize(256, 15);
    Panel7->show();
    Panel7->raise();
}

void TKXDesignerForm::keyPressEvent(QKeyEvent* event) {
    if (PageTabs->currentIndex() > 0) {
        // A key that comes back as 0 was used by the designer; any other goes on to the base
        // class.
        int key = event->key();
        CallGuarded([&] { DesignerKeyDown(this, key, event->modifiers()); });
        if (key == 0) return;
    }
    TKXCustomDesignerForm::keyPressEvent(event);
}

// The mouse wheel scrolls the page by 16 pixels a step.
bool TKXDesignerForm::eventFilter(QObject* watched, QEvent* event) {
    if (ScrollBox1 && watched == ScrollBox1->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        QScrollBar* bar = ScrollBox1->verticalScrollBar();
        bar->setValue(bar->value() + (wheel->angleDelta().y() > 0 ? -16 : 16));
        // Returning true keeps the scroll box from scrolling by its own step as well.
        return true;
    }
    return TKXCustomDesignerForm::eventFilter(watched, event);
}

// --- pages and tabs ----------------------------------------------------------------------------

// Tab 0 is the script, tab i + 1 page i; while a prepared page is edited there is no script tab.
void TKXDesignerForm::TabChanged(int tab) {
    // A tab bar that has just been emptied reports -1.
    if ((FUpdating && !FShown) || tab < 0) return;
    // Tab 3 is page 2 with the script tab in front, and page 3 without it.
    const int page = EditPreparedMode ? tab : tab - 1;
    if (page >= 0) {
        // The script tab leaves CurPage as it was, so going back to the same page must still pass
        // through SetCurPage to swap the panels. A repeated click on the shown page does nothing
        // and keeps the selection.
        if (page != CurPage || ScriptEditor->isVisible()) SetCurPage(page);
        return;
    }
    if (DialogForm()) DialogForm()->hide();
    Panel2->hide();
    ScriptEditor->show();
    ScriptEditor->setFocus();
    UpdateControls();
    RefreshStatus();
}

void TKXDesignerForm::SetCurPage(int index) {
    if (!Report) return;
    // Refers to an object of the page being left.
    Area()->DropDownObject = nullptr;
    ScriptEditor->hide();
    Panel2->show();
    // Placing a dialog page can mark the report as changed; the flag is put back below, so that
    // looking at a page is not an edit.
    const bool modified = GetModified();
    PlacePage(index);
    if (!Page) return;
    if (Page->Name().empty()) Page->CreateUniqueName(false);
    Report->SetCurrentPage(Page);
    if (ToolbarComponent) ToolbarComponent->RebuildForPage();
    auto* reportPage = dynamic_cast<TKXReportPage*>(Page);
    QPalette colors = Area()->palette();
    colors.setColor(QPalette::Window, reportPage ? QColor(Qt::white) : palette().color(QPalette::Button));
    Area()->setPalette(colors);
    // A page that belongs to a sub-report has no dimensions of its own: a fixed one takes the
    // sub-report's size without margins, any other the margins and paper of the page its
    // sub-report stands on. This is renewed on every visit, so changes to the host arrive here.
    if (auto* subReport = dynamic_cast<TKXSubReportView*>(FindSubReportOfPage(CurPage));
        subReport && reportPage) {
        if (subReport->SubReportType == kxstFixed) {
            reportPage->MarginLeft = reportPage->MarginTop = reportPage->MarginRight =
                reportPage->MarginBottom = 0;
            // Turns work-area pixels back into unzoomed ones: 300 at a zoom of 150 is 200. The
            // lower bound of 1 keeps a zero zoom from dividing.
            reportPage->PageInfo.ScreenWidth = subReport->GetZoomedCoord(kxciWidth) * 100 / std::max(1, Zoom);
            reportPage->PageInfo.ScreenHeight =
                subReport->GetZoomedCoord(kxciHeight) * 100 / std::max(1, Zoom);
        } else if (auto* host = dynamic_cast<TKXReportPage*>(subReport->Page())) {
            reportPage->MarginLeft = host->MarginLeft;
            reportPage->MarginTop = host->MarginTop;
            reportPage->MarginRight = host->MarginRight;
            reportPage->MarginBottom = host->MarginBottom;
            reportPage->PageInfo = host->PageInfo;
        }
    }
    ZoomCombo->setEnabled(reportPage != nullptr);
    pnlHorizontalRuler->setVisible(reportPage != nullptr);
    pnlVerticalRuler->setVisible(reportPage != nullptr);
    if (DialogForm()) SetModified(modified);
    ScrollBox1->horizontalScrollBar()->setValue(0);
    ScrollBox1->verticalScrollBar()->setValue(0);
    if (!reportPage) {
        pnlWorkSpace->resize(0, 0);
    } else {
        // A page 800 pixels wide is 600 wide at a zoom of 75.
        const int width = int(std::lround(reportPage->PagePixelWidth() * Zoom / 100.0));
        int height = int(std::lround(reportPage->PagePixelHeight() * Zoom / 100.0));
        if (LargeHeight) height *= 3;
        QPalette workspace = pnlWorkSpace->palette();
        workspace.setColor(QPalette::Window, ColorToQColor(WorkSpaceColor));
        pnlWorkSpace->setPalette(workspace);
        pnlWorkSpace->resize(width, height);
        HorizontalRuler->setGeometry(29, 0, width + 10, 29);
        VerticalRuler->setGeometry(0, 0, 29, height + 10);
        HorizontalRuler->Zoom = VerticalRuler->Zoom = Zoom / 100.0;
        // The scroll bars were set back to 0 above, and the rulers have to start from the same
        // point.
        HorizontalRuler->SetScrollOffset(0);
        VerticalRuler->SetScrollOffset(0);
    }
    Area()->SetPageSize();
    // The tabs must match the page count before one of them is chosen by index.
    UpdatePageTabs();
    {
        // Choosing the tab would otherwise call TabChanged while this page is still being set up.
        const QSignalBlocker blocker(PageTabs);
        PageTabs->setCurrentIndex(CurPage + (EditPreparedMode ? 0 : 1));
    }
    // Each call drops the selection, also when the page stays the same, as it does after a zoom
    // change.
    ResetSelection();
    SortObjects();
    Area()->RedrawRegion();
}

void TKXDesignerForm::UpdatePageTabs() {
    if (!Report) return;
    const QSignalBlocker blocker(PageTabs);
    const int offset = EditPreparedMode ? 0 : 1;
    const int pages = Report->Pages().Count();
    // With the right number of tabs only the names are renewed, which leaves the current tab
    // alone. A page that was replaced or moved is covered too, since the names are read in page
    // order.
    if (PageTabs->count() == pages + offset) {
        for (int i = 0; i < pages; ++i)
            PageTabs->SetTabText(i + offset, cp936::ToUnicode(Report->Pages().Pages(i)->Name()));
        return;
    }
    const int current = PageTabs->currentIndex();
    while (PageTabs->count() > 0)
        PageTabs->removeTab(0);
    if (offset) PageTabs->AddTab(Text(45253));
    for (int i = 0; i < pages; ++i)
        PageTabs->AddTab(cp936::ToUnicode(Report->Pages().Pages(i)->Name()));
    // Rebuilding loses the current tab, so its index is restored, cut to the last tab: from tab 4
    // of 5 it becomes 3 when four remain.
    PageTabs->setCurrentIndex(std::min(current, PageTabs->count() - 1));
}

void TKXDesignerForm::ScrollRulers() {
    const int left = -ScrollBox1->horizontalScrollBar()->value();
    const int top = -ScrollBox1->verticalScrollBar()->value();
    if (left <= 0) HorizontalRuler->SetScrollOffset(-left);
    if (top <= 0) VerticalRuler->SetScrollOffset(-top);
}

void TKXDesignerForm::RenumberObjects() {
    if (!Report) return;
    // Numbering starts over and runs through the pages in order, so identities taken earlier no
    // longer hold; FormShow has emptied the undo buffers before it gets here.
    NextObjectId = 0;
    for (int p = 0; p < Report->Pages().Count(); ++p)
        for (TKXView* view : Report->Pages().Pages(p)->ViewObjects())
            AssignObjectId(view);
}

// --- the contract ------------------------------------------------------------------------------

bool TKXDesignerForm::GetModified() const {
    return Report && Report->Modified;
}

void TKXDesignerForm::SetModified(bool value) {
    // Setting the same value again returns here and spares the update of the controls.
    if (!Report || Report->Modified == value) return;
    Report->Modified = value;
    // Once set, DesignChanged is not taken back by SetModified(false). Edits to a prepared page do
    // not touch the design and leave it alone.
    if (value && !EditPreparedMode) Report->DesignChanged = true;
    UpdateControls();
}

void TKXDesignerForm::SetZoom(int percent) {
    if (percent == Zoom) return;
    Zoom = percent;
    Area()->ResetState();
    // Laying the page out again at the new scale also clears the selection and scrolls to the top
    // left.
    if (CurPage >= 0) SetCurPage(CurPage);
}

TKXDesignerRestrictions TKXDesignerForm::GetDesignerRestrictions() const {
    // The restrictions live in the component: without one nothing is restricted, and the setter
    // has no effect.
    return KXDesignerComponent ? KXDesignerComponent->DesignerRestrictions : 0;
}

void TKXDesignerForm::SetDesignerRestrictions(TKXDesignerRestrictions value) {
    if (KXDesignerComponent) KXDesignerComponent->DesignerRestrictions = value;
}

// Call it before touching the selected objects, as the undo step stores the state they have now,
// and AfterChange when done. The flag is set here as well because no step is recorded when undo is
// off or the selection has nothing to record.
void TKXDesignerForm::BeforeChange() {
    AddUndoAction(kxuaModified);
    SetModified(true);
}

void TKXDesignerForm::AfterChange() {
    Area()->RedrawRegion();
    SelectionChanged(true);
}

void TKXDesignerForm::ShowMemoEditor(TKXView* view) {
    std::vector<TKXView*>* objects = PageObjects();
    // Null asks for the last selected object.
    if (!view && objects && !objects->empty()) view = (*objects)[size_t(LastSelectedIndex())];
    auto* editor = dynamic_cast<TKXEditorForm*>(MemoEditorForm());
    if (!view || !editor) return;
    if (editor->ShowEditor(view) == mrOk) Area()->RedrawRegion();
}

void TKXDesignerForm::ShowFontEditor() {
    Command(TKXDesignerCommand::FontDialog);
}

void TKXDesignerForm::ShowFormatEditor() {
    Command(TKXDesignerCommand::FormatDialog);
}

void TKXDesignerForm::ShowPictureEditor(TKXView*) {
    Command(TKXDesignerCommand::PictureDialog);
}

void TKXDesignerForm::ShowCalcMemoEditor() {
    Command(TKXDesignerCommand::CalcMemoDialog);
}

void TKXDesignerForm::RefreshStatus() {
    // The script tab has no objects to inspect, so only the position box is repainted there.
    if (PageTabs->currentIndex() > 0) {
        if (!FInspectorSuppressed) RefreshInspector();
        StatusBar1->update();
    }
    PBox1->update();
}

// Changes the flags and the count and nothing on screen; ResetSelection also updates the controls.
// A caller that selects something next has to set SelNum itself.
void TKXDesignerForm::UnselectAll() {
    SelNum = 0;
    if (std::vector<TKXView*>* objects = PageObjects())
        for (TKXView* view : *objects)
            view->Selected = false;
}

void TKXDesignerForm::ResetSelection() {
    UnselectAll();
    SelNum = 0;
    UpdateControls();
    RefreshStatus();
}

void TKXDesignerForm::ShowSelectionInfo() {
    QString text;
    std::vector<TKXView*>* objects = PageObjects();
    // Any selection other than a single object empties the panel.
    if (SelNum == 1 && objects && !objects->empty()) {
        TKXView* view = (*objects)[size_t(LastSelectedIndex())];
        text = cp936::ToUnicode(view->Name());
        auto* band = view->BandMark ? dynamic_cast<TKXCustomBandView*>(view) : nullptr;
        // The range check protects the lookup in the table of type names; a band outside it shows
        // just its name. A text object named Memo1 whose first line is Total reads "Memo1: Total".
        if (band && band->BandType >= 0 && band->BandType < 18)
            text += ": " + cp936::ToUnicode(KXTextTables().BandTypeNames[size_t(band->BandType)]);
        else if (!band && view->Memo().Count() > 0)
            text += ": " + cp936::ToUnicode(view->Memo().Strings(0));
    }
    if (auto* panel = StatusBar1->findChild<QLabel*>("StatusPanel2")) panel->setText(text);
}

void TKXDesignerForm::InvalidatePositionBox() {
    PBox1->update();
}

void TKXDesignerForm::EditSelectedObject() {
    std::vector<TKXView*>* objects = PageObjects();
    if (!objects || objects->empty()) return;
    TKXView* view = (*objects)[size_t(LastSelectedIndex())];
    // Both restrictions are bit sets, one of the object and one of the whole designer, and either
    // is enough to refuse. The test comes before the branch, so a restricted sub-report does not
    // open its page from here either.
    if ((view->Restrictions & (1 << kxrtDontModify)) || (GetDesignerRestrictions() & (1 << kxdrDontEditObj)))
        return;
    if (auto* subReport = dynamic_cast<TKXSubReportView*>(view)) {
        // Editing a sub-report means going to its page; the object list fetched above then belongs
        // to the page left behind.
        SetCurPage(subReport->SubPage);
    } else if (view->BandMark) {
        Command(TKXDesignerCommand::BandDialog);
    } else {
        view->ShowEditor();
    }
    Area()->RedrawRegion();
    RefreshStatus();
    ShowSelectionInfo();
}

// --- selection -------------------------------------------------------------------------------

void TKXDesignerForm::SelectionChanged(bool refreshStatus) {
    // Setting the toolbar controls below may lead back here; the flag ends that round, and the
    // guard clears it even when one of the updates raises.
    if (FUpdating) return;
    FUpdating = true;
    struct Done {
        bool& Flag;
        ~Done() { Flag = false; }
    } done{FUpdating};
    UpdateControls();
    SelectionToToolbars();
    if (refreshStatus) RefreshStatus();
    ShowSelectionInfo();
}

// The border and text toolbars show the selected object's frame, fill and font.
void TKXDesignerForm::SelectionToToolbars() {
    std::vector<TKXView*>* objects = PageObjects();
    // With nothing selected the toolbars keep what they last showed.
    if (!objects || SelNum == 0) return;
    TKXView* focus = (*objects)[size_t(LastSelectedIndex())];
    const char* frames[] = {"btnFrameLeft", "btnFrameTop", "btnFrameRight", "btnFrameBottom"};
    if (SelNum == 1 && !focus->BandMark) {
        for (int line = 0; line < 4; ++line)
            Button(frames[line])->setChecked(focus->Frame(line).Visible);
        FillColorPicker->SetCurrentColor(focus->FillColor);
        FrameColorPicker->SetCurrentColor(focus->TopFrame().Color);
        FrameWidthCombo->setCurrentText(QString::number(focus->TopFrame().GetspWidth(), 'g', 2));
    } else if (SelNum > 1) {
        // Several objects may differ, so the controls go to neutral values instead of showing one
        // object's.
        for (const char* frame : frames)
            Button(frame)->setChecked(false);
        FillColorPicker->SetCurrentColor(0);
        FrameWidthCombo->setCurrentText("1");
        FontNameCombo->setCurrentIndex(-1);
        FontSizeCombo->setCurrentText("");
        for (const char* name : {"btnBold", "btnItalic", "btnUnderline", "btnAlignLeft", "btnAlignMiddle"})
            Button(name)->setChecked(false);
    }
    auto* memo = dynamic_cast<TKXCustomMemoView*>(focus);
    // The font and alignment controls follow a single text object only; bands and other objects
    // leave them unchanged.
    if (!memo || focus->BandMark || SelNum > 1) return;
    TFont& font = memo->Font();
    FontColorPicker->SetCurrentColor(font.Color());
    if (FontNameCombo->FontName() != font.Name()) FontNameCombo->SetFontName(font.Name());
    KXShowFontSize(*FontSizeCombo, font.Height(), font.Size());
    Button("btnBold")->setChecked(font.Style().Contains(fsBold));
    Button("btnItalic")->setChecked(font.Style().Contains(fsItalic));
    Button("btnUnderline")->setChecked(font.Style().Contains(fsUnderline));
    const int v = int(memo->VAlign()), h = int(memo->HAlign());
    Button(v == 0 ? "btnAlignTop" : v == 2 ? "btnAlignBottom" : "btnAlignMiddle")->setChecked(true);
    Button(h == 0   ? "btnAlignLeft"
           : h == 1 ? "btnAlignCenter"
           : h == 2 ? "btnAlignRight"
                    : "btnAlignJustify")
        ->setChecked(true);
}

// --- the position box --------------------------------------------------------------------------

std::array<QString, 3> TKXDesignerForm::PositionBoxTexts() {
    // Gives position, size and picture scale. The cases are tried in order: one selected object, a
    // frame being drawn, several objects, the bare mouse point. A chosen tool that is not yet
    // drawing gives three empty texts.
    const bool tool = ToolbarComponent && ToolbarComponent->ChosenKind != kxpkNone;
    const auto number = [](int pixels) {
        // Pixels are whole numbers; the other units get two decimals.
        if (KXDesignerUnits == kxutScreenPixels) return QString::number(pixels);
        return QString::number(KXPixelsToUnits(pixels, KXDesignerUnits), 'f', 2);
    };
    const auto pair = [&](int a, int b) { return number(a) + ";" + number(b); };
    // The box tells the layout's own pixels whatever the zoom: work-area points are unzoomed.
    const auto unzoomed = [this](int pixels) { return int(std::lround(pixels * 100.0 / std::max(1, Zoom))); };
    const auto unzoomedPair = [&](int a, int b) { return pair(unzoomed(a), unzoomed(b)); };
    std::vector<TKXView*>* objects = PageObjects();
    TKXWorkSpace* area = Area();
    if (SelNum == 1 && objects && !objects->empty()) {
        TKXView& view = *(*objects)[size_t(LastSelectedIndex())];
        // These coordinates need no unzooming, unlike the work-area points below.
        return {pair(view.GetspCoord(kxciLeft), view.GetspCoord(kxciTop)),
                pair(view.GetspCoord(kxciWidth), view.GetspCoord(kxciHeight)), PictureScale(view)};
    }
    if (area->RubberBand || (tool && area->MouseIsDown)) {
        const TRect& r = area->FloatRect;
        // A frame may be drawn in any direction, so its corners can be exchanged: from 200 back to
        // 120 it reads position 120 and size 80.
        return {unzoomedPair(std::min(r.Left, r.Right), std::min(r.Top, r.Bottom)),
                unzoomedPair(std::abs(r.Right - r.Left), std::abs(r.Bottom - r.Top)), {}};
    }
    // Several objects show the upper left corner of the group and no size.
    if (SelNum > 1) return {unzoomedPair(area->MinLeft, area->MinTop), {}, {}};
    if (!tool) return {unzoomedPair(area->LastPoint.x(), area->LastPoint.y()), {}, {}};
    return {};
}

void TKXDesignerForm::PaintPositionBox(QPainter& painter) {
    if (PageTabs->currentIndex() == 0) {
        int line = 0, column = 0;
        ScriptEditor->getCursorPosition(&line, &column);
        painter.drawText(2, 12,
                         Text(45578) + QString::number(line + 1) + "  " + Text(45579) +
                             QString::number(column + 1));
        return;
    }
    painter.drawPixmap(2, 1, PositionGlyph(false));
    const bool tool = ToolbarComponent && ToolbarComponent->ChosenKind != kxpkNone;
    // The size mark appears only where a size can follow: with a selection or a chosen tool.
    if (SelNum > 0 || tool) painter.drawPixmap(92, 1, PositionGlyph(true));
    const std::array<QString, 3> texts = PositionBoxTexts();
    painter.drawText(20, 12, texts[0]);
    painter.drawText(110, 12, texts[1]);
    painter.drawText(170, 12, texts[2]);
    if (dynamic_cast<TKXReportPage*>(Page)) ScrollRulers();
}
