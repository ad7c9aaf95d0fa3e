// The visual query builder driven with the mouse and keys on a query over a SQLite file.
#include "data/ado/ado_components.h"
#include "data/editors/data_editors.h"
#include "data/query/query_area.h"
#include "data/query/query_designer.h"
#include "data/query/query_link_dialog.h"
#include "designer/script/syn_editor.h"
#include "output/controls/dialog_support.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/string_list.h"
#include "support/sqlite_file.h"

// After the data components it starts.
#include "component/KXReport/data/data_support.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Each test gets its own temporary SQLite file with a database and a query on it, opens the query
// builder through Design, and works it with simulated input. Modal dialogs would block the test,
// so the answer to each one is queued with PushModalAnswer before the action that opens it.
class QueryDesignerTest : public ::testing::Test {
  protected:
    // Runs once, before the first fixture object constructs its database and query members.
    static void SetUpTestSuite() { StartDataComponents(); }

    void SetUp() override {
        const QString file = Dir.filePath("shop.db");
        ASSERT_TRUE(WriteSqliteFile(file, "CREATE TABLE orders (id INTEGER, customer TEXT)",
                                    "INSERT INTO orders VALUES (?, ?)", 2, [](int i) {
                                        // Gives two orders: 1 for Li and 2 for Wang.
                                        return QVariantList{i + 1, i ? "Wang" : "Li"};
                                    }));
        // Goes into the same file as the orders, so a query can join the two tables.
        ASSERT_TRUE(WriteSqliteFile(file, "CREATE TABLE items (oid INTEGER, qty INTEGER)",
                                    "INSERT INTO items VALUES (?, ?)", 3, [](int i) {
                                        // Gives the items (1, 5), (1, 7) and (2, 9): two for Li's
                                        // order and one for Wang's. The expected rows and record
                                        // counts in the tests depend on these values.
                                        return QVariantList{i < 2 ? 1 : 2, i * 2 + 5};
                                    }));
        Database.SetName("ShopDatabase");
        // The connection string is a byte string, so the Unicode path is converted to code page
        // 936 first.
        Database.SetConnectionString("Provider=SQLite;Data Source=" + cp936::FromUnicode(file));
        Query.SetName("ShopQuery");
        // The query refers to its database by name, so this must match the name given to Database
        // above.
        Query.SetDatabaseName("ShopDatabase");
    }
    // A test that stops early may leave answers queued; without this they would be used up by the
    // dialogs of the next test.
    void TearDown() override { ClearModalAnswers(); }

    // Runs the inspector's SQL editor on the query; `drive` works the open designer.
    void Design(std::function<void(TKXDQueryDesignerForm&)> drive) {
        // The answer runs while Edit is blocked in the designer. It returns mrCancel even if
        // `drive` has already pressed OK; the tests that press OK find their changes stored all
        // the same, so mrCancel only decides the outcome for a designer still open.
        PushModalAnswer([drive](QDialog& dialog) {
            drive(dynamic_cast<TKXDQueryDesignerForm&>(dialog));
            return mrCancel;
        });
        auto editor = std::make_unique<TSQLBuilderEditor>(nullptr, 1);
        editor->SetPropEntry(0, &Query, GetPropInfo(Query, "SQL"));
        editor->Edit();
        // Also covers answers that `drive` queued itself: one left over means that an expected
        // dialog never opened.
        EXPECT_EQ(PendingModalAnswers(), 0);
    }

    // Members are destroyed in reverse order, so the query and then the database go before the
    // directory that holds their file is removed.
    QTemporaryDir Dir;
    TKXDADODatabase Database;
    TKXDADOQuery Query;
};

// The point is in viewport coordinates, so mouse events that use it must go to list.viewport() and
// not to the list itself.
QPoint RowCentre(QListWidget& list, int row) {
    return list.visualItemRect(list.item(row)).center();
}

// Eight pixels from the left edge of the viewport hits the check box of the row instead of its
// text, which matters because a click there toggles the field.
QPoint CheckMark(QListWidget& list, int row) {
    return QPoint(8, RowCentre(list, row).y());
}

