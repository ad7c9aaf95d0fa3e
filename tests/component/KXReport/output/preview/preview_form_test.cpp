#include "output/export/text_export.h"
#include "output/export/xls_export.h"
#include "output/controls/popup_window.h"
#include "output/preview/preview_form.h"
#include "component/KXReport/output/preview_doubles.h"

#include "core/base/designer_contract.h"
#include "core/base/registries.h"
#include "core/base/ui_helpers.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/settings.h"
#include "support/report_windows_scope.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <utility>

namespace {

// Chinese and Latin memos on every page.
void FillReport(PreviewReport& report, int pages) {
    report.Info.Title = Cp936("月度报表");
    for (int i = 0; i < pages; ++i) {
        TKXEndPage& page = report.AddPage();
        report.AddMemo(page, 10, 10, 500, 30, {Cp936("销售汇总 第") + std::to_string(i + 1) + Cp936("页")});
        report.AddMemo(page, 10, 60, 500, 30, {Cp936("北京 上海 广州 深圳"), "Total 12,345.00"});
        report.AddMemo(page, 10, 140, 300, 60, {Cp936("备注：本页内容仅供测试使用，请勿外传。")}, {}, true);
    }
}

// A modeless preview window on a report of five pages; with a start folder of its own, else in
// the folders a window before it used.
struct PreviewWindow {
    PreviewReport report;
    TKXPreviewForm* form = new TKXPreviewForm;
    QPointer<TKXPreviewForm> alive{form};
    explicit PreviewWindow(int pages = 5, const AnsiString& initialDir = {}) {
        FillReport(report, pages);
        form->resize(1000, 760);
        form->Preview()->InitialDir = initialDir;
        form->ShowReport(&report);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
        QCoreApplication::processEvents();
    }
    ~PreviewWindow() {
        if (alive) {
            alive->Preview()->Connect(nullptr);
            delete alive.data();
        }
    }
    TKXPreview& Preview() { return *form->Preview(); }
    void Click(TKXPreviewTool tool) { QTest::mouseClick(Preview().Button(tool), Qt::LeftButton); }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(Preview().ScrollBox(), key, modifiers);
    }
};

TEST(PreviewWindow, ButtonsMoveThroughThePagesAndTheEditFollows) {
    PreviewWindow window;
    TKXPreview& preview = window.Preview();
    EXPECT_EQ(preview.CurrentPage, 1);
    window.Click(ptNext);
    window.Click(ptNext);
    EXPECT_EQ(preview.CurrentPage, 3);
    EXPECT_EQ(preview.PageEdit()->text(), "3");
    window.Click(ptPrior);
    EXPECT_EQ(preview.CurrentPage, 2);
    window.Click(ptLast);
    EXPECT_EQ(preview.CurrentPage, 5);
    window.Click(ptFirst);
    EXPECT_EQ(preview.CurrentPage, 1);
    preview.PageEdit()->setText("4");
    QTest::keyClick(preview.PageEdit(), Qt::Key_Return);
    EXPECT_EQ(preview.CurrentPage, 4);
    preview.PageEdit()->setText("x");
    QTest::keyClick(preview.PageEdit(), Qt::Key_Return);
    EXPECT_EQ(preview.PageEdit()->text(), "4");
}

