#pragma once
// The class library's dataset: a cursor over rows with fields, bookmarks, filters, master and
// detail links and editing, and the data source that connects a dataset to its users.
//
// Rows are cached client-side, as the class library's client cursors are: a descendant fills the
// cache when it opens (InternalOpen), or as the rows are asked for (InternalFetch), and the
// cursor, filters, links and bookmarks work on the cached rows. A dataset that reads on demand
// reads only as far as its users go: moving forward, a row number or a search reads up to the
// row wanted, while the count, the last row, appending and a lookup that finds nothing read the
// rest. Rows that stop coming (EDataFetchError) stop every reader that needs a row past them,
// until the dataset closes.
#include "platform/db/fields.h"
#include "platform/db/row_store.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

#include <cstdint>
#include <initializer_list>
#include <memory>

class TDataSet;
class TDataSource;
class TFilterExpression;

// Rows stopped coming: the database reported an error part way through a result, or a value
// of a row could not be read as its field's kind. The rows read before it are no whole data
// set, so whoever reads one must stop and say so. The message names the data set when it has
// a name (a caller that knows it by another may name it anew), how many rows came or, for a
// value, its row and field, and the driver's or the conversion's own text on a detail line.
class EDataFetchError : public EDatabaseError {
  public:
    EDataFetchError(const TDataSet* dataSet, AnsiString dataSetName, int rowsRead, AnsiString detail,
                    AnsiString fieldName = {});
    const char* ClassName() const override { return "EDataFetchError"; }
    // The dataset whose rows stopped (only to tell it from others; it may be gone).
    const TDataSet* DataSet() const { return FDataSet; }
    const AnsiString& DataSetName() const { return FDataSetName; }
    int RowsRead() const { return FRowsRead; }
    const AnsiString& Detail() const { return FDetail; }
    // The field whose value in the row after those read could not be read; empty when the
    // database failed.
    const AnsiString& FieldName() const { return FFieldName; }
    // The same failure, naming the data set `name`.
    EDataFetchError Named(const AnsiString& name) const {
        return EDataFetchError(FDataSet, name, FRowsRead, FDetail, FFieldName);
    }

  private:
    const TDataSet* FDataSet;
    AnsiString FDataSetName;
    int FRowsRead = 0;
    AnsiString FDetail;
    AnsiString FFieldName;
};

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

enum TLocateOption { loCaseInsensitive, loPartialKey };
using TLocateOptions = uint32_t; // a set of TLocateOption

enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

// A bookmark names one cached row for as long as the row lives; a default one names none.
struct TBookmark {
    int64_t RowId = 0;
    bool IsValid() const { return RowId != 0; }
    bool operator==(const TBookmark&) const = default;
};

class TDataSet;
using TDataSetNotifyEvent = std::function<void(TDataSet* DataSet)>;
using TFilterRecordEvent = std::function<void(TDataSet* DataSet, bool& Accept)>;

class TDataSet : public TComponent {
    KX_CLASS(TDataSet)
  public:
    explicit TDataSet(TComponent* AOwner = nullptr);
    ~TDataSet() override;

    // --- opening --------------------------------------------------------------------------
    bool Active() const { return FState != dsInactive; }
    void SetActive(bool value);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    TDataSetState State() const { return FState; }

    // --- navigation -----------------------------------------------------------------------
    void First();
    void Last();
    void Next();
    void Prior();
    // Moves up to `distance` rows, stopping at the ends (which sets Bof or Eof); returns the
    // rows actually moved, negative when backwards.
    int MoveBy(int distance);
    bool Bof() const { return FBof; }
    bool Eof() const { return FEof; }
    bool IsEmpty() const;
    int RecordCount() const; // the rows the filter and the master link let through
    // The rows of RecordCount read so far, without reading more: what a control can show of
    // rows that stopped coming.
    int FetchedRecordCount() const { return static_cast<int>(FView.size()); }
    // The rows stopped coming while they were read; closing the dataset forgets it.
    bool FetchFailed() const { return FSupply == TRowSupply::Failed; }
    int RecNo() const; // 1-based, 0 without rows
    void SetRecNo(int value);
    // Whether a row follows the current one: reads ahead as far as that row, no further.
    bool HasRowAfter() const { return Active() && !FEof && ReadView(size_t(FCursor + 2)); }

