// The object option dialogs driven with mouse and keys on the page of a test designer: what
// OK writes to the selected objects, the designer notifications around it, and Cancel.
#include "component/KXReport/designer/test_designer.h"

#include "core/base/units.h"
#include "core/datasource/dataset.h"
#include "core/datasource/dictionary.h"
#include "core/engine/startup.h"
#include "core/objects/calc_memo_view.h"
#include "core/objects/picture_view.h"
#include "core/pages/band_view.h"
#include "core/report/page_list.h"
#include "core/report/report.h"
#include "designer/dialogs/band_editor.h"
#include "designer/dialogs/calc_memo_editor.h"
#include "designer/dialogs/cross_band_editor.h"
#include "designer/dialogs/display_format_editor.h"
#include "designer/dialogs/frame_editor.h"
#include "designer/dialogs/group_editor.h"
#include "designer/dialogs/highlight_editor.h"
#include "designer/dialogs/picture_editor.h"
#include "designer/dialogs/report_property.h"
#include "designer/editors/editor_registration.h"
#include "output/controls/popup_window.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/streams.h"
#include "support/band_layouts.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Check boxes and radio buttons answer clicks on their indicator and text only: the click goes
// near the left edge.
void Click(QAbstractButton* button) {
    // The offset is capped at half the width so the point stays inside a narrow button: a 12 pixel
    // wide one is clicked at x = 6, a 200 pixel wide one at x = 10.
    QTest::mouseClick(button, Qt::LeftButton, {},
                      QPoint(std::min(10, button->width() / 2), button->height() / 2));
}

// Picks a row as a user would, so the list's own selection signals run. The row is scrolled into
// view first because the click uses viewport coordinates and would miss a row outside the visible
// part. A missing text fails the test but leaves just this helper; the caller's remaining steps
// still run.
void ClickRow(QListWidget* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    list->scrollToItem(found.front());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.front()).center());
}

// Replaces the edit's whole text by typing.
void Retype(QWidget* edit, const QString& text) {
    // The click gives the edit the focus and Ctrl+A selects what it holds, so the first typed key
    // replaces it. Going through key events keeps validators and input limits in play, which
    // setting the text directly could bypass.
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    // Typing an empty string sends no key and would leave the selected text standing, hence the
    // explicit Delete.
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, text);
}

// Returns the entries in row order, so a comparison with the result checks the order as well as
// the content.
QStringList Texts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Turns a Qt path into the cp936 byte string handed to the picture loader.
AnsiString KXAnsiPath(const QString& path) {
    return cp936::FromUnicode(path);
}

// Reads a literal as UTF-8, for comparing Chinese texts with what the widgets show.
QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Gives each test a report with one page, a global form owning the data set "Items", and a test
// designer installed as the current one. The dialogs are modal, so a test queues its steps first
// and then opens the dialog; the results are read from the report objects and from the calls the
// designer recorded.
class OptionDialogsTest : public ::testing::Test {
  protected:
    // The data set hangs on a form registered as global, and the designer gets its report and page
    // before it is published through KXCurrentDesigner, so no dialog meets a half-filled designer.
    void SetUp() override {
        KXClassStartup();
        KXRegisterDesignerEditors();
        Form.SetName("Form1");
        AddGlobalForm(&Form);
        Items = new TKXUserDataset(&Form);
        Items->SetName("Items");
        Page = Report->Pages().AddReportPage();
        Designer.Report = Report.get();
        Designer.Page = Page;
        KXCurrentDesigner = &Designer;
    }
    // Undoes the process-wide state a test leaves behind. The designer pointer and the registered
    // form both refer to members of this fixture and must be withdrawn before those are destroyed;
    // leftover hooks, queued answers or a remembered data set name would leak into the next test.
    void TearDown() override {
        KXCurrentDesigner = nullptr;
        RemoveGlobalForm(&Form);
        KXDesignerDialogs() = {};
        ClearModalAnswers();
        KXLastDataSet.clear();
    }

    // Shows the dialog through `open`; `steps` drive it and end it with OK or Cancel.
    template <class Form>
    int Run(Form& form, const std::function<void(Form&)>& steps, const std::function<int()>& open) {
        // The answer is queued before the dialog opens because open() returns only once the dialog
        // has closed. The steps normally press a button, and that button's result is what the
        // tests see; mrCancel is the result for steps that press nothing. Capturing by reference
        // is fine here since the answer is consumed while this call is still running.
        PushModalAnswer([&](QDialog&) {
            steps(form);
            return mrCancel;
        });
        return open();
    }
    // Runs the steps through the dialog's ShowEditor entry and returns its modal result. The view
    // may be null, as the cross band tests pass it. Inside these two templates the parameter Form
    // hides the fixture member of the same name.
    template <class Form> int Edit(Form& form, TKXView* view, const std::function<void(Form&)>& steps) {
        return Run<Form>(form, steps, [&] { return form.ShowEditor(view); });
    }

    // Returns the object's stored form, so one comparison covers every property that is streamed.
    // The length is passed explicitly because the bytes may contain zeros.
    static std::string ObjectBytes(TKXView& view) {
        TMemoryStream stream;
        view.SaveToStream(stream);
        return std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
    }

    // Does the same for the whole report; comparing it before and after a cancelled dialog shows
    // that nothing stored has moved.
    std::string LayoutBytes() {
        TMemoryStream stream;
        Report->SaveToStream(stream);
        return std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
    }