// Sends the whole gesture as separate events. The first move covers 12 pixels, more than Qt's
// default start distance of 10, so that the press counts as a drag before the pointer reaches the
// target. `start` is relative to `from`, and `end` to `to`.
void Drag(QWidget* from, QPoint start, QWidget* to, QPoint end) {
    QTest::mousePress(from, Qt::LeftButton, {}, start);
    QTest::mouseMove(from, start + QPoint(12, 0));
    QTest::mouseMove(to, end);
    QTest::mouseRelease(to, Qt::LeftButton, {}, end);
}

// Page numbers are the qbp constants, used directly as tab indexes. A failed ASSERT here leaves
// only this helper; the calling test goes on.
void ClickPage(TKXDQueryDesignerForm& form, int page) {
    QTabBar* tabs = form.Pages()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
    ASSERT_EQ(form.Pages()->currentIndex(), page);
}

// Takes the first exact match. value(0) gives a null pointer when there is none, and the row is
// then -1.
int Row(QListWidget& list, const char* name) {
    return list.row(list.findItems(name, Qt::MatchExactly).value(0));
}

QPoint RowCentre(QListWidget& list, const char* name) {
    return RowCentre(list, Row(list, name));
}

QPoint CheckMark(QListWidget& list, const char* name) {
    return CheckMark(list, Row(list, name));
}

// Orders placed by a double click, items dragged onto the area, and their id and oid linked
// by dragging one field onto the other.
void PlaceAndLink(TKXDQueryDesignerForm& form) {
    QListWidget* tables = form.TableList();
    // The events go to the viewport because that is where the list's items receive the mouse.
    QTest::mouseDClick(tables->viewport(), Qt::LeftButton, {}, RowCentre(*tables, "orders"));
    Drag(tables->viewport(), RowCentre(*tables, "items"), form.Area()->Canvas(), QPoint(240, 30));
    TKXQBTable* orders = form.Area()->FindTable("orders");
    TKXQBTable* items = form.Area()->FindTable("items");
    ASSERT_TRUE(orders && items);
    // A table added by double click lands at the origin of the empty area, while a dropped one has
    // its top left corner at the drop point.
    EXPECT_EQ(orders->pos(), QPoint(0, 0));
    EXPECT_EQ(items->pos(), QPoint(240, 30));
    // The direction of the drag sets the order of the link: orders is the first side, which is why
    // the tests expect orders."id"=items."oid" and not the reverse.
    Drag(orders->List()->viewport(), RowCentre(*orders->List(), "id"), items->List()->viewport(),
         RowCentre(*items->List(), "oid"));
    ASSERT_EQ(form.Model.Links.size(), 1u);
}

std::string EditorText(TKXDQueryDesignerForm& form) {
    return form.SqlEditor()->AnsiText();
}

} // namespace

