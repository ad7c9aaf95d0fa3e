// The data dictionary editor driven with mouse and keys: variables and categories, field
// aliases and text styles reach the report only through OK.
#include "component/KXReport/designer/test_designer.h"

#include "core/datasource/dataset.h"
#include "core/datasource/dictionary.h"
#include "core/engine/startup.h"
#include "core/report/page_list.h"
#include "core/report/report.h"
#include "designer/dialogs/dictionary_editor.h"
#include "designer/editors/editor_registration.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/streams.h"
#include "support/band_layouts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Drives the dictionary editor as a user would and then compares what reached the report. Small
// helpers find tree nodes, list rows and the open label editor and send them mouse and key events.
// The fixture's Edit queues a test's steps as a modal answer and shows the form; the steps run
// while it is open, and the report is looked at after it has closed. A command that opens a label
// editor has to be followed by TypeLabel or EscapeLabel before the next step. The current designer
// and the global form are shared state that SetUp sets and TearDown removes.
void Click(QAbstractButton* button) {
    // Clicks near the left edge, because a check box reacts on its box and text but not on the
    // empty space to their right. A width of 200 gives x = 10, a width of 12 gives 6.
    QTest::mouseClick(button, Qt::LeftButton, {},
                      QPoint(std::min(10, button->width() / 2), button->height() / 2));
}

// Searches all levels for the whole label and takes the first match, or null. A data set with an
// alias is therefore found as "Items {Goods}", not as "Items".
QTreeWidgetItem* Find(QTreeWidget* tree, const QString& text) {
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

void ClickNode(QTreeWidget* tree, const QString& text) {
    QTreeWidgetItem* node = Find(tree, text);
    // A failed ASSERT leaves this helper only; the calling test runs on with the failure recorded.
    ASSERT_NE(node, nullptr) << text.toStdString();
    // The click goes to a point in the viewport, so the node must be in view first. A node under a
    // closed parent has no place there, which is why tests expand the parent before they click a
    // field.
    tree->scrollToItem(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
}

void ClickRow(QListWidget* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    // Unlike ClickNode this does not scroll, so the row has to be in view already.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.front()).center());
}

// The label editor the tree has open.
QLineEdit* LabelEditor(QTreeWidget* tree) {
    QApplication::processEvents();
    // The visibility check passes over editors that are closed but not deleted yet.
    for (QLineEdit* editor : tree->viewport()->findChildren<QLineEdit*>())
        if (editor->isVisible()) return editor;
    return nullptr;
}

// Types into the label editor and confirms it.
void TypeLabel(QTreeWidget* tree, const QString& text) {
    QLineEdit* editor = LabelEditor(tree);
    ASSERT_NE(editor, nullptr);
    // Selects the whole label, so that the typed text replaces it and is not added to it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents(); // the view closes the editor in a queued call
    tree->setFocus();
}

// Leaves the label editor with Esc: the label stays as it is.
void EscapeLabel(QTreeWidget* tree) {
    QLineEdit* editor = LabelEditor(tree);
    ASSERT_NE(editor, nullptr);
    // The key goes to the editor, where it ends the editing only. Sent to the tree with no editor
    // open, Esc cancels the whole dialog.
    QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();
    tree->setFocus();
}

// Lists every node from top to bottom, not just the top ones, including those under closed
// parents. A node with a parent gets two spaces at any depth, so deeper levels look the same.
QStringList TopTexts(QTreeWidget* tree) {
    QStringList texts;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        texts << QString((*it)->parent() ? "  " : "") + (*it)->text(0);
    return texts;
}

// Gives each entry as "name=value" in the order of the list. Categories are entries too: their
// names start with a space and their value is empty, as in " Category1=".
QStringList Entries(const TKXVariables& list) {
    QStringList entries;
    for (int i = 0; i < list.Count(); ++i)
        entries << QString::fromStdString(list.NameAt(i) + "=" + VarToStr(list.ValueAt(i)));
    return entries;
}

std::string DictionaryBytes(TKXReport& report) {
    TMemoryStream stream;
    report.Dictionary().SaveToStream(stream);
    report.TextStyles().SaveToStream(stream);
    // Built from pointer and size, so zero bytes inside the stream do not cut the string short.
    return std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
}

class DictionaryEditorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KXClassStartup();
        KXRegisterDesignerEditors();
        Form.SetName("Form1");
        AddGlobalForm(&Form);
        AddDataSet("Items", {"Name", "Price"});
        AddDataSet("Orders", {"Id", "Total"});
        Page = Report->Pages().AddReportPage();
        Designer.Report = Report.get();
        Designer.Page = Page;
        KXCurrentDesigner = &Designer;
    }
    void TearDown() override {
        // Designer is a member of the fixture and is destroyed after this, so the global pointer
        // must let go of it first.
        KXCurrentDesigner = nullptr;
        RemoveGlobalForm(&Form);
        ClearModalAnswers();
    }
    // The data set is created with Form as its owner and is not deleted here. The lambda copies
    // `fields`, because the list is asked for long after this call has returned.
    void AddDataSet(const char* name, std::vector<AnsiString> fields) {
        auto* dataSet = new TKXUserDataset(&Form);
        dataSet->SetName(name);
        dataSet->OnGetFieldsList = [fields](TKXDataset*, TStrings* list) {
            for (const AnsiString& field : fields)
                list->Add(field);
        };
    }
    // Opens the editor; `steps` drive it and end it.
    int Edit(const std::function<void(TKXDictionaryForm&)>& steps) {
        TKXDictionaryForm form(Report.get());
        // Has to be queued before ShowModal, which returns only when the dialog has ended. When
        // the steps click OK, Edit gives mrOk in spite of the mrCancel returned here.
        PushModalAnswer([&](QDialog&) {
            steps(form);
            return mrCancel;
        });
        return form.ShowModal();
    }
    TKXVariables& Variables() { return Report->Dictionary().Variables(); }
    TKXVariables& Aliases() { return Report->Dictionary().FieldAliases(); }

    // Members are destroyed in reverse order, so the report goes before the form it was created
    // with. Keep Form declared first.
    TComponent Form{nullptr};
    std::unique_ptr<TKXReport> Report = std::make_unique<TKXReport>(&Form);
    TKXReportPage* Page = nullptr;
    TTestDesigner Designer;
};

