/*
 * Checks the in-memory dataset from navigation and field access through editing, bookmarks,
 * searching, filtering, master-detail links, blobs and chosen fields. Many tests start from
 * Orders(), which returns an open dataset standing on its first row, so expected ids, counts and
 * row numbers refer to its three fixed rows. Field pointers are fetched once and read whatever row
 * is current, so the order of cursor moves and checks matters within a test. Ids() serves the
 * filter tests by walking the visible rows, which moves the cursor as it goes.
 */
#include "platform/db/memory_dataset.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/string_list.h"

#include <gtest/gtest.h>

namespace {

// Three orders: id, customer, amount, date, paid.
std::unique_ptr<TMemoryDataSet> Orders() {
    // The rows hold the odd cases that later tests count on: row 2 has no day, row 3 has neither
    // amount nor paid, and "Smith" and "smithers" share a prefix but differ in case. Changing a
    // value here shifts expectations in the locate and filter tables.
    auto data = std::make_unique<TMemoryDataSet>();
    data->FieldDefs().Add("id", ftInteger);
    data->FieldDefs().Add("customer", ftString, 20);
    data->FieldDefs().Add("amount", ftFloat);
    data->FieldDefs().Add("day", ftDate);
    data->FieldDefs().Add("paid", ftBoolean);
    data->Open();
    data->AppendRecord({1, KX_ANSI("张三"), 12.5, Variant::FromDate(EncodeDate(2005, 1, 1)), true});
    data->AppendRecord({2, "Smith", 7.25, Variant::Null(), false});
    data->AppendRecord(
        {3, "smithers", Variant::Null(), Variant::FromDate(EncodeDate(2006, 2, 3)), Variant::Null()});
    data->First();
    return data;
}

TEST(DataSetNavigation, WalksAndStopsAtTheEnds) {
    auto data = Orders();
    EXPECT_TRUE(data->Bof());
    EXPECT_EQ(data->RecordCount(), 3);
    std::vector<int> ids;
    // The field is defined as "id" and asked for as "ID", so the loop also shows that field names
    // are found regardless of case.
    for (data->First(); !data->Eof(); data->Next())
        ids.push_back(data->FieldByName("ID")->AsInteger());
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(data->RecNo(), 3); // Next past the last stays on it

    data->Last();
    EXPECT_TRUE(data->Eof());
    data->Prior();
    EXPECT_EQ(data->RecNo(), 2);
    EXPECT_FALSE(data->Eof());

    // MoveBy returns the distance really moved. From row 2 only one row lies before, so -5 gives
    // -1 and sets Bof; from row 1 two rows follow, so 5 gives 2 and sets Eof.
    EXPECT_EQ(data->MoveBy(-5), -1);
    EXPECT_TRUE(data->Bof());
    EXPECT_EQ(data->MoveBy(5), 2);
    EXPECT_TRUE(data->Eof());
}

// With no rows both end flags hold at once. Reading a field gives null, while Delete raises
// because there is no current row to remove.
TEST(DataSetNavigation, EmptyDataSetIsAtBothEnds) {
    TMemoryDataSet data;
    data.FieldDefs().Add("x", ftInteger);
    data.Open();
    data.First();
    EXPECT_TRUE(data.Bof());
    EXPECT_TRUE(data.Eof());
    EXPECT_TRUE(data.Fields(0)->IsNull());
    EXPECT_THROW(data.Delete(), EDatabaseError);
}

TEST(DataSetFields, ValuesTextsAndNulls) {
    auto data = Orders();
    TField* customer = data->FieldByName("customer");
    TField* amount = data->FindField("AMOUNT");
    TField* day = data->FieldByName("day");
    TField* paid = data->FieldByName("paid");
    EXPECT_EQ(data->FindField("nothing"), nullptr);
    EXPECT_THROW(data->FieldByName("nothing"), EDatabaseError);

    EXPECT_EQ(customer->AsString(), KX_ANSI("张三"));
    EXPECT_EQ(customer->DisplayWidth(), 20);
    EXPECT_EQ(amount->Alignment(), taRightJustify);
    EXPECT_EQ(amount->Value().VarType(), varDouble);
    EXPECT_EQ(day->Value().VarType(), varDate);
    EXPECT_EQ(paid->DisplayText(), "True");
    // A display format changes DisplayText only: 12.5 shows as "12.50", while AsString still gives
    // "12.5".
    amount->SetDisplayFormat("0.00");
    EXPECT_EQ(amount->DisplayText(), "12.50");
    EXPECT_EQ(amount->AsString(), "12.5");
    day->SetDisplayFormat("yyyy-mm-dd");
    EXPECT_EQ(day->DisplayText(), "2005-01-01");

    // The same field pointers now read row 2, whose day is null. AsDateTime turns that null into
    // 0.0, so IsNull is what tells a missing date from a stored one.
    data->Next();
    EXPECT_TRUE(day->IsNull());
    EXPECT_TRUE(day->Value().IsNull());
    EXPECT_EQ(day->DisplayText(), "");
    EXPECT_EQ(day->AsDateTime(), 0.0);
    // The text before the semicolon stands for true and the one after it for false; paid is false
    // in row 2, so the second is shown.
    paid->SetDisplayValues(KX_ANSI("是;否"));
    EXPECT_EQ(paid->DisplayText(), KX_ANSI("否"));

    // The handler replaces the text for both uses, and its flag tells them apart: DisplayText
    // passes true, Text passes false.
    customer->OnGetText = [](TField*, AnsiString& text, bool display) {
        text = display ? "shown" : "edited";
    };
    EXPECT_EQ(customer->DisplayText(), "shown");
    EXPECT_EQ(customer->Text(), "edited");
}

TEST(DataSetFields, WritingNeedsEditStateAndConverts) {
    auto data = Orders();
    EXPECT_THROW(data->FieldByName("id")->SetAsInteger(9), EDatabaseError);
    data->Edit();
    data->FieldByName("id")->SetAsString("42");
    data->FieldByName("amount")->SetAsString("3.5");
    // Cancel drops the pending values, so id reads 1 again and the next edit starts from the
    // stored row.
    data->Cancel();
    EXPECT_EQ(data->FieldByName("id")->AsInteger(), 1);
    data->Edit();
    data->FieldByName("id")->SetAsString("42");
    data->Next(); // moving posts the edit
    data->First();
    // The text "42" was converted to the field's own type on assignment, so the stored value is an
    // integer. For the same reason "x" below raises at the assignment and not later at a post.
    EXPECT_EQ(data->FieldByName("id")->Value().VarType(), varInteger);
    EXPECT_EQ(data->FieldByName("id")->AsInteger(), 42);
    data->Edit();
    EXPECT_THROW(data->FieldByName("id")->SetAsString("x"), Exception);
}

TEST(DataSetBookmarks, ReturnToTheRowAndFailWhenItIsGone) {
    auto data = Orders();
    data->Next();
    TBookmark mark = data->GetBookmark();
    data->Last();
    data->GotoBookmark(mark);
    EXPECT_EQ(data->FieldByName("id")->AsInteger(), 2);
    EXPECT_TRUE(data->BookmarkValid(mark));
    // Deleting the marked row makes the bookmark invalid; it does not slide on to the neighbouring
    // row, and going to it raises.
    data->Delete();
    EXPECT_FALSE(data->BookmarkValid(mark));
    EXPECT_THROW(data->GotoBookmark(mark), EDatabaseError);
    EXPECT_EQ(data->RecordCount(), 2);
}

TEST(DataSetLocate, KeysAndOptions) {
    auto data = Orders();
    struct Case {
        const char* fields;
        Variant keys;
        TLocateOptions options;
        int expectedId; // 0: not found
    };
    // Without options "smith" does not match "Smith". Ignoring case finds row 2, and "SMITHE" as a
    // partial key passes over "Smith" and reaches "smithers". Several fields take an array of keys
    // that must match in one row: 1 and "Smith" both occur, but in different rows, so nothing is
    // found. A null key matches the null amount of row 3.
    const Case cases[] = {
        {"id", 3, 0, 3},
        {"customer", "smith", 0, 0},
        {"customer", "smith", SetMember(loCaseInsensitive), 2},
        {"customer", "SMITHE", SetMember(loCaseInsensitive) | SetMember(loPartialKey), 3},
        {"id;customer", Variant::FromArray({2, "Smith"}), 0, 2},
        {"id;customer", Variant::FromArray({1, "Smith"}), 0, 0},
        {"amount", Variant::Null(), 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        // Starting each case on row 1 makes a miss visible: a failed Locate must leave the cursor
        // there, so id still reads 1.
        data->First();
        bool found = data->Locate(c.fields, c.keys, c.options);
        EXPECT_EQ(found, c.expectedId != 0);
        EXPECT_EQ(data->FieldByName("id")->AsInteger(), found ? c.expectedId : 1);
    }
}

TEST(DataSetFilter, OnFilterRecordSeesEachRow) {
    auto data = Orders();
    // Fields read through ds give the row being tested. Row 1 is paid and is refused, row 2 is
    // unpaid and row 3 is null, so two rows remain. The null test comes first so that an unknown
    // value is accepted without being read as a Boolean.
    data->OnFilterRecord = [](TDataSet* ds, bool& accept) {
        accept = ds->FieldByName("paid")->IsNull() || !ds->FieldByName("paid")->AsBoolean();
    };
    data->SetFiltered(true);
    EXPECT_EQ(data->RecordCount(), 2);
    // The current row was refused by the filter, so the cursor now stands on the first accepted
    // one.
    EXPECT_EQ(data->FieldByName("id")->AsInteger(), 2);
    data->SetFiltered(false);
    EXPECT_EQ(data->RecordCount(), 3);
}

TEST(DataSetMasterDetail, DetailFollowsTheMaster) {
    auto orders = Orders();
    TMemoryDataSet lines;
    lines.FieldDefs().Add("order_id", ftInteger);
    lines.FieldDefs().Add("item", ftString, 10);
    lines.Open();
    lines.AppendRecord({1, "a"});
    lines.AppendRecord({2, "b"});
    lines.AppendRecord({1, "c"});
    TDataSource source;
    source.SetDataSet(orders.get());
    int changes = 0;
    source.OnDataChange = [&](TObject*, TField*) { ++changes; };
    lines.SetMasterSource(&source);
    // The index field of the detail is paired with the master field: lines show where order_id
    // equals the master's id. Order 1 therefore has "a" and "c", order 2 only "b".
    lines.SetIndexFieldNames("order_id");
    lines.SetMasterFields("id");
    EXPECT_EQ(lines.RecordCount(), 2);
    orders->Next();
    EXPECT_EQ(lines.RecordCount(), 1);
    EXPECT_EQ(lines.FieldByName("item")->AsString(), "b");
    EXPECT_GT(changes, 0);

    orders->DisableControls();
    orders->First();
    // The master is already back on order 1, but the detail still holds the single line of order 2
    // until EnableControls brings it up to date.
    EXPECT_EQ(lines.RecordCount(), 1); // links wait while controls are disabled
    orders->EnableControls();
    EXPECT_EQ(lines.RecordCount(), 2);
}

TEST(DataSetMasterDetail, DestroyingTheSourceOrTheDataSetClearsReferences) {
    auto orders = Orders();
    TMemoryDataSet lines;
    lines.FieldDefs().Add("id", ftInteger);
    lines.Open();
    {
        // This source dies at the end of the block while lines still names it as master, so the
        // link must be cleared from the source's side. The second half destroys the dataset first
        // and expects its source to let go of it.
        TDataSource source;
        source.SetDataSet(orders.get());
        lines.SetMasterSource(&source);
        lines.SetMasterFields("id");
    }
    EXPECT_EQ(lines.MasterSource(), nullptr);
    TDataSource source;
    source.SetDataSet(orders.get());
    orders.reset();
    EXPECT_EQ(source.DataSet(), nullptr);
}

TEST(DataSetFieldDefs, ClosedDataSetHasDefinitionsButNoFields) {
    auto data = Orders();
    data->Close();
    EXPECT_EQ(data->FieldCount(), 0);
    TStringList names;
    // Closing removes the field objects, but the names come from the definitions, which remain.
    data->GetFieldNames(names);
    EXPECT_EQ(names.CommaText(), "id,customer,amount,day,paid");
    data->Open(); // the rows of a memory dataset stay
    EXPECT_EQ(data->RecordCount(), 3);
}

AnsiString SmallBitmapBytes() {
    TBitmap bitmap;
    // Width and height differ so that swapping them would show up in the size checks.
    bitmap.SetWidth(2);
    bitmap.SetHeight(3);
    TMemoryStream stream;
    bitmap.SaveToStream(stream);
    return AnsiString(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
}

AnsiString WithHeader(const AnsiString& data) {
    // The length is given because the literal contains zero bytes, which would otherwise end it
    // after the first byte. The data size follows, lowest byte first: 300 would be written as 2C
    // 01 00 00.
    AnsiString out("\x01\x00\x00\x01", 4);
    uint32_t size = uint32_t(data.size());
    for (int i = 0; i < 4; ++i)
        out += char(size >> (8 * i) & 0xFF);
    return out + data;
}

TEST(DataSetBlobs, StreamsPicturesAndLines) {
    TMemoryDataSet data;
    data.FieldDefs().Add("picture", ftGraphic);
    data.FieldDefs().Add("notes", ftMemo);
    data.Open();
    AnsiString bitmap = SmallBitmapBytes();
    data.AppendRecord({bitmap, "one\r\ntwo"});
    data.AppendRecord({WithHeader(bitmap), Variant::Null()});
    data.AppendRecord({AnsiString("\xFF\xD8\xFF\xE0", 4), Variant::Null()});
    data.First();

    auto* picture = static_cast<TBlobField*>(data.FieldByName("picture"));
    EXPECT_TRUE(picture->IsBlob());
    EXPECT_EQ(picture->DisplayText(), "(GRAPHIC)");
    EXPECT_EQ(data.FieldByName("notes")->AsString(), "one\r\ntwo");
    TStringList lines;
    lines.Assign(data.FieldByName("notes"));
    EXPECT_EQ(lines.Count(), 2);

    // Row 1 holds the bare bitmap and row 2 the same bytes behind the eight-byte header; both must
    // load as 2 by 3. The loop ends on row 3, which the checks after it rely on.
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        TPicture target;
        target.Assign(picture);
        EXPECT_EQ(target.Width(), 2);
        EXPECT_EQ(target.Height(), 3);
        data.Next();
    }
    TPicture target;
    EXPECT_THROW(target.Assign(picture), EConvertError); // a JPEG is not a bitmap

    auto reader = data.CreateBlobStream(picture, bmRead);
    EXPECT_EQ(reader->Size(), 4);
    EXPECT_THROW(data.CreateBlobStream(picture, bmWrite), EDatabaseError);
    data.Edit();
    {
        // The writer is destroyed at the end of this block, before Post. Its three bytes replace
        // the old four entirely; had they been laid over them, a fourth byte would follow "abc".
        auto writer = data.CreateBlobStream(picture, bmWrite);
        writer->WriteBuffer("abc", 3);
    }
    data.Post();
    EXPECT_EQ(picture->AsString(), "abc");
}

} // namespace

namespace {

// Collects the ids of the rows the current filter lets through, in order, and leaves the dataset
// at its end.
std::vector<int> Ids(TDataSet& data) {
    std::vector<int> ids;
    for (data.First(); !data.Eof(); data.Next())
        ids.push_back(data.FieldByName("id")->AsInteger());
    return ids;
}

} // namespace

TEST(DataSetFilterText, SelectsTheRowsItDescribes) {
    struct Case {
        const char* Filter;
        std::vector<int> Ids;
    };
    // Text comparison ignores case, and a doubled quote stands for one quote inside a string. In
    // LIKE both * and % match any run, even an empty one, so 'smith*' takes "Smith" too; _ matches
    // one character, so '%th_rs' fits "smithers" with the e. Comparing with <> NULL selects the
    // rows that have a value.
    const Case cases[] = {
        {"amount > 10", {1}},
        {"amount >= 7.25 AND amount < 100", {1, 2}},
        {"customer = 'SMITH'", {2}},
        {"customer <> 'O''Neil'", {1, 2, 3}},
        {"customer LIKE 'smith*'", {2, 3}},
        {"customer LIKE '%th_rs'", {3}},
        {"amount IS NULL", {3}},
        {"amount <> NULL", {1, 2}},
        {"NOT (id = 1 OR id = 3)", {2}},
        {"[customer] = 'smithers' or id < 2", {1, 3}},
        {"id = 10", {}},
    };
    auto data = Orders();
    data->SetFiltered(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Filter);
        data->SetFilter(c.Filter);
        EXPECT_EQ(Ids(*data), c.Ids);
    }
    data->SetFilter("");
    EXPECT_EQ(Ids(*data), (std::vector<int>{1, 2, 3}));
    data->SetFilter("id = 2");
    data->SetFiltered(false);
    EXPECT_EQ(data->RecordCount(), 3) << "a filter applies only while Filtered is on";
}

