// The data components' stream sections: read from fixtures written from the field tables, the
// settings reach the live components once the whole report is read, and saving writes the
// same bytes again; damaged sections raise the read error.
#include "core/datasource/dataset.h"
#include "data/ado/ado_components.h"
#include "data/remote/remote_components.h"
#include "data_support.h"
#include "platform/db/ado.h"
#include "platform/db/remote_data.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_texts.h"
#include "platform/script/adapter.h"
#include "support/expect_raises.h"

#include <functional>
#include <memory>

namespace {

class DataStreamTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { StartDataComponents(); }

    // The objects the fixtures name: a connection, a master table and an object broker.
    DataStreamTest() {
        Database.SetName("ADODatabase1");
        Master.SetName("ADOTable0");
        Broker = new TCustomObjectBroker(KXDialogForm);
        Broker->SetName("Broker1");
        Socket.SetName("SocketConnection1");
    }
    ~DataStreamTest() override { delete Broker; }

    TKXDADODatabase Database;
    TKXDADOTable Master;
    TCustomObjectBroker* Broker;
    TKXDSocketConnection Socket;
};

struct StreamCase {
    const char* Fixture;
    std::function<std::unique_ptr<TKXDialogComponent>()> Create;
};

template <class T> std::unique_ptr<TKXDialogComponent> Make() {
    auto object = std::make_unique<T>();
    object->SetName("Loaded1");
    return object;
}

const StreamCase Cases[] = {
    {"ado_database.bin", Make<TKXDADODatabase>}, {"ado_table_v1.bin", Make<TKXDADOTable>},
    {"ado_query.bin", Make<TKXDADOQuery>},       {"dcom.bin", Make<TKXDDCOMConnection>},
    {"socket.bin", Make<TKXDSocketConnection>},  {"client.bin", Make<TKXDClientDataSet>},
};

} // namespace

TEST_F(DataStreamTest, SectionsRoundTripByteForByte) {
    for (const StreamCase& c : Cases) {
        SCOPED_TRACE(c.Fixture);
        const auto object = c.Create();
        const std::string bytes = RecordWithSection(*object, c.Fixture);
        LoadObject(*object, bytes);
        EXPECT_EQ(SavedObject(*object), bytes);
    }
}

TEST_F(DataStreamTest, DamagedSectionsRaiseTheReadError) {
    for (const StreamCase& c : Cases) {
        SCOPED_TRACE(c.Fixture);
        const auto object = c.Create();
        std::string bytes = RecordWithSection(*object, c.Fixture);
        bytes.pop_back();
        TMemoryStream stream;
        FillStream(stream, bytes);
        EXPECT_THROW(object->LoadFromStream(stream), EReadError);
    }
}

// The table's settings reach the live table after loading: its connection and master by name,
// the filter switched on, the cursor location at once.
TEST_F(DataStreamTest, TableSettingsReachTheLiveTable) {
    TKXDADOTable table;
    table.SetName("Lines1");
    LoadObject(table, RecordWithSection(table, "ado_table_v1.bin"));
    EXPECT_EQ(table.Table().Connection(), Database.Database());
    EXPECT_EQ(table.Table().TableName(), "lines");
    EXPECT_EQ(table.Table().MasterSource(), Master.DataSource());
    EXPECT_EQ(table.Table().MasterFields(), "id");
    EXPECT_EQ(table.Table().IndexFieldNames(), "order_id");
    EXPECT_EQ(table.Table().Filter(), "qty > 1");
    EXPECT_TRUE(table.Table().Filtered());
    EXPECT_EQ(table.Table().CursorLocation(), clUseClient);
    EXPECT_TRUE(table.GetNoUndo());

    TKXDADOTable old;
    old.SetName("Orders1");
    LoadObject(old, RecordWithSection(old, "ado_table_v0.bin"));
    EXPECT_EQ(old.GetTableName(), "orders");
    EXPECT_EQ(old.GetIndexFieldNames(), "");
    EXPECT_EQ(old.Table().CursorLocation(), clUseServer);
}

// Parameters follow the statement; their stored types, kinds and texts are applied by index.
TEST_F(DataStreamTest, QueryParametersComeBack) {
    TKXDADOQuery query;
    query.SetName("Orders2");
    LoadObject(query, RecordWithSection(query, "ado_query.bin"));
    ASSERT_EQ(query.GetParamCount(), 2);
    EXPECT_EQ(query.GetParamName(0), "id");
    EXPECT_EQ(query.GetParamType(0), ftInteger);
    EXPECT_EQ(query.GetParamKind(0), kxpkValue);
    EXPECT_EQ(query.GetParamText(0), "1+2");
    EXPECT_EQ(query.GetParamType(1), ftString);
    EXPECT_EQ(query.GetParamKind(1), kxpkAssignFromMaster);
    EXPECT_EQ(query.GetParamText(1), "");
    EXPECT_FALSE(query.UseSqlBuilder);
    EXPECT_EQ(query.BuilderDesign().Text(), "[Tables]\r\norders\r\n");
    EXPECT_EQ(query.GetDatabaseName(), "ADODatabase1");
}

