// The dialogs the designer opens on a live dataset, driven with mouse and keys: persistent and
// lookup fields, the master/detail link, query parameters and the data preview.
#include "data/ado/ado_components.h"
#include "data/editors/data_editors.h"
#include "data/editors/data_preview.h"
#include "data/editors/fields_editor.h"
#include "data/editors/link_editor.h"
#include "data/editors/params_editor.h"
#include "data_support.h"
#include "platform/db/dataset.h"
#include "platform/db/db_grid.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/message_loop.h"
#include "support/sqlite_file.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Names = std::vector<std::string>;

// Sends a real click to the viewport, which is where an item view takes its mouse events and whose
// coordinates visualItemRect uses. The match is exact, so "id" does not find "id -> id", and there
// must be exactly one. A failed ASSERT leaves only this function, and the calling answer carries
// on.
void ClickItem(QListWidget* list, const QString& text, Qt::KeyboardModifiers modifiers = {}) {
    const auto items = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << text.toStdString();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                      list->visualItemRect(items.front()).center());
}

// Texts in row order, so a comparison checks the order of the list as well as its content.
QStringList Items(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Replaces the content of a line edit or an editable combo box with typed text. For a combo box
// that cannot be edited nothing is cleared, and the keys pick an entry by its leading letters.
void Type(QWidget* edit, const QString& text) {
    // The inner line edit has to be the target here; otherwise the clearing below would be skipped
    // and the new text would be added to the old.
    if (auto* combo = qobject_cast<QComboBox*>(edit); combo && combo->isEditable()) edit = combo->lineEdit();
    if (auto* line = qobject_cast<QLineEdit*>(edit)) line->clear();
    QTest::keyClicks(edit, text);
}

// Pictures are written only when KX_GRAB_DIR names a folder, so an ordinary run leaves no files.
// The result of the save is not checked, and a picture that cannot be written does not fail the
// test.
void Grab(QWidget& window, const char* name) {
    if (const QString keep = qEnvironmentVariable("KX_GRAB_DIR"); !keep.isEmpty())
        window.grab().save(QDir(keep).filePath(name));
}

// The fields the dataset has at the moment, in order; PersistentNames reads the stored definitions
// instead.
Names FieldNames(TDataSet& dataSet) {
    Names names;
    for (int i = 0; i < dataSet.FieldCount(); ++i)
        names.push_back(dataSet.Fields(i)->FieldName());
    return names;
}

Names PersistentNames(const TDataSet& dataSet) {
    Names names;
    for (const TPersistentField& field : dataSet.PersistentFields())
        names.push_back(field.FieldName);
    return names;
}

// Engine errors shown in the error box, caught instead.
class ErrorsSeen {
  public:
    // The handler replaced here is kept, so the errors go back to their former receiver when the
    // object leaves its scope.
    ErrorsSeen() {
        // The handler holds this object's address. The destructor body restores the previous
        // handler before Messages is destroyed, so no error can be added to a vector that is gone.
        FPrevious = SetExceptionHandler([this](const std::exception& e) { Messages.push_back(e.what()); });
    }
    ~ErrorsSeen() { SetExceptionHandler(FPrevious); }
    std::vector<std::string> Messages;

  private:
    TExceptionHandler FPrevious;
};

// Answers a message box, keeping its text.
TModalAnswer NoteMessage(QString& text) {
    // The answer keeps a reference, so the string must live until the message box has been
    // answered. A dialog of another kind makes the cast throw std::bad_cast.
    return [&text](QDialog& dialog) {
        text = dynamic_cast<QMessageBox&>(dialog).text();
        return mrOk;
    };
}

// Two tables on one SQLite connection, both closed at first, serve as master and detail in the
// link tests and as lookup source and target in the field tests. Dialogs are driven by queued
// answers: a test pushes one for each dialog in the order they open, then starts the command that
// opens the first. Dir comes before the components so that it is destroyed after them.
class DatasetDialogTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { StartDataComponents(); }

    void SetUp() override {
        const QString file = Dir.filePath("shop.db");
        ASSERT_TRUE(WriteSqliteFile(file, "CREATE TABLE customers (id INTEGER, name TEXT, rating INTEGER)",
                                    "INSERT INTO customers VALUES (?, ?, ?)", 2, [](int i) {
                                        // Gives the rows (1, Li, 5) and (2, Wang, 4), so an id and
                                        // its rating never coincide.
                                        return QVariantList{i + 1, i == 0 ? "Li" : "Wang", 5 - i};
                                    }));
        ASSERT_TRUE(WriteSqliteFile(
            file, "CREATE TABLE orders (id INTEGER, customer INTEGER, amount REAL, note TEXT)",
            "INSERT INTO orders VALUES (?, ?, ?, ?)", 5, [](int i) {
                // Customers alternate 1, 2, 1, 2, 1 and amounts rise from 10.5 to 52.5. For i = 2
                // the row is (3, 1, 31.5, n2).
                return QVariantList{i + 1, i % 2 + 1, 10.5 * (i + 1), "n" + QString::number(i)};
            }));
        // The connection is named first because both tables refer to it by that name.
        Database.SetName("ADODatabase1");
        Database.SetConnectionString("Provider=SQLite;Data Source=" + cp936::FromUnicode(file));
        Customers.SetName("Customers");
        Customers.SetDatabaseName("ADODatabase1");
        Customers.SetTableName("customers");
        Orders.SetName("Orders");
        Orders.SetDatabaseName("ADODatabase1");
        Orders.SetTableName("orders");
    }

    void TearDown() override {
        // An answer left in the queue means a dialog never opened, which the test body alone might
        // not notice. The queue is not part of the fixture, so it is emptied here to keep a
        // leftover from answering a dialog of the next test.
        EXPECT_EQ(PendingModalAnswers(), 0) << "a dialog that should have opened did not";
        ClearModalAnswers();
    }

    template <class E> std::unique_ptr<E> EditorOf(TObject& object, const char* property) {
        // Callers use the result as a temporary, which lives to the end of the full expression, so
        // Edit and all dialogs it opens are finished before the editor is destroyed.
        auto editor = std::make_unique<E>(nullptr, 1);
        editor->SetPropEntry(0, &object, GetPropInfo(object, property));
        return editor;
    }

    QTemporaryDir Dir;
    TKXDADODatabase Database;
    TKXDADOTable Customers;
    TKXDADOTable Orders;
};