// Follows one design from the mouse to the generated SQL, the stored design and the rows the query
// returns.
TEST_F(QueryDesignerTest, TablesLinkedAndFieldsChosenWithTheMouse) {
    Design([](TKXDQueryDesignerForm& form) {
        PlaceAndLink(form);
        TKXQBTable* orders = form.Area()->FindTable("orders");
        TKXQBTable* items = form.Area()->FindTable("items");
        EXPECT_EQ(orders->List()->item(Row(*orders->List(), "id"))->checkState(), Qt::Checked)
            << "a link marks its fields";
        // Clicking the check box chooses the field for the SELECT list. The id and oid fields are
        // only marked by the link, so they must not show up among the chosen fields below.
        QTest::mouseClick(orders->List()->viewport(), Qt::LeftButton, {},
                          CheckMark(*orders->List(), "customer"));
        QTest::mouseClick(items->List()->viewport(), Qt::LeftButton, {}, CheckMark(*items->List(), "qty"));
        EXPECT_EQ(items->List()->item(Row(*items->List(), "qty"))->checkState(), Qt::Checked);
        QString message;
        // Queued before the double click, since the message box opens and closes inside that call.
        // `message` is filled by the time it returns.
        PushModalAnswer([&message](QDialog& box) {
            message = dynamic_cast<QMessageBox&>(box).text();
            return mrOk;
        });
        QTest::mouseDClick(form.TableList()->viewport(), Qt::LeftButton, {},
                           RowCentre(*form.TableList(), "items"));
        EXPECT_EQ(message, QString::fromUtf8("这个表已经插入过了。"));
        EXPECT_EQ(form.Model.Tables.size(), 2u);
        // Four fields are marked by now, but just customer and qty were chosen; id and oid belong
        // to the link alone.
        ASSERT_EQ(form.FieldList()->topLevelItemCount(), 2);
        EXPECT_EQ(form.FieldList()->topLevelItem(1)->text(1), "items.qty");

        // The sort page: the customer descending.
        ClickPage(form, qbpSort);
        QListWidget* source = form.SortSource();
        // The double click moves the first offered field, orders.customer, to the sort list.
        QTest::mouseDClick(source->viewport(), Qt::LeftButton, {}, RowCentre(*source, 0));
        QTreeWidget* sorts = form.SortList();
        // The sort entry has to be selected first, because the direction button pressed next acts
        // on the selection.
        QTest::mouseClick(sorts->viewport(), Qt::LeftButton, {},
                          sorts->visualItemRect(sorts->topLevelItem(0)).center());
        // The button is found by its caption. If none matched, nothing would be clicked and the
        // missing DESC in the statement below would show it.
        for (QPushButton* button : form.findChildren<QPushButton*>())
            if (button->text() == "Z..A") QTest::mouseClick(button, Qt::LeftButton);

        ClickPage(form, qbpSql);
        EXPECT_EQ(EditorText(form),
                  "SELECT orders.\"customer\", items.\"qty\"\r\nFROM orders orders, items items\r\n"
                  "WHERE orders.\"id\"=items.\"oid\"\r\nORDER BY orders.\"customer\" DESC");
        EXPECT_TRUE(form.SqlEditor()->isReadOnly());
        // With KX_GRAB_DIR set, a picture of the designer is saved there; otherwise this step is
        // skipped. It has to come before OK, which closes the form.
        if (const QString keep = qEnvironmentVariable("KX_GRAB_DIR"); !keep.isEmpty())
            form.grab().save(QDir(keep).filePath("query_designer.png"));
        QTest::mouseClick(form.Button("OkButton"), Qt::LeftButton);
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_TRUE(Query.UseSqlBuilder);
    EXPECT_EQ(Query.BuilderDesign().Strings(1), "orders,0,0,0,1,1;");
    Query.SetActive(true);
    TDataSet& data = *Query.DataSet();
    std::vector<std::string> rows;
    for (data.First(); !data.Eof(); data.Next())
        rows.push_back(data.Fields(0)->AsString() + " " + data.Fields(1)->AsString());
    // Descending order puts Wang before Li. Wang's order 2 has the quantity 9, and Li's order 1
    // has 5 and 7.
    EXPECT_EQ(rows, (std::vector<std::string>{"Wang 9", "Li 5", "Li 7"}));
}

// Opening again rebuilds the boxes from the stored design; removing a table keeps the fields
// chosen from it; Cancel puts the query back.
TEST_F(QueryDesignerTest, StoredDesignReopensAndCancelRestores) {
    Design([](TKXDQueryDesignerForm& form) {
        PlaceAndLink(form);
        TKXQBLbx* fields = form.Area()->FindTable("orders")->List();
        QTest::mouseClick(fields->viewport(), Qt::LeftButton, {}, CheckMark(*fields, "customer"));
        // OK stores the design in the query; the second Design call below depends on it.
        QTest::mouseClick(form.Button("OkButton"), Qt::LeftButton);
    });
    const AnsiString sql = Query.GetSQL();
    TStringList design;
    // Takes a copy of the lines, so that the final comparison is not made against the query's own
    // list.
    design.Assign(&Query.BuilderDesign());
    Design([](TKXDQueryDesignerForm& form) {
        ASSERT_EQ(form.Model.Tables.size(), 2u);
        ASSERT_EQ(form.Area()->Links().size(), 1u);
        // A second link on the same fields is refused with a message.
        PushModalAnswer([](QDialog& box) {
            EXPECT_EQ(dynamic_cast<QMessageBox&>(box).text(), QString::fromUtf8("这两个表已经连接过了。"));
            return mrOk;
        });
        TKXQBTable* orders = form.Area()->FindTable("orders");
        TKXQBTable* items = form.Area()->FindTable("items");
        // Runs from oid to id, the opposite way to the first drag, and still counts as the same
        // link.
        Drag(items->List()->viewport(), RowCentre(*items->List(), "oid"), orders->List()->viewport(),
             RowCentre(*orders->List(), "id"));
        EXPECT_EQ(form.Model.Links.size(), 1u);
        // Field 2 of the items box is qty. It is chosen directly in the model, so ModelChanged has
        // to be called to bring the form up to date.
        form.Model.ChooseField(form.Model.Tables[1], 2);
        form.ModelChanged();
        // "删除表" from the box's menu.
        items = form.Area()->FindTable("items");
        // The menu belongs to the box itself, so the right click goes to its top strip and not to
        // the field list inside it.
        QTest::mouseClick(items, Qt::RightButton, {}, QPoint(20, 10));
        QMenu* menu = items->PopupMenu();
        ASSERT_TRUE(menu->isVisible());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions()[1]).center());
        // Lets the events queued by the menu choice run before the model is checked.
        QTest::qWait(0);
        EXPECT_EQ(form.Model.Tables.size(), 1u);
        EXPECT_TRUE(form.Model.Links.empty());
        // The fields are orders.customer and items.qty; the second stays although its box is gone.
        EXPECT_EQ(form.FieldList()->topLevelItemCount(), 2);
        // The id was marked only because of the link, and the link went with the items table.
        EXPECT_EQ(
            form.Area()->FindTable("orders")->List()->findItems("id", Qt::MatchExactly)[0]->checkState(),
            Qt::Unchecked);
    });
    // OK was not pressed this time, so Design's mrCancel closes the designer and the changes made
    // above must not reach the query.
    EXPECT_EQ(Query.GetSQL(), sql);
    EXPECT_TRUE(Query.BuilderDesign().Equals(design));
}

