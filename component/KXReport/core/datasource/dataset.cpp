/*
 * Supplies reports with records: the base class counts records and applies the count limit and
 * event handlers, the user dataset answers from handlers, and the database dataset steps through a
 * TDataSet. For a database source, Init must precede First, because it opens the data and takes
 * the bookmark that the "current" range limits compare against; Next then runs until Eof, and Exit
 * restores the position and closes. FRecNo counts from 0, and FEndFlag marks an end that the
 * TDataSet itself does not report. Live datasets are also reachable through the shared
 * KXDatasetList.
 */
#include "core/datasource/dataset.h"

#include "core/base/registries.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/typinfo.h"
#include "platform/rtl/rtl_texts.h"
#include "core/base/resource_manager.h"

#include <algorithm>

namespace {

// Built once on first use and kept for the life of the process, so the property table can refer to
// it. The names carry no ordinals, so their order has to follow the enumeration.
const TTypeInfo& RangeBeginType() {
    static const TTypeInfo info = EnumTypeInfo("TKXRangeBegin", {"kxrbFirst", "kxrbCurrent", "kxrbDefault"});
    return info;
}

const TTypeInfo& RangeEndType() {
    static const TTypeInfo info =
        EnumTypeInfo("TKXRangeEnd", {"kxreLast", "kxreCurrent", "kxreCount", "kxreDefault"});
    return info;
}

// Describes the handler's parameters in call order. FieldValue is marked pfVar because the handler
// returns its answer through it, so this list has to match the arguments GetFieldValue passes.
const TTypeInfo& GetFieldValueType() {
    static const TTypeInfo info =
        MethodTypeInfo("TKXUserDatasetOnGetFieldValue", {{0, "Dataset", "TKXDataset"},
                                                         {SetMember(pfConst), "FieldName", "String"},
                                                         {SetMember(pfVar), "FieldValue", "Variant"}});
    return info;
}

const TTypeInfo& GetFieldDisplayTextType() {
    static const TTypeInfo info =
        MethodTypeInfo("TKXUserDatasetOnGetFieldDisplayText", {{0, "Dataset", "TKXDataset"},
                                                               {SetMember(pfConst), "FieldName", "String"},
                                                               {SetMember(pfVar), "FieldValue", "String"}});
    return info;
}

const TTypeInfo& GetFieldsListType() {
    static const TTypeInfo info = MethodTypeInfo(
        "TKXUserDatasetOnGetFieldsList", {{0, "Dataset", "TKXDataset"}, {0, "FieldNames", "TStrings"}});
    return info;
}

// aEOF is a var parameter: the handler receives the end state computed so far and may change it.
const TTypeInfo& CheckEOFType() {
    static const TTypeInfo info =
        MethodTypeInfo("TKXCheckEOFEvent", {{0, "Sender", "TObject"}, {SetMember(pfVar), "aEOF", "Boolean"}});
    return info;
}

// Holds only what both kinds of dataset publish. Events are left to the tables of the derived
// classes, even those whose handlers the base class calls.
const TPropTable& DatasetProperties() {
    static const TPropTable table =
        PropertyTableBuilder<TKXDataset>()
            .Property("DictionaryKey", TypeInfo::String(), &TKXDataset::DictionaryKey,
                      &TKXDataset::SetDictionaryKey)
            .Property("RangeBegin", RangeBeginType(), &TKXDataset::RangeBegin, &TKXDataset::SetRangeBegin)
            .Default(kxrbFirst)
            .Property("RangeEnd", RangeEndType(), &TKXDataset::RangeEnd, &TKXDataset::SetRangeEnd)
            .Default(kxreLast)
            .Property("RangeEndCount", TypeInfo::Integer(), &TKXDataset::RangeEndCount,
                      &TKXDataset::SetRangeEndCount)
            .Property("Visible", TypeInfo::Boolean(), &TKXDataset::Visible, &TKXDataset::SetVisible)
            .Default(true)
            .Property("AliasName", TypeInfo::String(), &TKXDataset::AliasName, &TKXDataset::SetAliasName)
            .Object("FieldAlias", &TKXDataset::FieldAlias,
                    [](TKXDataset& d, TObject* v) { d.SetFieldAlias(dynamic_cast<TStrings*>(v)); })
            .Build();
    return table;
}

// Each event names the same member twice, once for reading and once for writing, since handlers
// are plain members without accessor methods.
const TPropTable& UserDatasetProperties() {
    static const TPropTable table =
        PropertyTableBuilder<TKXUserDataset>()
            .Event("OnCheckEOF", CheckEOFType(), &TKXUserDataset::OnCheckEOF, &TKXUserDataset::OnCheckEOF)
            .Event("OnInit", TypeInfo::TNotifyEvent(), &TKXUserDataset::OnInit, &TKXUserDataset::OnInit)
            .Event("OnFirst", TypeInfo::TNotifyEvent(), &TKXUserDataset::OnFirst, &TKXUserDataset::OnFirst)
            .Event("OnNext", TypeInfo::TNotifyEvent(), &TKXUserDataset::OnNext, &TKXUserDataset::OnNext)
            .Event("OnPrior", TypeInfo::TNotifyEvent(), &TKXUserDataset::OnPrior, &TKXUserDataset::OnPrior)
            .Event("OnGetFieldDisplayText", GetFieldDisplayTextType(), &TKXUserDataset::OnGetFieldDisplayText,
                   &TKXUserDataset::OnGetFieldDisplayText)
            .Event("OnGetFieldValue", GetFieldValueType(), &TKXUserDataset::OnGetFieldValue,
                   &TKXUserDataset::OnGetFieldValue)
            .Event("OnGetFieldsList", GetFieldsListType(), &TKXUserDataset::OnGetFieldsList,
                   &TKXUserDataset::OnGetFieldsList)
            .Build();
    return table;
}

// An object of another type assigned to DataSet becomes null in the cast, which SetDataSet accepts
// as having no dataset. The defaults mean that a source opens its data but leaves it open
// afterwards.
const TPropTable& DBDataSetProperties() {
    static const TPropTable table =
        PropertyTableBuilder<TKXDBDataSet>()
            .Object("DataSet", &TKXDBDataSet::DataSet,
                    [](TKXDBDataSet& d, TObject* v) { d.SetDataSet(dynamic_cast<TDataSet*>(v)); })
            .Property("CloseDataSet", TypeInfo::Boolean(), &TKXDBDataSet::CloseDataSet,
                      &TKXDBDataSet::SetCloseDataSet)
            .Default(false)
            .Property("OpenDataSet", TypeInfo::Boolean(), &TKXDBDataSet::OpenDataSet,
                      &TKXDBDataSet::SetOpenDataSet)
            .Default(true)
            .Event("OnCheckEOF", CheckEOFType(), &TKXDBDataSet::OnCheckEOF, &TKXDBDataSet::OnCheckEOF)
            .Event("OnClose", TypeInfo::TNotifyEvent(), &TKXDBDataSet::OnClose, &TKXDBDataSet::OnClose)
            .Event("OnFirst", TypeInfo::TNotifyEvent(), &TKXDBDataSet::OnFirst, &TKXDBDataSet::OnFirst)
            .Event("OnNext", TypeInfo::TNotifyEvent(), &TKXDBDataSet::OnNext, &TKXDBDataSet::OnNext)
            .Event("OnPrior", TypeInfo::TNotifyEvent(), &TKXDBDataSet::OnPrior, &TKXDBDataSet::OnPrior)
            .Event("OnInit", TypeInfo::TNotifyEvent(), &TKXDBDataSet::OnInit, &TKXDBDataSet::OnInit)
            .Event("OnOpen", TypeInfo::TNotifyEvent(), &TKXDBDataSet::OnOpen, &TKXDBDataSet::OnOpen)
            .Event("OnGetFieldValue", GetFieldValueType(), &TKXDBDataSet::OnGetFieldValue,
                   &TKXDBDataSet::OnGetFieldValue)
            .Build();
    return table;
}

// The line after a picture error that says which field the picture came from.
constexpr char PictureWhichField[] = "图片字段：%s";

// A picture takes whatever kind of graphic the stream holds from its position on; one that does
// not read names the field it came from ("dataset.field").
void LoadPictureFromStream(TPicture& picture, TStream& stream, const AnsiString& field) {
    try {
        // The stream's content decides the graphic class, so the position must already be past any
        // blob header; header bytes would hide the real format.
        TGraphicClass graphicClass = GraphicClassOfStream(stream);
        if (!graphicClass || !graphicClass->Create) throw EInvalidGraphic(KXRtlText(rtltext::BitmapInvalid));
        // The graphic stays owned here and is freed when the block ends, also when loading or
        // assigning fails.
        std::unique_ptr<TGraphic> graphic(static_cast<TGraphic*>(graphicClass->Create()));
        graphic->LoadFromStream(stream);
        picture.SetGraphic(graphic.get());
    } catch (Exception& e) {
        // The message is changed on the caught object itself and the bare throw passes that same
        // object on, so callers still see the original exception type.
        e.SetMessage(e.Message() + "\n" + KXRtlText(PictureWhichField, {field}));
        throw;
    }
}

// Copying starts at the position of `data`, which the caller has set past a header: 108 bytes with
// an 8-byte header give 100 bytes in the target.
void CopyBlobToStream(TMemoryStream& data, TStream& target) {
    if (data.Position() == 0)
        target.CopyFrom(data, 0);
    else
        target.CopyFrom(data, data.Size() - data.Position());
}

// Null values of these types become an empty string in GetFieldValue instead of 0.
bool IsStringGroup(TFieldType type) {
    return type == ftString || type == ftFixedChar || type == ftWideString;
}

} // namespace