// --- fields editor ---------------------------------------------------------------------------

// Columns are added from the list of the ones not yet chosen, a lookup field shows the
// customer's name, and the open dataset is reopened with exactly those fields. Persistent
// fields live with the dataset only: the saved layout does not change.
TEST_F(DatasetDialogTest, FieldsEditorAddsColumnsAndALookupField) {
    Customers.SetActive(true);
    Orders.SetActive(true);
    // Taken after both tables are opened, so the comparison at the end sees the same open state
    // and can differ only through what the editor did.
    const std::string saved = SavedObject(Orders);
    // The outer dialog's answer is queued first. Its clicks on Add fields and Add lookup open the
    // next two dialogs, which take the following answers, and each click returns only when its
    // nested dialog has closed. That is why the lists can be checked directly after the clicks.
    PushModalAnswer([](QDialog& dialog) {
        auto& editor = dynamic_cast<TKXDFieldsEditorForm&>(dialog);
        EXPECT_EQ(editor.windowTitle().toStdString(), "Orders 字段");
        QTest::mouseClick(editor.AddFieldsButton(), Qt::LeftButton);
        EXPECT_EQ(Items(editor.Fields()), (QStringList{"customer", "amount", "note"}));
        QTest::mouseClick(editor.AddLookupButton(), Qt::LeftButton);
        EXPECT_EQ(Items(editor.Fields()), (QStringList{"customer", "amount", "note", "CustName"}));
        Grab(editor, "fields_editor.png");
        QTest::mouseClick(editor.ExitButton(), Qt::LeftButton);
        return mrOk;
    });
    PushModalAnswer([](QDialog& dialog) {
        auto& list = dynamic_cast<TKXDFieldsListForm&>(dialog);
        EXPECT_EQ(Items(list.Fields()), (QStringList{"id", "customer", "amount", "note"}));
        EXPECT_EQ(list.Fields()->selectedItems().size(), 4) << "all offered fields start selected";
        // With all four rows selected, a Ctrl click takes id out and leaves customer, amount and
        // note to be added.
        ClickItem(list.Fields(), "id", Qt::ControlModifier);
        QTest::mouseClick(list.OkButton(), Qt::LeftButton);
        return mrOk;
    });
    PushModalAnswer([](QDialog& dialog) {
        auto& lookup = dynamic_cast<TKXDLookupFieldForm&>(dialog);
        EXPECT_EQ(lookup.TypeList()->currentText(), "String");
        Type(lookup.NameEdit(), "CustName");
        Type(lookup.SizeEdit(), "20");
        Type(lookup.KeyFields(), "customer");
        // The lookup dataset has to be chosen before the key and result fields, since their lists
        // are filled from it: Customers brings id, name and rating, hence the count of 3.
        Type(lookup.LookupDataSet(), "Customers");
        EXPECT_EQ(lookup.LookupKeys()->count(), 3) << "the lookup dataset's fields are offered";
        Type(lookup.LookupKeys(), "id");
        Type(lookup.ResultField(), "name");
        QTest::mouseClick(lookup.OkButton(), Qt::LeftButton);
        return mrOk;
    });
    Orders.ShowEditor();
    ASSERT_TRUE(Orders.GetActive()) << "an open dataset is open again after the editor";
    // Once persistent fields exist, the dataset shows those alone: id was not chosen and is gone
    // although the table still has the column.
    EXPECT_EQ(FieldNames(*Orders.DataSet()), (Names{"customer", "amount", "note", "CustName"}));
    TDataSet& orders = *Orders.DataSet();
    // The first order belongs to customer 1 and the second to customer 2, so moving the cursor has
    // to change the looked-up name.
    EXPECT_EQ(orders.FieldByName("CustName")->AsString(), "Li");
    orders.Next();
    EXPECT_EQ(orders.FieldByName("CustName")->AsString(), "Wang");
    TDBGrid grid;
    grid.SetDataSource(Orders.DataSource());
    // Row 2 is the third order: customer 2 % 2 + 1 = 1, amount 10.5 * 3 = 31.5, note n2, and
    // customer 1 looked up as Li. The cursor stands on the second record meanwhile, so the grid
    // has to compute the lookup for a row that is not current.
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(grid.model()->index(2, column).data().toString(),
                  (QStringList{"1", "31.5", "n2", "Li"}[column]));
    // The lookup field was added last, so the size typed in the dialog is found at the back.
    EXPECT_EQ(orders.PersistentFields().back().Size, 20);
    EXPECT_EQ(SavedObject(Orders), saved);
}