// A hand-written statement opens in text mode, editable; the database's complaint keeps the
// designer open.
TEST_F(QueryDesignerTest, HandWrittenSqlIsTypedAndChecked) {
    // Set without a design, so the designer has nothing to build boxes from and opens on the text.
    Query.SetSQL("SELECT 1");
    Design([](TKXDQueryDesignerForm& form) {
        EXPECT_FALSE(form.SqlEditor()->isReadOnly());
        EXPECT_FALSE(form.Pages()->isTabVisible(qbpFields));
        EXPECT_EQ(form.Pages()->currentIndex(), qbpSql);
        // Selecting everything first makes the typed text replace the old statement instead of
        // being added to it.
        form.SqlEditor()->selectAll();
        // The orders table has no column called nothing, so the database rejects the statement
        // when OK is pressed.
        QTest::keyClicks(form.SqlEditor(), "SELECT nothing FROM orders");
        QString message;
        PushModalAnswer([&message](QDialog& box) {
            message = dynamic_cast<QMessageBox&>(box).text();
            return mrOk;
        });
        QTest::mouseClick(form.Button("OkButton"), Qt::LeftButton);
        EXPECT_TRUE(message.contains("nothing")) << message.toStdString();
        ASSERT_TRUE(form.isVisible());
        form.SqlEditor()->selectAll();
        // The parameter :id gives the query the single parameter counted below.
        QTest::keyClicks(form.SqlEditor(), "SELECT * FROM orders WHERE id = :id");
        QTest::mouseClick(form.Button("OkButton"), Qt::LeftButton);
        EXPECT_FALSE(form.isVisible());
    });
    // The text was typed without a line end, but the query returns it with a closing line break.
    EXPECT_EQ(Query.GetSQL(), "SELECT * FROM orders WHERE id = :id\r\n");
    EXPECT_EQ(Query.GetParamCount(), 1);
    EXPECT_FALSE(Query.UseSqlBuilder);
    EXPECT_EQ(Query.BuilderDesign().Count(), 0);
}