// The base class is registered without a create function, unlike the two concrete classes, which
// can be made from their class information.
KX_DEFINE_CLASS(TKXDataset, TKXComponent, DatasetProperties)
KX_DEFINE_CLASS(TKXUserDataset, TKXDataset, UserDatasetProperties, &CreateInstance<TKXUserDataset>)
KX_DEFINE_CLASS(TKXDBDataSet, TKXDataset, DBDataSetProperties, &CreateInstance<TKXDBDataSet>)

int64_t KXBlobDataStart(TStream& stream) {
    int64_t size = stream.Size();
    // Fewer than 8 bytes cannot hold the header, and ReadBuffer would fail on them.
    if (size <= 7) return 0;
    int64_t saved = stream.Position();
    uint8_t header[8];
    // The header is read from the very start wherever the caller stands, and the old position is
    // put back, so this function only answers and never moves the stream.
    stream.SetPosition(0);
    stream.ReadBuffer(header, 8);
    stream.SetPosition(saved);
    // The length is little-endian and must account for everything after the header. For 108 bytes
    // in total, bytes 4 to 7 must be 64 00 00 00 in hex, which is 100. Checking it along with the
    // four fixed bytes keeps plain data that merely starts alike from losing 8 bytes.
    uint32_t length = uint32_t(header[4] | header[5] << 8 | header[6] << 16 | uint32_t(header[7]) << 24);
    bool hasHeader =
        header[0] == 1 && header[1] == 0 && header[2] == 0 && header[3] == 1 && length == size - 8;
    return hasHeader ? 8 : 0;
}