// A second field of a name in use, or a size that is not a number, is refused with a message
// and the dialog stays open; the fields stay as they were.
TEST_F(DatasetDialogTest, LookupDialogRefusesBadInput) {
    // This is the field that the typed name ID collides with; the clash is found although the case
    // differs.
    Orders.DataSet()->AddPersistentField({"id", ftInteger});
    ErrorsSeen errors;
    QString sizeMessage;
    // Both inputs are wrong at the first OK, yet only the size is reported, in a message box that
    // takes the second answer. With the size corrected, the second OK gets as far as the name, and
    // that error arrives through the exception handler, not through a box. So the handler ends up
    // with exactly one message.
    PushModalAnswer([](QDialog& dialog) {
        auto& lookup = dynamic_cast<TKXDLookupFieldForm&>(dialog);
        Type(lookup.NameEdit(), "ID");
        Type(lookup.SizeEdit(), "ten");
        QTest::mouseClick(lookup.OkButton(), Qt::LeftButton);
        EXPECT_TRUE(lookup.SizeEdit()->text().isEmpty()) << "the bad size is emptied";
        EXPECT_TRUE(lookup.isVisible());
        Type(lookup.SizeEdit(), "10");
        QTest::mouseClick(lookup.OkButton(), Qt::LeftButton);
        EXPECT_TRUE(lookup.isVisible());
        QTest::mouseClick(lookup.CancelButton(), Qt::LeftButton);
        return mrCancel;
    });
    PushModalAnswer(NoteMessage(sizeMessage));
    TKXDLookupFieldForm form(*Orders.DataSet(), -1);
    EXPECT_FALSE(form.Execute());
    EXPECT_EQ(sizeMessage.toStdString(), "非法字段长度");
    EXPECT_EQ(errors.Messages, (std::vector<std::string>{KX_ANSI("字段名“ID”重复。")}));
    EXPECT_EQ(PersistentNames(*Orders.DataSet()), Names{"id"});
    // The refused lookup definition has not replaced the plain field of the same name either.
    EXPECT_FALSE(Orders.DataSet()->PersistentFields().front().Lookup);
}