TEST(PreviewWindow, KeysScrollAndTurnPages) {
    PreviewWindow window;
    TKXPreview& preview = window.Preview();
    TKXScrollBar& vert = preview.ScrollBox()->VertScrollBar();
    window.Key(Qt::Key_Down);
    EXPECT_EQ(vert.Position(), 20);
    window.Key(Qt::Key_PageDown);
    EXPECT_EQ(vert.Position(), 320);
    window.Key(Qt::Key_Up);
    EXPECT_EQ(vert.Position(), 300);
    window.Key(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(preview.CurrentPage, 2);
    window.Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(preview.CurrentPage, 5);
    window.Key(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(preview.CurrentPage, 4);
    window.Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(vert.Position(), 0);
    EXPECT_EQ(preview.CurrentPage, 1);
}

TEST(PreviewWindow, ZoomButtonsBoxAndMenu) {
    PreviewWindow window;
    TKXPreview& preview = window.Preview();
    window.Click(ptPageWidth);
    EXPECT_EQ(preview.ZoomMode, pzPageWidth);
    EXPECT_EQ(preview.ZoomBox()->currentIndex(), 7);
    EXPECT_EQ(KXRememberedZoomMode(), pzPageWidth);
    window.Click(ptOnePage);
    EXPECT_EQ(preview.ZoomMode, pzOnePage);
    EXPECT_EQ(preview.Columns, 1);
    window.Click(ptZoom100);
    EXPECT_DOUBLE_EQ(preview.GetZoom(), 100);
    EXPECT_TRUE(preview.Button(ptZoom100)->isChecked());
    // 75 % from the box is not remembered; from the menu it is.
    preview.ZoomBox()->setCurrentIndex(3);
    emit preview.ZoomBox()->activated(3);
    EXPECT_DOUBLE_EQ(preview.GetZoom(), 75);
    EXPECT_DOUBLE_EQ(KXRememberedZoom(), 1.0);
    preview.PopupMenu()->actions()[3]->trigger();
    EXPECT_DOUBLE_EQ(KXRememberedZoom(), 0.75);
    EXPECT_EQ(KXRememberedZoomMode(), pzDefault);
    // A typed 80 % selects no item and checks 100% in the menu.
    preview.ZoomBox()->setEditText("80");
    QTest::keyClick(preview.ZoomBox()->lineEdit(), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(preview.GetZoom(), 80);
    EXPECT_EQ(preview.ZoomBox()->currentIndex(), -1);
    EXPECT_TRUE(preview.PopupMenu()->actions()[2]->isChecked());
    preview.SetZoom(100);
    preview.PopupMenu()->actions()[2]->trigger();
}

TEST(PreviewWindow, FindKeyOpensTheSearchAndF3GoesOn) {
    PreviewWindow window;
    TKXPreview& preview = window.Preview();
    PushModalAnswer(AcceptWith([](QDialog& dialog) {
        dialog.findChild<QLineEdit*>("edtSearchTxt")->setText(QString::fromUtf8("上海"));
    }));
    window.Key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(preview.Found);
    EXPECT_EQ(preview.CurrentPage, 1);
    preview.BuildStarted(&window.report); // no search while a build runs
    window.Key(Qt::Key_F3);
    EXPECT_EQ(preview.CurrentPage, 1);
    preview.BuildFinished(&window.report);
    // The build made new pages: the search starts over on them, then goes on.
    window.Key(Qt::Key_F3);
    EXPECT_TRUE(preview.Found);
    EXPECT_EQ(preview.CurrentPage, 1);
    window.Key(Qt::Key_F3);
    EXPECT_TRUE(preview.Found);
    EXPECT_EQ(preview.CurrentPage, 2);
}

TEST(PreviewWindow, ButtonsFollowPreviewButtons) {
    PreviewReport report;
    FillReport(report, 1);
    report.Buttons = (1 << pbZoom) | (1 << pbExit) | (1 << pbSaveToXLS);
    TKXPreviewForm* form = new TKXPreviewForm;
    form->ShowReport(&report);
    TKXPreview& preview = *form->Preview();
    auto shown = [&](TKXPreviewTool tool) { return preview.ToolVisible(tool); };
    EXPECT_FALSE(shown(ptFind));
    EXPECT_FALSE(shown(ptOpen));
    EXPECT_FALSE(shown(ptPrint));
    EXPECT_FALSE(shown(ptSpreadsheet)); // no spreadsheet export is registered
    EXPECT_FALSE(shown(ptOutline));     // no outline lines
    EXPECT_TRUE(shown(ptClose));
    // A hidden command is not reached by its key either.
    QTest::keyClick(preview.ScrollBox(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(PendingModalAnswers(), 0);
    EXPECT_FALSE(preview.Found);
    preview.Connect(nullptr);
    delete form;

    // With the spreadsheet export registered, the one-step export is offered.
    TKXXLSExport spreadsheet;
    form = new TKXPreviewForm;
    form->ShowReport(&report);
    EXPECT_TRUE(form->Preview()->ToolVisible(ptSpreadsheet));
    form->Preview()->Connect(nullptr);
    delete form;
}

TEST(PreviewWindow, EscapeCancelsABuildThenClosesTheWindow) {
    PreviewWindow window(1);
    TKXPreview& preview = window.Preview();
    preview.BuildStarted(&window.report);
    EXPECT_EQ(preview.Button(ptClose)->text(), QString::fromUtf8("取消"));
    EXPECT_FALSE(preview.Button(ptFind)->isEnabled());
    window.Key(Qt::Key_Escape);
    EXPECT_TRUE(window.report.Terminated);
    EXPECT_TRUE(window.form->isVisible());
    window.form->close();
    EXPECT_TRUE(window.form->isVisible()); // no closing while building
    preview.BuildFinished(&window.report);
    EXPECT_TRUE(preview.Button(ptFind)->isEnabled());
    window.Key(Qt::Key_Escape);
    QTRY_VERIFY(!window.alive); // closed and freed
}

// --- pictures of the window against the page drawn directly ---

QImage DrawnDirectly(TKXEndPage& page, double scale) {
    // Rounded as the preview lays pages out: to nearest, ties to even.
    const int w = int(std::nearbyint(page.PageInfo.ScreenWidth * scale));
    const int h = int(std::nearbyint(page.PageInfo.ScreenHeight * scale));
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    TCanvas canvas(&image);
    page.FreeObjects();
    page.Draw(canvas, TRect{0, 0, w, h});
    page.FreeObjects();
    return image;
}

TEST(PreviewWindow, PagesLookAsDrawnDirectlyAtTwoZooms) {
    PreviewWindow window(2);
    TKXPreview& preview = window.Preview();
    for (int zoom : {100, 150}) {
        SCOPED_TRACE(zoom);
        preview.SetZoom(zoom);
        preview.FirstPage();
        QCoreApplication::processEvents();
        const QImage shot = window.form->grab().toImage();
        shot.save(QDir::temp().filePath(QString("kx-preview-window-%1.png").arg(zoom)));
        const QImage panel = preview.DrawPanel()->grab().toImage();
        TKXEndPage& page = *window.report.Pages.Pages(0);
        const QImage direct = DrawnDirectly(page, zoom / 100.0);
        direct.save(QDir::temp().filePath(QString("kx-preview-direct-%1.png").arg(zoom)));
        const TRect r = page.PageRect;
        const int left = r.Left + preview.OffsetX, top = r.Top + preview.OffsetY;
        // The printable area, inside the margin marks, is compared pixel by pixel.
        const int margin = int(std::lround(page.GetspMargin(0) * zoom / 100.0)) + 2;
        int compared = 0, different = 0;
        for (int y = margin; y < std::min(direct.height() - margin, panel.height() - top); ++y)
            for (int x = margin; x < std::min(direct.width() - margin, panel.width() - left); ++x) {
                ++compared;
                if (panel.pixel(left + x, top + y) != direct.pixel(x, y)) ++different;
            }
        EXPECT_GT(compared, 100000);
        EXPECT_EQ(different, 0);
    }
}

// --- files ---

TEST(PreviewFiles, SavedPagesOpenAgainAsTheSamePages) {
    QTemporaryDir dir;
    PreviewWindow window(3);
    TKXPreview& preview = window.Preview();
    const AnsiString name = dir.filePath("saved.txt").toStdString();
    preview.SavePages(name, 1);
    const AnsiString saved = ChangeFileExt(name, ".kxp");
    ASSERT_TRUE(FileExists(saved));
    std::vector<std::string> before;
    for (int i = 0; i < 3; ++i) {
        window.report.Pages.Pages(i)->StreamToObjects(false);
        for (TKXView* view : window.report.Pages.Pages(i)->DecodedPage()->ViewObjects())
            before.push_back(view->Memo().Text());
    }
    preview.AppendPage();
    EXPECT_EQ(preview.PageCount, 4);
    preview.LoadFromFiles({saved});
    ASSERT_EQ(preview.PageCount, 3);
    std::vector<std::string> after;
    for (int i = 0; i < 3; ++i) {
        window.report.Pages.Pages(i)->StreamToObjects(false);
        for (TKXView* view : window.report.Pages.Pages(i)->DecodedPage()->ViewObjects())
            after.push_back(view->Memo().Text());
    }
    EXPECT_EQ(after, before);
    EXPECT_EQ(preview.CurrentPage, 1);
}

TEST(PreviewFiles, AFileOfAnotherKindOrADamagedOneLeavesThePagesShown) {
    QTemporaryDir dir;
    PreviewWindow window(2);
    TKXPreview& preview = window.Preview();
    const AnsiString good = dir.filePath("good.kxp").toStdString();
    preview.SavePages(good, 1);
    std::ifstream in(good, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const AnsiString text = dir.filePath("text.kxp").toStdString();
    std::ofstream(text) << "just some text, not a prepared report";
    const AnsiString cut = dir.filePath("cut.kxp").toStdString();
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() - 40);
    window.report.AddPage();
    window.report.AddPage();
    preview.Connect(&window.report);
    ASSERT_EQ(preview.PageCount, 4);
    struct Case {
        const AnsiString* file;
        const char* message;
    };
    const AnsiString missing = dir.filePath("missing.kxp").toStdString();
    for (const Case& c :
         {Case{&text, "not a prepared report"}, Case{&cut, "damaged"}, Case{&missing, "missing"}}) {
        SCOPED_TRACE(c.message);
        QString shown;
        PushModalAnswer([&](QDialog& dialog) {
            if (auto* box = dynamic_cast<QMessageBox*>(&dialog)) shown = box->text();
            return mrOk;
        });
        const TExceptionHandler previous = SetExceptionHandler([](const std::exception& e) {
            QMessageBox box(QMessageBox::Critical, "Error", e.what(), QMessageBox::Ok);
            ShowModalDialog(box);
        });
        CallGuarded([&] { preview.LoadFromFiles({*c.file}); });
        SetExceptionHandler(previous);
        EXPECT_EQ(PendingModalAnswers(), 0);
        EXPECT_FALSE(shown.isEmpty());
        EXPECT_EQ(window.report.Pages.Count(), 4);
        EXPECT_EQ(preview.PageCount, 4);
        ClearModalAnswers();
    }
}

TEST(PreviewPages, InsertAppendAndDelete) {
    PreviewWindow window(2);
    TKXPreview& preview = window.Preview();
    TKXEndPage* first = window.report.Pages.Pages(0);
    preview.InsertPageBefore();
    EXPECT_EQ(preview.PageCount, 3);
    EXPECT_NE(window.report.Pages.Pages(0), first); // the new blank page is page 1 and shown
    EXPECT_EQ(preview.CurrentPage, 1);
    EXPECT_TRUE(window.report.Modified);
    PushModalAnswer([](QDialog&) { return mrNo; });
    preview.DeletePage(0);
    EXPECT_EQ(preview.PageCount, 3);
    PushModalAnswer([](QDialog&) { return mrYes; });
    preview.DeletePage(0);
    EXPECT_EQ(preview.PageCount, 2);
    EXPECT_EQ(window.report.Pages.Pages(0), first);
    PushModalAnswer([](QDialog&) { return mrYes; });
    preview.DeletePage(0);
    EXPECT_EQ(preview.PageCount, 1);
    preview.DeletePage(0); // refused: the last page stays, no question asked
    EXPECT_EQ(preview.PageCount, 1);
    EXPECT_EQ(PendingModalAnswers(), 0);
}

} // namespace

namespace {

TEST(PreviewWindow, TheBorderSwitchIsKeptForTheNextWindow) {
    for (bool border : {true, false}) {
        SCOPED_TRACE(border);
        {
            PreviewWindow window(1);
            if (window.Preview().Options()->DrawBorder != border) window.Click(ptBorder);
            EXPECT_EQ(window.Preview().Options()->DrawBorder, border);
            window.form->close();
            QTRY_VERIFY(!window.alive);
        }
        PreviewWindow next(1);
        EXPECT_EQ(next.Preview().Options()->DrawBorder, border);
        EXPECT_EQ(next.Preview().Button(ptBorder)->isChecked(), border);
    }
}

TEST(PreviewWindow, TheSaveDropDownListsTheExportFilters) {
    PreviewWindow window(1);
    QMenu* menu = window.Preview().Button(ptSave)->menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().size(), std::max(0, KXExportFilterCount()));
}

} // namespace

namespace {

// Every button shows its glyph with its hint as tooltip; the close button carries a caption
// only while it cancels a build. The whole toolbar then fits a window 1000 pixels wide.
TEST(PreviewWindow, ButtonsShowGlyphsAndTheToolbarFits) {
    PreviewWindow window(1);
    TKXPreview& preview = window.Preview();
    const std::pair<TKXPreviewTool, const char*> hints[] = {
        {ptOnePage, "整页"},   {ptZoom100, "100%"},  {ptPageWidth, "页面宽度"}, {ptFirst, "第一页"},
        {ptPrior, "上一页"},   {ptNext, "下一页"},   {ptLast, "最后一页"},      {ptFind, "查找文本"},
        {ptOpen, "打开报表"},  {ptSave, "保存报表"}, {ptPrint, "打印报表"},     {ptPageSetup, "页面设置"},
        {ptClose, "关闭预览"}, {ptBorder, "边框"},
    };
    for (const auto& [tool, hint] : hints) {
        SCOPED_TRACE(hint);
        EXPECT_FALSE(preview.Button(tool)->icon().isNull());
        EXPECT_TRUE(preview.Button(tool)->text().isEmpty());
        EXPECT_EQ(preview.Button(tool)->toolTip(), QString::fromUtf8(hint));
    }
    auto* picker = window.form->findChild<TKXColorPickerButton*>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->toolTip(), QString::fromUtf8("边框颜色"));
    EXPECT_TRUE(preview.Button(ptClose)->isVisible()); // not in the toolbar's overflow
    window.form->grab().save(QDir::temp().filePath("kx-preview-toolbar.png"));
    preview.BuildStarted(&window.report);
    EXPECT_EQ(preview.Button(ptClose)->text(), QString::fromUtf8("取消"));
    EXPECT_TRUE(preview.Button(ptClose)->icon().isNull());
    preview.BuildFinished(&window.report);
    EXPECT_TRUE(preview.Button(ptClose)->text().isEmpty());
}

} // namespace

namespace {

// Settings in a folder of the test's own, out of reach of test programs running beside it.
class PrivateSettings {
  public:
    PrivateSettings() : FSaved(SettingsFolder()) { SetSettingsFolder(FDir.path()); }
    ~PrivateSettings() { SetSettingsFolder(FSaved); }

  private:
    QTemporaryDir FDir;
    QString FSaved;
};

// A modal window closed by Esc, its close button's key, keeps its settings as a modeless one
// closed by the system does.
TEST(PreviewWindow, AModalWindowClosedByItsButtonKeepsItsSettings) {
    for (bool border : {true, false}) {
        SCOPED_TRACE(border);
        PrivateSettings privateSettings;
        PreviewReport report;
        FillReport(report, 1);
        report.Modal = true;
        auto* form = new TKXPreviewForm;
        QPointer<TKXPreviewForm> alive(form);
        form->Preview()->Options()->DrawBorder = border;
        // Pressed once the window runs its own loop.
        std::function<void()> pressEscape = [&] {
            if (QApplication::activeModalWidget() != form) return QTimer::singleShot(10, pressEscape);
            QTest::keyClick(form->Preview()->ScrollBox(), Qt::Key_Escape);
        };
        QTimer::singleShot(0, pressEscape);
        form->ShowReport(&report);
        QTRY_VERIFY(!alive); // closed and freed
        TRegIniFile settings(KXRegistryRoot());
        EXPECT_EQ(settings.ReadBool("DefaultPreviewForm", "DrawBorder", !border), border);
    }
}

} // namespace

namespace {

// The outline keeps the width the last window left it, and the window opens maximized.
TEST(PreviewWindow, TheOutlineKeepsItsWidthAndTheWindowOpensMaximized) {
    PrivateSettings privateSettings;
    {
        TRegIniFile settings(KXRegistryRoot());
        settings.WriteInteger("DefaultPreviewForm", "OutlineWidth", 260);
    }
    PreviewReport report;
    FillReport(report, 2);
    report.Pages.Outline.Add(AnsiString("Chapter\x01"
                                        "0\x01"
                                        "0\x01"
                                        "0"));
    auto* form = new TKXPreviewForm;
    QPointer<TKXPreviewForm> alive(form);
    form->ShowReport(&report);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    QCoreApplication::processEvents();
    TKXPreview& preview = *form->Preview();
    ASSERT_TRUE(preview.OutlineVisible());
    EXPECT_EQ(preview.OutlineTree()->width(), 260);
    EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
    form->grab().save(QDir::temp().filePath("kx-preview-outline.png"));
    preview.Connect(nullptr);
    form->close();
    QTRY_VERIFY(!alive);
}

} // namespace

namespace {

// The right-click menu comes and goes with the toolbar, once however often it was switched.
TEST(PreviewWindow, TheRightClickMenuFollowsTheToolbar) {
    PreviewWindow window(1);
    TKXPreview& preview = window.Preview();
    auto rightClick = [&] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(50, 50),
                                preview.DrawPanel()->mapToGlobal(QPoint(50, 50)));
        QCoreApplication::sendEvent(preview.DrawPanel(), &event);
    };
    preview.SetShowToolbar(false);
    rightClick(); // no menu, and nothing breaks
    EXPECT_FALSE(preview.PopupMenu());
    preview.SetShowToolbar(true);
    preview.Connect(&window.report);
    int shown = 0;
    QObject::connect(preview.PopupMenu(), &QMenu::aboutToShow, [&] { ++shown; });
    rightClick();
    EXPECT_EQ(shown, 1);
    preview.PopupMenu()->hide();
}

} // namespace

