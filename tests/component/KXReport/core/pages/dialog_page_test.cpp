/*
 * Checks how a dialog page is loaded, shown and taken apart, with live Qt widgets and nobody at
 * the screen. Tests that expect a form queue an answer with PushModalAnswer; PrepareObjects then
 * shows the form, and the queued callback runs while it is open and returns the modal result.
 * PendingModalAnswers tells afterwards whether a form appeared: 0 if the answer was used, 1 if it
 * is still waiting. The pass is chosen through the flags of FakePageReport, which also records the
 * stop request and the current page.
 */
#include "core/pages/dialog_page.h"

#include "core/objects/dialog_views.h"
#include "page_doubles.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class DialogPageTest : public ::testing::Test {
  protected:
    // An answer left unused, as in the second pass of the two-pass test, would otherwise be taken
    // by the next test that shows a form.
    void TearDown() override { ClearModalAnswers(); }

    // A control wrapping a live widget, on the page.
    TKXDialogControl& AddControl(TKXDialogPage& page, QWidget* widget, const char* name, int left, int top) {
        // The widget comes without a parent. The page gives it one, the form or a container, when
        // it is shown.
        auto* control = new TKXDialogControl;
        control->SetControl(widget);
        control->SetParentPage(&page);
        control->SetName(name);
        control->SetspBounds(left, top, 80, 24);
        return *control;
    }

    FakePageReport Report;
};

TEST_F(DialogPageTest, RecordVersion1LoadsAndWritesBackTheSameBytes) {
    TMemoryStream file;
    file.LoadFromFile(FixturePath("pages", "dialog_page_v1.bin"));
    TKXDialogPage page(&Report);
    page.LoadFromStream(file);
    EXPECT_EQ(file.Position(), file.Size());
    EXPECT_EQ(page.Name(), "Dialog1");
    // The caption is held as code page 936 bytes, so it is decoded before it is compared.
    EXPECT_EQ(cp936::ToUnicode(page.Caption), QString::fromUtf8("输入条件"));
    EXPECT_EQ(page.Width, 400);
    EXPECT_EQ(page.Color, clBtnFace);
    EXPECT_EQ(page.BorderStyle, bsDialog);
    EXPECT_EQ(page.Position, poScreenCenter);
    EXPECT_EQ(VarToStr(page.GetScriptEvents().GetValue("OnActivate")), "Dialog1OnActivate");
    TMemoryStream out;
    page.SaveToStream(out);
    // Equal bytes also cover the fields that have no check of their own above.
    EXPECT_EQ(StreamBytes(out), StreamBytes(file));

    // A version 0 record carries no script events; loading must still stop exactly at its end.
    TMemoryStream old;
    old.LoadFromFile(FixturePath("pages", "dialog_page_v0.bin"));
    TKXDialogPage v0(&Report);
    v0.LoadFromStream(old);
    EXPECT_EQ(old.Position(), old.Size());
    EXPECT_FALSE(v0.HasScriptEvents());
}

TEST_F(DialogPageTest, DefaultsOfANewPage) {
    TKXDialogPage page(&Report);
    EXPECT_EQ(page.Caption, "Form");
    EXPECT_EQ(page.Left, 220);
    EXPECT_EQ(page.Top, 180);
    EXPECT_EQ(page.Width, 380);
    EXPECT_EQ(page.Height, 300);
    EXPECT_TRUE(page.Visible);
    EXPECT_FALSE(page.ArrangeBands());
}

TEST_F(DialogPageTest, ShowsItsControlsModallyAndClosesWithTheAnswer) {
    struct Case {
        TModalResult Answer;
        bool Stopped;
    };
    for (const Case& c : {Case{mrOk, false}, Case{mrCancel, true}}) {
        SCOPED_TRACE(c.Answer);
        // RequestStop can only raise the flag, and the report outlives the loop, so the flag is
        // lowered before each case.
        Report.Stop = false;
        TKXDialogPage page(&Report);
        page.Caption = "Ask";
        auto* edit = new QLineEdit;
        auto* box = new QPushButton;
        TKXDialogControl& editControl = AddControl(page, edit, "Edit1", 10, 20);
        AddControl(page, box, "Box1", 100, 20);
        editControl.TabOrder = 0;
        int activations = 0;
        page.OnActivate = [&](TObject* sender) {
            EXPECT_EQ(sender, &page);
            ++activations;
        };
        QString seenTitle;
        QWidget* seenParent = nullptr;
        // The parent and title are read inside the callback because that is when the form is open.
        // The callback refers to locals of this loop body, so it has to be used up before the body
        // ends.
        PushModalAnswer([&](QDialog& dialog) {
            seenTitle = dialog.windowTitle();
            seenParent = edit->parentWidget();
            edit->setText("typed");
            return c.Answer;
        });
        page.PrepareObjects();
        EXPECT_EQ(PendingModalAnswers(), 0);
        EXPECT_EQ(seenTitle, "Ask");
        ASSERT_TRUE(page.Form());
        EXPECT_EQ(seenParent, &page.Form()->Dialog());
        EXPECT_EQ(edit->geometry(), QRect(10, 20, 80, 24));
        EXPECT_EQ(activations, 1);
        EXPECT_EQ(Report.Current, &page);
        // OK lets the report go on, while Cancel asks it to stop.
        EXPECT_EQ(Report.Stop, c.Stopped);
        Variant result;
        ASSERT_TRUE(page.GetPropValue(&page, "MODALRESULT", {}, result));
        EXPECT_EQ(result.AsInteger(), c.Answer);
        ASSERT_TRUE(page.GetPropValue(&page, "FORM", {}, result));
        EXPECT_EQ(result.AsObject(), page.Form());

        // The controls and the form are released in the final pass only, so the flag must be set
        // before UnprepareObjects.
        Report.Final = true;
        page.UnprepareObjects();
        EXPECT_EQ(page.Count(), 0);
        EXPECT_FALSE(page.Form());
        Report.Final = false;
    }
}

