/*
 * Publishes remote-connection and client-dataset objects to the property inspector, the report
 * stream and scripts. Each class wraps a live component created on KXDialogForm, and its getters
 * and setters forward to that component, so few settings have a copy here. The exceptions are
 * references to other components: they are stored as paths, kept aside by LoadFromStream and
 * resolved in AfterLoad, once the components they name can exist. Each SaveToStream and its
 * LoadFromStream must handle the same fields in the same order, since the stream carries no field
 * names.
 */
#include "data/remote/remote_components.h"

#include "core/base/application.h"
#include "core/base/registries.h"
#include "core/base/resource_manager.h"
#include "core/base/stream_io.h"
#include "core/base/variables.h"
#include "core/datasource/component_lookup.h"
#include "platform/db/remote_data.h"
#include "platform/rtl/typinfo.h"
#include "platform/script/adapter.h"

namespace {

// Written as a word ahead of the fields of each section below. The loaders read it only to move
// past it and do not branch on it, so a changed field layout needs both a new number here and a
// test of it on loading.
constexpr uint16_t RemoteSectionVersion = 0;

// Adds the five properties both connection tables have in common. V is the concrete class, so the
// member pointers are taken through the type whose table is being built.
template <class V> void AddServerProperties(PropertyTableBuilder<V>& b) {
    b.Property("Connected", TypeInfo::Boolean(), &V::GetConnected, &V::SetConnected);
    b.Property("LoginPrompt", TypeInfo::Boolean(), &V::GetLoginPrompt, &V::SetLoginPrompt);
    b.Property("ObjectBroker", TypeInfo::String(), &V::GetObjectBroker, &V::SetObjectBroker);
    b.Property("ServerGUID", TypeInfo::String(), &V::GetServerGUID, &V::SetServerGUID);
    b.Property("ServerName", TypeInfo::String(), &V::GetServerName, &V::SetServerName);
}

const TPropTable& DCOMProperties() {
    using V = TKXDDCOMConnection;
    // The lambda runs on the first call only; later calls return the same table, so the reference
    // handed out stays valid for the rest of the run.
    static const TPropTable table = [] {
        PropertyTableBuilder<V> b;
        b.Property("ComputerName", TypeInfo::String(), &V::GetComputerName, &V::SetComputerName);
        AddServerProperties(b);
        // Publishes the wrapped component itself as a read-only object, beside the separate
        // properties that edit it.
        b.Object("DCOMConnection", &V::DCOMConnection);
        return b.Build();
    }();
    return table;
}

const TPropTable& SocketProperties() {
    using V = TKXDSocketConnection;
    static const TPropTable table = [] {
        PropertyTableBuilder<V> b;
        b.Property("Address", TypeInfo::String(), &V::GetAddress, &V::SetAddress);
        AddServerProperties(b);
        b.Property("Host", TypeInfo::String(), &V::GetHost, &V::SetHost);
        b.Property("InterceptGUID", TypeInfo::String(), &V::GetInterceptGUID, &V::SetInterceptGUID);
        b.Property("Port", TypeInfo::Integer(), &V::GetPort, &V::SetPort);
        b.Object("SocketConnection", &V::SocketConnection);
        return b.Build();
    }();
    return table;
}

const TPropTable& ClientProperties() {
    using V = TKXDClientDataSet;
    static const TPropTable table = [] {
        PropertyTableBuilder<V> b;
        b.Property("RemoteServer", TypeInfo::String(), &V::GetRemoteServer, &V::SetRemoteServer);
        b.Property("ProviderName", TypeInfo::String(), &V::GetProviderName, &V::SetProviderName);
        b.Property("CommandText", TypeInfo::String(), &V::GetCommandText, &V::SetCommandText);
        b.Property("PacketRecords", TypeInfo::Integer(), &V::GetPacketRecords, &V::SetPacketRecords);
        return b.Build();
    }();
    return table;
}

// The fields both connection sections share, between the first field and the broker.
void WriteServerFields(TStream& stream, TKXDRemoteConnection& object) {
    // The order here is the stored format and must match ReadServerFields: login prompt, GUID,
    // name, broker path. The connected state is not among the fields written.
    KXWriteBoolean(stream, object.GetLoginPrompt());
    KXWriteString(stream, object.GetServerGUID());
    KXWriteString(stream, object.GetServerName());
    KXWriteString(stream, object.GetObjectBroker());
}

// Applies the first three fields at once but only returns the broker's path. The caller keeps it
// in FStoredBroker, because the broker may be a component that has not been loaded yet.
AnsiString ReadServerFields(TStream& stream, TKXDRemoteConnection& object) {
    object.SetLoginPrompt(KXReadBoolean(stream));
    object.SetServerGUID(KXReadString(stream));
    object.SetServerName(KXReadString(stream));
    return KXReadString(stream);
}

} // namespace

