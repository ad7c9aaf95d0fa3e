/*
 * Checks the data sources of a report: one whose rows and values come from event handlers, and one
 * that walks a TDataSet of the host. A database walk runs Init, First, then Next until Eof, and
 * last Exit. The tests check which rows it delivers, where the host's cursor ends, how Null and
 * 64-bit values convert, and how blobs are copied. Most of the database tests share the small
 * memory table made by Rows.
 */
#include "core/datasource/dataset.h"
#include "core/base/registries.h"
#include "platform/db/memory_dataset.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/codepage.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

std::unique_ptr<TMemoryDataSet> Rows() {
    auto data = std::make_unique<TMemoryDataSet>();
    data->FieldDefs().Add("id", ftInteger);
    data->FieldDefs().Add("name", ftString, 10);
    data->FieldDefs().Add("day", ftDate);
    data->FieldDefs().Add("ok", ftBoolean);
    data->FieldDefs().Add("big", ftLargeint);
    data->FieldDefs().Add("picture", ftGraphic);
    data->Open();
    // Only id and name are given, so the other columns are Null in all four records. Record 2 has
    // a Null name as well.
    for (int id = 1; id <= 4; ++id)
        data->AppendRecord({id, id == 2 ? Variant::Null() : Variant("n" + std::to_string(id))});
    return data;
}

// Reads the ids from the host's dataset and not from the source, so the result shows where the
// cursor really stood. Exit has to run before a test looks at the final cursor, because the ranges
// that restore it do so by the end of the walk.
std::vector<int> WalkIds(TKXDataset& source, TDataSet& data) {
    std::vector<int> ids;
    source.Init();
    for (source.First(); !source.Eof(); source.Next())
        ids.push_back(data.FieldByName("id")->AsInteger());
    source.Exit();
    return ids;
}

// With a count of 3 the loop body runs three times, but OnNext fires twice: the third Next reaches
// the count and ends the walk.
TEST(KXUserDataset, CountRangeDeliversExactlyThatMany) {
    TKXUserDataset source;
    source.SetRangeEnd(kxreCount);
    source.SetRangeEndCount(3);
    int nexts = 0, records = 0;
    source.OnNext = [&](TObject*) { ++nexts; };
    for (source.First(); !source.Eof(); source.Next())
        ++records;
    EXPECT_EQ(records, 3);
    EXPECT_EQ(nexts, 2); // the step that reaches the count fires nothing
    bool forcedEnd = false;
    // The "or" keeps an end already noted in `eof`, so this handler can add an end but not cancel
    // one.
    source.OnCheckEOF = [&](TObject*, bool& eof) { eof = eof || forcedEnd; };
    source.First();
    forcedEnd = true;
    EXPECT_TRUE(source.Eof());
}

TEST(KXUserDataset, FieldsComeFromEvents) {
    TKXUserDataset source;
    // Starts as 5 so that clearing is visible: without a handler the value becomes empty and does
    // not keep its old content.
    Variant value = 5;
    source.GetFieldValue("x", true, value);
    EXPECT_TRUE(value.IsEmpty());
    source.OnGetFieldValue = [](TKXDataset*, const AnsiString& name, Variant& v) { v = "value of " + name; };
    source.GetFieldValue("x", false, value);
    EXPECT_EQ(value.AsString(), "value of x");
    TStringList names;
    source.OnGetFieldsList = [](TKXDataset*, TStrings* list) { list->Add("a"); };
    source.GetFieldsList(names);
    EXPECT_EQ(names.Count(), 1);
}

// The cursor starts on record 3. A range with kxrbCurrent or kxreCurrent as a bound puts it back
// there, while kxrbFirst to kxreLast leaves it on 4. kxrbDefault also starts at record 3 but does
// not return: it delivers 3 and 4 and stays on 4.
TEST(KXDBDataSet, RangesRestoreTheHostCursor) {
    auto data = Rows();
    TKXDBDataSet source;
    source.SetDataSet(data.get());
    struct Case {
        TKXRangeBegin begin;
        TKXRangeEnd end;
        std::vector<int> expected;
        int cursorAfter;
    };
    const Case cases[] = {
        {kxrbFirst, kxreLast, {1, 2, 3, 4}, 4}, {kxrbCurrent, kxreCurrent, {3}, 3},
        {kxrbCurrent, kxreLast, {3, 4}, 3},     {kxrbFirst, kxreCurrent, {1, 2, 3}, 3},
        {kxrbDefault, kxreLast, {3, 4}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.begin) * 10 + int(c.end));
        // The case before may have left the cursor on record 4, and the current-row bounds depend
        // on where it stands.
        data->SetRecNo(3);
        source.SetRangeBegin(c.begin);
        source.SetRangeEnd(c.end);
        EXPECT_EQ(WalkIds(source, *data), c.expected);
        EXPECT_EQ(data->FieldByName("id")->AsInteger(), c.cursorAfter);
    }
}

