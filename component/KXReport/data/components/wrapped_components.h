#pragma once
// What the report's connection and table objects share when each wraps one live component of
// the hidden dialog form: the connection's Connected and LoginPrompt settings and its end with
// the object, and the table's filter, index and master-detail settings.
#include "core/base/application.h"
#include "data/components/data_components.h"

// A connection object over the live connection `TLive` (connected state, login prompt,
// SetName). The live connection goes with the object unless the hidden form it was made on
// has been replaced since, which then owns it.
template <class TLive> class TKXDConnectionOf : public TKXDialogComponent {
  public:
    ~TKXDConnectionOf() override {
        WrappedComponent = nullptr;
        if (!FHiddenForm || FHiddenForm == KXDialogForm) delete FConnection;
    }

    bool GetConnected() const { return FConnection->Connected(); }
    void SetConnected(bool value) { FConnection->SetConnected(value); }
    bool GetLoginPrompt() const { return FConnection->LoginPrompt(); }
    void SetLoginPrompt(bool value) { FConnection->SetLoginPrompt(value); }

    void NameChanged() override { FConnection->SetName(Name()); }

  protected:
    explicit TKXDConnectionOf(TLive* connection) : FConnection(connection), FHiddenForm(KXDialogForm) {
        WrappedComponent = connection;
    }

    TLive* FConnection;

  private:
    TComponent* FHiddenForm;
};

// A table object over the live data set `TLive`, which keeps an index name besides the data
// set's filter, index fields and master link.
template <class TLive> class TKXDTableOf : public TKXDTable {
  public:
    AnsiString GetFilter() const override { return FData->Filter(); }
    void SetFilter(const AnsiString& text) override { KXDSetFilterText(*FData, text); }
    AnsiString GetIndexName() const override { return FData->IndexName(); }
    void SetIndexName(const AnsiString& name) override { FData->SetIndexName(name); }
    AnsiString GetIndexFieldNames() const override { return FData->IndexFieldNames(); }
    void SetIndexFieldNames(const AnsiString& names) override { FData->SetIndexFieldNames(names); }
    AnsiString GetMasterFields() const override { return FData->MasterFields(); }
    void SetMasterFields(const AnsiString& names) override { FData->SetMasterFields(names); }
    AnsiString GetMasterSource() const override {
        return KXDDataSetPath(KXDialogForm, FData->MasterSource());
    }
    void SetMasterSource(const AnsiString& name) override {
        FData->SetMasterSource(KXDMasterDataSource(name));
    }

  protected:
    explicit TKXDTableOf(TLive* data) : FData(data) {
        AttachDataSet(data);
        WrappedComponent = data;
    }

    TLive* FData;
};
