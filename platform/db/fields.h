#pragma once
// The class library's fields: one object per column of a dataset, reading and writing the
// dataset's current record, with the typed accessors, display texts and display attributes
// that reports and grids use; and the field definitions a dataset knows before it is opened.
#include "platform/rtl/component.h"
#include "platform/rtl/variant.h"

#include <functional>
#include <memory>
#include <vector>

class TDataSet;
class TStream;

// In the class library's order: code that stores or compares field types relies on it.
enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
    ftTypedBinary,
    ftCursor,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftADT,
    ftArray,
    ftReference,
    ftDataSet,
    ftOraBlob,
    ftOraClob,
    ftVariant,
    ftInterface,
    ftIDispatch,
    ftGuid,
    ftTimeStamp,
    ftFMTBcd
};

// The blob and memo kinds (blob, memo, graphic, formatted memo, OLE, typed binary, Oracle).
bool IsBlobFieldType(TFieldType type);
// The number kinds: integers of every size, floats, currency and binary-coded decimals.
bool IsNumberFieldType(TFieldType type);

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// --- field definitions -----------------------------------------------------------------------

struct TFieldDef {
    AnsiString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
    bool Required = false;
};

class TFieldDefs {
  public:
    explicit TFieldDefs(TDataSet* dataSet) : FDataSet(dataSet) {}
    int Count() const { return static_cast<int>(FItems.size()); }
    const TFieldDef& Items(int index) const;
    void Add(const AnsiString& name, TFieldType dataType, int size = 0, bool required = false);
    void Clear() { FItems.clear(); }
    int IndexOf(std::string_view name) const; // ignoring case, -1 when absent
    // Asks the dataset to describe its columns again (without fetching rows).
    void Update();

  private:
    TDataSet* FDataSet;
    std::vector<TFieldDef> FItems;
};

// A field chosen at design time, kept by its dataset while closed. A data field reads the
// column of its name; a lookup field shows the result field of the row of another dataset whose
// lookup key fields equal this dataset's key fields (field lists separated by ";").
struct TPersistentField {
    AnsiString FieldName;
    TFieldType DataType = ftString;
    int Size = 0;
    bool Lookup = false;
    TDataSet* LookupDataSet = nullptr;
    AnsiString KeyFields;
    AnsiString LookupKeyFields;
    AnsiString LookupResultField;
};

// --- fields ----------------------------------------------------------------------------------

class TField;
// A handler that computes the field's text itself; `DisplayText` is true for display, false
// for editing.
using TFieldGetTextEvent = std::function<void(TField* Sender, AnsiString& Text, bool DisplayText)>;

class TField : public TComponent {
    KX_CLASS(TField)
  public:
    TField(TDataSet* dataSet, const TFieldDef& def, int index);

    TDataSet* DataSet() const { return FDataSet; }
    const AnsiString& FieldName() const { return FFieldName; }
    TFieldType DataType() const { return FDataType; }
    int Size() const { return FSize; }
    int Index() const { return FIndex; } // the column; -1 for a lookup field
    bool Required() const { return FRequired; }
    // The lookup settings of a lookup field; null for a data field.
    const TPersistentField* LookupDef() const { return FLookup.get(); }
    void SetLookupDef(const TPersistentField& def);

    // The value of the dataset's current record, Null when it has none.
    Variant Value() const { return AsVariant(); }
    void SetValue(const Variant& value) { SetAsVariant(value); }
    bool IsNull() const;
    void Clear() { SetAsVariant(Variant::Null()); }

    // Null reads as 0, "" or false. Conversions that fail raise EConvertError or EVariantError.
    virtual Variant AsVariant() const;
    virtual AnsiString AsString() const;
    virtual int32_t AsInteger() const;
    virtual double AsFloat() const;
    virtual ::Currency AsCurrency() const;
    virtual TDateTime AsDateTime() const;
    virtual bool AsBoolean() const;
    // Writing needs the dataset in edit or insert state; the value is converted to the field's
    // kind first.
    void SetAsVariant(const Variant& value);
    void SetAsString(const AnsiString& value) { SetAsVariant(Variant(value)); }
    void SetAsInteger(int32_t value) { SetAsVariant(Variant(value)); }
    void SetAsFloat(double value) { SetAsVariant(Variant(value)); }
    void SetAsDateTime(TDateTime value) { SetAsVariant(Variant::FromDate(value)); }
    void SetAsBoolean(bool value) { SetAsVariant(Variant(value)); }

    // The text for display and for editing; OnGetText, when assigned, decides both.
    AnsiString DisplayText() const { return GetText(true); }
    AnsiString Text() const { return GetText(false); }
    TFieldGetTextEvent OnGetText;