// Modify shows the field's own type; Select all and Delete remove every field; closing the
// editor without Exit reports no change.
TEST_F(DatasetDialogTest, FieldsEditorModifiesAndDeletes) {
    TDataSet& orders = *Orders.DataSet();
    orders.AddPersistentField({"id", ftInteger});
    // After the name, type and size come the lookup flag, the dataset to look in, the key column
    // in orders, the matching column in customers and the column whose value is shown.
    orders.AddPersistentField(
        {"Rating", ftInteger, 0, true, Customers.DataSet(), "customer", "id", "rating"});
    PushModalAnswer([](QDialog& dialog) {
        auto& editor = dynamic_cast<TKXDFieldsEditorForm&>(dialog);
        // Selecting the row tells Modify which field to open. The dialog it opens takes the second
        // answer and is cancelled, so the definition is unchanged until the deletion.
        ClickItem(editor.Fields(), "Rating");
        QTest::mouseClick(editor.ModifyButton(), Qt::LeftButton);
        QTest::mouseClick(editor.SelectAllButton(), Qt::LeftButton);
        QTest::mouseClick(editor.DeleteButton(), Qt::LeftButton);
        EXPECT_EQ(editor.Fields()->count(), 0);
        return mrCancel;
    });
    PushModalAnswer([](QDialog& dialog) {
        auto& lookup = dynamic_cast<TKXDLookupFieldForm&>(dialog);
        EXPECT_EQ(lookup.TypeList()->currentText(), "Integer");
        EXPECT_EQ(lookup.LookupDataSet()->currentText(), "Customers");
        EXPECT_EQ(lookup.ResultField()->currentText(), "rating");
        return mrCancel;
    });
    // The false result says only how the dialog was closed. The deletions went to the dataset as
    // they were made, and cancelling does not bring the fields back, as the next line shows.
    EXPECT_FALSE(TKXDFieldsEditorForm(orders).Execute());
    EXPECT_TRUE(orders.PersistentFields().empty());
}

// With every column chosen already, the list is empty and OK adds nothing.
TEST_F(DatasetDialogTest, AvailableFieldsOfAFullyChosenDataset) {
    TDataSet& customers = *Customers.DataSet();
    // The fields are all added as ftString although id and rating are INTEGER columns; a column
    // counts as chosen by its name, whatever its type.
    for (const char* name : {"id", "name", "rating"})
        customers.AddPersistentField({name, ftString});
    PushModalAnswer([](QDialog& dialog) {
        auto& list = dynamic_cast<TKXDFieldsListForm&>(dialog);
        EXPECT_EQ(list.Fields()->count(), 0);
        QTest::mouseClick(list.OkButton(), Qt::LeftButton);
        return mrOk;
    });
    // The result is true because OK was pressed, even though no field was added.
    EXPECT_TRUE(TKXDFieldsListForm(customers).Execute());
    EXPECT_EQ(PersistentNames(customers), (Names{"id", "name", "rating"}));
}

// --- link designer ---------------------------------------------------------------------------