    // Places a memo at the given top and marks it selected, which is what brings it under a dialog
    // opened for another memo. The unique name is taken from the report, so several memos can
    // share a page.
    TKXMemoView* SelectedMemo(int top, const char* text = "memo") {
        TKXMemoView* memo = AddMemo(*Page, 1000, top, text);
        memo->CreateUniqueName(Report->ViewReport());
        memo->Selected = true;
        return memo;
    }

    // Declared ahead of the report, which is constructed with a pointer to it; members are
    // destroyed in reverse order, so the report goes before its form.
    TComponent Form{nullptr};
    TKXUserDataset* Items = nullptr; // owned by the form
    std::unique_ptr<TKXReport> Report = std::make_unique<TKXReport>(&Form);
    // Points into the report's page list, so it is valid only as long as the report.
    TKXReportPage* Page = nullptr;
    // Records the designer notifications in Calls, in order, for the tests to compare.
    TTestDesigner Designer;
};

// Opens the dialog three times on one band: cancelled, accepted with a built expression and the
// outline on, then accepted with the outline off again.
TEST_F(OptionDialogsTest, GroupConditionFollowsShowInOutline) {
    auto* band = AddBand<TKXBandGroupHeader>(*Page, "GroupHeader1", 10000);
    band->SetPrintCondition("[Items.\"Name\"]");
    band->SetFlag3(kxfl3KeepFooter, true);
    TKXGroupEditorForm form;
    const auto execute = [&](const std::function<void(TKXGroupEditorForm&)>& steps) {
        return Run<TKXGroupEditorForm>(form, steps, [&] { return int(form.Execute(band)); });
    };
    // Taken after the band is set up, so a difference later can come from the dialog alone.
    const std::string before = LayoutBytes();
    EXPECT_FALSE(execute([](TKXGroupEditorForm& f) {
        QTest::keyClicks(f.ConditionEdit, "lost"); // the text is selected on show
        Click(f.OutlineBox);
        Click(f.CancelButton);
    }));
    EXPECT_EQ(LayoutBytes(), before);
    EXPECT_TRUE(Designer.Calls.isEmpty());

    // Stands in for the expression builder. It hands back a bare field reference; the brackets
    // seen in the edit afterwards are added by the dialog.
    KXDesignerDialogs().BuildExpression = [](AnsiString& expression) {
        expression = "Items.\"Price\"";
        return true;
    };
    EXPECT_TRUE(execute([](TKXGroupEditorForm& f) {
        EXPECT_TRUE(f.KeepFooterBox->isChecked());
        // The same form object was cancelled with this box clicked; finding it clear shows that
        // Execute fills the boxes from the band each time.
        EXPECT_FALSE(f.OutlineBox->isChecked());
        Click(f.ExpressionButton);
        EXPECT_EQ(f.ConditionEdit->text(), "[Items.\"Price\"]");
        Click(f.OutlineBox);
        Click(f.KeepFooterBox);
        Click(f.NewPageBox);
        Click(f.OkButton);
    }));
    EXPECT_EQ(band->PrintCondition(), "[Items.\"Price\"]");
    // The ticked box copies the condition as accepted, so the outline holds the new Price
    // expression and not the Name one the band started with.
    EXPECT_EQ(band->OutlineText(), "[Items.\"Price\"]");
    EXPECT_FALSE(band->GetFlag3(kxfl3KeepFooter));
    EXPECT_TRUE(band->GetBandFlag(kxflNewPageAfter));
    // A single entry for the whole test so far: the cancelled run added none, and this dialog
    // sends no AfterChange.
    EXPECT_EQ(Designer.Calls, QStringList{"BeforeChange"});

    EXPECT_TRUE(execute([](TKXGroupEditorForm& f) {
        EXPECT_TRUE(f.OutlineBox->isChecked());
        Click(f.OutlineBox);
        Click(f.OkButton);
    }));
    // Clearing the box empties the outline text while the condition itself stays.
    EXPECT_EQ(band->OutlineText(), "");
    EXPECT_EQ(band->PrintCondition(), "[Items.\"Price\"]");
}

