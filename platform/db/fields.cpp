/*
 * Gives each dataset column a typed field object that reads and writes the dataset's current
 * record. Reads go through RawValue, which takes the column's value or runs a lookup, and then
 * through a typed accessor or FormatText. Writes meet in SetAsVariant, where the subclass's
 * Normalize converts the value before the dataset gets it. The fields keep no row data themselves,
 * so what they return follows the dataset's position. CreateField picks the class from the
 * definition's type, and the choice decides conversion, text and alignment.
 */
#include "platform/db/fields.h"

#include "platform/db/dataset.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/rtl_texts.h"

// Each entry pairs a class with its direct base, so the pairs have to agree with the inheritance
// in the header.
KX_DEFINE_CLASS(TField, TComponent)
KX_DEFINE_CLASS(TStringField, TField)
KX_DEFINE_CLASS(TWideStringField, TStringField)
KX_DEFINE_CLASS(TIntegerField, TField)
KX_DEFINE_CLASS(TLargeintField, TIntegerField)
KX_DEFINE_CLASS(TFloatField, TField)
KX_DEFINE_CLASS(TCurrencyField, TFloatField)
KX_DEFINE_CLASS(TBCDField, TFloatField)
KX_DEFINE_CLASS(TDateTimeField, TField)
KX_DEFINE_CLASS(TBooleanField, TField)
KX_DEFINE_CLASS(TBlobField, TField)
KX_DEFINE_CLASS(TMemoField, TBlobField)
KX_DEFINE_CLASS(TGraphicField, TBlobField)

namespace {

// The word shown in parentheses for a blob in display text. Types without a case of their own,
// Oracle CLOBs among them, read as "Blob".
const char* BlobTypeName(TFieldType type) {
    switch (type) {
    case ftMemo:
        return "Memo";
    case ftGraphic:
        return "Graphic";
    case ftFmtMemo:
        return "FmtMemo";
    default:
        return "Blob";
    }
}

// The 8-byte header some databases put before a stored picture: a 16-bit 1, a 16-bit 0x0100
// and the 32-bit length of what follows.
std::string_view WithoutGraphicHeader(std::string_view data) {
    // The size test comes first because the reads after it need 8 bytes. The stored length must
    // match exactly: 108 bytes with a length of 100 lose their header, while any other length
    // returns the data whole.
    if (data.size() <= 8 || le::U16(data, 0) != 1 || le::U16(data, 2) != 0x0100 ||
        le::U32(data, 4) != data.size() - 8)
        return data;
    return data.substr(8);
}

} // namespace

// Goes by the declared type alone, so it also works on a definition that has no field object yet.
// Booleans and dates do not count as numbers.
bool IsNumberFieldType(TFieldType type) {
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
    case ftLargeint:
    case ftFMTBcd:
        return true;
    default:
        return false;
    }
}

// ftBytes and ftVarBytes are not in this list although CreateField gives them a TBlobField, whose
// IsBlob() is true. For these two types the answer by type and the answer by object differ.
bool IsBlobFieldType(TFieldType type) {
    switch (type) {
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
    case ftOraClob:
        return true;
    default:
        return false;
    }
}

// --- TFieldDefs ------------------------------------------------------------------------------

const TFieldDef& TFieldDefs::Items(int index) const {
    if (index < 0 || index >= Count()) throw EListError(KXRtlText(rtltext::ListIndex, {index}));
    return FItems[size_t(index)];
}

// Names are unique ignoring case: adding "ID" after "Id" raises EDatabaseError and leaves the list
// as it was.
void TFieldDefs::Add(const AnsiString& name, TFieldType dataType, int size, bool required) {
    if (IndexOf(name) >= 0) throw EDatabaseError(KXRtlText(rtltext::DbFieldDuplicate, {name}));
    FItems.push_back({name, dataType, size, required});
}

int TFieldDefs::IndexOf(std::string_view name) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (AnsiSameText(FItems[i].Name, name)) return static_cast<int>(i);
    return -1;
}

void TFieldDefs::Update() {
    // Nothing is cleared here, and Add refuses a name that is still in the list.
    FDataSet->InternalInitFieldDefs();
}