namespace {

// Outline entries made by a build bring the outline and its button, pressed.
TEST(PreviewWindow, AnOutlineMadeByTheBuildBringsItsButton) {
    PreviewWindow window(1);
    TKXPreview& preview = window.Preview();
    EXPECT_FALSE(preview.ToolVisible(ptOutline));
    preview.BuildStarted(&window.report);
    window.report.Pages.Outline.Add(AnsiString("Chapter\x01"
                                               "0\x01"
                                               "0\x01"
                                               "0"));
    preview.BuildFinished(&window.report);
    EXPECT_TRUE(preview.OutlineVisible());
    EXPECT_TRUE(preview.ToolVisible(ptOutline));
    EXPECT_TRUE(preview.Button(ptOutline)->isChecked());
}

} // namespace

namespace {

// Runs `look` on the file dialog that `open` brings up, then closes the dialog with `finish`
// (Esc when empty): Qt's file dialog runs its own loop, out of reach of the modal hook.
void OnFileDialog(const std::function<void()>& open, const std::function<void(QFileDialog&)>& look,
                  const std::function<void(QFileDialog&)>& finish = {}) {
    bool seen = false;
    std::function<void()> poll = [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return QTimer::singleShot(20, poll);
        seen = true;
        look(*dialog);
        if (finish)
            finish(*dialog);
        else
            QTest::keyClick(dialog, Qt::Key_Escape);
    };
    QTimer::singleShot(20, poll);
    open();
    EXPECT_TRUE(seen) << "no file dialog came up";
}

// The save dialog names each export once with its mask ("ASCII Text 文件 (*.txt)"), opens in
// the folder last saved to, and speaks the program's language like Qt's other dialogs.
TEST(PreviewWindow, TheSaveDialogListsEachExportOnceAndOpensInTheLastFolder) {
    ReportWindowsScope windows; // the library's start, which loads Qt's translations
    TKXTextExport text;
    // The window starts in a folder of this test: the folders last used are the program's,
    // and a window before may have left one that is gone.
    QTemporaryDir start, dir;
    PreviewWindow window(1, cp936::FromUnicode(start.path()));
    const QString folder = QDir(dir.path()).canonicalPath();
    auto ctrlS = [&] { window.Key(Qt::Key_S, Qt::ControlModifier); };
    QStringList filters;
    QString saveButton;
    OnFileDialog(
        ctrlS,
        [&](QFileDialog& dialog) {
            filters = dialog.nameFilters();
            auto* buttons = dialog.findChild<QDialogButtonBox*>();
            if (buttons && buttons->button(QDialogButtonBox::Save))
                saveButton = buttons->button(QDialogButtonBox::Save)->text();
            else if (buttons && buttons->button(QDialogButtonBox::Open))
                saveButton = buttons->button(QDialogButtonBox::Open)->text();
        },
        [&](QFileDialog& dialog) {
            dialog.setDirectory(folder);
            auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->clear();
            QTest::keyClicks(name, "pages.kxp");
            QTest::keyClick(name, Qt::Key_Return);
        });
    EXPECT_TRUE(filters.contains(QString::fromUtf8("ASCII Text 文件 (*.txt)")))
        << filters.join(" | ").toStdString();
    for (const QString& filter : filters)
        EXPECT_EQ(filter.count("(*."), 1) << filter.toStdString();
    EXPECT_TRUE(saveButton.contains(QString::fromUtf8("保存"))) << saveButton.toStdString();
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath("pages.kxp")));
    QString opened;
    OnFileDialog(ctrlS, [&](QFileDialog& dialog) { opened = QDir(dialog.directory()).canonicalPath(); });
    EXPECT_EQ(opened, folder);
    QMessageBox box(QMessageBox::Question, "", "", QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QString::fromUtf8("是(&Y)"));
}

} // namespace

