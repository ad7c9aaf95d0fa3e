// The object palette and find and replace in memos, on a test designer.
#include "test_designer.h"

#include "core/base/registries.h"
#include "core/engine/startup.h"
#include "core/objects/calc_memo_view.h"
#include "core/objects/picture_view.h"
#include "core/pages/band_view.h"
#include "core/pages/dialog_page.h"
#include "core/report/page_list.h"
#include "core/report/report.h"
#include "designer/editors/find_replace.h"
#include "designer/workarea/palette.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "support/band_layouts.h"
#include "support/registries_scope.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <optional>

namespace {

// Returns the registry index of the first entry that has this hint and a button of its own, or -1
// when there is none. The hint alone does not settle it: entries without their own button are
// passed over.
int FindAddIn(const char* hint) {
    for (int i = 0; i < KXAddInObjectCount(); ++i)
        if (KXGetAddInObjectInfo(i).ButtonHint == hint && KXGetAddInObjectInfo(i).OwnButton) return i;
    return -1;
}

// The test add-ins, registered unless they are: a report object, a dialog control and a group
// of two. Each test's registries scope takes them away again.
int AddInIndex(const char* hint) {
    // One hint stands for the three registrations, which are made together, so a second call in
    // the same test adds no duplicates and leaves the indexes handed out before unchanged.
    if (FindAddIn("Test add-in") < 0) {
        KXRegisterAddInObject(TKXPictureView::StaticClassInfo(), "KX_TESTADDIN", "Test add-in", nullptr);
        KXRegisterDialogControl(TKXCalcMemoView::StaticClassInfo(), "KX_TESTCONTROL", "Test control");
        // The three lists run in parallel: what stands at one position describes the same member,
        // so they must keep the same length and order.
        KXRegisterAddInObjectGroup("TestGroup", "KX_TESTGROUP", kxAddInReportObject,
                                   {&TKXPictureView::StaticClassInfo(), &TKXCalcMemoView::StaticClassInfo()},
                                   {"KX_A", "KX_B"}, {"First member", ""});
    }
    return FindAddIn(hint);
}

// Puts a palette on a shown designer with one report page. Report is declared before Designer and
// so destroyed after it, which keeps the designer's pointers to the report and its page valid for
// as long as the designer lives.
class PaletteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KXClassStartup();
        // The picture and calc memo classes as add-ins would reach every later designer and
        // every layout read afterwards: they are this fixture's only.
        Registries.emplace();
        // The add-ins must be registered before RebuildForPage below, which gives them their
        // palette buttons. The returned index is not needed here.
        AddInIndex("");
        First = Report.Pages().AddReportPage();
        Designer.Report = &Report;
        Designer.Page = First;
        Palette = new TKXToolbarComponent(&Designer);
        Palette->setGeometry(0, 40, 34, 400);
        Designer.show();
        // The clicks and isVisible checks in the tests need a window that is really on screen. If
        // this fails, GoogleTest skips the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Designer));
        Palette->RebuildForPage();
    }
    // Looks a button up by object name; add-in buttons are named "AddIn" plus their registry
    // index. The result is null when the palette has no such button, which is how a test shows
    // that one is missing.
    QToolButton* Button(const QString& name) const { return Palette->findChild<QToolButton*>(name); }

    std::optional<RegistriesScope> Registries; // first made, last gone: after the designer
    TKXReport Report;
    TKXReportPage* First = nullptr;
    TTestDesigner Designer;
    TKXToolbarComponent* Palette = nullptr;
};