// --- TKXDataset ------------------------------------------------------------------------------

TKXDataset::TKXDataset(TComponent* AOwner)
    : TKXComponent(AOwner), FFieldAlias(std::make_unique<TStringList>()) {
    // The list holds a plain pointer and does not own the dataset. Lookups by alias go through it.
    KXDatasetList().push_back(this);
}

TKXDataset::~TKXDataset() {
    // Without this the list would keep a dangling pointer that the next lookup would follow.
    std::erase(KXDatasetList(), this);
}

void TKXDataset::SetFieldAlias(TStrings* value) {
    // Copies the lines into the list owned here; the caller keeps `value`.
    FFieldAlias->Assign(value);
}

void TKXDataset::Init() {
    if (OnInit) OnInit(this);
}

void TKXDataset::First() {
    // The number is reset before the handler runs, so OnFirst already sees record 0.
    FRecNo = 0;
    if (OnFirst) OnFirst(this);
}

void TKXDataset::Next() {
    ++FRecNo;
    // OnNext is not raised for the step past the last counted record. With RangeEndCount 3 it
    // fires for records 1 and 2; the third step sets FRecNo to 3 silently, and Eof turns true.
    if (OnNext && !(FRangeEnd == kxreCount && FRecNo >= FRangeEndCount)) OnNext(this);
}

void TKXDataset::Prior() {
    --FRecNo;
    if (OnPrior) OnPrior(this);
}

bool TKXDataset::AtLastRecord() {
    // Looks one record ahead without moving: with RangeEndCount 3 it is true from FRecNo 2 on. For
    // other range ends the base class knows no last record and answers false.
    return FRangeEnd == kxreCount && FRecNo + 1 >= FRangeEndCount;
}

bool TKXDataset::Eof() {
    bool result = FRangeEnd == kxreCount && FRecNo >= FRangeEndCount;
    // The handler has the last word here and can end the data early or lift the count limit.
    if (OnCheckEOF) OnCheckEOF(this, result);
    return result;
}

void TKXDataset::GetFieldDisplayLabel(const AnsiString&, AnsiString& FieldLabel) {
    FieldLabel.clear();
}