// --- TField ----------------------------------------------------------------------------------

TField::TField(TDataSet* dataSet, const TFieldDef& def, int index)
    : FDataSet(dataSet), FFieldName(def.Name), FDataType(def.DataType), FSize(def.Size), FIndex(index),
      FRequired(def.Required) {}

Variant TField::RawValue() const {
    // The lookup is tested first because a lookup field has no column of its own, its index being
    // -1.
    if (FLookup) return LookupValue();
    return FDataSet->FieldValue(FIndex);
}

void TField::SetLookupDef(const TPersistentField& def) {
    // Keeps its own copy of the settings. From here on every read of the field goes through the
    // lookup.
    FLookup = std::make_unique<TPersistentField>(def);
}

Variant TField::LookupValue() const {
    return FDataSet->LookupFieldValue(*FLookup);
}

bool TField::IsNull() const {
    return RawValue().IsEmptyOrNull();
}

Variant TField::AsVariant() const {
    Variant value = RawValue(); // one exit, so that the value is built in place
    // Empty is turned into Null so that callers have just one "no value" to test for.
    if (value.IsEmpty()) value = Variant::Null();
    return value;
}

AnsiString TField::AsString() const {
    // Read once into a local, since each RawValue call asks the dataset again and may repeat a
    // lookup. The text is the editing form: it uses neither DisplayFormat nor OnGetText.
    Variant value = RawValue();
    return value.IsEmptyOrNull() ? AnsiString() : FormatText(value, false);
}

int32_t TField::AsInteger() const {
    Variant value = RawValue();
    // The null test precedes the conversion, so a missing value gives 0 without being converted;
    // the other typed accessors follow the same pattern.
    return value.IsEmptyOrNull() ? 0 : value.AsInteger();
}

double TField::AsFloat() const {
    Variant value = RawValue();
    return value.IsEmptyOrNull() ? 0.0 : value.AsDouble();
}

::Currency TField::AsCurrency() const {
    Variant value = RawValue();
    return value.IsEmptyOrNull() ? ::Currency() : value.AsCurrency();
}

TDateTime TField::AsDateTime() const {
    Variant value = RawValue();
    return value.IsEmptyOrNull() ? 0.0 : value.AsDate();
}

bool TField::AsBoolean() const {
    Variant value = RawValue();
    return !value.IsEmptyOrNull() && value.AsBoolean();
}

void TField::SetAsVariant(const Variant& value) {
    // Null skips Normalize, because a conversion to the field's kind would have no value to work
    // on. Any other value is converted first, so a failing conversion raises before the dataset is
    // touched.
    FDataSet->SetFieldValue(FIndex, value.IsEmptyOrNull() ? Variant::Null() : Normalize(value));
}

Variant TField::Normalize(const Variant& value) const {
    // Types without a field class of their own store the value as it is given.
    return value;
}

AnsiString TField::FormatText(const Variant& value, bool) const {
    return VarToStr(value);
}

AnsiString TField::GetText(bool display) const {
    // An assigned handler replaces the whole computation, for null values too. It starts with an
    // empty text, which is the result if the handler sets nothing. The cast is needed because the
    // handler takes a non-const sender.
    if (OnGetText) {
        AnsiString text;
        OnGetText(const_cast<TField*>(this), text, display);
        return text;
    }
    Variant value = RawValue();
    // A null blob still goes to FormatText, since its display text tells an empty blob from a
    // filled one. Other fields show nothing for null.
    return value.IsEmptyOrNull() && !IsBlob() ? AnsiString() : FormatText(value, display);
}

// --- kinds -----------------------------------------------------------------------------------

Variant TStringField::Normalize(const Variant& value) const {
    return Variant(value.AsString());
}

TIntegerField::TIntegerField(TDataSet* dataSet, const TFieldDef& def, int index)
    : TField(dataSet, def, index) {
    SetAlignment(taRightJustify);
}

Variant TIntegerField::Normalize(const Variant& value) const {
    return Variant(value.AsInteger());
}