    // --- fields ---------------------------------------------------------------------------
    // Field objects exist while the dataset is open; their definitions also while it is closed.
    int FieldCount() const { return static_cast<int>(FFields.size()); }
    TField* Fields(int index) const;
    TField* FindField(std::string_view fieldName) const; // ignoring case; null when absent
    // A stamp that changes whenever the fields are made or dropped, and that no other dataset
    // has had: a field found under it stays alive while the stamp does.
    uint64_t FieldsRevision() const { return FFieldsRevision; }
    // Raises EDatabaseError "Field '<name>' not found".
    TField* FieldByName(std::string_view fieldName) const;
    TFieldDefs& FieldDefs() { return FFieldDefs; }
    void GetFieldNames(class TStrings& list) const;

    // --- persistent fields ----------------------------------------------------------------
    // While there are any, an open dataset has exactly these fields, in this order; a data
    // field whose column is missing keeps the dataset from opening. Changing them needs the
    // dataset closed; names are unique ignoring case and not empty (EDatabaseError otherwise).
    const std::vector<TPersistentField>& PersistentFields() const { return FPersistent; }
    int IndexOfPersistentField(std::string_view name) const; // ignoring case, -1 when absent
    void AddPersistentField(const TPersistentField& field);
    void ChangePersistentField(int index, const TPersistentField& field);
    void RemovePersistentField(std::string_view name);
    // A lookup field's value for the current row: the lookup dataset's result field in its
    // first row whose lookup key fields equal the key fields' values, without moving it; Null
    // when the lookup dataset is closed or has no such row.
    Variant LookupFieldValue(const TPersistentField& field) const;

    // --- bookmarks ------------------------------------------------------------------------
    TBookmark GetBookmark() const; // of the current row; invalid without one
    // Raises EDatabaseError "Record not found" when the row is gone or filtered out.
    void GotoBookmark(const TBookmark& bookmark);
    bool BookmarkValid(const TBookmark& bookmark) const;
    void FreeBookmark(TBookmark& bookmark) { bookmark = {}; }

    // --- searching and filtering ----------------------------------------------------------
    // `keyFields` separated by ";"; `keyValues` one value or an array with one per field.
    // Moves to the first matching row and answers true; otherwise stays and answers false.
    bool Locate(std::string_view keyFields, const Variant& keyValues, TLocateOptions options);
    bool Filtered() const { return FFiltered; }
    void SetFiltered(bool value);
    TFilterRecordEvent OnFilterRecord;
    // A filter text (filter_text.h) that rows must meet while Filtered is on, besides
    // OnFilterRecord. A closed or unfiltered dataset keeps any text and raises EDatabaseError
    // when it filters by a text it cannot read; an open, filtered one raises at once for such
    // a text, or one naming a missing field, and keeps the old one.
    const AnsiString& Filter() const { return FFilter; }
    void SetFilter(const AnsiString& value);

    // --- master and detail ----------------------------------------------------------------
    // Rows whose detail fields (IndexFieldNames, else the master field names) equal the master
    // dataset's current values of MasterFields; follows the master as it moves.
    TDataSource* MasterSource() const { return FMasterSource; }
    void SetMasterSource(TDataSource* value);
    const AnsiString& MasterFields() const { return FMasterFields; }
    void SetMasterFields(const AnsiString& value);
    const AnsiString& IndexFieldNames() const { return FIndexFieldNames; }
    void SetIndexFieldNames(const AnsiString& value);

    // --- editing --------------------------------------------------------------------------
    void Append();
    // Appends a row with the given values (in field order) and posts it.
    void AppendRecord(std::initializer_list<Variant> values);
    void Edit();
    void Post();
    void Cancel();
    void Delete();