// The second argument of GetFieldValue decides about Null: false passes it on, true turns it into
// an empty text, false or 0 according to the kind of field. An unknown field raises nothing and
// leaves the value alone.
TEST(KXDBDataSet, NullsConvertByFieldGroup) {
    auto data = Rows();
    TKXDBDataSet source;
    source.SetDataSet(data.get());
    source.Init();
    source.First();
    source.Next(); // id 2: everything but id is Null
    struct Case {
        const char* field;
        Variant converted;
    };
    const Case cases[] = {{"name", ""}, {"ok", false}, {"day", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        Variant value;
        source.GetFieldValue(c.field, false, value);
        EXPECT_TRUE(value.IsNull());
        source.GetFieldValue(c.field, true, value);
        EXPECT_TRUE(value.Identical(c.converted));
        EXPECT_TRUE(source.FieldIsNull(c.field));
    }
    Variant big;
    source.GetFieldValue("big", false, big); // 64-bit integers come as their text, also when Null
    EXPECT_TRUE(big.Identical(Variant("")));
    Variant kept = 7;
    source.GetFieldValue("missing", true, kept);
    EXPECT_EQ(kept.AsInteger(), 7);
    // Unlike the value above, the label is overwritten for an unknown field: "x" becomes empty.
    AnsiString label = "x";
    source.GetFieldDisplayLabel("missing", label);
    EXPECT_EQ(label, "");
    EXPECT_EQ(source.GetFieldWidth("missing"), 0);
    EXPECT_FALSE(source.FieldIsNull("missing"));
    EXPECT_FALSE(source.IsBlobField("missing"));
    EXPECT_TRUE(source.IsBlobField("picture"));

    data->Edit();
    // 2 to the power of 40 is 1099511627776, which does not fit into 32 bits.
    data->FieldByName("big")->SetValue(int64_t(1) << 40);
    // The name of this record is still Null, yet the converted value is the text this handler
    // supplies.
    data->FieldByName("name")->OnGetText = [](TField*, AnsiString& text, bool) { text = "shown"; };
    data->Post();
    Variant value;
    source.GetFieldValue("big", true, value);
    EXPECT_EQ(value.VarType(), varString); // 64-bit integers come as their text
    source.GetFieldValue("name", true, value);
    EXPECT_EQ(value.AsString(), "shown");
}

// While the table is open the invisible field "day" is left out; once it is closed the list has
// all six columns again. The exact texts also show that each call replaces the list and does not
// append to it.
TEST(KXDBDataSet, FieldsListOmitsInvisibleFieldsOfAnOpenDataSet) {
    auto data = Rows();
    TKXDBDataSet source;
    TStringList names;
    source.GetFieldsList(names); // no dataset: empty, no error
    EXPECT_EQ(names.Count(), 0);
    source.SetDataSet(data.get());
    data->FieldByName("day")->SetVisible(false);
    source.GetFieldsList(names);
    EXPECT_EQ(names.CommaText(), "id,name,ok,big,picture");
    data->Close();
    source.GetFieldsList(names);
    EXPECT_EQ(names.CommaText(), "id,name,day,ok,big,picture");
}

TEST(KXDBDataSet, WithoutDataSetNavigationRaises) {
    TKXDBDataSet source;
    source.SetName("Master");
    try {
        source.Init();
        FAIL();
    } catch (const EDSError& error) {
        EXPECT_EQ(error.Message(), KX_ANSI("无法打开数据集“Master”：它没有连接到任何数据。请在报表的数据设置中为它指定数据。"));
    }
    EXPECT_FALSE(source.Active());
    auto data = Rows();
    source.SetDataSet(data.get());
    EXPECT_TRUE(source.Active());
    // Destroying the host's dataset clears the source's pointer, so the source is not left
    // pointing at freed memory.
    data.reset();
    EXPECT_EQ(source.DataSet(), nullptr);
}

// Rows of one column that stop coming after the first: the database failed while they came.
class StoppingRows : public TDataSet {
  public:
    StoppingRows() { FieldDefs().Add("id", ftInteger); }

  protected:
    // One row is cached before the throw, which is the 1 that the expected message reports as rows
    // read.
    void InternalOpen() override {
        AddCachedRow({Variant(1)});
        throw EDataFetchError(this, Name(), 1, "connection lost");
    }
};

// The layout knows a host's data set by its source's name, a data component's by its own.
TEST(KXDBDataSet, RowsThatStopComingAreToldByTheNameTheLayoutKnows) {
    for (const char* own : {"", "Loans"}) {
        SCOPED_TRACE(own);
        StoppingRows rows;
        rows.SetName(own);
        TKXDBDataSet source;
        source.SetName("KxdsMaster");
        source.SetDataSet(&rows);
        try {
            source.Init();
            ADD_FAILURE() << "opened";
        } catch (const EDataFetchError& error) {
            // A name of its own wins, as with "Loans"; an empty one falls back to the name of the
            // source.
            const AnsiString name = *own ? AnsiString(own) : AnsiString("KxdsMaster");
            EXPECT_EQ(error.DataSetName(), name);
            EXPECT_EQ(error.Message(), KX_ANSI("数据集“") + name +
                                           KX_ANSI("”的数据没有读完：读出 1 行之后，数据库报告了错误。\n详细信息：connection lost"));
        }
        // The failed opening has to leave the dataset closed, not open with the one row that came.
        EXPECT_FALSE(rows.Active());
    }
}

AnsiString BitmapBytes() {
    TBitmap bitmap;
    // Width and height differ, so a picture that mixes them up fails the size checks.
    bitmap.SetWidth(3);
    bitmap.SetHeight(2);
    TMemoryStream stream;
    bitmap.SaveToStream(stream);
    return AnsiString(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
}

// Puts eight bytes before the data: four fixed ones, then the length with its lowest byte first. A
// length of 258 is written as 02 01 00 00.
AnsiString WithHeader(const AnsiString& data) {
    // The length is passed because the bytes contain zeros, at which a plain C string would end.
    AnsiString out("\x01\x00\x00\x01", 4);
    for (int i = 0; i < 4; ++i)
        out += char(data.size() >> (8 * i) & 0xFF);
    return out + data;
}

// Both kinds of source load the picture with or without the header. They differ when copying to a
// stream: the database source copies the stored bytes as they are, header included, while the user
// source drops the eight header bytes. The database copy also leaves the stream at position 0,
// ready to read.
TEST(KXBlobs, HeaderRuleForDatabaseAndUserSources) {
    AnsiString bitmap = BitmapBytes();
    for (const AnsiString& stored : {bitmap, WithHeader(bitmap)}) {
        SCOPED_TRACE(stored.size());
        auto data = Rows();
        data->Edit();
        data->FieldByName("picture")->SetAsString(stored);
        data->Post();
        TKXDBDataSet db;
        db.SetDataSet(data.get());
        TPicture fromDb;
        db.AssignBlobTo("picture", &fromDb);
        EXPECT_EQ(fromDb.Width(), 3);
        TMemoryStream raw;
        db.AssignBlobTo("picture", &raw);
        EXPECT_EQ(raw.Size(), int64_t(stored.size()));
        EXPECT_EQ(raw.Position(), 0);

        TKXUserDataset user;
        user.OnGetFieldValue = [&](TKXDataset*, const AnsiString&, Variant& v) {
            v = Variant::FromBytes(std::vector<uint8_t>(stored.begin(), stored.end()));
        };
        TPicture fromUser;
        user.AssignBlobTo("picture", &fromUser);
        EXPECT_EQ(fromUser.Height(), 2);
        TMemoryStream copied;
        user.AssignBlobTo("picture", &copied);
        EXPECT_EQ(copied.Size(), int64_t(bitmap.size())); // without the header
    }
}

TEST(KXDatasetList, SourcesJoinAndLeaveAtOnce) {
    auto* source = new TKXUserDataset;
    // Held by reference, so both searches see the list as it is at that moment. After the delete
    // the pointer is only compared, not followed.
    auto& list = KXDatasetList();
    EXPECT_NE(std::find(list.begin(), list.end(), source), list.end());
    delete source;
    EXPECT_EQ(std::find(list.begin(), list.end(), source), list.end());
}

} // namespace
