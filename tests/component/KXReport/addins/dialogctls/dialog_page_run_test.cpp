// A stored layout with a dialog page: the page's controls show on the modal form before the
// build, a person types and clicks into them, and the report's script reads what was entered.
// OK lets the build go on; Cancel builds nothing.
#include "component/KXReport/core/engine/build_harness.h"
#include "core/pages/band_view.h"
#include "core/pages/dialog_page.h"
#include "dialog_controls_support.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

constexpr int32_t H = 6000;

// Every test starts from a report that has been saved and loaded again. A test queues a function
// with PushModalAnswer and calls PrepareReport; the function then acts as the person at the open
// dialog, and Summary gives back what the script printed.
class DialogPageRunTest : public BuildTest {
  protected:
    void SetUp() override {
        // Startup and registration come before the layout is made, and Reload comes last so that
        // the complete layout passes through the stream.
        KXClassStartup();
        RegisterAddInsOnce();
        BuildTest::SetUp();
        BindScripts();
        MakeLayout();
        Reload();
    }
    void TearDown() override {
        // An answer left over from a test that failed early would otherwise be taken by the next
        // test's dialog.
        ClearModalAnswers();
        BuildTest::TearDown();
    }

    template <class T> T* AddControl(TKXDialogPage& page, const char* name, int left, int top) {
        auto* control = new T;
        control->SetParentPage(&page);
        control->SetName(name);
        int w = 0, h = 0;
        control->GetDefaultSize(w, h);
        control->SetspBounds(left, top, w, h);
        return control;
    }

    // The title prints what the script read from the dialog's controls.
    void MakeLayout() {
        AddBandWithMemo<TKXBandReportTitle>("Title", 0, H, "Summary", "-", 0, 150000);
        // The event holds only the procedure's name. The procedure runs when the memo is about to
        // print, after the dialog has closed, so it sees the entered values.
        Report->FindObject("Summary")->GetScriptEvents().SetValue("OnBeforePrint", Variant("SummaryShown"));
        // The parts are joined with blanks in a fixed order, which gives a line such as "Zhang 021
        // 2024-03-15 urgent green of 2". The last number comes through COMBOBOXCTL, the live
        // control, and not through a published property.
        SetScript(
            {"procedure SummaryShown(Sender: TObject);", "var s: String;", "begin",
             "  s := Edit1.Text + ' ' + ComboBox1.Text + ' ' + FormatDateTime('yyyy-mm-dd', DateEdit1.Date);",
             "  if CheckBox1.Checked then s := s + ' urgent';",
             "  if CheckListBox1.Checked[1] then s := s + ' green';",
             "  s := s + ' of ' + IntToStr(ComboBox1.COMBOBOXCTL.Items.Count);", "  Summary.Text := s;",
             "end;", "procedure FillClick(Sender: TObject);", "begin", "  Edit1.Text := 'filled';", "end;",
             "begin", "end."});
        TKXDialogPage* dialog = Report->Pages().AddDialogPage();
        dialog->SetName("Dialog1");
        // A new edit starts with the text "Edit", which would mix with what the test types.
        AddControl<TKXEditControl>(*dialog, "Edit1", 10, 10)->Ctl().SetCaption("");
        auto* combo = AddControl<TKXComboBoxControl>(*dialog, "ComboBox1", 10, 40);
        combo->Ctl().Items()->SetText("Beijing;010\r\nShanghai;021\r\n");
        combo->SetStyle(kxcsLookup);
        // Nothing is chosen at the start, so the script can only get a value that was picked in
        // the dialog.
        combo->Ctl().SetItemIndex(-1);
        auto* date = AddControl<TKXDateEditControl>(*dialog, "DateEdit1", 10, 70);
        date->Ctl().SetDate(45000); // 2023-03-15
        AddControl<TKXCheckBoxControl>(*dialog, "CheckBox1", 10, 100)->Ctl().SetCaption("Urgent");
        auto* checks = AddControl<TKXCheckListBoxControl>(*dialog, "CheckListBox1", 200, 10);
        checks->Ctl().Items()->SetText("Red\r\nGreen\r\n");
        auto* fill = AddControl<TKXButtonControl>(*dialog, "FillButton", 200, 130);
        fill->Ctl().SetCaption("Fill");
        fill->GetScriptEvents().SetValue("OnClick", Variant("FillClick"));
        auto* ok = AddControl<TKXButtonControl>(*dialog, "OkButton", 10, 130);
        ok->Ctl().SetCaption("OK");
        ok->Ctl().SetModalResult(mrOk);
        auto* cancel = AddControl<TKXButtonControl>(*dialog, "CancelButton", 100, 130);
        cancel->Ctl().SetCaption("Cancel");
        cancel->Ctl().SetModalResult(mrCancel);
        // This lets Escape press the button, which the escape case relies on.
        cancel->Ctl().SetCancel(true);
    }

    // The layout goes through its stored form into a new report.
    void Reload() {
        TMemoryStream stream;
        Report->SaveToStream(stream);
        // Replacing the report destroys the old one with all its pages and controls, so pointers
        // obtained while making the layout are no longer valid. Later code finds controls by name.
        Report = std::make_unique<TKXReport>();
        // Saving leaves the position at the end of the data; without the rewind there would be
        // nothing to read.
        stream.SetPosition(0);
        Report->LoadFromStream(stream);
        // The inherited page pointer still refers to the old report and must be renewed. Index 0
        // is the report page, as the dialog page was added after it.
        Page = dynamic_cast<TKXReportPage*>(Report->Pages().Pages(0));
    }