TEST(DataSetFilterText, UnreadableTextsRaiseAndKeepTheFilter) {
    auto data = Orders();
    data->SetFiltered(true);
    data->SetFilter("id > 2");
    for (const char* text :
         {"id >", "customer = 'open", "(id = 1", "id = 1 AND", "= 3", "id ~ 3", "missing = 1"}) {
        SCOPED_TRACE(text);
        // An open dataset reads the text as soon as it is set. On failure the former filter must
        // stay in force, both as text and in the rows it selects, hence the check of Ids after
        // each refusal.
        EXPECT_THROW(data->SetFilter(text), EDatabaseError);
        EXPECT_EQ(data->Filter(), "id > 2");
        EXPECT_EQ(Ids(*data), (std::vector<int>{3}));
    }
    // A closed dataset keeps the text, so that it can be stored again, and raises on opening.
    data->Close();
    data->SetFilter("id ~ 3");
    EXPECT_EQ(data->Filter(), "id ~ 3");
    EXPECT_THROW(data->Open(), EDatabaseError);
    EXPECT_FALSE(data->Active());
}

namespace {

// Chosen fields: exactly these open, in their order; a lookup field shows the other dataset's
// value for the row's key without moving it; names are unique and changes need it closed.
TEST(DataSetPersistentFields, ChosenAndLookupFields) {
    auto orders = Orders();
    // Moving orders off its first row lets the later RecNo check notice a lookup that moves the
    // cursor.
    orders->Next();
    TMemoryDataSet lines;
    lines.FieldDefs().Add("item", ftString, 10);
    lines.FieldDefs().Add("order_id", ftInteger);
    lines.AddPersistentField({"order_id", ftInteger});
    // The lookup takes order_id from the current line, finds the orders row with that id and
    // returns its customer: key 3 gives "smithers".
    lines.AddPersistentField({"who", ftString, 20, true, orders.get(), "order_id", "id", "customer"});
    EXPECT_THROW(lines.AddPersistentField({"WHO", ftString}), EDatabaseError);
    EXPECT_THROW(lines.AddPersistentField({" ", ftString}), EDatabaseError);
    lines.Open();
    // "item" is defined but was not chosen, so only the two persistent fields open.
    ASSERT_EQ(lines.FieldCount(), 2);
    lines.Append();
    lines.FieldByName("order_id")->SetAsInteger(3);
    lines.Post();
    EXPECT_EQ(lines.FieldByName("who")->AsString(), "smithers");
    EXPECT_EQ(orders->RecNo(), 2) << "the lookup dataset stays where it was";
    EXPECT_THROW(lines.Locate("who", "smithers", 0), EDatabaseError);
    EXPECT_THROW(lines.RemovePersistentField("who"), EDatabaseError);
    orders.reset();
    EXPECT_EQ(lines.PersistentFields()[1].LookupDataSet, nullptr);
    EXPECT_TRUE(lines.FieldByName("who")->IsNull()) << "a lookup dataset that is gone gives nothing";
    lines.Close();
    // Adding a field without a matching definition is accepted while closed; the mismatch is
    // raised by Open, which leaves the dataset inactive.
    lines.AddPersistentField({"missing", ftInteger});
    EXPECT_THROW(lines.Open(), EDatabaseError);
    EXPECT_FALSE(lines.Active());
}

} // namespace