namespace {

// Keys typed into the zoom box as a user types them: clicked into, selected, typed, Enter. The
// typed percentage is the zoom, also where it is no item of the list or begins like one.
TEST(PreviewWindow, AZoomTypedIntoTheBoxIsTheZoom) {
    PreviewWindow window;
    TKXPreview& preview = window.Preview();
    window.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.form));
    for (const char* typed : {"81", "15", "200", "7x"}) {
        SCOPED_TRACE(typed);
        QTest::mouseClick(preview.ZoomBox()->lineEdit(), Qt::LeftButton);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus == preview.ZoomBox() || focus == preview.ZoomBox()->lineEdit());
        QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focus, typed);
        QTest::keyClick(focus, Qt::Key_Return);
        const double expected = std::string(typed) == "7x" ? 100 : std::atof(typed);
        EXPECT_DOUBLE_EQ(preview.GetZoom(), expected);
        EXPECT_EQ(preview.ZoomMode, pzDefault);
        EXPECT_TRUE(preview.ScrollBox()->hasFocus());
    }
}

// The page box in a view of two pages a row: the page typed is the one shown as current in the
// box and in the status bar.
TEST(PreviewWindow, ThePageTypedInATwoPageViewIsTheCurrentPage) {
    PreviewWindow window(7);
    TKXPreview& preview = window.Preview();
    window.Click(ptPageWidth);
    preview.ZoomTwoPages();
    for (const char* typed : {"4", "3", "7"}) {
        SCOPED_TRACE(typed);
        preview.PageEdit()->selectAll();
        QTest::keyClicks(preview.PageEdit(), typed);
        QTest::keyClick(preview.PageEdit(), Qt::Key_Return);
        EXPECT_EQ(preview.CurrentPage, std::atoi(typed));
        EXPECT_EQ(preview.PageEdit()->text(), typed);
        EXPECT_EQ(preview.StatusText(0), QString::fromUtf8("页 %1/7").arg(typed));
    }
}