// Given no property table and no creator, unlike the three classes after it: it serves as the
// common base of the two connections.
KX_DEFINE_CLASS(TKXDRemoteConnection, TKXDialogComponent)
KX_DEFINE_CLASS(TKXDDCOMConnection, TKXDRemoteConnection, DCOMProperties, CreateInstance<TKXDDCOMConnection>)
KX_DEFINE_CLASS(TKXDSocketConnection, TKXDRemoteConnection, SocketProperties,
                CreateInstance<TKXDSocketConnection>)
KX_DEFINE_CLASS(TKXDClientDataSet, TKXDTable, ClientProperties, CreateInstance<TKXDClientDataSet>)

// --- TKXDRemoteConnection --------------------------------------------------------------------

TKXDRemoteConnection::TKXDRemoteConnection(TCustomRemoteServer* server) : TKXDConnectionOf(server) {
    SetNoUndo(true);
}

AnsiString TKXDRemoteConnection::GetServerGUID() const {
    return FConnection->ServerGUID();
}

void TKXDRemoteConnection::SetServerGUID(const AnsiString& value) {
    FConnection->SetServerGUID(value);
}

AnsiString TKXDRemoteConnection::GetServerName() const {
    return FConnection->ServerName();
}

void TKXDRemoteConnection::SetServerName(const AnsiString& value) {
    FConnection->SetServerName(value);
}

AnsiString TKXDRemoteConnection::GetObjectBroker() const {
    return KXDComponentPath(FConnection->ObjectBroker());
}

void TKXDRemoteConnection::SetObjectBroker(const AnsiString& name) {
    // The cast yields null both for a missing component and for one of another type, and the
    // current broker then stays. No path through this setter clears a broker.
    if (auto* broker = dynamic_cast<TCustomObjectBroker*>(KXFindComponent(KXDialogForm, name)))
        FConnection->SetObjectBroker(broker);
}

void TKXDRemoteConnection::AfterLoad() {
    // A broker that cannot be set must not stop the report from loading, so standard exceptions
    // end here and the connection goes on without it.
    try {
        SetObjectBroker(FStoredBroker);
    } catch (const std::exception&) {
    }
    // The path is needed once. It is dropped whether or not the broker was found, so a later
    // AfterLoad cannot apply an outdated name.
    FStoredBroker.clear();
    TKXDialogComponent::AfterLoad();
}

// --- TKXDDCOMConnection ----------------------------------------------------------------------

TKXDDCOMConnection::TKXDDCOMConnection() : TKXDRemoteConnection(new TDCOMConnection(KXDialogForm)) {
    BaseName = "DCOMConnection";
    BitmapName = "KXD_DCOMConnection";
}

TDCOMConnection* TKXDDCOMConnection::DCOMConnection() const {
    // The unchecked cast holds because the constructor passes a TDCOMConnection to the base; it
    // would break if the wrapped server were ever replaced by another kind.
    return static_cast<TDCOMConnection*>(&Server());
}

AnsiString TKXDDCOMConnection::GetComputerName() const {
    return DCOMConnection()->ComputerName();
}

void TKXDDCOMConnection::SetComputerName(const AnsiString& value) {
    DCOMConnection()->SetComputerName(value);
}

void TKXDDCOMConnection::SaveToStream(TStream& stream) {
    TKXDialogComponent::SaveToStream(stream);
    KXWriteWord(stream, RemoteSectionVersion);
    KXWriteString(stream, GetComputerName());
    WriteServerFields(stream, *this);
}