// The stored pairs bind as far as both lists go; a binding made with the mouse is kept in
// detail order; OK writes both lists to the table, which the saved layout then holds.
TEST_F(DatasetDialogTest, LinkDesignerBindsAndSavesTheFields) {
    // Orders is the detail and Customers the master. Two master fields stand against one index
    // field, so only the first pair, customer with id, can be bound; name stays free and is
    // offered again beside rating.
    Orders.SetMasterSource("Customers");
    Orders.SetMasterFields("id;name");
    Orders.SetIndexFieldNames("customer");
    const std::string before = SavedObject(Orders);
    PushModalAnswer([](QDialog& dialog) {
        auto& form = dynamic_cast<TKXDFieldsLinkForm&>(dialog);
        EXPECT_EQ(form.size(), QSize(352, 265));
        EXPECT_EQ(Items(form.Joined()), QStringList{"customer -> id"});
        EXPECT_EQ(Items(form.MasterList()), (QStringList{"name", "rating"}));
        // Nothing is selected yet; a binding needs a field from both lists.
        EXPECT_FALSE(form.AddButton()->isEnabled());
        ClickItem(form.DetailList(), "id");
        ClickItem(form.MasterList(), "rating");
        QTest::mouseClick(form.AddButton(), Qt::LeftButton);
        // The new pair goes in front of the older one because id comes before customer among the
        // columns of orders.
        EXPECT_EQ(Items(form.Joined()), (QStringList{"id -> rating", "customer -> id"}));
        QTest::mouseClick(form.OkButton(), Qt::LeftButton);
        return mrOk;
    });
    EditorOf<TMasterFieldsEditor>(Orders, "MasterFields")->Edit();
    // Both lists are written in the order of the bindings, so equal positions belong together:
    // rating with id, then id with customer.
    EXPECT_EQ(Orders.GetMasterFields(), "rating;id");
    EXPECT_EQ(Orders.GetIndexFieldNames(), "id;customer");
    const std::string after = SavedObject(Orders);
    EXPECT_NE(after, before);
    // The stored record carries the name Orders, so the original gives that name up before the
    // copy takes it.
    Orders.SetName("Orders0");
    TKXDADOTable reloaded;
    LoadObject(reloaded, after);
    EXPECT_EQ(SavedObject(reloaded), after);
}

// Cancel changes nothing; a pair whose values cannot match is refused with a message.
TEST_F(DatasetDialogTest, LinkDesignerRefusesMismatchedFieldsAndCancels) {
    Orders.SetMasterSource("Customers");
    const std::string before = SavedObject(Orders);
    QString message;
    PushModalAnswer([](QDialog& dialog) {
        auto& form = dynamic_cast<TKXDFieldsLinkForm&>(dialog);
        // The note is TEXT and the id INTEGER. The refusal opens a message box, answered by the
        // second entry in the queue, and both fields stay in their lists.
        ClickItem(form.DetailList(), "note");
        ClickItem(form.MasterList(), "id");
        QTest::mouseClick(form.AddButton(), Qt::LeftButton);
        EXPECT_EQ(form.Joined()->count(), 0);
        EXPECT_EQ(form.DetailList()->count(), 4);
        // Only the detail side is clicked again: id is still selected in the master list after the
        // refusal.
        ClickItem(form.DetailList(), "customer");
        QTest::mouseClick(form.AddButton(), Qt::LeftButton);
        EXPECT_EQ(Items(form.Joined()), QStringList{"customer -> id"});
        // A valid binding exists by now, so this checks that Cancel drops it instead of writing it
        // to the table.
        QTest::mouseClick(form.CancelButton(), Qt::LeftButton);
        return mrCancel;
    });
    PushModalAnswer(NoteMessage(message));
    EditorOf<TMasterFieldsEditor>(Orders, "MasterFields")->Edit();
    EXPECT_TRUE(message.contains("note") && message.contains(QString::fromUtf8("类型不同"))) << message.toStdString();
    EXPECT_EQ(SavedObject(Orders), before);
}