TEST_F(PaletteTest, AddInButtonChoosesItsKind) {
    EXPECT_EQ(Palette->ChosenKind, kxpkNone);
    const int entry = AddInIndex("Test add-in");
    QToolButton* addIn = Button(QString("AddIn%1").arg(entry));
    ASSERT_TRUE(addIn);
    EXPECT_FALSE(Button(QString("AddIn%1").arg(AddInIndex("Test control")))); // a dialog control
    std::vector<std::pair<int, bool>> chosen;
    // Connected after SetUp has built the palette, so the log holds just the signals caused by the
    // clicks below.
    QObject::connect(Palette, &TKXToolbarComponent::ToolChosen,
                     [&](int kind, bool keep) { chosen.emplace_back(kind, keep); });
    QTest::mouseClick(addIn, Qt::LeftButton);
    EXPECT_EQ(Palette->ChosenKind, kxpkAddIn + entry);
    EXPECT_TRUE(addIn->isChecked());
    EXPECT_FALSE(Palette->SelectButton->isChecked());
    EXPECT_FALSE(Designer.KeepToolAfterInsert);
    // A second click on the checked button takes the choice back: the select button becomes
    // checked again and the kind returns to kxpkNone.
    QTest::mouseClick(addIn, Qt::LeftButton);
    EXPECT_TRUE(Palette->SelectButton->isChecked());
    EXPECT_EQ(Palette->ChosenKind, kxpkNone);

    // Shift makes the choice last beyond one insertion: the signal carries true, and
    // KeepToolAfterInsert stays set until the select button is clicked.
    QTest::mouseClick(Palette->MemoButton, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(Palette->ChosenKind, kxpkMemo);
    EXPECT_TRUE(Designer.KeepToolAfterInsert);
    QTest::mouseClick(Palette->SelectButton, Qt::LeftButton);
    EXPECT_FALSE(Designer.KeepToolAfterInsert);
    EXPECT_EQ(Palette->ChosenKind, kxpkNone);
    const std::vector<std::pair<int, bool>> expected = {
        {kxpkAddIn + entry, false},
        {kxpkAddIn + entry, false}, // the second press, then its click
        {kxpkNone, false},
        {kxpkMemo, true},
        {kxpkNone, false}};
    EXPECT_EQ(chosen, expected);
}

TEST_F(PaletteTest, GroupButtonListsItsMembers) {
    QToolButton* group = Button(QString("AddIn%1").arg(AddInIndex("")));
    ASSERT_TRUE(group);
    QTest::mouseClick(group, Qt::LeftButton);
    // A group button opens its menu instead of becoming the chosen tool, so it must not stay
    // checked; the kind is chosen by a menu entry.
    EXPECT_FALSE(group->isChecked());
    ASSERT_TRUE(Palette->GroupMenu->isVisible());
    const QList<QAction*> items = Palette->GroupMenu->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text().toStdString(), "First member");
    EXPECT_EQ(items[1]->text().toStdString(), "TKXCalcMemoView"); // no hint: the class name
    EXPECT_FALSE(items[0]->icon().isNull());
    items[1]->trigger();
    EXPECT_EQ(Palette->ChosenKind, items[1]->data().toInt());
    // Calling trigger() on an action does not close the popup it belongs to, so the menu is hidden
    // by hand.
    Palette->GroupMenu->hide();
}

TEST_F(PaletteTest, ScrollsWhenTheButtonsDoNotFit) {
    // Shrinks the palette from 400 to 150 pixels in height, so the last button no longer fits and
    // Down is enabled. Up stays disabled while the palette stands at its start.
    Palette->resize(34, 150);
    EXPECT_TRUE(Palette->DownButton->isEnabled());
    EXPECT_FALSE(Palette->UpButton->isEnabled());
    EXPECT_FALSE(Palette->Buttons().back()->isVisible());
    QTest::mouseClick(Palette->DownButton, Qt::LeftButton);
    // The scroll position rests at 3, not 0: one click down gives 4 and pushes the band button out
    // of view, one click up gives 3 again.
    EXPECT_EQ(Palette->FirstVisible, 4);
    EXPECT_TRUE(Palette->UpButton->isEnabled());
    EXPECT_FALSE(Palette->BandButton->isVisible());
    QTest::mouseClick(Palette->UpButton, Qt::LeftButton);
    EXPECT_EQ(Palette->FirstVisible, 3);
}