// Sets the designer class for the life of the object.
class RegisteredDesigner {
  public:
    explicit RegisteredDesigner(const TClassInfo* designer)
        : FPrevious(std::exchange(KXDesignerClass, designer)) {}
    ~RegisteredDesigner() { KXDesignerClass = FPrevious; }

  private:
    const TClassInfo* FPrevious;
};

// The right-click menu at a point of the page, opened with the mouse.
QMenu& RightClickMenu(TKXPreview& preview) {
    QTest::mouseClick(preview.DrawPanel(), Qt::RightButton, {}, QPoint(300, 200));
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview.PopupMenu()->isVisible(); }));
    return *preview.PopupMenu();
}

QAction* Item(QMenu& menu, const char* text) {
    for (QAction* action : menu.actions())
        if (action->text() == QString::fromUtf8(text)) return action;
    return nullptr;
}

// Clicks a menu item with the mouse; a submenu's item after hovering its parent item.
void ClickItem(QMenu& menu, const char* text, const char* subitem = nullptr) {
    QAction* action = Item(menu, text);
    ASSERT_NE(action, nullptr) << text;
    const QPoint at = menu.actionGeometry(action).center();
    if (!subitem) {
        QTest::mouseClick(&menu, Qt::LeftButton, {}, at);
        return;
    }
    QTest::mouseMove(&menu, at);
    QMenu& sub = *action->menu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sub.isVisible(); }));
    QAction* inner = Item(sub, subitem);
    ASSERT_NE(inner, nullptr) << subitem;
    QTest::mouseMove(&sub, sub.actionGeometry(inner).center());
    QTest::mouseClick(&sub, Qt::LeftButton, {}, sub.actionGeometry(inner).center());
}