// The dialog is filled from the first memo but writes to both selected ones, so the second memo
// starts with different styles to show which bits are overwritten and which are kept.
TEST_F(OptionDialogsTest, HighlightOnTwoMemosKeepsTheirOtherStyleBits) {
    TKXMemoView* first = SelectedMemo(1000);
    TKXMemoView* second = SelectedMemo(7000);
    TKXMemoView* unselected = AddMemo(*Page, 1000, 14000, "other");
    first->Highlight().Font()->SetStyle({fsItalic});
    first->Highlight().Color = clRed;
    second->Highlight().Font()->SetStyle({fsUnderline, fsStrikeOut});
    unselected->Highlight().Font()->SetStyle({fsItalic});
    // Kept to rebuild the second memo as it was and compare it with the edited one at the end.
    const std::string secondBefore = ObjectBytes(*second);
    TKXHilightForm form;
    const std::string before = LayoutBytes();
    EXPECT_EQ(Edit<TKXHilightForm>(form, first,
                                   [](TKXHilightForm& f) {
                                       Click(f.BoldBox);
                                       Click(f.TransparentButton);
                                       // Escape has to discard the clicks just like the Cancel
                                       // button.
                                       QTest::keyClick(&f, Qt::Key_Escape);
                                   }),
              mrCancel);
    EXPECT_EQ(LayoutBytes(), before);

    EXPECT_EQ(Edit<TKXHilightForm>(form, first,
                                   [](TKXHilightForm& f) {
                                       // Red comes from the first memo and is shown as the "other"
                                       // colour, which is the state that enables the colour
                                       // button; choosing transparent disables it again.
                                       EXPECT_TRUE(f.OtherButton->isChecked());
                                       EXPECT_TRUE(f.BackColorButton->isEnabled());
                                       EXPECT_TRUE(f.ItalicBox->isChecked());
                                       Click(f.BoldBox);
                                       // Italic was ticked from the first memo, so this click
                                       // clears it, while the click before it sets bold.
                                       Click(f.ItalicBox);
                                       Click(f.TransparentButton);
                                       EXPECT_FALSE(f.BackColorButton->isEnabled());
                                       Retype(f.ConditionEdit, "[Value] > 10");
                                       Click(f.OkButton);
                                   }),
              mrOk);
    // The boxes set bold, italic and underline; strike-out stays each memo's own.
    EXPECT_EQ(first->Highlight().Font()->Style(), TFontStyles({fsBold}));
    // Started as underline and strike-out. The Underline box was filled from the first memo and is
    // clear, so underline goes; bold is added; strike-out has no say in the boxes and remains.
    EXPECT_EQ(second->Highlight().Font()->Style(), TFontStyles({fsBold, fsStrikeOut}));
    for (TKXMemoView* memo : {first, second}) {
        EXPECT_EQ(memo->Highlight().Condition, "[Value] > 10");
        EXPECT_EQ(memo->Highlight().Color, clNone);
    }
    // The stored object differs from its former self by the highlight alone.
    TKXMemoView expected;
    // Loads the saved bytes into a fresh memo and applies the expected highlight by hand. If the
    // dialog touched any other stored property of the second memo, the two byte strings would
    // differ.
    TMemoryStream stream;
    stream.WriteBuffer(secondBefore.data(), int64_t(secondBefore.size()));
    // Writing leaves the position at the end, so the stream is rewound before the memo reads from
    // it.
    stream.SetPosition(0);
    expected.LoadFromStream(stream);
    expected.Highlight().Condition = "[Value] > 10";
    expected.Highlight().Font()->SetStyle({fsBold, fsStrikeOut});
    EXPECT_EQ(ObjectBytes(*second), ObjectBytes(expected));
    EXPECT_EQ(unselected->Highlight().Font()->Style(), TFontStyles({fsItalic}));
    EXPECT_EQ(unselected->Highlight().Condition, "");
    // One pair of notifications brackets the change of both memos, and the run ended with Escape
    // contributed none.
    EXPECT_EQ(Designer.Calls, (QStringList{"BeforeChange", "AfterChange"}));
}

// A band is selected along with two memos: the frame settings must reach both memos and leave the
// band's stored bytes as they were.
TEST_F(OptionDialogsTest, FrameDialogSkipsBandsAndKeepsOneDiagonal) {
    auto* band = AddBand<TKXBandMasterData>(*Page, "MasterData1", 0);
    band->Selected = true;
    TKXMemoView* first = SelectedMemo(1000);
    TKXMemoView* second = SelectedMemo(7000);
    first->DiagonalKind = 2;
    TKXFormFrameProp form;
    const std::string bandBefore = ObjectBytes(*band);
    EXPECT_EQ(Edit<TKXFormFrameProp>(form, first,
                                     [](TKXFormFrameProp& f) {
                                         // The button index is one below the stored kind: kind 2
                                         // shows as button 1, and button 4 is stored as kind 5.
                                         // Kind 0 means that no button is pressed.
                                         EXPECT_TRUE(f.DiagonalButtons[1]->isChecked());
                                         EXPECT_DOUBLE_EQ(f.WidthEdits[0]->value(), 1.0);
                                         // In the arrays of this dialog index 0 is the left side
                                         // and index 3 the bottom, as the checks after OK show.
                                         Click(f.VisibleBoxes[0]);
                                         Click(f.DoubleBoxes[0]);
                                         f.StyleBoxes[0]->setFocus();
                                         // Two steps down the style list, which end at psDot.
                                         QTest::keyClick(f.StyleBoxes[0], Qt::Key_Down);
                                         QTest::keyClick(f.StyleBoxes[0], Qt::Key_Down);
                                         Retype(f.WidthEdits[3], "2.5");
                                         Click(f.VisibleBoxes[3]);
                                         Click(f.DiagonalButtons[2]);
                                         // Pressing a second diagonal must lift the first, so
                                         // button 2 is up again and only kind 5 is stored.
                                         Click(f.DiagonalButtons[4]);
                                         EXPECT_FALSE(f.DiagonalButtons[2]->isChecked());
                                         Click(f.OkButton);
                                     }),
              mrOk);
    for (TKXMemoView* memo : {first, second}) {
        EXPECT_TRUE(memo->LeftFrame().Visible);
        EXPECT_TRUE(memo->LeftFrame().DoubleFrame);
        EXPECT_EQ(memo->LeftFrame().Style, psDot);
        EXPECT_FALSE(memo->TopFrame().Visible);
        EXPECT_TRUE(memo->BottomFrame().Visible);
        // The edit takes screen pixels, so the expected value goes through the same unit
        // conversion.
        EXPECT_EQ(memo->BottomFrame().mmWidth, KXFromUnits(kxutScreenPixels, 2.5));
        EXPECT_EQ(memo->RightFrame().mmWidth, 265); // an unchanged width keeps its exact value
        EXPECT_EQ(memo->DiagonalKind, 5);
    }
    EXPECT_EQ(ObjectBytes(*band), bandBefore);
    EXPECT_EQ(Designer.Calls, (QStringList{"BeforeChange", "AfterChange"}));

    // Lifting the pressed button leaves no diagonal.
    Edit<TKXFormFrameProp>(form, first, [](TKXFormFrameProp& f) {
        // A plain exclusive button group would not let the pressed button be released by a click;
        // here it must, and kind 5 becomes 0.
        Click(f.DiagonalButtons[4]);
        Click(f.OkButton);
    });
    EXPECT_EQ(first->DiagonalKind, 0);
    // Stores an image of the dialog; no check depends on it.
    form.grab().save("/tmp/i45_frame_dialog.png");
}