  public:
    // Public because the cases in CancelBuildsNothing call it through a reference to this base
    // class, which C++ does not allow for a protected member. An unknown name, or an object that
    // is no dialog control, gives null.
    QWidget* Widget(const char* name) const {
        auto* control = dynamic_cast<TKXDialogControl*>(Report->FindObject(name));
        return control ? control->Control() : nullptr;
    }

  protected:
    std::string Summary() const {
        const std::string dump = Dump();
        const size_t at = dump.find("Summary");
        // Returns the text from the name to the end of its line. Without the name the whole dump
        // comes back, so a failing test prints something useful. If no line end follows, the count
        // becomes very large and substr stops at the end of the text.
        return at == std::string::npos ? dump : dump.substr(at, dump.find('\n', at) - at);
    }
};

void Click(QWidget* widget, QPoint at) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
}

} // namespace

TEST_F(DialogPageRunTest, EnteredValuesReachTheScriptOnOk) {
    // Nothing in this function runs yet. It is called during PrepareReport below, while the dialog
    // is open.
    PushModalAnswer([this](QDialog& dialog) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QWidget* edit = Widget("Edit1");
        EXPECT_EQ(edit->window(), &dialog);
        Click(edit, QPoint(5, 5));
        QTest::keyClicks(edit, "Zhang");
        // Down twice in the lookup list picks its second item.
        QWidget* combo = Widget("ComboBox1");
        // The index goes from -1 to 0 and then to 1, "Shanghai;021", so the script reads "021".
        QTest::keyClick(combo, Qt::Key_Down);
        QTest::keyClick(combo, Qt::Key_Down);
        // Up in the year section.
        QWidget* date = Widget("DateEdit1");
        // The click near the left edge puts the cursor in the year, so one step up turns
        // 2023-03-15 into 2024-03-15.
        Click(date, QPoint(4, date->height() / 2));
        QTest::keyClick(date, Qt::Key_Up);
        QWidget* check = Widget("CheckBox1");
        Click(check, QPoint(6, check->height() / 2));
        auto* checks = static_cast<QListWidget*>(Widget("CheckListBox1"));
        const QRect green = checks->visualItemRect(checks->item(1));
        // An item's rectangle is given in viewport coordinates, so the click goes to the viewport
        // and not to the list. Eight pixels from the left lies on the check box rather than the
        // text.
        Click(checks->viewport(), QPoint(green.left() + 8, green.center().y()));
        SaveShot(dialog.grab().toImage(), "dialog_before_build");
        Click(Widget("OkButton"), QPoint(10, 10));
        EXPECT_FALSE(dialog.isVisible()) << "the OK button did not close the dialog";
        return mrNone;
    });
    ASSERT_TRUE(Report->PrepareReport()) << Report->ErrorText;
    // No answer left over proves that the dialog was really shown.
    EXPECT_EQ(PendingModalAnswers(), 0);
    EXPECT_NE(Summary().find("Zhang 021 2024-03-15 urgent green of 2"), std::string::npos) << Summary();
}

TEST_F(DialogPageRunTest, CancelBuildsNothing) {
    struct Case {
        const char* Name;
        std::function<void(DialogPageRunTest&, QDialog&)> Close;
    };
    const Case cases[] = {
        {"cancel button",
         [](DialogPageRunTest& t, QDialog&) { Click(t.Widget("CancelButton"), QPoint(10, 10)); }},
        // Through the window system, as a key a person presses, so that shortcuts see it.
        {"escape",
         [](DialogPageRunTest&, QDialog& dialog) {
             dialog.activateWindow();
             // Qt triggers a window's shortcuts only while that window is active, so the key has
             // to wait for this.
             EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
             QTest::keyClick(dialog.windowHandle(), Qt::Key_Escape);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Capturing the case by reference works because the function is called by PrepareReport
        // within the same turn of the loop.
        PushModalAnswer([&](QDialog& dialog) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            c.Close(*this, dialog);
            // A shortcut presses its button a moment later, as the button shows itself pressed.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 2000));
            // The cancel button closed it, with its own result.
            EXPECT_EQ(dialog.result(), mrCancel);
            // The opposite answer is returned on purpose: the build stays empty below, so the
            // button's own result is the one that counts.
            return mrOk;
        });
        // A cancelled dialog is not an error, so PrepareReport still returns true. Only the
        // missing pages show that nothing was built.
        EXPECT_TRUE(Report->PrepareReport()) << Report->ErrorText;
        EXPECT_EQ(Report->EndPages().Count(), 0);
    }
}

// A button without a modal result runs its script procedure and leaves the dialog open.
TEST_F(DialogPageRunTest, ButtonClickRunsItsScriptProcedure) {
    PushModalAnswer([this](QDialog& dialog) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        Click(Widget("FillButton"), QPoint(10, 10));
        EXPECT_TRUE(dialog.isVisible());
        // The text is read straight after the click, without waiting, so the script procedure must
        // have finished by the time the click returns.
        EXPECT_EQ(static_cast<QLineEdit*>(Widget("Edit1"))->text(), "filled");
        // The Fill button leaves the dialog open, so OK is needed to close it and let the build go
        // on.
        Click(Widget("OkButton"), QPoint(10, 10));
        return mrNone;
    });
    ASSERT_TRUE(Report->PrepareReport()) << Report->ErrorText;
    EXPECT_NE(Summary().find("filled"), std::string::npos) << Summary();
}