// Deleting the middle binding puts its names back at their places; Clear undoes the rest.
TEST_F(DatasetDialogTest, LinkDesignerDeleteAndClearRestoreTheOrders) {
    Orders.SetMasterSource("Customers");
    // Both lists have three names, so every one is bound by position and only amount is left among
    // the detail fields.
    Orders.SetMasterFields("id;rating;name");
    Orders.SetIndexFieldNames("id;customer;note");
    PushModalAnswer([](QDialog& dialog) {
        auto& form = dynamic_cast<TKXDFieldsLinkForm&>(dialog);
        EXPECT_EQ(Items(form.Joined()), (QStringList{"id -> id", "customer -> rating", "note -> name"}));
        ClickItem(form.Joined(), "customer -> rating");
        QTest::mouseClick(form.DeleteButton(), Qt::LeftButton);
        // The returned customer goes in front of amount, its place in the table, not to the end of
        // the list. The other two bindings still hold id and note.
        EXPECT_EQ(Items(form.DetailList()), (QStringList{"customer", "amount"}));
        // With row 1 deleted, the selection moves to the row before it.
        EXPECT_EQ(form.Joined()->currentRow(), 0);
        QTest::mouseClick(form.ClearButton(), Qt::LeftButton);
        // The names return in column order, whatever order they were bound in: the master list
        // ends with name, rating, although rating had been bound before name.
        EXPECT_EQ(Items(form.DetailList()), (QStringList{"id", "customer", "amount", "note"}));
        EXPECT_EQ(Items(form.MasterList()), (QStringList{"id", "name", "rating"}));
        EXPECT_FALSE(form.ClearButton()->isEnabled());
        return mrCancel;
    });
    TKXDFieldsLinkForm form(*Customers.DataSet(), Orders);
    EXPECT_FALSE(form.Execute());
}

TEST_F(DatasetDialogTest, LinkDesignerNeedsAMaster) {
    EditorOf<TMasterFieldsEditor>(Orders, "MasterFields")->Edit(); // no dialog is answered
    // A binding is split at its last arrow, so a detail name may itself contain one: "a -> b -> c"
    // gives "a -> b" and "c".
    EXPECT_EQ(KXDBindingDetail("a -> b -> c"), "a -> b");
    EXPECT_EQ(KXDBindingMaster("a -> b -> c"), "c");
}

// --- parameter editor ------------------------------------------------------------------------

// Type, expression and kind go to the query at once and are stored with the layout.
TEST_F(DatasetDialogTest, ParameterEditorSetsTypeTextAndKind) {
    TKXDADOQuery query;
    query.SetName("Query1");
    query.SetDatabaseName("ADODatabase1");
    // The parameters are numbered as they appear in the statement: cust is 0 and least is 1.
    query.SetSQL("SELECT * FROM orders WHERE customer = :cust AND amount > :least");
    const std::string before = SavedObject(query);
    PushModalAnswer([](QDialog& dialog) {
        auto& form = dynamic_cast<TKXDParamsForm&>(dialog);
        EXPECT_EQ(form.windowTitle().toStdString(), "Query1 参数");
        EXPECT_EQ(Items(form.Params()), (QStringList{"cust", "least"}));
        EXPECT_EQ(form.Params()->currentRow(), 0);
        // One typed letter is enough to move the type list to the entry that begins with it.
        QTest::keyClicks(form.TypeList(), "I");
        EXPECT_EQ(form.TypeList()->currentText(), "Integer");
        Type(form.ValueEdit(), "[Customer]");
        // Leaving cust and coming back checks that its expression is kept per parameter: switching
        // least to the master disables the edit for least, while cust still shows its own text.
        ClickItem(form.Params(), "least");
        QTest::mouseClick(form.MasterButton(), Qt::LeftButton);
        EXPECT_FALSE(form.ValueEdit()->isEnabled());
        ClickItem(form.Params(), "cust");
        EXPECT_EQ(form.ValueEdit()->text(), "[Customer]");
        QTest::mouseClick(form.OkButton(), Qt::LeftButton);
        return mrOk;
    });
    EditorOf<TQueryParamsEditor>(query, "Parameters")->Edit();
    EXPECT_EQ(query.GetParamType(0), ftInteger);
    EXPECT_EQ(query.GetParamText(0), "[Customer]");
    EXPECT_EQ(query.GetParamKind(1), kxpkAssignFromMaster);
    const std::string after = SavedObject(query);
    EXPECT_NE(after, before);
    // As with the table above, the stored name has to be free before the copy is loaded.
    query.SetName("Query0");
    TKXDADOQuery reloaded;
    LoadObject(reloaded, after);
    EXPECT_EQ(SavedObject(reloaded), after);
}