// Takes one band from no data set to a fixed record count and then to a named data set, reopening
// the dialog in between to see that the count is read back.
TEST_F(OptionDialogsTest, VirtualDataSetCountRoundTrips) {
    auto* band = AddBand<TKXBandMasterData>(*Page, "MasterData1", 0);
    TKXBandEditorForm form;
    EXPECT_EQ(Edit<TKXBandEditorForm>(
                  form, band,
                  [](TKXBandEditorForm& f) {
                      // The two fixed entries come first, so row 0 is "none", row 1 the virtual
                      // data set, and the named sets start at row 2.
                      EXPECT_EQ(Texts(f.SourceList), (QStringList{U("[无]"), U("虚拟数据集"), "Items"}));
                      EXPECT_EQ(f.SourceList->currentRow(), 0);
                      EXPECT_FALSE(f.CountEdit->isEnabled());
                      ClickRow(f.SourceList, U("虚拟数据集"));
                      EXPECT_TRUE(f.CountEdit->isEnabled());
                      Retype(f.CountEdit, "25");
                      Click(f.OkButton);
                  }),
              mrOk);
    // The count is stored as text in the name property; DataSetIsCount is what tells "25" the
    // count from a data set of that name.
    EXPECT_EQ(band->DataSetName(), "25");
    EXPECT_TRUE(band->DataSetIsCount);
    // A count is not remembered as the last data set; choosing "Items" further down is.
    EXPECT_EQ(KXLastDataSet, "");
    EXPECT_EQ(Designer.Calls, QStringList{"BeforeChange"});

    Edit<TKXBandEditorForm>(form, band, [](TKXBandEditorForm& f) {
        EXPECT_EQ(f.SourceList->currentRow(), 1);
        EXPECT_EQ(f.CountEdit->value(), 25);
        ClickRow(f.SourceList, "Items");
        EXPECT_FALSE(f.CountEdit->isEnabled());
        // No button is pressed in this run. The stored "Items" shows that a double click on a row
        // accepts the dialog, because the queued answer itself would only cancel it.
        QTest::mouseDClick(f.SourceList->viewport(), Qt::LeftButton, {},
                           f.SourceList->visualItemRect(f.SourceList->item(2)).center());
    });
    EXPECT_EQ(band->DataSetName(), "Items");
    EXPECT_EQ(KXLastDataSet, "Items");
}

// A data set with a dictionary alias is listed and preselected by the alias; keeping the choice
// keeps the stored name, choosing the entry anew stores what the list shows.
TEST_F(OptionDialogsTest, TheSourceListShowsTheDictionaryAlias) {
    Report->Dictionary().FieldAliases().SetValue("Items", Variant(cp936::FromUnicode(U("主表"))));
    auto* band = AddBand<TKXBandMasterData>(*Page, "MasterData1", 0);
    band->SetDataSetName("Items");
    TKXBandEditorForm form;
    Edit<TKXBandEditorForm>(form, band, [](TKXBandEditorForm& f) {
        EXPECT_EQ(Texts(f.SourceList), (QStringList{U("[无]"), U("虚拟数据集"), U("主表")}));
        // The band stores "Items" while the list shows the alias, so the dialog has to match the
        // stored name to its alias to find row 2.
        EXPECT_EQ(f.SourceList->currentRow(), 2);
        Click(f.OkButton);
    });
    EXPECT_EQ(band->DataSetName(), "Items");

    band->SetDataSetName("");
    Edit<TKXBandEditorForm>(form, band, [](TKXBandEditorForm& f) {
        EXPECT_EQ(f.SourceList->currentRow(), 0);
        ClickRow(f.SourceList, U("主表"));
        Click(f.OkButton);
    });
    // This time the row was picked by hand from "none", so the alias text itself is stored, as
    // cp936 bytes.
    EXPECT_EQ(band->DataSetName(), cp936::FromUnicode(U("主表")));
}