// With a designer registered the right-click menu offers the page commands when the report's
// ModifyPrepared lets its pages change; otherwise they are not shown.
TEST(PreviewWindow, TheRightClickMenuEditsPagesWhenADesignerIsThere) {
    RegisteredDesigner designer(&TKXMemoView::StaticClassInfo());
    PreviewWindow window(2);
    TKXPreview& preview = window.Preview();
    const char* const items[] = {"增加页", "删除页...", "编辑页..."};
    {
        QMenu& menu = RightClickMenu(preview);
        for (const char* text : items) {
            SCOPED_TRACE(text);
            ASSERT_NE(Item(menu, text), nullptr);
            EXPECT_FALSE(Item(menu, text)->isVisible()) << "the report does not let its pages be changed";
        }
        menu.hide();
    }
    window.report.Modify = true;
    preview.SetZoom(75); // the items follow the report at every zoom
    ClickItem(RightClickMenu(preview), "增加页", "追加新页");
    EXPECT_EQ(window.report.Pages.Count(), 3);
    EXPECT_EQ(preview.CurrentPage, 3);
    ClickItem(RightClickMenu(preview), "编辑页...");
    EXPECT_EQ(window.report.Calls.back(), "edit 2");
    PushModalAnswer([](QDialog&) { return mrYes; });
    ClickItem(RightClickMenu(preview), "删除页...");
    EXPECT_EQ(window.report.Pages.Count(), 2);
    EXPECT_EQ(PendingModalAnswers(), 0);
}

// Without a designer the page commands are not in the menu.
TEST(PreviewWindow, WithoutADesignerTheMenuHasNoPageCommands) {
    RegisteredDesigner none(nullptr);
    PreviewWindow window(1);
    window.report.Modify = true;
    QMenu& menu = RightClickMenu(window.Preview());
    for (const char* text : {"增加页", "删除页...", "编辑页..."})
        EXPECT_FALSE(Item(menu, text)->isVisible()) << text;
    menu.hide();
}

} // namespace
