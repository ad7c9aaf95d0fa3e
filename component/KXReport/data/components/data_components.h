#pragma once
// The report's own data access: dataset objects placed on dialog pages that wrap a live
// dataset of a back end (ado/, remote/). The live dataset, a data source over it and the
// adapter through which the band engine reads it belong to the hidden dialog form and carry
// the object's name ("_DS" + name for the data source, "_" + name for the adapter), so the
// engine reaches the data by "KXDialogForm._" + name and links between datasets by the bare
// name. Settings that name other components are read into a deferred list and applied after
// the whole report is read; an error while applying them is swallowed for that object.
#include "core/objects/dialog_views.h"
#include "platform/db/fields.h"

#include <functional>
#include <memory>

class TDataSet;
class TDataSource;
class TKXDBDataSet;
class TKXVariables;
class TStrings;

// Kinds of query parameters.
enum : int { kxpkValue = 0, kxpkAssignFromMaster = 1 };

class TKXDDataSet : public TKXDialogComponent {
    KX_CLASS(TKXDDataSet)
  public:
    TKXDDataSet();
    ~TKXDDataSet() override;

    TDataSet* DataSet() const { return FDataSet; }
    TDataSource* DataSource() const { return FDataSource; }
    TKXDBDataSet* Adapter() const { return FAdapter; }
    // Points the data source and the adapter at the back end's dataset; a query's dataset
    // fills its parameters before each open. Called once by each back end's constructor.
    void AttachDataSet(TDataSet* dataSet);

    virtual bool GetActive() const;
    virtual void SetActive(bool value);
    virtual AnsiString GetTableName() const = 0;
    virtual AnsiString GetDatabaseName() const = 0;
    virtual void SetDatabaseName(const AnsiString& name) = 0;

    void NameChanged() override;
    void AfterLoad() override;
    // The fields editor on the closed live dataset, which is then put back as it was.
    void ShowEditor() override;
    // Adds the data preview command.
    void DefinePopupMenu(QMenu& menu) override;
    // "DATASET" answers the live dataset.
    bool GetPropValue(TObject* object, const AnsiString& name, const script::ScriptArgs& args,
                      Variant& value) override;

  protected:
    // Settings read from the stream, applied by AfterLoad.
    TKXVariables& Deferred() const { return *FDeferred; }
    // The deferred value of that name as text, boolean or integer.
    AnsiString DeferredText(const char* name) const;
    bool DeferredFlag(const char* name) const;
    int DeferredInt(const AnsiString& name) const;

  private:
    std::unique_ptr<TKXVariables> FDeferred;
    TDataSet* FDataSet = nullptr;
    TDataSource* FDataSource = nullptr;
    TKXDBDataSet* FAdapter = nullptr;
    TComponent* FHiddenForm = nullptr; // the hidden form the live parts were made on
};

class TKXDTable : public TKXDDataSet {
    KX_CLASS(TKXDTable)
  public:
    virtual void SetTableName(const AnsiString& name) = 0;
    virtual AnsiString GetFilter() const = 0;
    virtual void SetFilter(const AnsiString& text) = 0;
    virtual AnsiString GetIndexName() const = 0;
    virtual void SetIndexName(const AnsiString& name) = 0;
    virtual AnsiString GetIndexFieldNames() const = 0;
    virtual void SetIndexFieldNames(const AnsiString& names) = 0;
    virtual AnsiString GetMasterFields() const = 0;
    virtual void SetMasterFields(const AnsiString& names) = 0;
    virtual AnsiString GetMasterSource() const = 0;
    virtual void SetMasterSource(const AnsiString& name) = 0;
    virtual void GetIndexNames(TStrings& list) = 0;

    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    void AfterLoad() override;
};

class TKXDQuery : public TKXDDataSet {
    KX_CLASS(TKXDQuery)
  public:
    TKXDQuery();
    ~TKXDQuery() override;

