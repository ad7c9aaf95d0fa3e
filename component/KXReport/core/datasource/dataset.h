#pragma once
// The report's data sources: the abstract TKXDataset through which the engine reads all its
// data, TKXUserDataset that asks its events for everything, and TKXDBDataSet over a database
// dataset of the host or of a data component.
#include "core/base/persistent.h"
#include "platform/db/dataset.h"
#include "platform/rtl/string_list.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class TKXDataset;

enum TKXRangeBegin : uint8_t { kxrbFirst, kxrbCurrent, kxrbDefault };
enum TKXRangeEnd : uint8_t { kxreLast, kxreCurrent, kxreCount, kxreDefault };

using TKXUserDatasetOnGetFieldValue =
    std::function<void(TKXDataset* Dataset, const AnsiString& FieldName, Variant& FieldValue)>;
using TKXUserDatasetOnGetFieldDisplayText =
    std::function<void(TKXDataset* Dataset, const AnsiString& FieldName, AnsiString& FieldValue)>;
using TKXUserDatasetOnGetFieldsList = std::function<void(TKXDataset* Dataset, TStrings* FieldNames)>;
using TKXCheckEOFEvent = std::function<void(TObject* Sender, bool& aEOF)>;
// The unpublished blob and null tests of the base.
using TKXFieldTestHook = std::function<void(const AnsiString& FieldName, bool& Result)>;

class TKXDataset : public TKXComponent {
    KX_CLASS(TKXDataset)
  public:
    // Joins the process-wide data-source list; the destructor leaves it.
    explicit TKXDataset(TComponent* AOwner = nullptr);
    ~TKXDataset() override;

    bool Visible() const { return FVisible; }
    void SetVisible(bool value) { FVisible = value; }
    const AnsiString& AliasName() const { return FAliasName; }
    void SetAliasName(const AnsiString& value) { FAliasName = value; }
    // Lines "field=display name"; the setter copies the lines.
    TStrings* FieldAlias() const { return FFieldAlias.get(); }
    void SetFieldAlias(TStrings* value);
    const AnsiString& DictionaryKey() const { return FDictionaryKey; }
    void SetDictionaryKey(const AnsiString& value) { FDictionaryKey = value; }
    TKXRangeBegin RangeBegin() const { return FRangeBegin; }
    void SetRangeBegin(TKXRangeBegin value) { FRangeBegin = value; }
    TKXRangeEnd RangeEnd() const { return FRangeEnd; }
    void SetRangeEnd(TKXRangeEnd value) { FRangeEnd = value; }
    int RangeEndCount() const { return FRangeEndCount; }
    void SetRangeEndCount(int value) { FRangeEndCount = value; }
    int RecordCounter() const { return FRecNo; }

    TKXUserDatasetOnGetFieldValue OnGetFieldValue;
    TKXUserDatasetOnGetFieldDisplayText OnGetFieldDisplayText;
    TKXUserDatasetOnGetFieldsList OnGetFieldsList;
    TNotifyEvent OnInit, OnFirst, OnNext, OnPrior;
    TKXCheckEOFEvent OnCheckEOF;
    TKXFieldTestHook BlobTestHook, NullTestHook;

    virtual void Open() {}
    virtual void Init();
    virtual void Exit() {}
    virtual void First();
    virtual void Last() {}
    virtual void Next();
    virtual void Prior();
    virtual bool Eof();
    // Whether the record read now is the last one, where the source tells without moving (a
    // count of records, rows read ahead); false where it cannot tell.
    virtual bool AtLastRecord();
    virtual bool Active() = 0;
    virtual void GetFieldValue(const AnsiString& FieldName, bool ConvertNulls, Variant& FieldValue) = 0;
    virtual void GetFieldDisplayText(const AnsiString& FieldName, AnsiString& FieldValue) = 0;
    virtual void GetFieldDisplayLabel(const AnsiString& FieldName, AnsiString& FieldLabel);
    virtual bool FieldIsNull(const AnsiString& FieldName);
    virtual int GetFieldWidth(const AnsiString& FieldName);
    virtual void GetFieldsList(TStrings& FieldNames) = 0;
    virtual bool IsBlobField(const AnsiString& FieldName);
    // `Target` is a picture, a string list or a stream.
    virtual void AssignBlobTo(const AnsiString& FieldName, TObject* Target);