// One dialog edits the cross data set of several bands. The test moves back and forth between them
// before OK to show that each band's pending choice survives the switch and that all are written
// together.
TEST_F(OptionDialogsTest, CrossBandSourcesAreKeptPerBand) {
    AddBand<TKXBandPageHeader>(*Page, "PageHeader1", 0);
    auto* header = AddBand<TKXBandHeader>(*Page, "Header1", 6000);
    auto* data = AddBand<TKXBandMasterData>(*Page, "MasterData1", 12000);
    auto* group = AddBand<TKXBandGroupHeader>(*Page, "GroupHeader1", 18000);
    group->SetCrossDataSetName("Items");
    TKXVBandEditorForm form;
    const std::string before = LayoutBytes();
    // Opened without a view: the bands come from the page, not from an object passed in.
    Edit<TKXVBandEditorForm>(form, nullptr, [](TKXVBandEditorForm& f) {
        ClickRow(f.SourceList, "Items");
        Click(f.CancelButton);
    });
    EXPECT_EQ(LayoutBytes(), before);

    Edit<TKXVBandEditorForm>(form, nullptr, [](TKXVBandEditorForm& f) {
        // The page has four bands but the list three: the page header is left out. Rows 0 to 2 are
        // the header, the master data and the group header. A failed assertion leaves these steps
        // early, and the queued answer then cancels the dialog.
        ASSERT_EQ(f.BandList->count(), 3);
        EXPECT_TRUE(f.BandList->item(0)->text().startsWith("Header1: "));
        EXPECT_EQ(f.BandList->currentRow(), 0);
        ClickRow(f.SourceList, U("虚拟数据集"));
        Retype(f.CountEdit, "7x"); // a count takes digits only
        f.BandList->setCurrentRow(2);
        EXPECT_EQ(f.SourceList->currentItem()->text(), "Items");
        ClickRow(f.SourceList, U("[无]"));
        // Back on the first band, the source and the count typed before the switch must be shown
        // again.
        f.BandList->setCurrentRow(0);
        EXPECT_EQ(f.SourceList->currentRow(), 1);
        EXPECT_EQ(f.CountEdit->text(), "7");
        f.BandList->setCurrentRow(1);
        ClickRow(f.SourceList, "Items");
        Click(f.OkButton);
    });
    // The outcome per band: the header has the count 7, the master data the set chosen while its
    // row was current, and the group header lost the "Items" it began with.
    EXPECT_EQ(header->CrossDataSetName(), "7");
    EXPECT_TRUE(header->CrossDataSetIsCount);
    EXPECT_EQ(data->CrossDataSetName(), "Items");
    EXPECT_EQ(group->CrossDataSetName(), "");
    // Three bands changed under one notification.
    EXPECT_EQ(Designer.Calls, QStringList{"BeforeChange"});
}

// The cross sources are listed and preselected by their dictionary alias too; OK on a band left
// as it showed keeps the stored name, and a band given the alias anew stores what the list shows.
TEST_F(OptionDialogsTest, CrossBandSourcesShowTheDictionaryAlias) {
    Report->Dictionary().FieldAliases().SetValue("Items", Variant(cp936::FromUnicode(U("主表"))));
    auto* header = AddBand<TKXBandHeader>(*Page, "Header1", 0);
    auto* data = AddBand<TKXBandMasterData>(*Page, "MasterData1", 6000);
    header->SetCrossDataSetName("Items");
    data->SetCrossDataSetName("Items");
    TKXVBandEditorForm form;
    Edit<TKXVBandEditorForm>(form, nullptr, [](TKXVBandEditorForm& f) {
        EXPECT_EQ(f.SourceList->currentRow(), 2);
        f.BandList->setCurrentRow(1);
        // Merely visiting the second band must not count as a new choice, which the unchanged
        // names after OK confirm.
        EXPECT_EQ(f.SourceList->currentRow(), 2);
        Click(f.OkButton);
    });
    EXPECT_EQ(header->CrossDataSetName(), "Items");
    EXPECT_EQ(data->CrossDataSetName(), "Items");

    data->SetCrossDataSetName("");
    Edit<TKXVBandEditorForm>(form, nullptr, [](TKXVBandEditorForm& f) {
        // Picks "none" and then the alias again, so the header ends on the row it opened with.
        // That counts as unchanged and its stored name stays "Items", whereas the second band
        // really goes from empty to the alias.
        ClickRow(f.SourceList, U("[无]"));
        ClickRow(f.SourceList, U("主表"));
        f.BandList->setCurrentRow(1);
        EXPECT_EQ(f.SourceList->currentRow(), 0);
        ClickRow(f.SourceList, U("主表"));
        Click(f.OkButton);
    });
    EXPECT_EQ(header->CrossDataSetName(), "Items");
    EXPECT_EQ(data->CrossDataSetName(), cp936::FromUnicode(U("主表")));
}

// Starts from the text category, where the format text is editable and the decimals are not, and
// switches to numbers, where it is the other way round.
TEST_F(OptionDialogsTest, DisplayFormatOfAMemoWithoutFormat) {
    TKXMemoView* first = SelectedMemo(1000);
    TKXMemoView* second = SelectedMemo(7000);
    TKXDisplayFormatForm form;
    Edit<TKXDisplayFormatForm>(form, first, [](TKXDisplayFormatForm& f) {
        EXPECT_EQ(f.CategoryList->currentItem()->text(), U("文本"));
        EXPECT_EQ(Texts(f.EntryList), QStringList{U("[无]")});
        EXPECT_TRUE(f.FormatEdit->isEnabled());
        EXPECT_FALSE(f.DecimalsEdit->isEnabled());
        ClickRow(f.CategoryList, U("数字"));
        EXPECT_EQ(f.EntryList->count(), 5);
        EXPECT_FALSE(f.FormatEdit->isEnabled());
        EXPECT_TRUE(f.DecimalsEdit->isEnabled());
        // This is row 1 of the number entries and becomes the 1 in the record compared below.
        ClickRow(f.EntryList, "1234,50");
        Retype(f.DecimalsEdit, "3");
        // The separator edit holds one character, so of the two typed the semicolon is dropped.
        Retype(f.SeparatorEdit, ",;");
        EXPECT_EQ(f.SeparatorEdit->text(), ",");
        Click(f.OkButton);
    });
    for (TKXMemoView* memo : {first, second})
        EXPECT_EQ(memo->FormatRecord, (TKXDisplayFormat{kxfkNumber, 1, 3, ','}));
    EXPECT_EQ(Designer.Calls, (QStringList{"BeforeChange", "AfterChange"}));
}

