#pragma once
// The class library's remote-data classes: connections to application servers (over DCOM or
// a socket server), object brokers, and the client dataset that takes its rows from a
// provider of such a server. No application servers exist on this system: the classes keep
// every setting, list no servers, providers or indexes, and connecting raises an error that
// says so, so layouts that hold them load, store and build with the rest.
#include "platform/db/dataset.h"
#include "platform/rtl/string_list.h"

// Chooses among the servers that offer an application server; nothing more is used of it.
class TCustomObjectBroker : public TComponent {
    KX_CLASS(TCustomObjectBroker)
  public:
    using TComponent::TComponent;
};

class TCustomRemoteServer : public TComponent {
    KX_CLASS(TCustomRemoteServer)
  public:
    using TComponent::TComponent;
    ~TCustomRemoteServer() override;
    // Raises EDatabaseError when set to true.
    bool Connected() const { return false; }
    void SetConnected(bool value);
    bool LoginPrompt() const { return FLoginPrompt; }
    void SetLoginPrompt(bool value) { FLoginPrompt = value; }
    const AnsiString& ServerGUID() const { return FServerGUID; }
    void SetServerGUID(const AnsiString& value) { FServerGUID = value; }
    const AnsiString& ServerName() const { return FServerName; }
    void SetServerName(const AnsiString& value) { FServerName = value; }
    // Borrowed; cleared when the broker goes.
    TCustomObjectBroker* ObjectBroker() const { return FObjectBroker; }
    void SetObjectBroker(TCustomObjectBroker* value);
    // The providers the server offers: none here.
    void GetProviderNames(TStrings& list) { list.Clear(); }

  protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

  private:
    bool FLoginPrompt = false;
    AnsiString FServerGUID;
    AnsiString FServerName;
    TCustomObjectBroker* FObjectBroker = nullptr;
};

class TDCOMConnection : public TCustomRemoteServer {
    KX_CLASS(TDCOMConnection)
  public:
    using TCustomRemoteServer::TCustomRemoteServer;
    const AnsiString& ComputerName() const { return FComputerName; }
    void SetComputerName(const AnsiString& value) { FComputerName = value; }

  private:
    AnsiString FComputerName;
};

class TSocketConnection : public TCustomRemoteServer {
    KX_CLASS(TSocketConnection)
  public:
    using TCustomRemoteServer::TCustomRemoteServer;
    const AnsiString& Address() const { return FAddress; }
    void SetAddress(const AnsiString& value) { FAddress = value; }
    const AnsiString& Host() const { return FHost; }
    void SetHost(const AnsiString& value) { FHost = value; }
    const AnsiString& InterceptGUID() const { return FInterceptGUID; }
    void SetInterceptGUID(const AnsiString& value) { FInterceptGUID = value; }
    int Port() const { return FPort; }
    void SetPort(int value) { FPort = value; }
    // The application servers the host's socket server offers, as an array of names, or Null
    // when it answers none: always Null here.
    Variant GetServerList() { return Variant::Null(); }

  private:
    AnsiString FAddress;
    AnsiString FHost;
    AnsiString FInterceptGUID;
    int FPort = 211;
};

class TClientDataSet : public TDataSet {
    KX_CLASS(TClientDataSet)
  public:
    using TDataSet::TDataSet;
    ~TClientDataSet() override;
    // Borrowed; cleared when the server goes.
    TCustomRemoteServer* RemoteServer() const { return FRemoteServer; }
    void SetRemoteServer(TCustomRemoteServer* value);
    const AnsiString& ProviderName() const { return FProviderName; }
    void SetProviderName(const AnsiString& value) { FProviderName = value; }
    const AnsiString& CommandText() const { return FCommandText; }
    void SetCommandText(const AnsiString& value) { FCommandText = value; }
    int PacketRecords() const { return FPacketRecords; }
    void SetPacketRecords(int value) { FPacketRecords = value; }
    const AnsiString& IndexName() const { return FIndexName; }
    void SetIndexName(const AnsiString& value) { FIndexName = value; }
    // The provider's indexes: none here.
    void GetIndexNames(TStrings& list) { list.Clear(); }

  protected:
    // Connects the remote server, which raises; without one the dataset has no provider.
    void InternalInitFieldDefs() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

  private:
    TCustomRemoteServer* FRemoteServer = nullptr;
    AnsiString FProviderName;
    AnsiString FCommandText;
    int FPacketRecords = -1;
    AnsiString FIndexName;
};