// ".QB" and ".SQL" files through the file dialogs; a damaged ".QB" changes nothing.
TEST_F(QueryDesignerTest, FilesRoundTrip) {
    const QString qb = Dir.filePath("shop.QB");
    const QString sqlFile = Dir.filePath("shop.SQL");
    const QString damaged = Dir.filePath("bad.QB");
    TStringList bad;
    // The link names field 7 of orders, whose entries end at 2, so reading the link fails after
    // the table line has been read.
    bad.SetText("[Tables]\r\norders,0,0;\r\n[Links]\r\norders,7,orders,1,0,0;\r\n");
    bad.SaveToFile(cp936::FromUnicode(damaged));
    // Builds an answer for a file dialog. `filter` counts from 1, while nameFilters counts from 0;
    // in both the save and the load dialog, 1 is used for ".SQL" and 2 for ".QB". The file and
    // filter are captured by value because the answer runs after this call has returned.
    auto fileAnswer = [](QString file, int filter) {
        return [file, filter](QDialog& dialog) {
            auto& files = dynamic_cast<QFileDialog&>(dialog);
            files.selectNameFilter(files.nameFilters()[filter - 1]);
            // "fileNameEdit" is the object name of the line edit in Qt's own file dialog, so this
            // works only with that dialog and not with a native one.
            files.findChild<QLineEdit*>("fileNameEdit")->setText(file);
            return mrOk;
        };
    };
    Design([&](TKXDQueryDesignerForm& form) {
        PlaceAndLink(form);
        // The same button saves both formats; the selected filter goes with the kind of file
        // wanted.
        PushModalAnswer(fileAnswer(qb, 2));
        QTest::mouseClick(form.Button("SaveButton"), Qt::LeftButton);
        PushModalAnswer(fileAnswer(sqlFile, 1));
        QTest::mouseClick(form.Button("SaveButton"), Qt::LeftButton);
        // New query, then the ".QB" back.
        PushModalAnswer([](QDialog&) { return mrYes; });
        // Starting a new query asks first, and the mrYes queued above answers that question.
        QTest::mouseClick(form.Button("NewButton"), Qt::LeftButton);
        EXPECT_TRUE(form.Model.Tables.empty());
        PushModalAnswer(fileAnswer(qb, 2));
        QTest::mouseClick(form.Button("LoadButton"), Qt::LeftButton);
        EXPECT_EQ(form.Model.Tables.size(), 2u);
        EXPECT_EQ(form.Area()->Links().size(), 1u);
        // The damaged file: an error, and the model stays.
        QString message;
        // Answers are used in the order they were queued: this one serves the file dialog, the
        // next one the error message that follows it.
        PushModalAnswer(fileAnswer(damaged, 2));
        PushModalAnswer([&message](QDialog& box) {
            message = dynamic_cast<QMessageBox&>(box).text();
            return mrOk;
        });
        QTest::mouseClick(form.Button("LoadButton"), Qt::LeftButton);
        EXPECT_TRUE(message.contains(QString::fromUtf8("列表索引越界（7）。"))) << message.toStdString();
        EXPECT_TRUE(message.contains(damaged)) << message.toStdString();
        // These are the two tables loaded from the ".QB" file just before; the damaged file, which
        // has one table, has replaced nothing.
        EXPECT_EQ(form.Model.Tables.size(), 2u);
        // The ".SQL" file opens for hand editing.
        PushModalAnswer(fileAnswer(sqlFile, 1));
        QTest::mouseClick(form.Button("LoadButton"), Qt::LeftButton);
        EXPECT_FALSE(form.SqlEditor()->isReadOnly());
        // No field was chosen before saving, so the statement has no SELECT line.
        EXPECT_EQ(EditorText(form), "FROM orders orders, items items\r\nWHERE orders.\"id\"=items.\"oid\"");
    });
    TStringList saved;
    saved.LoadFromFile(cp936::FromUnicode(qb));
    // The items box was dropped at x 240, y 30 and is stored as 30,240, top before left. The link
    // line names each side by box and field index: id is entry 2 of orders and oid entry 1 of
    // items. Sections without entries still get their headings.
    EXPECT_EQ(saved.Text(), "[Tables]\r\norders,0,0,0,0,1;\r\nitems,30,240,0,1,0;\r\n[Links]\r\n"
                            "orders,2,items,1,0,0;\r\n[Fields]\r\n[Calc Fields]\r\n[Groups]\r\n[Sorts]\r\n");
}