AnsiString TIntegerField::FormatText(const Variant& value, bool display) const {
    if (display && !DisplayFormat().empty()) return FormatFloat(DisplayFormat(), value.AsDouble());
    // Formats through 64 bits, so TLargeintField can inherit this method without cutting off large
    // values.
    return IntToStr(value.AsInt64());
}

Variant TLargeintField::Normalize(const Variant& value) const {
    // Overrides the 32-bit conversion of TIntegerField, which could not hold the column's full
    // range.
    return Variant(value.AsInt64());
}

TFloatField::TFloatField(TDataSet* dataSet, const TFieldDef& def, int index) : TField(dataSet, def, index) {
    SetAlignment(taRightJustify);
}

Variant TFloatField::Normalize(const Variant& value) const {
    return Variant(value.AsDouble());
}

AnsiString TFloatField::FormatText(const Variant& value, bool display) const {
    // An explicit pattern wins over the currency flag. The editing text skips both and gives a
    // plain number of up to 15 significant digits, without a currency symbol to remove before
    // parsing.
    if (display && !DisplayFormat().empty()) return FormatFloat(DisplayFormat(), value.AsDouble());
    if (display && Currency())
        return FloatToStrF(value.AsDouble(), ffCurrency, 15, FormatSettings().CurrencyDecimals);
    return FloatToStrF(value.AsDouble(), ffGeneral, 15, 0);
}

TCurrencyField::TCurrencyField(TDataSet* dataSet, const TFieldDef& def, int index)
    : TFloatField(dataSet, def, index) {
    // Only the display default differs from TFloatField; values are still converted to double on
    // writing.
    SetCurrency(true);
}

Variant TBCDField::Normalize(const Variant& value) const {
    // Converts to the fixed-point Currency type instead of double, so decimal amounts are stored
    // with four exact decimals.
    return Variant(value.AsCurrency());
}

Variant TDateTimeField::Normalize(const Variant& value) const {
    return Variant::FromDate(value.AsDate());
}

AnsiString TDateTimeField::FormatText(const Variant& value, bool display) const {
    TDateTime when = value.AsDate();
    if (display && !DisplayFormat().empty()) return FormatDateTime(DisplayFormat(), when);
    // The type picks the parts shown when no pattern applies: date alone, time alone, or both for
    // ftDateTime and ftTimeStamp. The editing text comes here even when DisplayFormat is set.
    if (DataType() == ftDate) return DateToStr(when);
    if (DataType() == ftTime) return TimeToStr(when);
    return DateTimeToStr(when);
}

Variant TBooleanField::Normalize(const Variant& value) const {
    return Variant(value.AsBoolean());
}

AnsiString TBooleanField::FormatText(const Variant& value, bool) const {
    const AnsiString& names = DisplayValues();
    // "True;False" splits at position 4 into "True" and "False". Without a semicolon the whole
    // text stands for true and false shows as empty.
    size_t semicolon = names.find(';');
    AnsiString trueText = names.substr(0, semicolon);
    AnsiString falseText = semicolon == AnsiString::npos ? AnsiString() : names.substr(semicolon + 1);
    return value.AsBoolean() ? trueText : falseText;
}

// --- blobs -----------------------------------------------------------------------------------

Variant TBlobField::Normalize(const Variant& value) const {
    // A byte array is copied byte for byte, zero bytes included, as the string serves as a byte
    // container here. Other values are converted to text.
    if (value.IsArray()) {
        const std::vector<uint8_t>& bytes = value.Bytes();
        return Variant(AnsiString(bytes.begin(), bytes.end()));
    }
    return Variant(value.AsString());
}

AnsiString TBlobField::FormatText(const Variant& value, bool display) const {
    if (!display) return VarToStr(value);
    // The display text names the kind and tells by its case whether there is data: "(Memo)" for
    // null, "(MEMO)" otherwise. The contents appear only in the editing text.
    AnsiString text = AnsiString("(") + BlobTypeName(DataType()) + ")";
    return value.IsEmptyOrNull() ? text : UpperCase(text);
}