TEST_F(PaletteTest, BandMenuBarsBandsThePageHoldsOnce) {
    AddBand<TKXBandPageHeader>(*First, "PageHeader1", 0);
    AddBand<TKXBandGroupHeader>(*First, "GroupHeader1", 10000);
    Designer.AutoChangeBandPos = true;
    QTest::mouseClick(Palette->BandButton, Qt::LeftButton);
    ASSERT_TRUE(Palette->BandMenu->isVisible());
    const QList<QAction*> items = Palette->BandMenu->actions();
    // The kxbt constants index the menu below, so its entries must stand in the order of those
    // band types. The size is asserted first to keep the indexing inside the list.
    ASSERT_EQ(items.size(), 16); // no entry for the child band
    EXPECT_FALSE(items[kxbtPageHeader]->isEnabled());
    EXPECT_TRUE(items[kxbtGroupHeader]->isEnabled());
    EXPECT_TRUE(items[kxbtReportTitle]->isEnabled());
    items[kxbtReportTitle]->trigger();
    Palette->BandMenu->hide();
    EXPECT_TRUE(Designer.HasBandOfType(kxbtReportTitle));
    EXPECT_EQ(Designer.SelNum, 1);
    EXPECT_TRUE(Designer.Calls.contains("AddUndoAction 0"));
    EXPECT_TRUE(Designer.Modified);
}

TEST_F(PaletteTest, DialogPagesGetTheDialogControls) {
    QToolButton* memo = Palette->MemoButton;
    Designer.Page = Report.Pages().AddReportPage();
    Palette->RebuildForPage(); // the same kind of page keeps the buttons
    // An unchanged pointer shows that the buttons were kept rather than made anew.
    EXPECT_EQ(Palette->MemoButton, memo);
    Designer.Page = Report.Pages().AddDialogPage();
    Palette->RebuildForPage();
    // After a rebuild for a dialog page these members are null, so code using them has to check
    // first.
    EXPECT_FALSE(Palette->BandButton);
    EXPECT_FALSE(Palette->MemoButton);
    // The dialog control is the fourth button. The report add-in and the group get none here, or
    // the count would be higher.
    ASSERT_EQ(Palette->Buttons().size(), 4u);
    EXPECT_EQ(Palette->Buttons()[3]->toolTip().toStdString(), "Test control");
}

// Sets up four memos, Memo1 to Memo4, of which the third does not contain "total" and must stay
// untouched, and a form with "total" to find and "sum" to put in its place.
class FindReplaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KXClassStartup();
        Page = Report.Pages().AddReportPage();
        for (const char* text : {"[TOTAL]", "total price", "other", "Total sum"})
            AddMemo(*Page, 0, 0, text)->CreateUniqueName(Page->ViewReport());
        Designer.Report = &Report;
        Designer.Page = Page;
        Form = new TKXFindReplaceForm(&Designer);
        Form->show();
        QTest::keyClicks(Form->FindBox->lineEdit(), "total");
        QTest::keyClicks(Form->ReplaceBox->lineEdit(), "sum");
    }
    // Queued answers are not part of the fixture, so one left over by a failed test would
    // otherwise answer a box in the next.
    void TearDown() override { ClearModalAnswers(); }

    QStringList Found() const {
        QStringList rows;
        for (int i = 0; i < Form->ResultList->topLevelItemCount(); ++i)
            rows << Form->ResultList->topLevelItem(i)->text(0);
        return rows;
    }
    std::string Text(int index) const { return Page->Objects(index)->Memo().Strings(0); }

    TKXReport Report;
    TKXReportPage* Page = nullptr;
    TTestDesigner Designer;
    TKXFindReplaceForm* Form = nullptr;
};