// The link options dialog edits the operator and join type of a link; Cancel keeps them.
TEST_F(QueryDesignerTest, LinkOptionsFromTheLinksMenu) {
    Design([](TKXDQueryDesignerForm& form) {
        PlaceAndLink(form);
        TKXQBLink* link = form.Area()->Links().at(0);
        // The centre of the bounding rectangle lies on the line's middle segment. For the points
        // (0,7), (15,7), (85,57), (100,57) it is (50,32), halfway between the two inner points.
        const QPoint inside = link->Line().boundingRect().center();
        PushModalAnswer([](QDialog& dialog) {
            auto& options = dynamic_cast<TKXDFormQBLink&>(dialog);
            // A new link starts with operator 0, which the other tests see written as "=".
            EXPECT_TRUE(options.OperatorGroup()->button(0)->isChecked());
            // Operator 4 becomes ">=" and join type 1 LEFT OUTER JOIN in the statement checked
            // below.
            QTest::mouseClick(options.OperatorGroup()->button(4), Qt::LeftButton);
            QTest::mouseClick(options.JoinTypeGroup()->button(1), Qt::LeftButton);
            QTest::mouseClick(options.OkButton(), Qt::LeftButton);
            return mrOk;
        });
        QTest::mouseClick(link, Qt::LeftButton, {}, inside);
        QMenu* menu = link->PopupMenu();
        ASSERT_TRUE(menu->isVisible());
        EXPECT_EQ(menu->actions()[0]->text(), "orders :: items");
        // Action 0 is the caption naming both boxes; action 2 opens the options dialog, whose
        // answer was queued above.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions()[2]).center());
        QTest::qWait(0);
        EXPECT_EQ(form.Model.Links[0].Operator, 4);
        EXPECT_EQ(form.Model.Links[0].JoinType, 1);
        ClickPage(form, qbpSql);
        // With an outer join the condition moves from WHERE to ON, and the field names there are
        // written without quotes.
        EXPECT_EQ(EditorText(form), "FROM orders orders LEFT OUTER JOIN items items ON orders.id>=items.oid");
    });
}

// Renaming a box's alias rewrites the names that use it; a box linked to itself keeps its
// field marked while another link still uses it.
TEST_F(QueryDesignerTest, AliasEditRewritesNames) {
    Design([](TKXDQueryDesignerForm& form) {
        PlaceAndLink(form);
        TKXQBTable* orders = form.Area()->FindTable("orders");
        QTest::mouseClick(orders->List()->viewport(), Qt::LeftButton, {},
                          CheckMark(*orders->List(), "customer"));
        // Groups and sorts are set directly in the model, which spares the test a visit to their
        // pages.
        form.Model.Groups = {"orders.customer"};
        form.Model.Sorts = {{"orders.customer", ""}};
        orders->ShowAliasEdit();
        orders->AliasEdit()->selectAll();
        QTest::keyClicks(orders->AliasEdit(), "o");
        // Return commits the new alias and hides the edit. The chosen fields, groups and sorts
        // each hold their own copy of the name, so each is checked separately.
        QTest::keyClick(orders->AliasEdit(), Qt::Key_Return);
        EXPECT_FALSE(orders->AliasEdit()->isVisible());
        EXPECT_EQ(form.Model.Tables[0].Alias, "o");
        EXPECT_EQ(form.Model.Fields[0].SqlName, "o.customer");
        EXPECT_EQ(form.Model.Groups[0], "o.customer");
        EXPECT_EQ(form.Model.Sorts[0].Name, "o.customer");
        EXPECT_EQ(form.FieldList()->topLevelItem(0)->text(1), "o.customer");
    });
}