  private:
    bool FVisible = true;
    AnsiString FAliasName;
    std::unique_ptr<TStringList> FFieldAlias;
    AnsiString FDictionaryKey;
    TKXRangeBegin FRangeBegin = kxrbFirst;
    TKXRangeEnd FRangeEnd = kxreLast;
    int FRangeEndCount = 0;
    int FRecNo = 0;
};

class TKXUserDataset : public TKXDataset {
    KX_CLASS(TKXUserDataset)
  public:
    using TKXDataset::TKXDataset;
    bool Active() override { return true; }
    void GetFieldValue(const AnsiString& FieldName, bool ConvertNulls, Variant& FieldValue) override;
    void GetFieldDisplayText(const AnsiString& FieldName, AnsiString& FieldValue) override;
    void GetFieldsList(TStrings& FieldNames) override;
    void AssignBlobTo(const AnsiString& FieldName, TObject* Target) override;
};

class TKXDBDataSet : public TKXDataset {
    KX_CLASS(TKXDBDataSet)
  public:
    explicit TKXDBDataSet(TComponent* AOwner = nullptr);
    ~TKXDBDataSet() override;

    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* value);
    bool OpenDataSet() const { return FOpenDataSet; }
    void SetOpenDataSet(bool value) { FOpenDataSet = value; }
    bool CloseDataSet() const { return FCloseDataSet; }
    void SetCloseDataSet(bool value) { FCloseDataSet = value; }
    TNotifyEvent OnOpen, OnClose;

    // The dataset; raises EDSError "Unable to open dataset <Name>" without one.
    TDataSet* GetDataSet() const;
    // Fires OnClose, then closes the dataset when CloseDataSet is on.
    void Close();

    void Open() override;
    void Init() override;
    void Exit() override;
    void First() override;
    void Last() override;
    void Next() override;
    void Prior() override;
    bool Eof() override;
    bool AtLastRecord() override;
    bool Active() override;
    void GetFieldValue(const AnsiString& FieldName, bool ConvertNulls, Variant& FieldValue) override;
    void GetFieldDisplayText(const AnsiString& FieldName, AnsiString& FieldValue) override;
    void GetFieldDisplayLabel(const AnsiString& FieldName, AnsiString& FieldLabel) override;
    bool FieldIsNull(const AnsiString& FieldName) override;
    int GetFieldWidth(const AnsiString& FieldName) override;
    void GetFieldsList(TStrings& FieldNames) override;
    bool IsBlobField(const AnsiString& FieldName) override;
    void AssignBlobTo(const AnsiString& FieldName, TObject* Target) override;

  protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

  private:
    TField* FindField(const AnsiString& FieldName) const;

    // The fields found last, by the name asked for: a build asks for the same few fields at
    // every record. An entry holds while its dataset's fields stay those it was found among.
    struct FoundField {
        AnsiString Name;
        TField* Field = nullptr;
        uint64_t Revision = 0;
    };
    mutable std::array<FoundField, 4> FFound;
    mutable size_t FFoundNext = 0;

    TDataSet* FDataSet = nullptr;
    bool FOpenDataSet = true;
    bool FCloseDataSet = false;
    std::optional<TBookmark> FBookmark; // the record current at Init
    bool FEndFlag = false;
};

// Where reading a stored blob starts: after the 8-byte header (a 16-bit 1, a 16-bit 0x0100
// and the 32-bit size of the rest) when the stream begins with one, else at 0.
int64_t KXBlobDataStart(TStream& stream);
