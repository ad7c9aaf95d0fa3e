// The report master's dialog driven by mouse and keys: nodes added, indented, moved and
// deleted; OK and Cancel; a width that is no number; the display format; loading and saving.
#include "../../grid/grid_support.h"
#include "../../grid/master/master_support.h"

#include "designer/dialogs/display_format_editor.h"
#include "designer/editors/expression_builder.h"
#include "designer/editors/memo_editor.h"
#include "grid/grid_report.h"
#include "grid/master/grid_report_master.h"
#include "designer/grid/report_master_editor.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/message_loop.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The dialog's tree view written as the column tree is, "A(A1,A2) B".
std::string Shape(const QTreeWidgetItem& item) {
    std::string text = item.text(0).toStdString();
    if (item.childCount() == 0) return text;
    text += "(";
    for (int i = 0; i < item.childCount(); ++i)
        text += (i ? "," : "") + Shape(*item.child(i));
    return text + ")";
}

std::string Shape(const QTreeWidget& view) {
    std::string text;
    for (int i = 0; i < view.topLevelItemCount(); ++i)
        text += (i ? " " : "") + Shape(*view.topLevelItem(i));
    return text;
}

void Click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

// Selects the node of the tree view with that caption by a click on it.
void ClickNode(QTreeWidget* view, const char* caption) {
    const QList<QTreeWidgetItem*> found = view->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1) << caption;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(found.front()).center());
}

void Retype(QLineEdit* edit, const char* text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// A new node under the button's rule, titled by typing and Enter.
void AddNode(TKXFormReportMaster& form, QPushButton* button, const char* title) {
    Click(button);
    Retype(form.edTitle, title);
    QTest::keyClick(form.edTitle, Qt::Key_Return);
}

// Runs the dialog on the master, driving it with `steps`, and gives what Edit returned.
bool RunDialog(TKXCustomReportMaster& master, const std::function<void(TKXFormReportMaster&)>& steps) {
    PushModalAnswer([&](QDialog& shown) {
        auto& form = dynamic_cast<TKXFormReportMaster&>(shown);
        ClickTab(form.PageControl, 3);
        steps(form);
        return form.isVisible() ? TModalResult(mrCancel) : form.result();
    });
    return master.Edit();
}

struct ReportMasterEditorTest : GridTest {
    void SetUp() override { KXRegisterReportMasterEditor(); }
    void TearDown() override { ClearModalAnswers(); }
};

} // namespace

// New items follow the selected node among its siblings, sub-items go below it; ">" makes a
// node the last child of its previous sibling, "<" puts it after its parent, up and down swap
// neighbours; OK rebuilds the master's tree from the view.
TEST_F(ReportMasterEditorTest, NodesAreAddedIndentedAndMoved) {
    TKXGridReportMaster master;
    std::string steps;
    EXPECT_TRUE(RunDialog(master, [&](TKXFormReportMaster& form) {
        AddNode(form, form.btnNewItem, "A");
        AddNode(form, form.btnNewItem, "B");
        Click(form.btnRight); // B under A
        steps += Shape(*form.TreeView) + " | ";
        AddNode(form, form.btnNewSubItem, "C");
        AddNode(form, form.btnNewItem, "D"); // beside C
        AddNode(form, form.btnNewSubItem, "D1");
        Click(form.btnRight); // D1 has no previous sibling: nothing
        steps += Shape(*form.TreeView) + " | ";
        ClickNode(form.TreeView, "D");
        Click(form.btnUp);    // before C
        Click(form.btnRight); // D has children: nothing
        steps += Shape(*form.TreeView) + " | ";
        ClickNode(form.TreeView, "C");
        Click(form.btnLeft); // after B, under A
        ClickNode(form.TreeView, "A");
        Click(form.btnLeft); // a root: nothing
        ClickNode(form.TreeView, "C");
        Click(form.btnUp);
        steps += Shape(*form.TreeView) + " | ";
        Click(form.btnDown); // B moves before C again
        steps += Shape(*form.TreeView);
        Click(form.btnOK);
    }));
    EXPECT_EQ(steps, "A(B) | A(B(C,D(D1))) | A(B(D(D1),C)) | A(C,B(D(D1))) | A(B(D(D1)),C)");
    EXPECT_EQ(Shape(master.Tree()), "A(B(D(D1)),C)");
}