void TBlobField::LoadFromStream(TStream& stream) {
    // Rewinding makes the load cover the whole stream wherever it stood. Assign depends on this,
    // because it passes a stream that has just been written. An empty stream stores an empty
    // string, not Null.
    stream.SetPosition(0);
    AnsiString bytes(size_t(stream.Size()), '\0');
    stream.ReadBuffer(bytes.data(), int64_t(bytes.size()));
    SetAsString(bytes);
}

void TBlobField::SaveToStream(TStream& stream) const {
    // Writes at the stream's current position and does not rewind, so the caller can put the bytes
    // after other data.
    AnsiString bytes = VarToStr(RawValue());
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
}

void TBlobField::LoadFromFile(const AnsiString& fileName) {
    TFileStream file(fileName, fmOpenRead);
    LoadFromStream(file);
}

void TBlobField::Assign(const TPersistent* source) {
    if (auto* blob = dynamic_cast<const TBlobField*>(source)) {
        // Copied as a variant, so a null source makes this field null as well; going through
        // AsString would make it an empty string.
        SetAsVariant(blob->AsVariant());
    } else if (auto* lines = dynamic_cast<const TStrings*>(source)) {
        SetAsString(lines->Text());
    } else if (auto* picture = dynamic_cast<const TPicture*>(source)) {
        TMemoryStream data;
        // A picture without a graphic leaves the stream empty, and the field then receives an
        // empty string.
        if (picture->Graphic()) picture->Graphic()->SaveToStream(data);
        LoadFromStream(data);
    } else {
        TField::Assign(source);
    }
}

void TBlobField::AssignTo(TPersistent* dest) const {
    // This string has to outlive `data` below, which is only a view into it.
    AnsiString bytes = VarToStr(RawValue());
    if (auto* lines = dynamic_cast<TStrings*>(dest)) {
        lines->SetText(bytes);
        return;
    }
    auto* picture = dynamic_cast<TPicture*>(dest);
    if (!picture) return TField::AssignTo(dest);
    std::string_view data = WithoutGraphicHeader(bytes);
    // Tested after the header is removed. A field without bytes clears the picture instead of
    // failing as an invalid bitmap.
    if (data.empty()) {
        picture->SetGraphic(nullptr);
        return;
    }
    // Only bitmaps convert directly, as with the class library; other pictures need a stream.
    if (GraphicClassOfData(data) != &TBitmap::StaticClassInfo())
        throw EConvertError(KXRtlText(rtltext::BitmapInvalid));
    TStringStream stream{AnsiString(data)};
    picture->Bitmap()->LoadFromStream(stream);
}

// --- factory ---------------------------------------------------------------------------------

std::unique_ptr<TField> CreateField(TDataSet* dataSet, const TFieldDef& def, int index) {
    // Several types share a class, and the object keeps the exact type from the definition; date
    // and blob texts depend on it later. Types without a case, such as ftVariant or ftCursor, get
    // a plain TField, which stores values unconverted.
    switch (def.DataType) {
    case ftString:
    case ftFixedChar:
    case ftGuid:
        return std::make_unique<TStringField>(dataSet, def, index);
    case ftWideString:
        return std::make_unique<TWideStringField>(dataSet, def, index);
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
        return std::make_unique<TIntegerField>(dataSet, def, index);
    case ftLargeint:
        return std::make_unique<TLargeintField>(dataSet, def, index);
    case ftFloat:
        return std::make_unique<TFloatField>(dataSet, def, index);
    case ftCurrency:
        return std::make_unique<TCurrencyField>(dataSet, def, index);
    case ftBCD:
    case ftFMTBcd:
        return std::make_unique<TBCDField>(dataSet, def, index);
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
        return std::make_unique<TDateTimeField>(dataSet, def, index);
    case ftBoolean:
        return std::make_unique<TBooleanField>(dataSet, def, index);
    case ftMemo:
    case ftFmtMemo:
    case ftOraClob:
        return std::make_unique<TMemoField>(dataSet, def, index);
    case ftGraphic:
        return std::make_unique<TGraphicField>(dataSet, def, index);
    case ftBlob:
    case ftBytes:
    case ftVarBytes:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
        return std::make_unique<TBlobField>(dataSet, def, index);
    default:
        return std::make_unique<TField>(dataSet, def, index);
    }
}