// Here the dialog is used without a memo: the caller sets a format word and a text, and reads both
// back after the dialog closes.
TEST_F(OptionDialogsTest, DisplayFormatWordSetByTheCaller) {
    struct Case {
        uint32_t Word;
        const char* Text;
        const char* Category;
        int Entry;
        // Also decides which text is expected: the caller's where the edit is enabled, an empty
        // one otherwise.
        bool FormatEditable;
    };
    // In these words the lowest byte selects the category and the next one the entry: 0x0702 gives
    // date with row 7, 0x0204 gives boolean with row 2. In 0x0909 both are out of range and both
    // fall back to the first.
    const Case cases[] = {
        {0x2E000702, "yyyy-mm-dd", "日期", 7, true}, // date, custom
        {0x2E000302, "yyyy", "日期", 3, false},      // date, a preset: the text is not shown
        {0x00000909, "", "文本", 0, true},           // out of range: the first of each
        {0x00000204, "", "布尔", 2, false},
    };
    for (const Case& c : cases) {
        TKXDisplayFormatForm form;
        form.SetFormatWord(c.Word, c.Text);
        // The checks run while the dialog is open; no button is pressed, so the returned mrCancel
        // ends it.
        PushModalAnswer([&](QDialog&) {
            EXPECT_EQ(form.CategoryList->currentItem()->text(), U(c.Category)) << c.Word;
            EXPECT_EQ(form.EntryList->currentRow(), c.Entry) << c.Word;
            EXPECT_EQ(form.FormatEdit->isEnabled(), c.FormatEditable) << c.Word;
            EXPECT_EQ(form.FormatEdit->text(), c.FormatEditable ? U(c.Text) : QString()) << c.Word;
            return mrCancel;
        });
        form.ShowModal();
    }
    // Custom date: the typed text comes back with the word.
    TKXDisplayFormatForm form;
    form.SetFormatWord(0x2E000702, "yyyy");
    Run<TKXDisplayFormatForm>(
        form,
        [](TKXDisplayFormatForm& f) {
            Retype(f.FormatEdit, "dd.mm.yy");
            // Row 7 is already the current one, so the double click just accepts the dialog and
            // the word comes back as it was, with the retyped text beside it.
            QTest::mouseDClick(f.EntryList->viewport(), Qt::LeftButton, {},
                               f.EntryList->visualItemRect(f.EntryList->item(7)).center());
        },
        [&] { return form.ShowModal(); });
    EXPECT_EQ(form.FormatWord(), 0x2E000702u);
    EXPECT_EQ(form.FormatText(), "dd.mm.yy");
}

// Changes nearly every option in one run and expects the same values in both selected calc memos,
// though the dialog was filled from the first alone.
TEST_F(OptionDialogsTest, CalcMemoOptionsGoToEverySelectedCalcMemo) {
    AddBand<TKXBandMasterData>(*Page, "MasterData1", 0);
    AddBand<TKXBandDetailData>(*Page, "DetailData1", 6000);
    AddBand<TKXBandGroupHeader>(*Page, "GroupHeader1", 12000);
    // Builds a selected calc memo on the page, set up by hand because the shared memo helper makes
    // plain memos.
    auto addCalc = [&](int top) {
        auto* calc = new TKXCalcMemoView;
        calc->SetParentPage(Page);
        calc->mmTop = top;
        calc->mmWidth = calc->mmHeight = 5000;
        calc->CreateUniqueName(Report->ViewReport());
        calc->Selected = true;
        return calc;
    };
    TKXCalcMemoView* first = addCalc(20000);
    TKXCalcMemoView* second = addCalc(30000);
    // Written in lower case on purpose of the check for row 2 below: the band name is matched
    // without regard to case.
    first->CalcOptions().AggrBandName = "detaildata1";
    SelectedMemo(40000); // a plain memo is left alone
    KXDesignerDialogs().BuildExpression = [](AnsiString& expression) {
        expression = "Items.\"Price\"";
        return true;
    };
    TKXCalcMemoEditorForm form;
    Edit<TKXCalcMemoEditorForm>(form, first, [](TKXCalcMemoEditorForm& f) {
        // The group header is not offered as an aggregate band; it turns up in the reset group box
        // instead.
        EXPECT_EQ(Texts(f.BandList),
                  (QStringList{U("[无]"), U("MasterData1 (主数据)"), U("DetailData1 (明细数据)")}));
        EXPECT_EQ(f.BandList->currentRow(), 2);
        EXPECT_TRUE(f.TypeButtons[kxdcSum]->isChecked());
        EXPECT_FALSE(f.InitialEdit->isEnabled());
        // The initial value can be edited for the user-defined type only among the two types tried
        // here, so the type is switched before it is typed.
        Click(f.TypeButtons[kxdcUser]);
        EXPECT_TRUE(f.InitialEdit->isEnabled());
        Click(f.AggregateButton);
        Retype(f.InitialEdit, "0");
        ClickRow(f.BandList, U("MasterData1 (主数据)"));
        f.ResetGroupBox->setFocus();
        // One step down from the first entry selects GroupHeader1.
        QTest::keyClick(f.ResetGroupBox, Qt::Key_Down);
        Retype(f.FilterEdit, "  [Items.\"Price\"] > 1  ");
        // The option is on for a new calc memo, so this click turns it off.
        Click(f.ResetAfterPrintBox);
        Click(f.CalcNoVisibleBox);
        Click(f.OkButton);
    });
    for (TKXCalcMemoView* calc : {first, second}) {
        const TKXCalcOptions& o = calc->CalcOptions();
        EXPECT_EQ(o.CalcType, kxdcUser);
        EXPECT_EQ(o.AggrBandName, "MasterData1");
        EXPECT_EQ(o.ResetGroupName, "GroupHeader1");
        EXPECT_FALSE(o.ResetAfterPrint);
        // The blanks typed around the filter are trimmed before it is stored.
        EXPECT_EQ(o.Filter, "[Items.\"Price\"] > 1");
        EXPECT_TRUE(calc->GetCalcNoVisible());
        EXPECT_EQ(o.IntalizeValue, "0");
        EXPECT_EQ(o.AggregateValue, "[Items.\"Price\"]");
    }
    EXPECT_EQ(Designer.Calls, (QStringList{"BeforeChange", "AfterChange"}));
}