bool TKXDataset::FieldIsNull(const AnsiString& FieldName) {
    // Without a hook a field counts as not null.
    bool result = false;
    if (NullTestHook) NullTestHook(FieldName, result);
    return result;
}

int TKXDataset::GetFieldWidth(const AnsiString&) {
    return 0;
}

bool TKXDataset::IsBlobField(const AnsiString& FieldName) {
    bool result = false;
    if (BlobTestHook) BlobTestHook(FieldName, result);
    return result;
}

void TKXDataset::AssignBlobTo(const AnsiString&, TObject*) {}

// --- TKXUserDataset --------------------------------------------------------------------------

void TKXUserDataset::GetFieldValue(const AnsiString& FieldName, bool, Variant& FieldValue) {
    // Starts from an empty Variant, so a missing or silent handler cannot leave the previous
    // field's value behind.
    FieldValue = Variant();
    if (OnGetFieldValue) OnGetFieldValue(this, FieldName, FieldValue);
}

void TKXUserDataset::GetFieldDisplayText(const AnsiString& FieldName, AnsiString& FieldValue) {
    FieldValue.clear();
    if (OnGetFieldDisplayText) OnGetFieldDisplayText(this, FieldName, FieldValue);
}

void TKXUserDataset::GetFieldsList(TStrings& FieldNames) {
    if (OnGetFieldsList) OnGetFieldsList(this, &FieldNames);
}

void TKXUserDataset::AssignBlobTo(const AnsiString& FieldName, TObject* Target) {
    if (!OnGetFieldValue) return;
    Variant value;
    OnGetFieldValue(this, FieldName, value);
    TMemoryStream data;
    // Only a byte array counts as blob data. Any other value leaves `data` empty, and the target
    // is then not touched.
    if (value.IsArray() && (value.VarType() & varTypeMask) == varByte)
        data.WriteBuffer(value.Bytes().data(), int64_t(value.Bytes().size()));
    // Moves back from the end, where writing left the position, to the first byte after a header
    // if there is one.
    data.SetPosition(KXBlobDataStart(data));
    if (data.Size() == 0) return;
    if (auto* picture = dynamic_cast<TPicture*>(Target)) {
        LoadPictureFromStream(*picture, data, Name() + ".\"" + FieldName + "\"");
    } else if (auto* stream = dynamic_cast<TStream*>(Target)) {
        CopyBlobToStream(data, *stream);
        // Rewound so that the receiver can read from the start.
        stream->SetPosition(0);
    }
}

// --- TKXDBDataSet ----------------------------------------------------------------------------

TKXDBDataSet::TKXDBDataSet(TComponent* AOwner) : TKXDataset(AOwner) {}

TKXDBDataSet::~TKXDBDataSet() = default;

void TKXDBDataSet::SetDataSet(TDataSet* value) {
    FDataSet = value;
    // Asks the TDataSet to announce its destruction, which arrives in Notification and clears the
    // pointer.
    if (value) value->FreeNotification(this);
}

void TKXDBDataSet::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove && AComponent == FDataSet) {
        FDataSet = nullptr;
        // The bookmark belongs to the dataset that is going away and would mean nothing in
        // another. Dropping it also lets Exit skip the restoring step, which needs a dataset.
        FBookmark.reset();
    }
    TKXDataset::Notification(AComponent, Operation);
}

namespace {

// Rows that stopped coming from this source's dataset, when it has no name of its own, are
// told under the source's name: the name the layout knows the data by. (A detail that moved
// with the dataset tells its own.)
template <class Step> void ReadingAs(const TKXDBDataSet& source, Step step) {
    try {
        step();
    } catch (const EDataFetchError& error) {
        // The error passes unchanged if it comes from another dataset, already carries a name, or
        // this source has no name to give.
        if (error.DataSet() != source.DataSet() || !error.DataSetName().empty() || source.Name().empty()) throw;
        throw error.Named(source.Name());
    }
}

} // namespace

TDataSet* TKXDBDataSet::GetDataSet() const {
    // Methods that cannot work without data go through here and so raise an error naming this
    // source, while those that test FDataSet directly tolerate its absence.
    if (!FDataSet) throw EDSError(Format(KXLoadText(48300), {Name()}));
    return FDataSet;
}

void TKXDBDataSet::Close() {
    // The handler runs before closing and can still read the open data.
    if (OnClose) OnClose(this);
    if (FCloseDataSet) GetDataSet()->Close();
}

