// The band designer's controls as the host opens the window ("设计F5" in the print-format dialog on
// a layout stored in the host's database, the window at 1280 x 1024 with the inspector docked):
// the zoom box, the drag outlines of the "Selection" setting, the Toolbars menu and the windows
// of dialog pages, driven with the mouse and keys. Each case ends with the layout saved into the
// row or the window's state.
#include "host_fixture.h"

#include "core/base/object_factory.h"
#include "core/base/ui_helpers.h"
#include "core/export/report_designer.h"
#include "core/objects/memo_view.h"
#include "core/pages/band_view.h"
#include "core/pages/dialog_page.h"
#include "core/pages/page.h"
#include "core/report/report.h"
#include "designer/contract/designer_form.h"
#include "designer/contract/dialog_design_form.h"
#include "designer/controls/scroll_box.h"
#include "designer/controls/tab_control.h"
#include "designer/insp/insp_form.h"
#include "designer/workarea/insert_fields.h"
#include "designer/workarea/palette.h"
#include "designer/workarea/work_space.h"
#include "support/band_designer_driver.h"
#include "support/report_bytes.h"

#include "platform/rtl/codepage.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/settings.h"
#include "platform/rtl/streams.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kxtest;

namespace {

const AnsiString Band = KX_ANSI("标准式");

std::unique_ptr<TKXReport> Read(const std::string& bytes) {
    auto report = std::make_unique<TKXReport>();
    TMemoryStream stream;
    FillStream(stream, bytes);
    report->LoadFromStream(stream);
    return report;
}

// A report page with a master data band and a memo "Title" above it, a dialog page whose place,
// near the screen's left edge, lies where the designer docks its inspector, and one whose place
// lies over the work area.
std::string Layout() {
    TKXReport report;
    TKXReportPage* page = report.Pages().AddReportPage();
    page->SetName("Page1");
    auto* master = dynamic_cast<TKXView*>(KXCreateBand(kxbtMasterData).release());
    master->SetParentPage(page);
    master->SetName("MasterData1");
    master->SetspBounds(0, 100, 600, 40);
    auto* memo = new TKXMemoView;
    memo->SetParentPage(page);
    memo->SetName("Title");
    memo->SetspBounds(200, 20, 120, 40);
    memo->Memo().Add("Title");
    TKXDialogPage* dialog = report.Pages().AddDialogPage();
    dialog->SetName("Dialog1");
    dialog->Caption = "Ask";
    dialog->Left = 8;
    dialog->Top = 70;
    dialog->Width = 300;
    dialog->Height = 200;
    TKXDialogPage* clear = report.Pages().AddDialogPage();
    clear->SetName("Dialog2");
    clear->Left = 420;
    clear->Top = 300;
    clear->Width = 200;
    clear->Height = 150;
    return LayoutBytes(report).toStdString();
}

QRect Bounds(const TKXView* view) {
    return {view->GetZoomedCoord(kxciLeft), view->GetZoomedCoord(kxciTop), view->GetZoomedCoord(kxciWidth),
            view->GetZoomedCoord(kxciHeight)};
}

QRect OnScreen(const QWidget* widget) {
    return {widget->mapToGlobal(QPoint(0, 0)), widget->size()};
}

void TypeZoom(TKXDesignerForm& form, const char* text) {
    QLineEdit* edit = form.ZoomCombo->lineEdit();
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

class BandDesignerControlsTest : public BandDesignerHostFixture {
  protected:
    void SetUp() override {
        BandDesignerHostFixture::SetUp();
        FHost->AddLayout("books", 1, "list", Band, Layout());
    }

    // Opens the stored layout in the band designer from the print-format dialog and runs `steps`
    // in it; a window still open afterwards closes without saving.
    void Design(const std::function<void(TKXDesignerForm&)>& steps) {
        EXPECT_FALSE(DesignInBandDesigner(*FHost, "books", steps));
    }
    std::string StoredBytes() { return FHost->LayoutData("books", "list"); }
};

// A zoom typed into the box and taken with Enter redraws the page at that zoom, with or without
// "%"; values beyond the list's range are brought within it and shown so; a text that is no
// number is refused with a message in Chinese naming it and leaves the zoom, shown again.
TEST_F(BandDesignerControlsTest, TheZoomBoxTakesTypedValues) {
    struct Case {
        const char* Typed;
        int Zoom;
        QString Shown;
        const char* Error;
    };
    const Case cases[] = {
        {"150", 150, "150", nullptr},
        {"75%", 75, "75%", nullptr},
        {"1000", 400, "400%", nullptr},
        {"10", 25, "25%", nullptr},
        {"abc", 25, "25%", "“abc”不是有效的显示比例，请输入 25 到 400 之间的整数。"},
        {"60%%", 25, "25%", "“60%”不是有效的显示比例，请输入 25 到 400 之间的整数。"},
    };
    Design([&](TKXDesignerForm& form) {
        // The box is wide enough to show the longest zoom of its list whole.
        EXPECT_GE(form.ZoomCombo->lineEdit()->width(), form.ZoomCombo->fontMetrics().horizontalAdvance("400%"));
        const int fullWidth = form.Area()->width();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Typed);
            FErrors.clear();
            TypeZoom(form, c.Typed);
            EXPECT_EQ(form.Zoom, c.Zoom);
            EXPECT_EQ(form.ZoomCombo->currentText(), c.Shown);
            EXPECT_NEAR(form.Area()->width(), fullWidth * c.Zoom / 100, 1);
            EXPECT_EQ(FErrors, c.Error ? std::vector<std::string>{KX_ANSI(c.Error)} : std::vector<std::string>{});
        }
        QTest::mouseClick(form.Button("btnExit"), Qt::LeftButton);
    });
}