TEST_F(DictionaryEditorTest, CategoriesAndVariablesFromAnEmptyTree) {
    EXPECT_EQ(Edit([](TKXDictionaryForm& f) {
                  EXPECT_EQ(TopTexts(f.VariableTree), QStringList{QString::fromUtf8("[无]")});
                  EXPECT_FALSE(f.NewVariableButton->isEnabled());
                  EXPECT_FALSE(f.DeleteButton->isEnabled());
                  QTest::keyClick(f.VariableTree, Qt::Key_Insert); // no selection: a category
                  TypeLabel(f.VariableTree, "Category1");
                  // With Category1 selected, plain Insert would add a variable to it; Ctrl+Insert
                  // adds a category.
                  QTest::keyClick(f.VariableTree, Qt::Key_Insert, Qt::ControlModifier);
                  TypeLabel(f.VariableTree, "Category2");
                  EXPECT_EQ(TopTexts(f.VariableTree), (QStringList{"Category1", "Category2"}));
                  ClickNode(f.VariableTree, "Category1");
                  Click(f.NewVariableButton);
                  TypeLabel(f.VariableTree, "Total");
                  // The variable Total is selected here, and the new one joins it in the same
                  // category.
                  QTest::keyClick(f.VariableTree, Qt::Key_Insert);
                  TypeLabel(f.VariableTree, "TOTAL"); // taken, in another case: the old name stays
                  EXPECT_NE(Find(f.VariableTree, "Variable1"), nullptr);
                  ClickNode(f.VariableTree, "Category2");
                  QTest::keyClick(f.VariableTree, Qt::Key_Insert);
                  // Leaving the label editor keeps the new node under its generated name, here
                  // Variable2, and does not take the node back.
                  EscapeLabel(f.VariableTree);
                  ClickNode(f.VariableTree, "Total");
                  // A new category goes to the end of the tree, although a variable of the first
                  // one is selected.
                  Click(f.NewCategoryButton);
                  EscapeLabel(f.VariableTree);
                  EXPECT_TRUE(f.isVisible());
                  EXPECT_EQ(TopTexts(f.VariableTree), (QStringList{"Category1", "  Total", "  Variable1",
                                                                   "Category2", "  Variable2", "Category3"}));
                  Click(f.OkButton);
              }),
              mrOk);
    EXPECT_EQ(Entries(Variables()), (QStringList{" Category1=", "Total=0", "Variable1=0",
                                                 " Category2=", "Variable2=", " Category3="}));
}