TEST_F(FindReplaceTest, SearchHonoursTheCaseAndMemoBoxes) {
    QTest::mouseClick(Form->btnSearch, Qt::LeftButton);
    EXPECT_EQ(Found(), QStringList({"Memo1", "Memo2", "Memo4"}));
    EXPECT_TRUE(Form->btnSearch->isEnabled());
    EXPECT_FALSE(Form->btnStop->isEnabled());
    EXPECT_TRUE(Form->btnReplace->isEnabled());
    EXPECT_EQ(Form->FindBox->itemText(0).toStdString(), "total");
    // With case respected, "[TOTAL]" and "Total sum" drop out and just "total price" in Memo2 is
    // left.
    QTest::mouseClick(Form->chkCase, Qt::LeftButton);
    QTest::mouseClick(Form->btnSearch, Qt::LeftButton);
    EXPECT_EQ(Found(), QStringList({"Memo2"}));
    // This click clears the memo box. With memo text excluded nothing matches, and the new search
    // also empties the earlier rows.
    QTest::mouseClick(Form->chkMemo, Qt::LeftButton);
    QTest::mouseClick(Form->btnSearch, Qt::LeftButton);
    EXPECT_TRUE(Found().isEmpty());
}

TEST_F(FindReplaceTest, ReplaceAllChangesTheMatchesThroughTheDesigner) {
    QString question;
    // The answer is queued before the click because the box opens and is answered inside it.
    PushModalAnswer([&](QDialog& box) {
        question = static_cast<QMessageBox&>(box).text();
        return mrYes;
    });
    QTest::mouseClick(Form->btnReplaceAll, Qt::LeftButton);
    EXPECT_TRUE(question.contains("total") && question.contains("sum"));
    EXPECT_EQ(Text(0), "[sum]");
    EXPECT_EQ(Text(1), "sum price");
    EXPECT_EQ(Text(2), "other");
    // The match is replaced by "sum" exactly as typed, without taking over its capital, and the
    // "sum" already there stays: "Total sum" becomes "sum sum".
    EXPECT_EQ(Text(3), "sum sum");
    // Three memos change, yet the designer is told once before and once after the whole run.
    EXPECT_EQ(Designer.Calls.filter("Change"), QStringList({"BeforeChange", "AfterChange"}));
    EXPECT_TRUE(Designer.Modified);
}

TEST_F(FindReplaceTest, ReplaceAsksForEveryChosenRow) {
    QTest::mouseClick(Form->btnSearch, Qt::LeftButton);
    QString message;
    PushModalAnswer([&](QDialog& box) {
        message = static_cast<QMessageBox&>(box).text();
        return mrOk;
    });
    // The search has filled the list, but no row is selected, so the form shows a message and
    // replaces nothing.
    QTest::mouseClick(Form->btnReplace, Qt::LeftButton);
    EXPECT_EQ(message, QString::fromUtf8("没有选择对象"));

    struct Case {
        std::vector<TModalResult> Answers;
        const char* Texts[3];
    };
    // The answers go to Memo1, Memo2 and Memo4 in turn. No then All keeps "[TOTAL]" and replaces
    // the other two without a third question; Yes then Cancel replaces the first and leaves the
    // rest alone.
    const Case cases[] = {
        {{mrNo, mrAll}, {"[TOTAL]", "sum price", "sum sum"}},
        {{mrYes, mrCancel}, {"[sum]", "total price", "Total sum"}},
    };
    for (const Case& c : cases) {
        // The case before has changed these memos, so their texts are put back before the new
        // search. Index 2 is left out since it never matches.
        for (int i : {0, 1, 3})
            Page->Objects(i)->Memo().SetText(i == 0 ? "[TOTAL]" : i == 1 ? "total price" : "Total sum");
        Designer.Calls.clear();
        QTest::mouseClick(Form->btnSearch, Qt::LeftButton);
        Form->ResultList->selectAll();
        for (TModalResult answer : c.Answers)
            PushModalAnswer([answer](QDialog&) { return answer; });
        QTest::mouseClick(Form->btnReplace, Qt::LeftButton);
        // An answer still waiting would mean that the form asked fewer questions than the case
        // expects.
        EXPECT_EQ(PendingModalAnswers(), 0);
        EXPECT_EQ(Text(0), c.Texts[0]);
        EXPECT_EQ(Text(1), c.Texts[1]);
        EXPECT_EQ(Text(3), c.Texts[2]);
        // The pair of calls is complete even when the run ends with Cancel.
        EXPECT_EQ(Designer.Calls.filter("Change"), QStringList({"BeforeChange", "AfterChange"}));
    }
}

} // namespace