// The dialog works on a copy of the texts: Cancel leaves the caller's record alone, OK writes it
// back in the report's encoding and line ends.
TEST_F(OptionDialogsTest, ReportInformationComesBackOnlyOnOk) {
    TKXReportInfo info{"Title", "Author", "Company", "(c)", "one\r\ntwo"};
    TKXReportProperty form;
    const auto execute = [&](const std::function<void(TKXReportProperty&)>& steps) {
        return Run<TKXReportProperty>(form, steps, [&] { return int(form.Execute(info)); });
    };
    EXPECT_FALSE(execute([](TKXReportProperty& f) {
        Retype(f.TitleEdit, "lost");
        Click(f.CancelButton);
    }));
    EXPECT_EQ(info.Title, "Title");
    EXPECT_TRUE(execute([](TKXReportProperty& f) {
        // The editor shows CR LF as a bare LF; on OK the breaks are turned back, including the one
        // typed as Return.
        EXPECT_EQ(f.CommentMemo->toPlainText(), "one\ntwo");
        Retype(f.AuthorEdit, "");
        // Sends the Chinese text in one key event with no particular key, much as an input method
        // would deliver it.
        QTest::sendKeyEvent(QTest::Click, f.AuthorEdit, Qt::Key_unknown, U("作者甲"), {});
        QTest::mouseClick(f.CommentMemo->viewport(), Qt::LeftButton);
        // The click can put the cursor anywhere, so it is moved to the end of the text before the
        // third line is typed.
        QTest::keyClick(f.CommentMemo, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(f.CommentMemo, Qt::Key_Return);
        QTest::keyClicks(f.CommentMemo, "three");
        Click(f.OkButton);
    }));
    EXPECT_EQ(info.Author, cp936::FromUnicode(U("作者甲")));
    EXPECT_EQ(info.Comment, "one\r\ntwo\r\nthree");
    EXPECT_EQ(info.Company, "Company");
}

// Adds answers for the file dialogs that open on top of the picture editor. Such an answer is
// queued from within the editor's steps, just before the button that opens the file dialog is
// clicked.
class PictureDialogTest : public OptionDialogsTest {
  protected:
    // Types into the name field of Qt's own file dialog, found by its internal object name; a
    // native system dialog would have no such child.
    static void ChooseFile(QFileDialog& files, const QString& path) {
        files.findChild<QLineEdit*>("fileNameEdit")->setText(path);
    }
    // The open dialog's answer: the fixture file of that name.
    static void AnswerOpen(const char* fileName) {
        // The name is captured by value because the answer runs after this function has returned;
        // the literals passed in live long enough.
        PushModalAnswer([fileName](QDialog& dialog) {
            auto& files = static_cast<QFileDialog&>(dialog);
            EXPECT_TRUE(files.nameFilters().front().startsWith(U("图片文件 (*.bmp")));
            ChooseFile(files, QString(KX_TEST_FIXTURES "/graphics/") + fileName);
            return mrOk;
        });
    }
};

// Loads one fixture file of each kind and checks the graphic class that ends up in the view.
TEST_F(PictureDialogTest, LoadsEveryPictureKindIntoTheObject) {
    struct Case {
        const char* File;
        const char* GraphicClass;
    };
    const Case cases[] = {{"bmp24.bmp", "TBitmap"},
                          {"gray16x8.jpg", "TJPEGImage"},
                          {"two_images.ico", "TIcon"},
                          {"shapes.emf", "TMetafile"},
                          {"shapes.wmf", "TMetafile"}};
    for (const Case& c : cases) {
        auto* view = new TKXPictureView;
        view->SetParentPage(Page);
        TKXPictureEditorForm form;
        // One designer serves all cases, so its record is emptied for each.
        Designer.Calls.clear();
        Edit<TKXPictureEditorForm>(form, view, [&](TKXPictureEditorForm& f) {
            // There is nothing to save until a picture has been loaded.
            EXPECT_FALSE(f.SaveButton->isEnabled());
            AnswerOpen(c.File);
            Click(f.LoadButton);
            EXPECT_TRUE(f.SaveButton->isEnabled()) << c.File;
            Click(f.OkButton);
        });
        // Ends the test on a null graphic, since the next lines dereference it.
        ASSERT_NE(view->Picture().Graphic(), nullptr) << c.File;
        EXPECT_EQ(view->Picture().Graphic()->ClassName(), c.GraphicClass);
        EXPECT_GT(view->Picture().Width(), 0) << c.File;
        EXPECT_EQ(Designer.Calls, (QStringList{"BeforeChange", "AfterChange"})) << c.File;
    }
}

// The view already holds a good picture; a failed load must leave it in both the dialog and the
// view, even when the dialog is then accepted.
TEST_F(PictureDialogTest, DamagedFileShowsTheErrorAndChangesNothing) {
    QTemporaryDir folder;
    const QString damaged = folder.filePath("damaged.bmp");
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Begins with the bitmap signature, but no valid header follows, so the load fails on the
    // content and not on the extension.
    file.write("BM not a bitmap at all");
    file.close();
    auto* view = new TKXPictureView;
    view->SetParentPage(Page);
    view->Picture().LoadFromFile(KX_TEST_FIXTURES "/graphics/bmp24.bmp");
    const int width = view->Picture().Width();
    std::string shown;
    // The load error reaches the application's exception handler instead of leaving the click. The
    // handler captures a local string, so the previous one has to be put back before the test
    // ends.
    TExceptionHandler previous = SetExceptionHandler([&](const std::exception& e) { shown = e.what(); });
    TKXPictureEditorForm form;
    Edit<TKXPictureEditorForm>(form, view, [&](TKXPictureEditorForm& f) {
        PushModalAnswer([&](QDialog& dialog) {
            ChooseFile(static_cast<QFileDialog&>(dialog), damaged);
            return mrOk;
        });
        Click(f.LoadButton);
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.Picture().Width(), width);
        Click(f.OkButton);
    });
    SetExceptionHandler(previous);
    EXPECT_FALSE(shown.empty());
    EXPECT_EQ(view->Picture().Width(), width);
}

