#pragma once
// The report's remote-data objects: connections to application servers over DCOM or a socket
// server, and a client dataset that takes its rows from a provider of such a server. No such
// servers exist on this system: the objects keep, store and edit every setting, and opening
// the client dataset raises the platform's "not available" error, which loading swallows.
#include "data/components/wrapped_components.h"
#include "platform/db/remote_data.h"

// What both connection objects share: the live connection and the deferred object broker.
class TKXDRemoteConnection : public TKXDConnectionOf<TCustomRemoteServer> {
    KX_CLASS(TKXDRemoteConnection)
  public:
    TCustomRemoteServer& Server() const { return *FConnection; }

    AnsiString GetServerGUID() const;
    void SetServerGUID(const AnsiString& value);
    AnsiString GetServerName() const;
    void SetServerName(const AnsiString& value);
    // An object broker's path from the hidden form; a name of anything else changes nothing.
    AnsiString GetObjectBroker() const;
    void SetObjectBroker(const AnsiString& name);

    void AfterLoad() override;

  protected:
    explicit TKXDRemoteConnection(TCustomRemoteServer* server);
    AnsiString FStoredBroker; // read from the stream, applied by AfterLoad
};

class TKXDDCOMConnection : public TKXDRemoteConnection {
    KX_CLASS(TKXDDCOMConnection)
  public:
    TKXDDCOMConnection();
    TDCOMConnection* DCOMConnection() const;
    AnsiString GetComputerName() const;
    void SetComputerName(const AnsiString& value);

    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
};

class TKXDSocketConnection : public TKXDRemoteConnection {
    KX_CLASS(TKXDSocketConnection)
  public:
    TKXDSocketConnection();
    TSocketConnection* SocketConnection() const;
    AnsiString GetAddress() const;
    void SetAddress(const AnsiString& value);
    AnsiString GetHost() const;
    void SetHost(const AnsiString& value);
    AnsiString GetInterceptGUID() const;
    void SetInterceptGUID(const AnsiString& value);
    int GetPort() const;
    void SetPort(int value);

    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
};

class TKXDClientDataSet : public TKXDTableOf<TClientDataSet> {
    KX_CLASS(TKXDClientDataSet)
  public:
    TKXDClientDataSet();
    TClientDataSet& Client() const { return *FData; }

    // The path of the remote server from the hidden form. Setting closes the dataset and takes
    // a DCOM or socket connection of that name; any other name changes nothing.
    AnsiString GetRemoteServer() const;
    void SetRemoteServer(const AnsiString& name);
    AnsiString GetProviderName() const;
    void SetProviderName(const AnsiString& name);
    AnsiString GetCommandText() const;
    void SetCommandText(const AnsiString& text);
    int GetPacketRecords() const;
    void SetPacketRecords(int value);

    // The data comes from the provider: no table or database names.
    AnsiString GetTableName() const override { return {}; }
    void SetTableName(const AnsiString&) override {}
    AnsiString GetDatabaseName() const override { return {}; }
    void SetDatabaseName(const AnsiString&) override {}
    // Closes the dataset first.
    void SetIndexName(const AnsiString& name) override;
    void GetIndexNames(TStrings& list) override;

    // "CLIENTDATASET" answers the live client dataset.
    bool GetPropValue(TObject* object, const AnsiString& name, const script::ScriptArgs& args,
                      Variant& value) override;
    void AfterLoad() override;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
};

// The palette group "MIDAS", the inspector editors and the script unit "KXD_midas".
void KXRegisterRemoteComponents();