void TKXDBDataSet::Open() {
    // OnOpen comes after the opening, so its handler finds the data ready. With OpenDataSet off,
    // the host has to have opened it.
    if (FOpenDataSet) ReadingAs(*this, [&] { GetDataSet()->Open(); });
    if (OnOpen) OnOpen(this);
}

void TKXDBDataSet::Init() {
    Open();
    // Has to follow Open. The bookmark remembers the row the host was on, which serves as first
    // row for kxrbCurrent and as last row for kxreCurrent.
    FBookmark = GetDataSet()->GetBookmark();
    FEndFlag = false;
}

void TKXDBDataSet::Exit() {
    if (FBookmark) {
        // The host's row is restored only when it served as a range limit; otherwise the dataset
        // stays where the report left it.
        if (RangeBegin() == kxrbCurrent || RangeEnd() == kxreCurrent) {
            TDataSet* data = GetDataSet();
            if (data->BookmarkValid(*FBookmark)) data->GotoBookmark(*FBookmark);
        }
    }
    // Released before Close, while the dataset it points into is still open.
    FBookmark.reset();
    Close();
}

void TKXDBDataSet::First() {
    TDataSet* data = GetDataSet();
    // With kxrbDefault, or a bookmark that is no longer valid, the dataset is not moved and
    // reading starts at its present row.
    if (RangeBegin() == kxrbFirst)
        ReadingAs(*this, [&] { data->First(); });
    else if (RangeBegin() == kxrbCurrent && FBookmark && data->BookmarkValid(*FBookmark))
        data->GotoBookmark(*FBookmark);
    // Clears the end left by an earlier pass, or a second pass would stop at once. It precedes the
    // base call so that OnFirst sees the fresh state.
    FEndFlag = false;
    TKXDataset::First();
}

void TKXDBDataSet::Last() {
    TDataSet* data = GetDataSet();
    if (RangeEnd() == kxreLast)
        ReadingAs(*this, [&] { data->Last(); });
    else if (RangeEnd() == kxreCurrent && FBookmark && data->BookmarkValid(*FBookmark))
        data->GotoBookmark(*FBookmark);
    // Makes Eof true although the dataset may stand on a valid row; First or Next clears it again.
    FEndFlag = true;
    TKXDataset::Last();
}

void TKXDBDataSet::Next() {
    TDataSet* data = GetDataSet();
    FEndFlag = false;
    // On the bookmarked end row only the flag is set: the dataset, FRecNo and OnNext are left
    // alone. The end row is thus delivered like the others, and Eof turns true only on the step
    // after it.
    if (RangeEnd() == kxreCurrent && FBookmark && data->GetBookmark() == *FBookmark) {
        FEndFlag = true;
        return;
    }
    ReadingAs(*this, [&] { data->Next(); });
    TKXDataset::Next();
}

void TKXDBDataSet::Prior() {
    GetDataSet()->Prior();
    TKXDataset::Prior();
}

bool TKXDBDataSet::Eof() {
    // The base test comes first, so OnCheckEOF is raised on each call. A handler can end the data
    // early but cannot hide an end found by the flag or the TDataSet.
    return TKXDataset::Eof() || FEndFlag || GetDataSet()->Eof();
}

bool TKXDBDataSet::AtLastRecord() {
    TDataSet* data = GetDataSet();
    // Past the end the answer is false, on the last counted record true. With RangeEndCount 3,
    // FRecNo 2 gives true and FRecNo 3 gives false, as Eof already holds there.
    if (Eof() || TKXDataset::AtLastRecord()) return !Eof();
    if (RangeEnd() == kxreCurrent && FBookmark && data->GetBookmark() == *FBookmark) return true;
    bool last = false;
    // Asked last because the count and bookmark tests can settle the matter without looking for
    // another row, which may fail with a fetch error.
    ReadingAs(*this, [&] { last = !data->HasRowAfter(); });
    return last;
}

bool TKXDBDataSet::Active() {
    return FDataSet && FDataSet->Active();
}

TField* TKXDBDataSet::FindField(const AnsiString& FieldName) const {
    TDataSet* data = GetDataSet();
    const uint64_t revision = data->FieldsRevision();
    // A remembered field counts only while the dataset's field revision is unchanged; after a
    // change its pointer may be stale. The comparison is exact, so another spelling of the name
    // takes its own entry.
    for (const FoundField& found : FFound)
        if (found.Field && found.Revision == revision && found.Name == FieldName) return found.Field;
    TField* field = data->FindField(FieldName);
    // Entries are replaced in turn, the oldest first. Names not found are not remembered and are
    // searched again on each call.
    if (field) FFound[FFoundNext++ % FFound.size()] = {FieldName, field, revision};
    return field;
}