// A PNG file is no picture kind a report stores: it is refused with the string table's Chinese
// message naming its extension, and the picture stays as it was.
TEST_F(PictureDialogTest, PngFileIsRefusedInChinese) {
    QTemporaryDir folder;
    const QString png = folder.filePath("photo.png");
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The image is a valid PNG, so the refusal concerns the kind of file and not damaged content.
    ASSERT_TRUE(image.save(png));
    auto* view = new TKXPictureView;
    view->SetParentPage(Page);
    view->Picture().LoadFromFile(KX_TEST_FIXTURES "/graphics/bmp24.bmp");
    std::string shown;
    TExceptionHandler previous = SetExceptionHandler([&](const std::exception& e) { shown = e.what(); });
    TKXPictureEditorForm form;
    Designer.Calls.clear();
    Edit<TKXPictureEditorForm>(form, view, [&](TKXPictureEditorForm& f) {
        PushModalAnswer([&](QDialog& dialog) {
            ChooseFile(static_cast<QFileDialog&>(dialog), png);
            return mrOk;
        });
        Click(f.LoadButton);
        EXPECT_EQ(f.Picture().Graphic()->ClassName(), std::string("TBitmap"));
        Click(f.CancelButton);
    });
    SetExceptionHandler(previous);
    // The message arrives as cp936 bytes and is converted before the comparison.
    EXPECT_EQ(cp936::ToUnicode(shown), U("不能识别的图片文件扩展名 (.png)，只能装入 BMP、ICO、WMF、EMF 和 JPG 图片。"));
    EXPECT_EQ(view->Picture().Graphic()->ClassName(), std::string("TBitmap"));
    EXPECT_TRUE(Designer.Calls.isEmpty());
}

// Covers the two other ways into the editor: the background of a page, and a picture supplied by
// the caller, which is saved, replaced by a paste and finally cleared.
TEST_F(PictureDialogTest, PageBackgroundAndCallerPicture) {
    TKXPictureEditorForm form;
    Run<TKXPictureEditorForm>(
        form,
        [](TKXPictureEditorForm& f) {
            AnswerOpen("gray16x8.jpg");
            Click(f.LoadButton);
            f.grab().save("/tmp/i45_picture_dialog.png");
            Click(f.OkButton);
        },
        [&] { return form.EditPageBackground(Page); });
    EXPECT_EQ(Page->BackPictureWidth, 16);
    EXPECT_TRUE(Page->HasBackPicture());

    TPicture picture;
    picture.LoadFromFile(KX_TEST_FIXTURES "/graphics/bmp24.bmp");
    TKXPictureEditorForm caller;
    caller.SetPicture(&picture);
    // Its files are deleted with the object, so it has to live until the saved bitmap has been
    // read back.
    QTemporaryDir folder;
    Run<TKXPictureEditorForm>(
        caller,
        [&](TKXPictureEditorForm& f) {
            PushModalAnswer([&](QDialog& dialog) {
                auto& files = static_cast<QFileDialog&>(dialog);
                // The name is given without an extension; the suffix matching the bitmap is
                // appended, and the file is read back as "saved.bmp".
                EXPECT_EQ(files.defaultSuffix(), "bmp");
                ChooseFile(files, folder.filePath("saved"));
                return mrOk;
            });
            // Saving comes before the paste, so the file holds the original bitmap and its width
            // can be compared with the caller's picture.
            Click(f.SaveButton);
            QApplication::clipboard()->setImage(QImage(20, 10, QImage::Format_RGB32));
            // Shift+Insert pastes the clipboard image; its width of 20 shows that it replaced the
            // bitmap.
            QTest::keyClick(&f, Qt::Key_Insert, Qt::ShiftModifier);
            EXPECT_EQ(f.Picture().Width(), 20);
            Click(f.ClearButton);
            EXPECT_FALSE(f.SaveButton->isEnabled());
            Click(f.OkButton);
        },
        [&] { return caller.ShowModal(); });
    // The cleared picture is found in the form, while the caller's own object keeps its graphic
    // even after OK.
    EXPECT_EQ(caller.Picture().Graphic(), nullptr);
    EXPECT_NE(picture.Graphic(), nullptr);
    TPicture saved;
    saved.LoadFromFile(KXAnsiPath(folder.filePath("saved.bmp")));
    EXPECT_EQ(saved.Width(), picture.Width());
}

} // namespace