    bool UseSqlBuilder = true;
    // Exists so that the inspector shows a row whose button opens the parameter dialog.
    AnsiString Parameters;
    // The query builder's design of the statement.
    TStrings& BuilderDesign() const { return *FDesign; }

    virtual AnsiString GetFilter() const = 0;
    virtual void SetFilter(const AnsiString& text) = 0;
    virtual AnsiString GetDataSource() const = 0;
    virtual void SetDataSource(const AnsiString& name) = 0;
    virtual void GetDatabaseNames(TStrings& list) = 0;
    virtual int GetParamCount() const = 0;
    virtual AnsiString GetSQL() const = 0;
    virtual void SetSQL(const AnsiString& text) = 0;
    virtual AnsiString GetParamName(int index) const = 0;
    virtual TFieldType GetParamType(int index) const = 0;
    virtual void SetParamType(int index, TFieldType type) = 0;
    virtual int GetParamKind(int index) const = 0;
    virtual void SetParamKind(int index, int kind) = 0;
    virtual AnsiString GetParamText(int index) const = 0;
    virtual void SetParamText(int index, const AnsiString& text) = 0;
    virtual Variant GetParamValue(int index) const = 0;
    virtual void SetParamValue(int index, const Variant& value) = 0;
    virtual void GetTableNames(const AnsiString& connection, TStrings& list) = 0;
    virtual void GetTableFieldNames(const AnsiString& connection, const AnsiString& table,
                                    TStrings& list) = 0;

    // The first parameter of that name ignoring case; -1 when none.
    int IndexOfParam(const AnsiString& name) const;
    // The live dataset's BeforeOpen: value parameters get their expression's value while the
    // report is built, or a placeholder by type while it is designed.
    void FillParamsBeforeOpen();

    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    void AfterLoad() override;
    // Closes the query, so that each build opens it afresh with its parameters.
    void Prepare() override;

  protected:
    // Expression texts of value parameters by parameter name, kept by the back end.
    TKXVariables& ParamTexts() const { return *FParamTexts; }

  private:
    std::unique_ptr<TStrings> FDesign;
    std::unique_ptr<TKXVariables> FParamTexts;
    int FStoredParamCount = 0;
};

// The dataset dialogs of the designer, set when the editors are registered: the fields editor
// (true on its OK) and the data preview over a data source of an open dataset.
struct TKXDDataSetDialogs {
    std::function<bool(TDataSet& dataSet)> FieldsEditor;
    std::function<void(TDataSource& dataSource)> Preview;
};
TKXDDataSetDialogs& KXDDataSetDialogs();

// The name of the dataset behind the data source, with its owner's name and "." in front when
// that owner is not `owner`; empty without a data source or dataset.
AnsiString KXDDataSetPath(const TComponent* owner, const TDataSource* dataSource);
// The first data source of any form, as seen from `owner`, whose dataset is `dataSet`.
TDataSource* KXDFindDataSource(const TComponent* owner, const TDataSet* dataSet);
// The dataset's field definition of that name, ignoring case; null when none.
const TFieldDef* KXDFindFieldDef(TDataSet& dataSet, const AnsiString& name);

// The back ends' shared steps, all seen from the hidden form: a component's name with its
// owner's name and "." in front when that owner is another; the data source of the dataset a
// name resolves to (none when it names no dataset); and a filter text set on a closed dataset,
// filtering exactly when the text is not empty.
AnsiString KXDComponentPath(const TComponent* component);
TDataSource* KXDMasterDataSource(const AnsiString& name);
void KXDSetFilterText(TDataSet& dataSet, const AnsiString& text);

// The field type of a stored parameter type index, and the index stored for a field type.
TFieldType KXDParamTypeOfIndex(uint8_t index);
uint8_t KXDIndexOfParamType(TFieldType type);

// The script unit "KXD_DBWrap".
void KXRegisterDataComponentScript();