TEST_F(DictionaryEditorTest, DeletingTheLastCategoryLeavesThePlaceholder) {
    Variables().AddCategory("Only");
    // Belongs to the category added before it, since a variable comes under the last heading above
    // it in the list. Deleting "Only" takes it along.
    Variables().SetValue("A", Variant(AnsiString("1")));
    Edit([](TKXDictionaryForm& f) {
        ClickNode(f.VariableTree, "Only");
        QTest::keyClick(f.VariableTree, Qt::Key_Delete);
        EXPECT_EQ(TopTexts(f.VariableTree), QStringList{QString::fromUtf8("[无]")});
        EXPECT_FALSE(f.EditButton->isEnabled());
        // The placeholder does not count as a category, so Insert makes a category and not a
        // variable.
        QTest::keyClick(f.VariableTree, Qt::Key_Insert);
        TypeLabel(f.VariableTree, "Fresh");
        Click(f.OkButton);
    });
    EXPECT_EQ(Entries(Variables()), QStringList{" Fresh="});
}

TEST_F(DictionaryEditorTest, VariableValuesAsDataFieldsOrExpressions) {
    Variables().SetValue("Loose", Variant(AnsiString("2*3"))); // before any heading
    Variables().SetValue("Field", Variant(AnsiString("Items.\"Name\"")));
    Edit([](TKXDictionaryForm& f) {
        // Variables without a heading are put under a new Category1, and OK writes that heading
        // into the report as well.
        EXPECT_EQ(TopTexts(f.VariableTree), (QStringList{"Category1", "  Loose", "  Field"}));
        ClickNode(f.VariableTree, "Field");
        // A value that names a field of a data set is shown in the box and the list, with the
        // expression left empty. "2*3" names none, so it appears as an expression and the list
        // stands on row 0.
        EXPECT_EQ(f.DataSetBox->currentText(), "Items");
        EXPECT_EQ(f.FieldList->currentItem()->text(), "Name");
        EXPECT_EQ(f.ExpressionEdit->text(), "");
        ClickNode(f.VariableTree, "Loose");
        EXPECT_EQ(f.FieldList->currentRow(), 0);
        EXPECT_EQ(f.ExpressionEdit->text(), "2*3");
        // Picking a field replaces the expression of the selected variable: Loose goes from 2*3 to
        // Items."Price".
        ClickRow(f.FieldList, "Price");
        ClickNode(f.VariableTree, "Field");
        QTest::mouseClick(f.ExpressionEdit, Qt::LeftButton);
        QTest::keyClick(f.ExpressionEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(f.ExpressionEdit, "1+1");
        QTest::keyClick(f.ExpressionEdit, Qt::Key_Return);
        // Return in the expression takes the focus back to the tree and does not press OK; the
        // steps after it need the dialog open.
        EXPECT_EQ(f.focusWidget(), f.VariableTree);
        ClickNode(f.VariableTree, "Category1");
        EXPECT_FALSE(f.ExpressionEdit->isEnabled());
        Click(f.OkButton);
    });
    EXPECT_EQ(Entries(Variables()), (QStringList{" Category1=", "Loose=Items.\"Price\"", "Field=1+1"}));
}

TEST_F(DictionaryEditorTest, CancelLeavesTheReportAsItWas) {
    Variables().AddCategory("Cat");
    Variables().SetValue("V", Variant(AnsiString("1")));
    Aliases().SetValue("Items", Variant(AnsiString("Goods")));
    Report->TextStyles().Add()->StyleName = "Heading";
    // Taken before the dialog opens and compared byte for byte, so a change in order or in a style
    // shows as well as a lost entry.
    const std::string before = DictionaryBytes(*Report);
    EXPECT_EQ(Edit([](TKXDictionaryForm& f) {
                  // The steps change something on each of the three tabs, so that Cancel has to
                  // drop changes to variables, aliases and styles.
                  ClickNode(f.VariableTree, "V");
                  QTest::keyClick(f.VariableTree, Qt::Key_Delete);
                  Click(f.NewCategoryButton);
                  EscapeLabel(f.VariableTree);
                  f.Pages->setCurrentIndex(1);
                  Click(f.RemoveAllButton);
                  f.Pages->setCurrentIndex(2);
                  Click(f.DeleteStyleButton);
                  f.Pages->setCurrentIndex(0);
                  f.VariableTree->setFocus();
                  QTest::keyClick(f.VariableTree, Qt::Key_Escape); // cancels the dialog
                  EXPECT_FALSE(f.isVisible());
              }),
              mrCancel);
    EXPECT_EQ(DictionaryBytes(*Report), before);
    // OK without changes keeps the data sets' aliases too.
    EXPECT_EQ(Edit([](TKXDictionaryForm& f) { Click(f.OkButton); }), mrOk);
    EXPECT_EQ(DictionaryBytes(*Report), before);
}

TEST_F(DictionaryEditorTest, AliasesExcludedFieldsAndOfferedDataSets) {
    Aliases().SetValue("Items", Variant(AnsiString("Goods")));
    Edit([](TKXDictionaryForm& f) {
        f.Pages->setCurrentIndex(1);
        // The fields are not listed until the data set is opened: its node first has a single
        // child with an empty label.
        EXPECT_EQ(TopTexts(f.AliasTree),
                  (QStringList{QString::fromUtf8("数据集及字段"), "  Items {Goods}", "  "}));
        // Items already has an alias entry, so only Orders is left to offer.
        EXPECT_EQ(f.SourceList->count(), 1);
        EXPECT_EQ(f.SourceList->item(0)->text(), "Orders");
        ClickNode(f.AliasTree, "Items {Goods}");
        EXPECT_EQ(f.AliasEdit->text(), "Goods");
        QTest::mouseClick(f.AliasEdit, Qt::LeftButton);
        QTest::keyClick(f.AliasEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(f.AliasEdit, "Wares");
        // Return takes the alias over at once, and the node's label becomes "Items {Wares}", the
        // text the next search needs.
        QTest::keyClick(f.AliasEdit, Qt::Key_Return);
        f.AliasTree->expandItem(Find(f.AliasTree, "Items {Wares}"));
        ClickNode(f.AliasTree, "Price");
        EXPECT_TRUE(f.ExcludeBox->isEnabled());
        Click(f.ExcludeBox);
        EXPECT_EQ(Find(f.AliasTree, "Price")->data(0, TKXDictionaryForm::ImageRole).toInt(),
                  TKXDictionaryForm::imgExcluded);
        // The double click moves Orders from the offered list into the tree, without an alias.
        QTest::mouseDClick(f.SourceList->viewport(), Qt::LeftButton, {},
                           f.SourceList->visualItemRect(f.SourceList->item(0)).center());
        EXPECT_EQ(f.SourceList->count(), 0);
        f.Pages->setCurrentIndex(0); // the variables tab offers the data sets by their aliases
        EXPECT_EQ(f.DataSetBox->itemText(0), "Orders");
        EXPECT_EQ(f.DataSetBox->itemText(1), "Wares");
        f.grab().save("/tmp/i45_dictionary_variables.png");
        f.Pages->setCurrentIndex(1);
        f.grab().save("/tmp/i45_dictionary_aliases.png");
        Click(f.OkButton);
    });
    // An empty value has two meanings here: for a field it marks the field as excluded, for a data
    // set it means no alias.
    EXPECT_EQ(Entries(Aliases()), (QStringList{"Items=Wares", "Items.\"Price\"=", "Orders="}));

    // A second session starts from what the first one wrote and undoes it.
    Edit([](TKXDictionaryForm& f) {
        f.Pages->setCurrentIndex(1);
        f.AliasTree->expandItem(Find(f.AliasTree, "Items {Wares}"));
        ClickNode(f.AliasTree, "Price");
        EXPECT_TRUE(f.ExcludeBox->isChecked());
        Click(f.ExcludeBox); // offered again: the entry goes
        ClickNode(f.AliasTree, "Items {Wares}");
        QTest::mouseClick(f.AliasEdit, Qt::LeftButton);
        QTest::keyClick(f.AliasEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(f.AliasEdit, Qt::Key_Delete);
        // No Return is sent this time; clicking another node is enough to take the emptied alias
        // over. It also selects Orders for the Remove button below.
        ClickNode(f.AliasTree, "Orders");
        EXPECT_NE(Find(f.AliasTree, "Items"), nullptr);
        Click(f.RemoveButton);
        EXPECT_EQ(f.SourceList->count(), 1);
        Click(f.OkButton);
    });
    // Items stays with an empty alias. The entry for Price is gone because the field is no longer
    // excluded, and Orders is back among the offered data sets.
    EXPECT_EQ(Entries(Aliases()), QStringList{"Items="});
}

TEST_F(DictionaryEditorTest, StylesAreDeletedAndChangedOnlyThroughOk) {
    Report->TextStyles().Add()->StyleName = "Plain";
    Report->TextStyles().Add()->StyleName = "Title";
    TKXMemoView* memo = AddMemo(*Page, 0, 0, "text");
    // Both memos name their style, one that will be changed and one that will be deleted, to show
    // what OK does to objects already using them.
    memo->SetStyleName("Title");
    TKXMemoView* plain = AddMemo(*Page, 0, 6000, "text");
    plain->SetStyleName("Plain");
    Edit([](TKXDictionaryForm& f) {
        f.Pages->setCurrentIndex(2);
        EXPECT_EQ(TopTexts(f.StyleTree), (QStringList{"Plain", "Title"}));
        ClickNode(f.StyleTree, "Plain");
        Click(f.DeleteStyleButton);
        ClickNode(f.StyleTree, "Title");
        f.HAlignBox->setFocus();
        QTest::keyClick(f.HAlignBox, Qt::Key_Down); // centre
        f.VAlignBox->setFocus();
        QTest::keyClick(f.VAlignBox, Qt::Key_End); // bottom
        Click(f.AddStyleButton);
        TypeLabel(f.StyleTree, "Note");
        f.grab().save("/tmp/i45_dictionary_styles.png");
        Click(f.OkButton);
    });
    TKXTextStyles& styles = Report->TextStyles();
    // Plain is deleted and Note added, so the count is two again and Title has moved up to index
    // 0.
    ASSERT_EQ(styles.Count(), 2);
    EXPECT_EQ(styles.GetItem(0)->StyleName, "Title");
    EXPECT_EQ(styles.GetItem(0)->HAlign, kxhCenter);
    EXPECT_EQ(styles.GetItem(0)->VAlign, kxvBottom);
    EXPECT_EQ(styles.GetItem(1)->StyleName, "Note");
    // The memo was not touched in the dialog; it takes the new alignment through its style when OK
    // is confirmed.
    EXPECT_EQ(memo->HAlign(), kxhCenter);
    EXPECT_EQ(plain->StyleName(), ""); // its style is gone
}

} // namespace