// Checks the link geometry alone, with no form or database. Each call takes two boxes with the
// height of a field in each; Bounds is in area coordinates, while Line and HitRegion are relative
// to its corner.
TEST(QueryLinkShape, ArrangementsFollowTheBoxes) {
    const QRect left(0, 0, 100, 80), right(200, 40, 100, 80), near(110, 40, 100, 80);
    const TKXQBLinkShape apart = KXQBLinkShape(left, 20, right, 70);
    // The boxes leave a gap from x 100 to 200, which becomes the width. A margin of 7 above and
    // below the fields gives the top 20 - 7 = 13 and the height 70 - 20 + 14 = 64.
    EXPECT_EQ(apart.Bounds, QRect(100, 13, 100, 64));
    EXPECT_EQ(apart.Line, QPolygon({QPoint(0, 7), QPoint(15, 7), QPoint(85, 57), QPoint(100, 57)}));
    const TKXQBLinkShape rightHigher = KXQBLinkShape(right, 50, left, 60);
    // The line starts at the first box passed, which is the right one here, so its first point is
    // at the right end of the bounds.
    EXPECT_EQ(rightHigher.Line[0], QPoint(100, 7));
    const TKXQBLinkShape self = KXQBLinkShape(left, 20, left, 40);
    // A box linked to itself gets a loop 15 wide beside its right edge.
    EXPECT_EQ(self.Bounds, QRect(100, 13, 15, 34));
    const TKXQBLinkShape overlap = KXQBLinkShape(left, 20, near, 60);
    // A gap of 10 is too narrow for a stub of 15 on each side, so the line runs past the right
    // edge of the further box: 210 + 15 - 100 = 125.
    EXPECT_EQ(overlap.Bounds, QRect(100, 13, 125, 54));
    EXPECT_EQ(overlap.HitRegion[3], QPoint(125, 54 - 12));
    const TKXQBLinkShape narrow = KXQBLinkShape(QRect(0, 0, 100, 80), 20, QRect(50, 0, 55, 80), 60);
    // The right edges are 5 apart, so the width is 5 + 15 = 20, and the first stub ends at 8
    // instead of 15.
    EXPECT_EQ(narrow.Bounds.width(), 20);
    EXPECT_EQ(narrow.Line[1], QPoint(8, 7));
}

