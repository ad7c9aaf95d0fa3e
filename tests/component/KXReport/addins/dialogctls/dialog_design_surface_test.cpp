// The dialog-page controls on the designer's work area: each drawn from its live control as it
// will look on the dialog, and selected and moved with the mouse like the other objects.
#include "../../designer/area_designer.h"
#include "core/pages/dialog_page.h"
#include "core/report/report.h"
#include "dialog_controls_support.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/picture.h"

#include <QTest>

namespace {

// Holds a report whose page 0 is a report page and page 1 a dialog page. Tests put controls on the
// dialog page with Add or AddEveryKind, then call Open to see that page in a designer.
class DialogDesignTest : public DialogControlsTest {
  protected:
    void SetUp() override {
        // Startup and registration of the add-ins come before any page or control is made.
        DialogControlsTest::SetUp();
        // The report page is added first so that the dialog page gets index 1, the one Open
        // selects.
        Report.Pages().AddReportPage();
        Dialog = Report.Pages().AddDialogPage();
        Dialog->SetName("Dialog1");
        Dialog->Color = clBtnFace;
        Dialog->Width = 660;
        Dialog->Height = 380;
    }

    template <class T> T* Add(const char* name, int left, int top) {
        // The test never deletes the control; it keeps a plain pointer to an object placed on the
        // dialog page.
        auto* control = new T;
        control->SetParentPage(Dialog);
        control->SetName(name);
        int w = 0, h = 0;
        // Each class supplies its own size, so callers give only a position. An edit comes out as
        // 121 x 21.
        control->GetDefaultSize(w, h);
        control->SetspBounds(left, top, w, h);
        return control;
    }

    // One control of every kind, with something to show.
    void AddEveryKind() {
        Add<TKXLabelControl>("Label1", 8, 8);
        Add<TKXEditControl>("Edit1", 8, 32);
        Add<TKXMaskEditControl>("MaskEdit1", 8, 64)->Ctl().SetEditMask("000-0000;1;_");
        Add<TKXMemoControl>("Memo1", 8, 96)->Ctl().Lines()->SetText("first line\r\nsecond line");
        Add<TKXButtonControl>("Button1", 8, 200);
        Add<TKXCheckBoxControl>("CheckBox1", 8, 240)->Ctl().SetChecked(true);
        Add<TKXRadioButtonControl>("RadioButton1", 8, 264)->Ctl().SetChecked(true);
        auto* list = Add<TKXListBoxControl>("ListBox1", 208, 8);
        list->Ctl().Items()->SetText("One\r\nTwo\r\nThree");
        list->Ctl().SetItemIndex(1);
        auto* combo = Add<TKXComboBoxControl>("ComboBox1", 208, 120);
        combo->Ctl().Items()->SetText("Beijing;010\r\nShanghai;021");
        combo->SetStyle(kxcsLookup);
        combo->Ctl().SetItemIndex(0);
        Add<TKXDateEditControl>("DateEdit1", 208, 152)->Ctl().SetDate(45000);
        auto* checks = Add<TKXCheckListBoxControl>("CheckListBox1", 208, 184);
        checks->Ctl().Items()->SetText("Red\r\nGreen");
        checks->Ctl().SetChecked(1, true);
        auto* panel = Add<TKXPanelControl>("Panel1", 400, 8);
        panel->Ctl().SetCaption("Panel");
        // Its position is given on the page, not within the panel. The panel covers x 400 to 585
        // and y 8 to 49, and the edit, from (410, 16) to (531, 37), lies wholly inside it.
        auto* inside = Add<TKXEditControl>("Edit2", 410, 16);
        inside->SetParentControl("Panel1");
        inside->Ctl().SetCaption("in the panel");
        Add<TKXGroupBoxControl>("GroupBox1", 400, 64)->Ctl().SetCaption("Options");
        auto* image = Add<TKXImageControl>("Image1", 400, 184);
        // The temporary bitmap is destroyed at the end of this statement, so the picture must not
        // depend on the pointer after the call.
        image->Ctl().Picture()->SetBitmap(RedBlue().get());
        image->SetImageBool(2, true);
        Add<TKXBevelControl>("Bevel1", 520, 184);
        Add<TKXSpeedButtonControl>("SpeedButton1", 520, 250)->Ctl().SetCaption("...");
        Add<TKXBitBtnControl>("BitBtn1", 208, 300)->Ctl().SetKind(bkOK);
    }