void TKXDDCOMConnection::LoadFromStream(TStream& stream) {
    TKXDialogComponent::LoadFromStream(stream);
    // Steps over the version word; without this read the following string would start two bytes
    // too early.
    KXReadWord(stream);
    SetComputerName(KXReadString(stream));
    // Only remembered here; AfterLoad looks the broker up.
    FStoredBroker = ReadServerFields(stream, *this);
}

// --- TKXDSocketConnection --------------------------------------------------------------------

TKXDSocketConnection::TKXDSocketConnection() : TKXDRemoteConnection(new TSocketConnection(KXDialogForm)) {
    BaseName = "SocketConnection";
    BitmapName = "KXD_SocketConnection";
}

TSocketConnection* TKXDSocketConnection::SocketConnection() const {
    // Valid for the same reason as in the DCOM class: the constructor creates a TSocketConnection
    // and nothing else.
    return static_cast<TSocketConnection*>(&Server());
}

AnsiString TKXDSocketConnection::GetAddress() const {
    return SocketConnection()->Address();
}

void TKXDSocketConnection::SetAddress(const AnsiString& value) {
    SocketConnection()->SetAddress(value);
}

AnsiString TKXDSocketConnection::GetHost() const {
    return SocketConnection()->Host();
}

void TKXDSocketConnection::SetHost(const AnsiString& value) {
    SocketConnection()->SetHost(value);
}

AnsiString TKXDSocketConnection::GetInterceptGUID() const {
    return SocketConnection()->InterceptGUID();
}

void TKXDSocketConnection::SetInterceptGUID(const AnsiString& value) {
    SocketConnection()->SetInterceptGUID(value);
}

int TKXDSocketConnection::GetPort() const {
    return SocketConnection()->Port();
}

void TKXDSocketConnection::SetPort(int value) {
    SocketConnection()->SetPort(value);
}

void TKXDSocketConnection::SaveToStream(TStream& stream) {
    TKXDialogComponent::SaveToStream(stream);
    KXWriteWord(stream, RemoteSectionVersion);
    KXWriteString(stream, GetAddress());
    // The shared block sits between the address and the socket-only fields, so a field added to
    // WriteServerFields shifts host, intercept GUID and port as well.
    WriteServerFields(stream, *this);
    KXWriteString(stream, GetHost());
    KXWriteString(stream, GetInterceptGUID());
    KXWriteInteger(stream, GetPort());
}

void TKXDSocketConnection::LoadFromStream(TStream& stream) {
    TKXDialogComponent::LoadFromStream(stream);
    KXReadWord(stream);
    SetAddress(KXReadString(stream));
    FStoredBroker = ReadServerFields(stream, *this);
    SetHost(KXReadString(stream));
    SetInterceptGUID(KXReadString(stream));
    SetPort(KXReadInteger(stream));
}

// --- TKXDClientDataSet -----------------------------------------------------------------------

TKXDClientDataSet::TKXDClientDataSet() : TKXDTableOf(new TClientDataSet(KXDialogForm)) {
    BaseName = "ClientDataSet";
    BitmapName = "KXD_CLIENTDATASET";
}

AnsiString TKXDClientDataSet::GetRemoteServer() const {
    return KXDComponentPath(FData->RemoteServer());
}

void TKXDClientDataSet::SetRemoteServer(const AnsiString& name) {
    // Closes before the name is looked up, so even a name that matches no server leaves the
    // dataset closed.
    FData->Close();
    if (auto* server = dynamic_cast<TCustomRemoteServer*>(KXFindComponent(KXDialogForm, name))) {
        FData->Close();
        FData->SetRemoteServer(server);
    }
}

AnsiString TKXDClientDataSet::GetProviderName() const {
    return FData->ProviderName();
}

void TKXDClientDataSet::SetProviderName(const AnsiString& name) {
    // The provider is changed on a closed dataset, so rows fetched from the former provider do not
    // stay open under the new name.
    FData->Close();
    FData->SetProviderName(name);
}