// Master and back to Value leaves an empty expression; a query without parameters opens nothing.
TEST_F(DatasetDialogTest, ParameterKindRoundTripEmptiesTheText) {
    TKXDADOQuery query;
    query.SetName("Query2");
    query.SetSQL("SELECT * FROM orders WHERE id = :id");
    query.SetParamText(0, "1+1");
    PushModalAnswer([](QDialog& dialog) {
        auto& form = dynamic_cast<TKXDParamsForm&>(dialog);
        EXPECT_EQ(form.ValueEdit()->text(), "1+1");
        // The first click already drops 1+1, so going back to Value enables the edit again but has
        // no text to restore.
        QTest::mouseClick(form.MasterButton(), Qt::LeftButton);
        QTest::mouseClick(form.ValueButton(), Qt::LeftButton);
        EXPECT_TRUE(form.ValueEdit()->isEnabled());
        QTest::mouseClick(form.OkButton(), Qt::LeftButton);
        return mrOk;
    });
    EditorOf<TQueryParamsEditor>(query, "Parameters")->Edit();
    EXPECT_EQ(query.GetParamKind(0), kxpkValue);
    EXPECT_EQ(query.GetParamText(0), "");
    query.SetSQL("SELECT * FROM orders");
    EditorOf<TQueryParamsEditor>(query, "Parameters")->Edit(); // nothing to answer
}

// --- data preview ----------------------------------------------------------------------------

// Opened from the dataset's popup command: the buttons and the typed number move within the
// records; a number that is not one is put back.
TEST_F(DatasetDialogTest, DataPreviewMovesThroughTheRecords) {
    QMenu menu;
    Orders.DefinePopupMenu(menu);
    // The command is taken by position, as the last entry the dataset adds; the text check catches
    // a menu whose order has changed.
    QAction* preview = menu.actions().back();
    EXPECT_EQ(preview->text().toStdString(), "预览数据...");
    PushModalAnswer([](QDialog& dialog) {
        auto& form = dynamic_cast<TKXDFormPreviewData&>(dialog);
        TDataSet& data = *form.Grid()->DataSet();
        EXPECT_EQ(form.Grid()->model()->rowCount(), 5);
        EXPECT_EQ(form.NumberEdit()->text(), "1");
        QTest::mouseClick(form.LastButton(), Qt::LeftButton);
        // Pressing Next on the last record must leave the number at 5 and not run past the end.
        QTest::mouseClick(form.NextButton(), Qt::LeftButton);
        EXPECT_EQ(form.NumberEdit()->text(), "5");
        EXPECT_EQ(data.RecNo(), 5);
        Type(form.NumberEdit(), "3");
        // The typed number takes effect with Return. Record numbers start at 1, so 3 is the third
        // order.
        QTest::keyClick(form.NumberEdit(), Qt::Key_Return);
        EXPECT_EQ(data.RecNo(), 3);
        Type(form.NumberEdit(), "x");
        QTest::keyClick(form.NumberEdit(), Qt::Key_Return);
        // The edit falls back to the number of the current record, which the bad input has not
        // moved.
        EXPECT_EQ(form.NumberEdit()->text(), "3");
        QTest::mouseClick(form.PriorButton(), Qt::LeftButton);
        EXPECT_EQ(data.RecNo(), 2);
        QTest::mouseClick(form.FirstButton(), Qt::LeftButton);
        EXPECT_EQ(data.RecNo(), 1);
        // The size matters only for the picture; no check after it depends on it.
        form.resize(560, 260);
        Grab(form, "data_preview.png");
        QTest::mouseClick(form.OkButton(), Qt::LeftButton);
        return mrOk;
    });
    // The call comes back only after the queued answer has closed the preview.
    preview->trigger();
    // The test never opens the table itself: the preview does, and leaves it open.
    EXPECT_TRUE(Orders.GetActive());
}

} // namespace