// Each node keeps what was entered for it while others were selected; the title takes the field
// when it is empty or "???", and an empty title becomes "???". Deleting takes the subtree.
TEST_F(ReportMasterEditorTest, NodesKeepTheirValues) {
    TKXGridReportMaster master;
    master.DefaultFont().SetName("Arial");
    EXPECT_TRUE(RunDialog(master, [&](TKXFormReportMaster& form) {
        Click(form.btnNewItem);
        Retype(form.edField, "qty");
        QTest::mouseClick(form.edField, Qt::LeftButton);
        EXPECT_EQ(form.edTitle->text(), "qty");
        Retype(form.edWidth, "75");
        Click(form.btnNewItem);
        Retype(form.edTitle, "");
        AddNode(form, form.btnNewSubItem, "gone");
        ClickNode(form.TreeView, "qty");
        EXPECT_EQ(form.edWidth->text(), "75");
        ClickNode(form.TreeView, "gone");
        Click(form.btnDeleteItem);
        Click(form.btnOK);
    }));
    ASSERT_EQ(Shape(master.Tree()), "qty ???");
    const TKXColumnInfo& qty = master.Tree().Items(0)->Info();
    EXPECT_EQ(qty.DataField, "qty");
    EXPECT_EQ(qty.Width, 75);
    EXPECT_EQ(qty.TitleFont().Name(), "Arial"); // new items take the default font
}

// Deleting the last node empties the title and field boxes.
TEST_F(ReportMasterEditorTest, DeletingTheLastNodeClearsTheBoxes) {
    TKXGridReportMaster master;
    EXPECT_TRUE(RunDialog(master, [&](TKXFormReportMaster& form) {
        AddNode(form, form.btnNewItem, "only");
        Retype(form.edField, "f");
        Click(form.btnDeleteItem);
        EXPECT_EQ(form.TreeView->topLevelItemCount(), 0);
        EXPECT_TRUE(form.edTitle->text().isEmpty());
        EXPECT_TRUE(form.edField->text().isEmpty());
        Click(form.btnOK);
    }));
    EXPECT_EQ(master.Tree().Count(), 0);
}

// Cancel leaves the tree and the options as they were and gives the dataset back.
TEST_F(ReportMasterEditorTest, CancelChangesNothing) {
    TKXGridReportMaster master;
    master.Tree().Add(nullptr)->Info().Title = "kept";
    EXPECT_FALSE(RunDialog(master, [&](TKXFormReportMaster& form) {
        EXPECT_EQ(Shape(*form.TreeView), "kept");
        AddNode(form, form.btnNewItem, "new");
        QTest::mouseClick(form.chkAutoAppendBlank, Qt::LeftButton, {}, QPoint(8, 8));
        Click(form.btnCancel);
    }));
    EXPECT_EQ(Shape(master.Tree()), "kept");
    EXPECT_FALSE(master.AutoAppendBlank);
}

// A width that is no number shows the conversion error when OK is pressed and keeps the dialog
// open; the node's other values are stored already.
TEST_F(ReportMasterEditorTest, WidthThatIsNoNumberIsReported) {
    TKXGridReportMaster master;
    std::vector<std::string> errors;
    const TExceptionHandler previous =
        SetExceptionHandler([&](const std::exception& e) { errors.push_back(e.what()); });
    EXPECT_TRUE(RunDialog(master, [&](TKXFormReportMaster& form) {
        AddNode(form, form.btnNewItem, "A");
        Retype(form.edWidth, "wide");
        Click(form.btnOK);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.TreeView->currentItem()->text(0), "A");
        Retype(form.edWidth, "12");
        Click(form.btnOK);
    }));
    SetExceptionHandler(previous);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("wide"), std::string::npos) << errors[0];
    EXPECT_EQ(master.Tree().Items(0)->Info().Width, 12);
}

// The display format chosen for a node reaches its data cell.
TEST_F(ReportMasterEditorTest, DisplayFormatReachesTheDataCell) {
    TKXGridReportMaster master;
    EXPECT_TRUE(RunDialog(master, [&](TKXFormReportMaster& form) {
        AddNode(form, form.btnNewItem, "amount");
        Retype(form.edField, "amount");
        PushModalAnswer([](QDialog& shown) {
            auto& format = dynamic_cast<TKXDisplayFormatForm&>(shown);
            QListWidgetItem* number = format.CategoryList->item(kxfkNumber);
            QTest::mouseClick(format.CategoryList->viewport(), Qt::LeftButton, {},
                              format.CategoryList->visualItemRect(number).center());
            Click(format.OkButton);
            return format.result();
        });
        Click(form.btnDisplayFormat);
        Click(form.btnOK);
    }));
    EXPECT_EQ(master.Tree().Items(0)->Info().DisplayFormat.Record.Kind, kxfkNumber);
    ASSERT_TRUE(master.MakeReport());
    auto& page = dynamic_cast<TKXGridReportPage&>(*master.GridReport().Pages().Pages(0));
    auto* memo = dynamic_cast<TKXCustomMemoView*>(page.Grid().Cells(1, 2)->View());
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->FormatRecord.Kind, kxfkNumber);
}