// With the "Selection" setting on, the outlines of the objects being dragged are filled inverted;
// with it off only their edges are. The object lands where it was dragged either way.
TEST_F(BandDesignerControlsTest, TheSelectionSettingFillsTheDragOutlines) {
    for (const int selection : {0, 1}) {
        SCOPED_TRACE(selection);
        TRegIniFile(KXRegistryRoot() + "\\KXReport")
            .WriteInteger("Form\\KXDesignerForm", "Selection", selection);
        QRgb inside = 0, edge = 0;
        const int left = Read(StoredBytes())->FindObject("Title")->GetspCoord(kxciLeft);
        Design([&](TKXDesignerForm& form) {
            EXPECT_EQ(form.Selection, selection);
            TKXView* title = form.Report->FindObject("Title");
            const QPoint from = Bounds(title).center();
            QTest::mouseMove(form.Area(), from);
            QTest::mousePress(form.Area(), Qt::LeftButton, {}, from);
            QTest::mouseMove(form.Area(), from + QPoint(8, 0));
            QTest::mouseMove(form.Area(), from + QPoint(16, 0));
            const QRect moved = Bounds(title);
            const QImage shot = form.Area()->grab().toImage();
            inside = shot.pixel(moved.right() - 4, moved.bottom() - 4);
            edge = shot.pixel(moved.right() - 4, moved.top());
            QTest::mouseRelease(form.Area(), Qt::LeftButton, {}, from + QPoint(16, 0));
            SaveAndExit(form);
        });
        EXPECT_EQ(QColor(inside), selection ? QColor(Qt::black) : QColor(Qt::white));
        EXPECT_NE(QColor(edge), QColor(Qt::white));
        EXPECT_EQ(Read(StoredBytes())->FindObject("Title")->GetspCoord(kxciLeft), left + 16);
    }
}

// Tools > Toolbars > the insert-fields item shows the window and presses its toolbar button,
// and a second click hides both; the menu's check mark shows the state.
TEST_F(BandDesignerControlsTest, TheToolbarsMenuShowsTheInsertFieldsWindow) {
    Design([](TKXDesignerForm& form) {
        QAction* item = form.MenuItem("Pan9");
        for (const bool shown : {true, false}) {
            SCOPED_TRACE(shown);
            QMenu* menu = OpenBandDesignerMenu(form, {"barTools", "padSetToolbar"});
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(item->isChecked(), !shown);
            ClickMenuItem(*menu, item);
            EXPECT_EQ(form.InsFieldsForm->isVisible(), shown);
            EXPECT_EQ(form.Button("btnInsertFields")->isChecked(), shown);
        }
        QTest::mouseClick(form.Button("btnExit"), Qt::LeftButton);
    });
}

// A new dialog page's window shows clear of the docked inspector and palette, and keeps the
// place a new page has for the dialog at run time; a move of the window moves the page by as much.
TEST_F(BandDesignerControlsTest, ANewDialogPageShowsClearOfTheToolWindows) {
    Design([](TKXDesignerForm& form) {
        QTest::mouseClick(form.Button("btnAddForm"), Qt::LeftButton);
        TKXDialogDesignForm* window = form.DialogForm();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->isVisible());
        const QRect shown(window->pos(), window->size());
        EXPECT_FALSE(shown.intersects(OnScreen(form.InspForm))) << shown.x() << "," << shown.y();
        EXPECT_FALSE(shown.intersects(OnScreen(form.ToolbarComponent)));
        EXPECT_TRUE(OnScreen(form.ScrollBox1->viewport()).contains(shown));
        auto* page = dynamic_cast<TKXDialogPage*>(form.Page);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(QRect(page->Left, page->Top, page->Width, page->Height), QRect(220, 180, 380, 300));
        window->move(window->pos() + QPoint(30, 10)); // as the window manager moves it
        EXPECT_EQ(QPoint(page->Left, page->Top), QPoint(250, 190));
        SaveAndExit(form);
    });
    const auto stored = Read(StoredBytes());
    ASSERT_EQ(stored->Pages().Count(), 4);
    auto* added = dynamic_cast<TKXDialogPage*>(stored->Pages().Pages(3));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(QRect(added->Left, added->Top, added->Width, added->Height), QRect(250, 190, 380, 300));
}

// A stored dialog page whose place lies under the inspector shows clear of it, one over the work
// area shows at its place, and the layout saved after visiting them is the layout that was
// stored.
TEST_F(BandDesignerControlsTest, StoredDialogPagesKeepTheirPlace) {
    const std::string before = StoredBytes();
    Design([](TKXDesignerForm& form) {
        QTest::mouseClick(form.PageTabs, Qt::LeftButton, {}, form.PageTabs->tabRect(2).center());
        TKXDialogDesignForm* window = form.DialogForm();
        ASSERT_NE(window, nullptr);
        const QRect shown(window->pos(), window->size());
        EXPECT_FALSE(shown.intersects(OnScreen(form.InspForm))) << shown.x() << "," << shown.y();
        EXPECT_FALSE(shown.intersects(OnScreen(form.ToolbarComponent)));
        EXPECT_EQ(shown.size(), QSize(300, 200));
        QTest::mouseClick(form.PageTabs, Qt::LeftButton, {}, form.PageTabs->tabRect(3).center());
        ASSERT_EQ(form.DialogForm(), window);
        EXPECT_EQ(QRect(window->pos(), window->size()), QRect(420, 300, 200, 150));
        EXPECT_FALSE(form.GetModified());
        QTest::mouseClick(form.PageTabs, Qt::LeftButton, {}, form.PageTabs->tabRect(1).center());
        EXPECT_EQ(form.DialogForm(), nullptr);
        SaveAndExit(form);
    });
    EXPECT_EQ(StoredBytes(), before);
}

} // namespace