    // --- blobs ----------------------------------------------------------------------------
    // A stream over the field's bytes. A writing stream stores its content into the field when
    // it is destroyed (the dataset must be in edit or insert state).
    std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode);

    // --- controls -------------------------------------------------------------------------
    // While disabled, data sources hear nothing; enabling tells them the record changed.
    void DisableControls() { ++FDisableCount; }
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }

    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeScroll, AfterScroll;
    TDataSetNotifyEvent OnNewRecord, BeforePost, AfterPost;

    // Used by the fields: the current value of a column, and a write to it.
    Variant FieldValue(int index) const;
    // The value of a field in the row at a 1-based position of the rows the filter lets
    // through, without moving the cursor (for controls that show many rows); Null outside.
    Variant RowFieldValue(int recNo, const TField& field) const;
    void SetFieldValue(int index, const Variant& value);

  protected:
    // Describes the columns in FieldDefs; may run while closed.
    virtual void InternalInitFieldDefs() {}
    // Fills the row cache (AddCachedRow) after the field definitions are known, or makes ready
    // to read the rows as they are asked for.
    virtual void InternalOpen() {}
    // Reads up to `count` more rows into the cache (AddCachedRow); answers false once every row
    // is read. Raises EDataFetchError when the rows stop coming. A dataset that filled its
    // cache when it opened has nothing more to read.
    virtual bool InternalFetch(int /*count*/) { return false; }
    // Reads the rows not yet read, keeping a failure for the reader that will need those rows.
    void ReadRemainingRows() noexcept;
    // The rows of a dataset that keeps no data of its own are dropped here.
    virtual void InternalClose() {}
    // A new or changed row is about to be kept; datasets that can't store it raise.
    virtual void InternalPost(const std::vector<Variant>& values, bool inserting);
    virtual void InternalDelete(const std::vector<Variant>& values);
    // The master moved: by default the cached rows are filtered again.
    virtual void MasterChanged();

    void AddCachedRow(std::vector<Variant> values) { KeepRow(values); }
    // Keeps a row read; `values` stays the caller's, to be filled again for the next row.
    void KeepRow(std::vector<Variant>& values);
    void ClearCachedRows();
    void CheckActive() const;
    void Notification(TComponent* AComponent, TOperation Operation) override;

  private:
    friend class TDataSource;
    friend class TFieldDefs;

    void CreateFields();
    void CheckPersistentField(const TPersistentField& field, int index) const;
    int DataColumn(std::string_view fieldName) const;
    TField* FieldOfColumn(int column) const; // null when no field reads it
    Variant LookupInRow(const TPersistentField& field, const std::vector<Variant>& row) const;
    bool RowAccepted(size_t rowIndex);
    void RebuildView();
    // Reads rows until the view holds `count` of them or every row is read; true when it holds
    // them. Raises the fetch error when the rows stopped coming before.
    bool ReadView(size_t count) const;
    void ReadAllRows() const { ReadView(SIZE_MAX); }
    void FetchRows(size_t wanted);
    void MoveTo(int cursor);
    void DataChanged();
    void CheckBrowseMode();
    const std::vector<Variant>* CurrentRow() const;
    std::vector<Variant> MasterKey() const;

    TDataSetState FState = dsInactive;
    TFieldDefs FFieldDefs;
    std::vector<std::unique_ptr<TField>> FFields;
    uint64_t FFieldsRevision = 0;
    void DropFields();
    std::vector<TPersistentField> FPersistent;
    TRowStore FRows;
    std::vector<size_t> FView; // indices into FRows, in order
    // The current row's values as last read from FRows, for the fields that read them.
    mutable std::vector<Variant> FCurrentValues;
    mutable size_t FCurrentRow = SIZE_MAX;
    mutable uint64_t FCurrentVersion = 0;
    enum class TRowSupply { Complete, More, Failed };
    TRowSupply FSupply = TRowSupply::Complete;
    std::unique_ptr<EDataFetchError> FFetchError; // why the rows stopped coming
    bool FFetching = false;
    int FCursor = -1;
    bool FBof = true;
    bool FEof = true;
    int64_t FNextRowId = 1;
    std::vector<Variant> FEditBuffer;
    const std::vector<Variant>* FFilterRow = nullptr; // the row a filter handler sees
    bool FFiltered = false;
    AnsiString FFilter;
    std::shared_ptr<const TFilterExpression> FFilterExpression;
    TDataSource* FMasterSource = nullptr;
    AnsiString FMasterFields;
    AnsiString FIndexFieldNames;
    int FDisableCount = 0;
    std::vector<TDataSource*> FDataSources; // the sources over this dataset
};

// What a data-aware control hears from its data source besides the source's own events.
class TDataLink {
  public:
    virtual ~TDataLink();
    TDataSource* DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource* value);
    // The record, the rows or the dataset changed.
    virtual void DataChanged() {}
    // The dataset opened, closed, changed state or was replaced.
    virtual void StateChanged() {}

  private:
    friend class TDataSource;
    TDataSource* FDataSource = nullptr;
};

class TDataSource : public TComponent {
    KX_CLASS(TDataSource)
  public:
    explicit TDataSource(TComponent* AOwner = nullptr);
    ~TDataSource() override;
    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* value);
    TDataSetState State() const { return FDataSet ? FDataSet->State() : dsInactive; }

    // `Field` is null when the whole record changed.
    std::function<void(TObject* Sender, TField* Field)> OnDataChange;
    TNotifyEvent OnStateChange;

  protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

  private:
    friend class TDataSet;
    friend class TDataLink;
    void DataChanged();
    void StateChanged();

    TDataSet* FDataSet = nullptr;
    std::vector<TDataSet*> FDetails;
    std::vector<TDataLink*> FLinks;
};