// "Save..." writes the view's tree to the chosen file; "Load..." replaces the master's tree at
// once, so that it stays replaced when the dialog is then cancelled.
TEST_F(ReportMasterEditorTest, SaveAndLoadThroughTheFileDialogs) {
    QTemporaryDir dir;
    const QString file = dir.filePath("columns.kxm");
    auto choose = [&](const char* name) {
        return [&, name](QDialog& shown) {
            auto& dialog = dynamic_cast<QFileDialog&>(shown);
            EXPECT_EQ(dialog.nameFilters(), QStringList{"ReportMaster File(*.kxm)"});
            QTest::keyClicks(dialog.findChild<QLineEdit*>("fileNameEdit"), dir.filePath(name));
            return TModalResult(mrOk);
        };
    };
    TKXGridReportMaster saved;
    EXPECT_FALSE(RunDialog(saved, [&](TKXFormReportMaster& form) {
        AddNode(form, form.btnNewItem, "A");
        AddNode(form, form.btnNewSubItem, "A1");
        PushModalAnswer(choose("columns.kxm"));
        Click(form.btnSave);
        Click(form.btnCancel);
    }));
    EXPECT_EQ(Shape(saved.Tree()), "A(A1)"); // saving rebuilt the master's tree

    TKXGridReportMaster loaded;
    loaded.Tree().Add(nullptr)->Info().Title = "old";
    EXPECT_FALSE(RunDialog(loaded, [&](TKXFormReportMaster& form) {
        PushModalAnswer(choose("columns.kxm"));
        Click(form.btnLoad);
        EXPECT_EQ(Shape(*form.TreeView), "A(A1)");
        Click(form.btnCancel);
    }));
    EXPECT_EQ(Shape(loaded.Tree()), "A(A1)");
}

// The builder's result is taken as it stands when it is one bracketed expression, and bracketed
// otherwise; the font samples open the font dialog and keep what it chose.
TEST_F(ReportMasterEditorTest, FieldBuilderAndFontSamples) {
    struct Case {
        const char* typed;
        const char* field;
    } cases[] = {
        {"[Sum([x])]", "[[Sum([x])]]"},
        {"[Data.\"qty\"]", "[Data.\"qty\"]"},
        {"a + b", "[a + b]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TKXGridReportMaster master;
        EXPECT_TRUE(RunDialog(master, [&](TKXFormReportMaster& form) {
            AddNode(form, form.btnNewItem, "A");
            PushModalAnswer([&](QDialog& shown) {
                auto& builder = dynamic_cast<TKXFormExpressionBuilder&>(shown);
                builder.Edit->selectAll();
                QTest::keyClicks(builder.Edit, c.typed);
                Click(builder.btnOK);
                return builder.result();
            });
            Click(form.btnField);
            PushModalAnswer([](QDialog& shown) {
                dynamic_cast<QFontDialog&>(shown).setCurrentFont(QFont("DejaVu Serif", 14));
                return TModalResult(mrOk);
            });
            QTest::mouseClick(form.TitleFontSample, Qt::LeftButton);
            Click(form.btnOK);
        }));
        const TKXColumnInfo& info = master.Tree().Items(0)->Info();
        EXPECT_EQ(info.DataField, c.field);
        EXPECT_EQ(info.TitleFont().Name(), "DejaVu Serif");
        EXPECT_EQ(info.TitleFont().Size(), 14);
    }
}

// A double click on a header, footer or caption memo edits its text in the memo text editor.
TEST_F(ReportMasterEditorTest, MemosAreEditedInTheMemoEditor) {
    TKXGridReportMaster master;
    EXPECT_FALSE(RunDialog(master, [&](TKXFormReportMaster& form) {
        ClickTab(form.PageControl, 0);
        PushModalAnswer([](QDialog& shown) {
            auto& editor = dynamic_cast<TKXEditorForm&>(shown);
            QTest::keyClicks(editor.Memo, "page [_KX_Page]");
            Click(editor.btnOK);
            return editor.result();
        });
        QTest::mouseDClick(form.HeaderMemos[1]->viewport(), Qt::LeftButton);
        EXPECT_EQ(form.HeaderMemos[1]->toPlainText(), "page [_KX_Page]");
        Click(form.btnCancel);
    }));
}