void TKXDBDataSet::GetFieldValue(const AnsiString& FieldName, bool ConvertNulls, Variant& FieldValue) {
    TField* field = FindField(FieldName);
    // An unknown field leaves FieldValue as the caller passed it, unlike the user dataset, which
    // empties it.
    if (!field) return;
    // Fields with their own text handler and 64-bit integers are delivered as text. Such a value
    // is a string even for a null field, so the null conversion below does not apply to it.
    if (field->OnGetText || field->DataType() == ftLargeint)
        FieldValue = Variant(field->DisplayText());
    else
        FieldValue = field->Value();
    // Turns null into a neutral value of a fitting type: an empty string for text fields, false
    // for a Boolean and 0 for the rest, so that expressions can calculate with it.
    if (!FieldValue.IsNull() || !ConvertNulls) return;
    if (IsStringGroup(field->DataType()))
        FieldValue = Variant(AnsiString());
    else if (field->DataType() == ftBoolean)
        FieldValue = Variant(false);
    else
        FieldValue = Variant(0);
}

void TKXDBDataSet::GetFieldDisplayText(const AnsiString& FieldName, AnsiString& FieldValue) {
    if (TField* field = FindField(FieldName)) FieldValue = field->DisplayText();
}

void TKXDBDataSet::GetFieldDisplayLabel(const AnsiString& FieldName, AnsiString& FieldLabel) {
    FieldLabel.clear();
    if (TField* field = FindField(FieldName)) FieldLabel = field->DisplayLabel();
}

bool TKXDBDataSet::FieldIsNull(const AnsiString& FieldName) {
    TField* field = FindField(FieldName);
    return field && field->IsNull();
}

int TKXDBDataSet::GetFieldWidth(const AnsiString& FieldName) {
    TField* field = FindField(FieldName);
    return field ? field->DisplayWidth() : 0;
}

void TKXDBDataSet::GetFieldsList(TStrings& FieldNames) {
    FieldNames.Clear();
    if (!FDataSet) return;
    auto collect = [&] {
        // A closed dataset may have no field objects yet; its definitions then have to be fetched
        // before names can be listed.
        if (FDataSet->FieldCount() == 0) FDataSet->FieldDefs().Update();
        FDataSet->GetFieldNames(FieldNames);
    };
    try {
        collect();
    } catch (const EConvertError&) {
        // One conversion error is forgiven: names gathered so far are dropped to avoid duplicates,
        // and a second failure reaches the caller.
        FieldNames.Clear();
        collect();
    }
    if (!FDataSet->Active()) return;
    // Runs backwards so that a deletion does not shift the names still to be checked.
    for (int i = FieldNames.Count() - 1; i >= 0; --i) {
        TField* field = FDataSet->FindField(FieldNames.Strings(i));
        if (!field || !field->Visible()) FieldNames.Delete(i);
    }
}

bool TKXDBDataSet::IsBlobField(const AnsiString& FieldName) {
    // Looks at FDataSet directly, since FindField would raise an error without a dataset where
    // false is wanted.
    if (!FDataSet) return false;
    TField* field = FDataSet->FindField(FieldName);
    return field && IsBlobFieldType(field->DataType());
}

void TKXDBDataSet::AssignBlobTo(const AnsiString& FieldName, TObject* Target) {
    TField* field = FindField(FieldName);
    if (!field) return;
    // A stream receives the field's raw bytes, any blob header included; only the picture path
    // below skips it.
    if (auto* stream = dynamic_cast<TStream*>(Target)) {
        AnsiString bytes = field->AsString();
        stream->WriteBuffer(bytes.data(), int64_t(bytes.size()));
        stream->SetPosition(0);
        return;
    }
    auto* persistent = dynamic_cast<TPersistent*>(Target);
    if (!persistent) return;
    try {
        // The target's own assignment is tried first. A picture that cannot convert the field
        // falls back to reading the blob and detecting its format; other targets pass the error
        // on.
        persistent->Assign(field);
    } catch (const EConvertError&) {
        auto* picture = dynamic_cast<TPicture*>(Target);
        if (!picture) throw;
        std::unique_ptr<TStream> data = GetDataSet()->CreateBlobStream(field, bmRead);
        data->SetPosition(KXBlobDataStart(*data));
        LoadPictureFromStream(*picture, *data, Name() + ".\"" + field->FieldName() + "\"");
    }
}
