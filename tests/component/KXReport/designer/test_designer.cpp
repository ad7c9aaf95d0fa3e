/*
 * Builds a designer window over the base form and drives it for tests. The constructor lays out
 * the tabs, script editor and work area label and docks the toolbars and tool windows; the editor
 * and key handlers append a line to Calls, so a test can read back what was asked and in what
 * order. The first show picks a page and fills the tabs, and a modal run then hands control to
 * OnShown and closes the window.
 */
#include "test_designer.h"

#include "core/objects/view.h"
#include "core/report/report.h"
#include "designer/controls/tab_control.h"
#include "designer/script/syn_editor.h"
#include "output/controls/toolbar_controls.h"
#include "platform/rtl/codepage.h"

#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

KX_DEFINE_CLASS(TTestDesigner, TKXCustomDesignerForm, nullptr, &CreateInstance<TTestDesigner>)

namespace {

TToolbar97* NewToolbar(QMainWindow* form, const QString& name, const QStringList& buttons) {
    auto* toolbar = new TToolbar97(form, name);
    for (const QString& text : buttons)
        toolbar->addAction(text);
    return toolbar;
}

} // namespace

TTestDesigner::TTestDesigner() {
    setObjectName("TestDesigner");
    setWindowTitle("Test designer");
    resize(760, 520);
    PagePanel = new QWidget(this);
    auto* layout = new QVBoxLayout(PagePanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageTabs);
    WorkSpace = new QLabel("work area", PagePanel);
    WorkSpace->setObjectName("WorkSpace");
    WorkSpace->setAutoFillBackground(true);
    WorkSpace->setStyleSheet("background: white;");
    layout->addWidget(WorkSpace, 1);
    layout->addWidget(ScriptEditor, 1);
    // Tab 0 is the script. Other indexes, including the -1 of an emptied tab bar, show the work
    // area instead.
    connect(PageTabs, &QTabBar::currentChanged, this, [this](int tab) {
        ScriptEditor->setVisible(tab == 0);
        WorkSpace->setVisible(tab != 0);
    });
    setCentralWidget(PagePanel);
    auto* top = new TKXDock(this, Qt::TopToolBarArea, "DockTop");
    new TKXDock(this, Qt::LeftToolBarArea, "DockLeft");
    auto* right = new TKXDock(this, Qt::RightToolBarArea, "DockRight");
    new TKXDock(this, Qt::BottomToolBarArea, "DockBottom");
    StandardBar = NewToolbar(this, "StandardBar", {"New", "Open", "Save", "Preview"});
    BorderBar = NewToolbar(this, "BorderBar", {"Left", "Top", "Right", "Bottom"});
    top->DockToolbar(StandardBar, 0, 0);
    top->DockToolbar(BorderBar, 200, 0);
    Inspector = new TInspectorWindow("Object inspector", this);
    Inspector->setObjectName("Inspector");
    Inspector->setWidget(new QTreeWidget(Inspector));
    Fields = new TFieldsWindow("Insert fields", this);
    Fields->setObjectName("Fields");
    Fields->setWidget(new QListWidget(Fields));
    addDockWidget(Qt::LeftDockWidgetArea, Inspector);
    addDockWidget(Qt::RightDockWidgetArea, Fields);
    (void)right;
}

// A null view is noted with an empty name, so the entry still ends in a space.
void TTestDesigner::ShowMemoEditor(TKXView* view) {
    Calls << "ShowMemoEditor " + (view ? cp936::ToUnicode(view->Name()) : QString());
}

void TTestDesigner::ShowPictureEditor(TKXView* view) {
    Calls << "ShowPictureEditor " + (view ? cp936::ToUnicode(view->Name()) : QString());
}

void TTestDesigner::DesignerKeyDown(QObject*, int& key, Qt::KeyboardModifiers shift) {
    Calls << QString("DesignerKeyDown %1 %2").arg(key).arg(int(shift));
}

// The count is reset even when PageObjects() gives null and there are no flags to clear.
void TTestDesigner::UnselectAll() {
    if (std::vector<TKXView*>* objects = PageObjects())
        for (TKXView* view : *objects)
            view->Selected = false;
    SelNum = 0;
}

void TTestDesigner::UpdatePageTabs() {
    while (PageTabs->count() > 0)
        PageTabs->removeTab(0);
    PageTabs->AddTab("Script");
    for (int i = 0; Report && i < Report->Pages().Count(); ++i)
        PageTabs->AddTab(QString("Page%1").arg(i + 1));
    // The script takes tab 0, so page 0 is tab 1 and a CurPage of -1 selects the script.
    PageTabs->setCurrentIndex(CurPage + 1);
}

void TTestDesigner::showEvent(QShowEvent* event) {
    TKXCustomDesignerForm::showEvent(event);
    // The old value is returned, so only the first show gets past this line.
    if (std::exchange(FShown, true)) return;
    // The page is chosen before the tabs are built because UpdatePageTabs takes the current tab
    // from CurPage.
    if (Page == nullptr && Report) SetCurPage(0);
    UpdatePageTabs();
    // Only a modal run (the report's entry points) is driven and closed here.
    if (windowModality() == Qt::NonModal) return;
    // The zero timer lets this event finish first and runs the hook from the event loop. OnShown
    // may close the window itself, hence the visibility check.
    QTimer::singleShot(0, this, [this] {
        if (OnShown) OnShown(*this);
        if (isVisible()) close();
    });
}