// A type outside the stored table is written as the last entry and comes back as ftWord; a
// parameter switched to the master's kind loses its text and starts empty when switched back.
TEST_F(DataStreamTest, ParameterTypesAndKinds) {
    TKXDADOQuery query;
    query.SetName("Memo1");
    query.SetSQL("SELECT * FROM notes WHERE body = :body");
    query.SetParamType(0, ftMemo);
    query.SetParamText(0, "'x'");
    const std::string saved = SavedObject(query);
    query.SetName("Memo2"); // the copy takes the stored name
    TKXDADOQuery copy;
    LoadObject(copy, saved);
    EXPECT_EQ(copy.GetParamType(0), ftWord);
    EXPECT_EQ(copy.GetParamText(0), "'x'");

    query.SetParamKind(0, kxpkAssignFromMaster);
    EXPECT_EQ(query.GetParamText(0), "");
    query.SetParamText(0, "ignored");
    query.SetParamKind(0, kxpkValue);
    EXPECT_EQ(query.GetParamText(0), "");
}

// The remote objects keep their settings; the connection's broker and the dataset's server are
// found by name after loading, wherever they stand, and a name of anything else keeps them.
TEST_F(DataStreamTest, RemoteSettingsAndLinks) {
    TKXDDCOMConnection dcom;
    dcom.SetName("DCOM1");
    LoadObject(dcom, RecordWithSection(dcom, "dcom.bin"));
    EXPECT_EQ(dcom.GetComputerName(), "appserver");
    EXPECT_TRUE(dcom.GetLoginPrompt());
    EXPECT_EQ(dcom.Server().ObjectBroker(), Broker);
    dcom.SetObjectBroker("ADODatabase1");
    EXPECT_EQ(dcom.GetObjectBroker(), "Broker1");

    TKXDClientDataSet client;
    client.SetName("Client1");
    std::string bytes = RecordWithSection(client, "client.bin");
    const size_t active = bytes.size() - ReadFixtureBytes("data/client.bin").size() + 14;
    bytes[active] = 1; // stored open
    LoadObject(client, bytes);
    EXPECT_EQ(client.Client().RemoteServer(), &Socket.Server());
    EXPECT_EQ(client.GetProviderName(), "dspOrders");
    EXPECT_EQ(client.GetPacketRecords(), 50);
    EXPECT_FALSE(client.GetActive()) << "opening needs a server, and its error is swallowed";
    client.SetRemoteServer("ADODatabase1");
    EXPECT_EQ(client.GetRemoteServer(), "SocketConnection1");
    client.SetTableName("ignored");
    client.SetDatabaseName("ignored");
    EXPECT_EQ(client.GetTableName(), "");
    EXPECT_EQ(client.GetDatabaseName(), "");
    ExpectRaises<EDatabaseError>([&] { client.SetActive(true); }, KXRtlText(rtltext::DbRemoteUnavailable));
}

// The live parts carry the object's name and follow a rename.
TEST_F(DataStreamTest, RenamingRenamesTheLiveParts) {
    TKXDADOQuery query;
    query.SetName("Q1");
    query.SetName("Q2");
    EXPECT_EQ(query.DataSet()->Name(), "Q2");
    EXPECT_EQ(query.DataSource()->Name(), "_DSQ2");
    EXPECT_EQ(query.Adapter()->Name(), "_Q2");
    EXPECT_EQ(KXDialogForm->FindComponent("_Q2"), static_cast<TComponent*>(query.Adapter()));
    EXPECT_EQ(KXDialogForm->FindComponent("Q1"), nullptr);
}

// The query's script methods: a parameter found by name ignoring case gets the value, an
// unknown name changes nothing.
TEST_F(DataStreamTest, ScriptSetsParametersByName) {
    TKXDADOQuery query;
    query.SetName("Named1");
    query.SetSQL("SELECT * FROM orders WHERE customer = :Name AND id > :id");
    const script::AdapterFunction* byName = script::GlobalAdapter().FindMember(
        TKXDQuery::StaticClassInfo(), script::MemberKind::Get, "SetParamValueByName");
    ASSERT_NE(byName, nullptr);
    for (const char* name : {"NAME", "nobody"}) {
        script::ScriptArgs args;
        args.Obj = Variant::FromObject(&query);
        args.ObjectKind = script::ObjKind::Object;
        args.Values = {Variant(AnsiString(name)), Variant(AnsiString("Li"))};
        args.IsRef = {false, false};
        Variant result;
        byName->Get(result, args);
    }
    EXPECT_EQ(VarToStr(query.GetParamValue(0)), "Li");
    EXPECT_TRUE(query.GetParamValue(1).IsEmpty());
}