TEST_F(DialogPageTest, ControlsInAContainerArePlacedRelativeToIt) {
    struct Container : TKXDialogControl {
        bool IsContainer() const override { return true; }
    };
    TKXDialogPage page(&Report);
    auto* panel = new Container;
    panel->SetControl(new QWidget);
    panel->SetParentPage(&page);
    panel->SetName("Panel1");
    panel->SetspBounds(50, 40, 200, 100);
    auto* edit = new QLineEdit;
    TKXDialogControl& control = AddControl(page, edit, "Edit1", 60, 70);
    // The container is named Panel1; the lower-case reference shows that the lookup ignores case.
    control.ParentControl = "panel1";
    PushModalAnswer([](QDialog&) { return mrOk; });
    page.PrepareObjects();
    EXPECT_EQ(edit->parentWidget(), panel->Control());
    // Both positions are given on the page, so the container's is subtracted: 60 - 50 = 10 and 70
    // - 40 = 30. The size stays the same.
    EXPECT_EQ(edit->geometry(), QRect(10, 30, 80, 24));
}

TEST_F(DialogPageTest, WithoutControlsOrInvisibleOnlyActivates) {
    struct Case {
        bool WithControl;
        bool Visible;
    };
    for (const Case& c : {Case{false, true}, Case{true, false}}) {
        TKXDialogPage page(&Report);
        page.Visible = c.Visible;
        // A component is an object on the page but not a control, so the first case has something
        // on the page and still no reason for a form.
        auto* component = new TKXDialogComponent;
        component->SetParentPage(&page);
        if (c.WithControl) AddControl(page, new QLineEdit, "Edit1", 0, 0);
        int activations = 0;
        page.OnActivate = [&](TObject*) { ++activations; };
        PushModalAnswer([](QDialog&) { return mrOk; });
        page.PrepareObjects();
        EXPECT_EQ(PendingModalAnswers(), 1); // no form was shown
        EXPECT_EQ(activations, 1);
        EXPECT_FALSE(Report.Stop);
        // The unused answer is removed, or the next case would count two.
        ClearModalAnswers();
    }
}

TEST_F(DialogPageTest, ShownInTheFirstPassOnlyAndKeptUntilTheLast) {
    TKXDialogPage page(&Report);
    AddControl(page, new QLineEdit, "Edit1", 0, 0);
    Report.TwoPass = true;
    PushModalAnswer([](QDialog&) { return mrOk; });
    page.PrepareObjects();
    EXPECT_EQ(PendingModalAnswers(), 0);
    page.UnprepareObjects(); // first pass: the controls stay for the second
    EXPECT_EQ(page.Count(), 1);
    Report.Final = true;
    // A second answer is offered to prove that the final pass leaves it alone.
    PushModalAnswer([](QDialog&) { return mrOk; });
    page.PrepareObjects();
    EXPECT_EQ(PendingModalAnswers(), 1);
    page.UnprepareObjects();
    EXPECT_EQ(page.Count(), 0);
}

TEST_F(DialogPageTest, ProgressWindowIsHiddenWhileTheFormShows) {
    QWidget progress;
    progress.show();
    Report.Progress = &progress;
    TKXDialogPage page(&Report);
    AddControl(page, new QLineEdit, "Edit1", 0, 0);
    bool hiddenMeanwhile = false;
    PushModalAnswer([&](QDialog&) {
        // The progress window is visible before and after, so its hiding can be seen only from
        // inside the callback.
        hiddenMeanwhile = !progress.isVisible();
        return mrCancel;
    });
    page.PrepareObjects();
    EXPECT_TRUE(hiddenMeanwhile);
    EXPECT_TRUE(progress.isVisible());
}

} // namespace