AnsiString TKXDClientDataSet::GetCommandText() const {
    return FData->CommandText();
}

void TKXDClientDataSet::SetCommandText(const AnsiString& text) {
    FData->SetCommandText(text);
}

int TKXDClientDataSet::GetPacketRecords() const {
    return FData->PacketRecords();
}

void TKXDClientDataSet::SetPacketRecords(int value) {
    FData->SetPacketRecords(value);
}

void TKXDClientDataSet::SetIndexName(const AnsiString& name) {
    FData->Close();
    TKXDTableOf::SetIndexName(name);
}

void TKXDClientDataSet::GetIndexNames(TStrings& list) {
    // Without a provider there is nothing to ask for indexes; the list is left as the caller
    // passed it.
    if (FData->ProviderName().empty()) return;
    // A failure to reach the provider is not reported: the caller gets whatever the list held when
    // the exception came.
    try {
        FData->GetIndexNames(list);
    } catch (const std::exception&) {
    }
}

bool TKXDClientDataSet::GetPropValue(TObject* object, const AnsiString& name, const script::ScriptArgs& args,
                                     Variant& value) {
    // The comparison is exact, so the name has to arrive in upper case. Other names go on to the
    // table class.
    if (name != "CLIENTDATASET") return TKXDTable::GetPropValue(object, name, args, value);
    value = Variant::FromObject(FData);
    return true;
}

void TKXDClientDataSet::AfterLoad() {
    // The server is set before the provider name, and both share one try block: if setting the
    // server throws, the provider name is not applied either. The base class still runs its own
    // AfterLoad in both cases.
    try {
        SetRemoteServer(DeferredText("RemoteServer"));
        SetProviderName(DeferredText("ProviderName"));
    } catch (const std::exception&) {
    }
    TKXDTable::AfterLoad();
}

void TKXDClientDataSet::SaveToStream(TStream& stream) {
    TKXDTable::SaveToStream(stream);
    KXWriteWord(stream, RemoteSectionVersion);
    KXWriteString(stream, GetRemoteServer());
    KXWriteString(stream, GetProviderName());
    KXWriteString(stream, GetCommandText());
    KXWriteInteger(stream, GetPacketRecords());
}

void TKXDClientDataSet::LoadFromStream(TStream& stream) {
    TKXDTable::LoadFromStream(stream);
    KXReadWord(stream);
    // The server may come later in the stream than this dataset, so its path and the provider name
    // wait in the deferred values. The keys must match those AfterLoad asks for.
    Deferred().SetValue("RemoteServer", Variant(KXReadString(stream)));
    Deferred().SetValue("ProviderName", Variant(KXReadString(stream)));
    // Command text and packet size refer to no other component and can be applied at once.
    SetCommandText(KXReadString(stream));
    SetPacketRecords(KXReadInteger(stream));
}

// --- registration ----------------------------------------------------------------------------

void KXRegisterRemoteComponents() {
    // The three lists run in parallel: the class, picture name and text at one position belong
    // together. The client dataset is third, hence its text 47496 comes after 47497 and 47498.
    KXRegisterAddInObjectGroup(
        "MIDAS", "KXD_MIDASPATH", kxAddInDialogControl,
        {&TKXDDCOMConnection::StaticClassInfo(), &TKXDSocketConnection::StaticClassInfo(),
         &TKXDClientDataSet::StaticClassInfo()},
        {"KXD_DCOMCONNECTIONCONTROL", "KXD_SOCKETCONNECTIONCONTROL", "KXD_CLIENTDATASETCONTROL"},
        {KXLoadText(47497), KXLoadText(47498), KXLoadText(47496)});
    script::Adapter& adapter = script::GlobalAdapter();
    // The script unit lists the same three classes as the palette group; a class added to one
    // needs adding to the other to be usable in both places.
    for (const TClassInfo* aClass :
         {&TKXDDCOMConnection::StaticClassInfo(), &TKXDSocketConnection::StaticClassInfo(),
          &TKXDClientDataSet::StaticClassInfo()})
        adapter.AddClass("KXD_midas", *aClass);
}