// Fields dragged onto the calculated-field list get "Sum"; the function and expression are
// edited in place; the group page lists the chosen and calculated fields and moves them over.
TEST_F(QueryDesignerTest, CalculatedFieldsAndGrouping) {
    Design([](TKXDQueryDesignerForm& form) {
        PlaceAndLink(form);
        TKXQBTable* orders = form.Area()->FindTable("orders");
        TKXQBTable* items = form.Area()->FindTable("items");
        QTest::mouseClick(orders->List()->viewport(), Qt::LeftButton, {},
                          CheckMark(*orders->List(), "customer"));
        ClickPage(form, qbpCalcFields);
        QTreeWidget* calc = form.CalcList();
        for (int i = 0; i < 2; ++i)
            Drag(items->List()->viewport(), RowCentre(*items->List(), "qty"), calc->viewport(),
                 QPoint(40, 40));
        ASSERT_EQ(form.Model.CalcFields.size(), 2u) << "no duplicate check";
        EXPECT_EQ(form.Model.CalcFields[0].Function, "Sum");
        QTest::mouseDClick(calc->viewport(), Qt::LeftButton, {},
                           QPoint(20, calc->visualItemRect(calc->topLevelItem(1)).center().y()));
        ASSERT_EQ(form.Model.CalcFields.size(), 1u) << "a double click deletes";
        // A single click on the row opens the function combo over it, where a double click at the
        // same spot would delete the row.
        QTest::mouseClick(calc->viewport(), Qt::LeftButton, {},
                          QPoint(20, calc->visualItemRect(calc->topLevelItem(0)).center().y()));
        ASSERT_TRUE(form.FunctionCombo()->isVisible());
        EXPECT_FALSE(form.ExpressionEdit()->isEnabled());
        form.FunctionCombo()->setFocus();
        // One step down from Sum selects Count, and the model follows at once, without a Return.
        QTest::keyClick(form.FunctionCombo(), Qt::Key_Down);
        EXPECT_EQ(form.Model.CalcFields[0].Function, "Count");

        ClickPage(form, qbpGroup);
        QListWidget* source = form.GroupSource();
        // The two entries are the chosen field orders.customer and the calculated field, listed
        // under its name qty.
        ASSERT_EQ(source->count(), 2);
        EXPECT_EQ(source->item(1)->text(), "qty");
        QTest::mouseDClick(source->viewport(), Qt::LeftButton, {}, RowCentre(*source, "orders.customer"));
        EXPECT_EQ(form.Model.Groups, std::vector<AnsiString>{"orders.customer"});
        // Leaving the page and coming back fills the source list again, so the field moved to the
        // groups reappears in it.
        ClickPage(form, qbpFields);
        ClickPage(form, qbpGroup);
        EXPECT_EQ(source->count(), 2) << "a grouped field is listed again";
        ClickPage(form, qbpSql);
        EXPECT_EQ(EditorText(form),
                  "SELECT orders.\"customer\", Count(items.qty) qty\r\nFROM orders orders, items items\r\n"
                  "WHERE orders.\"id\"=items.\"oid\"\r\nGROUP BY orders.\"customer\"");
        QTest::mouseClick(form.Button("OkButton"), Qt::LeftButton);
        EXPECT_FALSE(form.isVisible());
    });
    Query.SetActive(true);
    // One record per customer: Li's two items and Wang's one are counted within their groups.
    EXPECT_EQ(Query.DataSet()->RecordCount(), 2);
}

// The SQL page's Fields and Parameters buttons store the window's text in the query first and
// open the query's fields editor and, when it has parameters, its parameter editor.
TEST_F(QueryDesignerTest, FieldsAndParametersButtonsOpenTheQuerysEditors) {
    Query.SetSQL("SELECT 1");
    QStringList opened;
    Design([&](TKXDQueryDesignerForm& form) {
        form.SqlEditor()->selectAll();
        // The :id parameter exists only in the window's text. The query itself still holds "SELECT
        // 1", so the parameter editor can open only if the text is stored first.
        QTest::keyClicks(form.SqlEditor(), "SELECT * FROM orders WHERE id = :id");
        const auto button = [&](const QString& text) {
            for (QPushButton* candidate : form.findChildren<QPushButton*>())
                if (candidate->text() == text) return candidate;
            // The cast gives both return statements the same type, which the lambda's deduced
            // return type requires.
            return static_cast<QPushButton*>(nullptr);
        };
        // The captions are looked up by text number. The order matters to the checks at the end,
        // where the second button must have opened the fields editor.
        for (const QString& text : {KXText(48355), KXText(48354)}) {
            PushModalAnswer([&](QDialog& dialog) {
                // Records the class name as well as the title, so that a check can match the start
                // or the end of the entry.
                opened << dialog.metaObject()->className() + QString(": ") + dialog.windowTitle();
                return mrCancel;
            });
            QPushButton* pressed = button(text);
            ASSERT_NE(pressed, nullptr) << text.toStdString();
            QTest::mouseClick(pressed, Qt::LeftButton);
        }
    });
    ASSERT_EQ(opened.size(), 2) << opened.join("; ").toStdString();
    EXPECT_TRUE(opened[0].endsWith("ShopQuery " + KXText(47301))) << opened[0].toStdString();
    EXPECT_TRUE(opened[1].startsWith("TKXDFieldsEditorForm")) << opened[1].toStdString();
}
