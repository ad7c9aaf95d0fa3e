#pragma once
// The report's remote-data objects: connections to application servers over DCOM or a socket
// server, and a client dataset that takes its rows from a provider of such a server. No such
// servers exist on this system: the objects keep, store and edit every setting, and opening
// the client dataset raises the platform's "not available" error, which loading swallows.
#include "data/components/data_components.h"

class TClientDataSet;
class TCustomRemoteServer;
class TDCOMConnection;
class TSocketConnection;

// What both connection objects share: the live connection and the deferred object broker.
class TKXDRemoteConnection : public TKXDialogComponent {
    KX_CLASS(TKXDRemoteConnection)
  public:
    ~TKXDRemoteConnection() override;
    TCustomRemoteServer& Server() const { return *FServer; }

    bool GetConnected() const;
    void SetConnected(bool value);
    bool GetLoginPrompt() const;
    void SetLoginPrompt(bool value);
    AnsiString GetServerGUID() const;
    void SetServerGUID(const AnsiString& value);
    AnsiString GetServerName() const;
    void SetServerName(const AnsiString& value);
    // An object broker's path from the hidden form; a name of anything else changes nothing.
    AnsiString GetObjectBroker() const;
    void SetObjectBroker(const AnsiString& name);

    void NameChanged() override;
    void AfterLoad() override;

  protected:
    explicit TKXDRemoteConnection(TCustomRemoteServer* server);
    AnsiString FStoredBroker; // read from the stream, applied by AfterLoad

  private:
    TCustomRemoteServer* FServer;
    TComponent* FHiddenForm;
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

class TKXDClientDataSet : public TKXDTable {
    KX_CLASS(TKXDClientDataSet)
  public:
    TKXDClientDataSet();
    TClientDataSet& Client() const { return *FClient; }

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
    AnsiString GetFilter() const override;
    void SetFilter(const AnsiString& text) override;
    AnsiString GetIndexName() const override;
    void SetIndexName(const AnsiString& name) override;
    AnsiString GetIndexFieldNames() const override;
    void SetIndexFieldNames(const AnsiString& names) override;
    AnsiString GetMasterFields() const override;
    void SetMasterFields(const AnsiString& names) override;
    AnsiString GetMasterSource() const override;
    void SetMasterSource(const AnsiString& name) override;
    void GetIndexNames(TStrings& list) override;

    // "CLIENTDATASET" answers the live client dataset.
    bool GetPropValue(TObject* object, const AnsiString& name, const script::ScriptArgs& args,
                      Variant& value) override;
    void AfterLoad() override;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

  private:
    TClientDataSet* FClient;
};

// The palette group "MIDAS", the inspector editors and the script unit "KXD_midas".
void KXRegisterRemoteComponents();