    static std::unique_ptr<TBitmap> RedBlue() {
        // The left half, columns 0 to 7, is red and the right half blue, so a stretched picture
        // can be recognised by one pixel on each side.
        QImage pixels(16, 16, QImage::Format_RGB32);
        pixels.fill(Qt::red);
        for (int y = 0; y < 16; ++y)
            for (int x = 8; x < 16; ++x)
                pixels.setPixel(x, y, qRgb(0, 0, 255));
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->SetImage(pixels);
        return bitmap;
    }

    std::unique_ptr<TAreaDesigner> Open() {
        auto designer = std::make_unique<TAreaDesigner>(Report);
        designer->show();
        // A fatal assertion cannot be used in a function that returns a value, so a failure here
        // is recorded and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(designer.get()));
        designer->SetCurPage(1);
        return designer;
    }

    // The designer works on this object by reference. As a fixture member it outlives the
    // designer, which is a local of the test.
    TKXReport Report;
    TKXDialogPage* Dialog = nullptr;
};

// The offsets count from the object's top-left corner. This holds while one page unit is one pixel
// of the grabbed image and the page starts at the image's origin.
QColor At(const QImage& image, const TKXView& view, int dx, int dy) {
    return image.pixelColor(view.GetspCoord(kxciLeft) + dx, view.GetspCoord(kxciTop) + dy);
}

} // namespace

// Each control is drawn from its live widget: the picture on the work area is the widget's own.
TEST_F(DialogDesignTest, ControlsDrawAsTheirLiveWidgets) {
    AddEveryKind();
    auto designer = Open();
    QWidget* area = designer->Area();
    const QImage shot = area->grab().toImage();
    SaveShot(shot, "design_surface");
    for (const char* name : {"Edit1", "ListBox1", "Button1", "CheckBox1", "GroupBox1"}) {
        SCOPED_TRACE(name);
        auto* control = dynamic_cast<TKXCustomControl*>(Report.FindObject(name));
        ASSERT_TRUE(control);
        const QImage widget = control->Control()->grab().toImage();
        // The point is half-way across but only a third of the way down, for instance (60, 7) in
        // an edit of 121 x 21. The same offset is read in both images.
        const QPoint centre(widget.width() / 2, widget.height() / 3);
        EXPECT_EQ(At(shot, *control, centre.x(), centre.y()), widget.pixelColor(centre));
    }
    // The image stretches its picture over its whole rectangle; the edit in the panel shows on it.
    const TKXView& image = *Report.FindObject("Image1");
    // The picture is 16 pixels wide and the object 105, so offset 10 falls in picture column 1
    // (red) and offset 95 in column 14 (blue). Unstretched, the picture would not reach either
    // point.
    EXPECT_EQ(At(shot, image, 10, 50), QColor(Qt::red));
    EXPECT_EQ(At(shot, image, 95, 50), QColor(Qt::blue));
    const TKXView& inside = *Report.FindObject("Edit2");
    EXPECT_EQ(At(shot, inside, 60, 10), ColorToQColor(clWindow)) << "the panel hides the control inside it";
}

TEST_F(DialogDesignTest, ControlIsSelectedAndMovedWithTheMouse) {
    auto* edit = Add<TKXEditControl>("Edit1", 40, 40);
    auto designer = Open();
    QWidget* area = designer->Area();
    // The edit covers x 40 to 160 and y 40 to 60, so the press lands inside it. The drag of 40
    // pixels each way takes its corner from (40, 40) to (80, 80).
    const QPoint from(60, 50), to(100, 90);
    QTest::mouseMove(area, from);
    QTest::mousePress(area, Qt::LeftButton, {}, from);
    QTest::mouseMove(area, to);
    QTest::mouseRelease(area, Qt::LeftButton, {}, to);
    EXPECT_TRUE(edit->Selected);
    EXPECT_EQ(edit->GetspCoord(kxciLeft), 80);
    EXPECT_EQ(edit->GetspCoord(kxciTop), 80);
    // An unchanged width shows that the drag moved the control and did not resize it.
    EXPECT_EQ(edit->GetspCoord(kxciWidth), 121);
}