    const AnsiString& DisplayLabel() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }
    void SetDisplayLabel(const AnsiString& value) { FDisplayLabel = value; }
    int DisplayWidth() const { return FDisplayWidth > 0 ? FDisplayWidth : DefaultWidth(); }
    void SetDisplayWidth(int value) { FDisplayWidth = value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool value) { FVisible = value; }
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value) { FAlignment = value; }
    // Numbers: a FormatFloat pattern; dates and times: a FormatDateTime pattern.
    const AnsiString& DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const AnsiString& value) { FDisplayFormat = value; }
    // Booleans: "True text;False text".
    const AnsiString& DisplayValues() const { return FDisplayValues; }
    void SetDisplayValues(const AnsiString& value) { FDisplayValues = value; }
    // Currency and money columns show the currency format when DisplayFormat is empty.
    bool Currency() const { return FCurrency; }
    void SetCurrency(bool value) { FCurrency = value; }

    virtual bool IsBlob() const { return false; }

  protected:
    Variant RawValue() const;
    virtual Variant Normalize(const Variant& value) const;
    virtual AnsiString FormatText(const Variant& value, bool display) const;
    virtual int DefaultWidth() const { return 10; }
    AnsiString GetText(bool display) const;

  private:
    Variant LookupValue() const;

    TDataSet* FDataSet;
    std::unique_ptr<TPersistentField> FLookup;
    AnsiString FFieldName;
    TFieldType FDataType;
    int FSize;
    int FIndex;
    bool FRequired;
    AnsiString FDisplayLabel;
    int FDisplayWidth = 0;
    bool FVisible = true;
    TAlignment FAlignment = taLeftJustify;
    AnsiString FDisplayFormat;
    AnsiString FDisplayValues = "True;False";
    bool FCurrency = false;
};

// Strings, wide strings and fixed-width strings, all held as code page 936 text.
class TStringField : public TField {
    KX_CLASS(TStringField)
  public:
    using TField::TField;

  protected:
    Variant Normalize(const Variant& value) const override;
    int DefaultWidth() const override { return Size() > 0 ? Size() : 20; }
};

class TWideStringField : public TStringField {
    KX_CLASS(TWideStringField)
  public:
    using TStringField::TStringField;
};

// Integers, small and unsigned integers, auto-increments and 64-bit integers.
class TIntegerField : public TField {
    KX_CLASS(TIntegerField)
  public:
    TIntegerField(TDataSet* dataSet, const TFieldDef& def, int index);

  protected:
    Variant Normalize(const Variant& value) const override;
    AnsiString FormatText(const Variant& value, bool display) const override;
};

class TLargeintField : public TIntegerField {
    KX_CLASS(TLargeintField)
  public:
    using TIntegerField::TIntegerField;

  protected:
    Variant Normalize(const Variant& value) const override;
};

// Floating numbers, money and fixed-point decimals (the last two hold Currency values).
class TFloatField : public TField {
    KX_CLASS(TFloatField)
  public:
    TFloatField(TDataSet* dataSet, const TFieldDef& def, int index);

  protected:
    Variant Normalize(const Variant& value) const override;
    AnsiString FormatText(const Variant& value, bool display) const override;
};

class TCurrencyField : public TFloatField {
    KX_CLASS(TCurrencyField)
  public:
    TCurrencyField(TDataSet* dataSet, const TFieldDef& def, int index);
};

class TBCDField : public TFloatField {
    KX_CLASS(TBCDField)
  public:
    using TFloatField::TFloatField;

  protected:
    Variant Normalize(const Variant& value) const override;
};

// Dates, times and both.
class TDateTimeField : public TField {
    KX_CLASS(TDateTimeField)
  public:
    using TField::TField;

  protected:
    Variant Normalize(const Variant& value) const override;
    AnsiString FormatText(const Variant& value, bool display) const override;
};

class TBooleanField : public TField {
    KX_CLASS(TBooleanField)
  public:
    using TField::TField;

  protected:
    Variant Normalize(const Variant& value) const override;
    AnsiString FormatText(const Variant& value, bool display) const override;
    int DefaultWidth() const override { return 5; }
};

// Binary large objects, memos and pictures. The value is the raw bytes as a string.
class TBlobField : public TField {
    KX_CLASS(TBlobField)
  public:
    using TField::TField;
    bool IsBlob() const override { return true; }
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream) const;
    void LoadFromFile(const AnsiString& fileName);
    // From another blob field, a string list (its text) or a picture (its graphic's data).
    void Assign(const TPersistent* source) override;

  protected:
    // Into a string list (the lines of the text) or a picture (a bitmap, with or without the
    // 8-byte graphic header); anything else raises EConvertError.
    void AssignTo(TPersistent* dest) const override;
    Variant Normalize(const Variant& value) const override;
    AnsiString FormatText(const Variant& value, bool display) const override;
};

class TMemoField : public TBlobField {
    KX_CLASS(TMemoField)
  public:
    using TBlobField::TBlobField;
};

class TGraphicField : public TBlobField {
    KX_CLASS(TGraphicField)
  public:
    using TBlobField::TBlobField;
};

// The field class for a definition's type.
std::unique_ptr<TField> CreateField(TDataSet* dataSet, const TFieldDef& def, int index);
