/*
 * Keeps a dataset's rows in a cache and shows them through a view, a list of row indexes that
 * passed the master link and the filter. Opening builds the fields and fetches a first batch;
 * after that, moving, counting and searching pull in further batches as they need them. Edits go
 * into a separate buffer and reach the cache when posted, after which the view is rebuilt. Changes
 * then travel from the dataset to its data sources, and from those to handlers, links and detail
 * datasets, which filter themselves again. The cursor is a position in the view, not in the cache.
 */
#include "platform/db/dataset.h"

#include "platform/db/db_texts.h"
#include "platform/db/filter_text.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/rtl_texts.h"
#include "platform/rtl/string_list.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <utility>

KX_DEFINE_CLASS(TDataSet, TComponent)
KX_DEFINE_CLASS(TDataSource, TComponent)

namespace {

// Empty parts are dropped, so "A; B;;C" gives A, B and C, and an empty text gives no names. At the
// last name end equals the text's size, so start becomes size + 1 and the loop ends.
std::vector<AnsiString> SplitFieldNames(std::string_view names) {
    std::vector<AnsiString> result;
    size_t start = 0;
    while (start <= names.size()) {
        size_t end = names.find(';', start);
        if (end == std::string_view::npos) end = names.size();
        AnsiString name = Trim(names.substr(start, end - start));
        if (!name.empty()) result.push_back(name);
        start = end + 1;
    }
    return result;
}

// Two missing values match each other, while a missing value never matches a present one. Without
// options, two values that are not strings are compared as values; as soon as one side is a string
// or an option is set, both are compared as text.
bool KeyMatches(const Variant& value, const Variant& key, TLocateOptions options) {
    if (value.IsEmptyOrNull() || key.IsEmptyOrNull()) return value.IsEmptyOrNull() && key.IsEmptyOrNull();
    if (options == 0 && !value.IsString() && !key.IsString()) return VarSameValue(value, key);
    AnsiString text = VarToStr(value);
    AnsiString wanted = VarToStr(key);
    // Cutting the value to the key's length first lets both options work together: for the key
    // "smi", "Smith" becomes "Smi", which then matches when case is ignored.
    if (InSet(options, loPartialKey)) text = text.substr(0, wanted.size());
    return InSet(options, loCaseInsensitive) ? AnsiSameText(text, wanted) : text == wanted;
}

// Blank text gives null, which RowAccepted takes as no condition. Text that cannot be parsed
// throws here, before the caller has stored anything.
std::shared_ptr<const TFilterExpression> ParsedFilter(const AnsiString& text) {
    if (Trim(text).empty()) return nullptr;
    return std::make_shared<const TFilterExpression>(TFilterExpression(text));
}

// The value a dataset's row holds for the same column of another dataset: compared as the
// class library's key lookups do, numbers as numbers and texts as texts.
bool SameKey(const Variant& a, const Variant& b) {
    return KeyMatches(a, b, 0);
}

} // namespace

// --- EDataFetchError ---------------------------------------------------------------------------

namespace {

// A named field means the failure hit the row after the ones already read, so with 10 rows read
// the text speaks of row 11. Without a field it reports the count of 10 itself.
AnsiString FetchErrorText(const AnsiString& name, int rowsRead, const AnsiString& detail,
                          const AnsiString& field) {
    AnsiString text;
    if (!field.empty())
        text = name.empty() ? KXRtlText(dbtext::ValueFailedUnnamed, {rowsRead + 1, field})
                            : KXRtlText(dbtext::ValueFailed, {name, rowsRead + 1, field});
    else
        text = name.empty() ? KXRtlText(rtltext::DbFetchFailedUnnamed, {rowsRead})
                            : KXRtlText(rtltext::DbFetchFailed, {name, rowsRead});
    if (!detail.empty()) text += "\n" + KXRtlText(rtltext::DetailLine) + detail;
    return text;
}

} // namespace

// The base class is built before the members, so the message is made while the strings still hold
// their text; the moves come after.
EDataFetchError::EDataFetchError(const TDataSet* dataSet, AnsiString dataSetName, int rowsRead,
                                 AnsiString detail, AnsiString fieldName)
    : EDatabaseError(FetchErrorText(dataSetName, rowsRead, detail, fieldName)), FDataSet(dataSet),
      FDataSetName(std::move(dataSetName)), FRowsRead(rowsRead), FDetail(std::move(detail)),
      FFieldName(std::move(fieldName)) {}

// --- TDataSet: opening -----------------------------------------------------------------------

namespace {
// One counter serves all datasets, so no two of them, and no two openings of the same one, share a
// number. The first number given out is 1.
uint64_t NextFieldsRevision() {
    static std::atomic<uint64_t> next{0};
    return ++next;
}
} // namespace

TDataSet::TDataSet(TComponent* AOwner) : TComponent(AOwner), FFieldDefs(this) {
    FFieldsRevision = NextFieldsRevision();
}

// The new revision marks the old TField pointers as gone: a revision number noted earlier no
// longer equals the current one.
void TDataSet::DropFields() {
    FFields.clear();
    FFieldsRevision = NextFieldsRevision();
}

// The sources' pointers are cleared directly, because SetDataSet would erase entries from
// FDataSources while this loop walks it, and would also raise events on a dataset that is half
// gone.
TDataSet::~TDataSet() {
    for (TDataSource* source : FDataSources)
        source->FDataSet = nullptr;
    if (FMasterSource) std::erase(FMasterSource->FDetails, this);
    FFields.clear();
}

// Opening runs in a fixed order: field definitions, fields, InternalOpen, then the view. A failure
// from CreateFields onwards undoes the earlier steps and is thrown on, so the dataset ends up
// closed again.
void TDataSet::SetActive(bool value) {
    if (value == Active()) return;
    if (value) {
        if (BeforeOpen) BeforeOpen(this);
        InternalInitFieldDefs();
        FSupply = TRowSupply::More;
        FFetchError.reset();
        try {
            CreateFields();
            InternalOpen();
        } catch (...) {
            // Rows read before a failure are no data set: a dataset that read them drops them.
            InternalClose();
            FSupply = TRowSupply::Complete;
            DropFields();
            throw;
        }
        // The state must change before RebuildView, which does nothing on an inactive dataset.
        FState = dsBrowse;
        try {
            RebuildView();
        } catch (...) {
            // A filter that cannot be read, or a first row that did not come, leaves the dataset
            // closed.
            InternalClose();
            FState = dsInactive;
            FSupply = TRowSupply::Complete;
            FFetchError.reset();
            FView.clear();
            DropFields();
            throw;
        }
        if (AfterOpen) AfterOpen(this);
    } else {
        // Closing drops a pending edit, unlike CheckBrowseMode, which posts it.
        if (FState == dsEdit || FState == dsInsert) Cancel();
        if (BeforeClose) BeforeClose(this);
        InternalClose();
        FState = dsInactive;
        FSupply = TRowSupply::Complete;
        FFetchError.reset();
        FView.clear();
        FCursor = -1;
        FBof = FEof = true;
        DropFields();
        if (AfterClose) AfterClose(this);
    }
    for (TDataSource* source : FDataSources)
        source->StateChanged();
    DataChanged();
}

// Without persistent fields each column gets a field. With them, only the listed fields exist, in
// the list's order, and each finds its column by name. Lookup fields get column -1, which is how
// DataColumn tells them apart. A listed name that has no column throws, and SetActive then closes
// the dataset.
void TDataSet::CreateFields() {
    FFieldsRevision = NextFieldsRevision();
    if (FPersistent.empty()) {
        for (int i = 0; i < FFieldDefs.Count(); ++i)
            FFields.push_back(CreateField(this, FFieldDefs.Items(i), i));
        return;
    }
    for (const TPersistentField& persistent : FPersistent) {
        if (persistent.Lookup) {
            auto field = CreateField(this, {persistent.FieldName, persistent.DataType, persistent.Size}, -1);
            field->SetLookupDef(persistent);
            FFields.push_back(std::move(field));
            continue;
        }
        const int column = FFieldDefs.IndexOf(persistent.FieldName);
        if (column < 0) throw EDatabaseError(KXRtlText(rtltext::DbFieldMissing, {persistent.FieldName}));
        FFields.push_back(CreateField(this, FFieldDefs.Items(column), column));
    }
}

void TDataSet::CheckActive() const {
    if (!Active()) throw EDatabaseError(KXRtlText(rtltext::DbClosed));
}

// A row always has one value per column: short rows are padded with empty Variants and long ones
// are cut. The id comes from a rising counter and stays with the row, which bookmarks and Post
// rely on.
void TDataSet::KeepRow(std::vector<Variant>& values) {
    values.resize(FFieldDefs.Count());
    FRows.Add(FNextRowId++, values);
}

// SIZE_MAX stands for no row, so CurrentRow cannot go on using values copied from a row that has
// been cleared.
void TDataSet::ClearCachedRows() {
    FRows.Clear();
    FCurrentRow = SIZE_MAX;
}

// The base class refuses changes; a dataset that can write overrides this. Post calls it before it
// touches the cache, so a refusal leaves the edit open with its values intact.
void TDataSet::InternalPost(const std::vector<Variant>&, bool) {
    throw EDatabaseError(KXRtlText(rtltext::DbReadOnly));
}

void TDataSet::InternalDelete(const std::vector<Variant>&) {
    throw EDatabaseError(KXRtlText(rtltext::DbReadOnly));
}

// --- the view: filter and master link ---------------------------------------------------------

std::vector<Variant> TDataSet::MasterKey() const {
    std::vector<Variant> key;
    TDataSet* master = FMasterSource ? FMasterSource->DataSet() : nullptr;
    // There is one value per master field. If the master is absent, closed or empty, each value is
    // null, and RowAccepted then turns every row away, so the detail shows nothing.
    for (const AnsiString& name : SplitFieldNames(FMasterFields))
        key.push_back(master && master->Active() && !master->IsEmpty()
                          ? master->FieldByName(name)->AsVariant()
                          : Variant::Null());
    return key;
}

// A row has to pass the master link, then the filter text, then OnFilterRecord. The first test
// that fails ends the check, so the handler sees only rows the others let through.
bool TDataSet::RowAccepted(size_t rowIndex) {
    if (!(FMasterSource && !FMasterFields.empty()) && !FFiltered) return true;
    const std::vector<Variant> row = FRows.Row(rowIndex);
    if (FMasterSource && !FMasterFields.empty()) {
        // Master and detail names are paired by position: "CustNo;Year" with "Cust;Yr" compares
        // CustNo to Cust and Year to Yr. With no index names, the detail's columns are taken to
        // have the master's names.
        std::vector<AnsiString> detailNames =
            SplitFieldNames(FIndexFieldNames.empty() ? FMasterFields : FIndexFieldNames);
        std::vector<Variant> key = MasterKey();
        for (size_t i = 0; i < key.size(); ++i) {
            // The null test must come before SameKey, which counts two nulls as equal and would
            // link a master without a key to detail rows without one.
            if (i >= detailNames.size() || key[i].IsNull()) return false;
            if (!SameKey(row[size_t(DataColumn(detailNames[i]))], key[i])) return false;
        }
    }
    if (!FFiltered) return true;
    // Parsed on first use and kept until SetFilter changes the text, so the rows that follow do
    // not parse it again.
    if (!FFilterExpression) FFilterExpression = ParsedFilter(FFilter);
    if (FFilterExpression &&
        !FFilterExpression->Matches([&](std::string_view name) { return row[size_t(DataColumn(name))]; }))
        return false;
    if (!OnFilterRecord) return true;
    bool accept = true;
    // While this is set, CurrentRow returns the row under test, so a handler that reads fields
    // sees that row and not the cursor's. It points to a local copy and must be cleared on each
    // way out, including a throw.
    FFilterRow = &row;
    try {
        OnFilterRecord(this, accept);
    } catch (...) {
        FFilterRow = nullptr;
        throw;
    }
    FFilterRow = nullptr;
    return accept;
}

// Filters the cached rows again without fetching them anew, then reads on if none passed. The
// cursor goes to the first row, so callers that want another position set it afterwards. An empty
// view has cursor -1 and both end flags set.
void TDataSet::RebuildView() {
    FView.clear();
    if (!Active()) return;
    for (size_t i = 0; i < FRows.Count(); ++i)
        if (RowAccepted(i)) FView.push_back(i);
    ReadView(1);
    FCursor = FView.empty() ? -1 : 0;
    FBof = true;
    FEof = FView.empty();
}

// Reading on demand. Rows read are taken into the view at once, so the view always covers every
// cached row; a dataset already reading (a filter handler that moved it, say) reads no more.
bool TDataSet::ReadView(size_t count) const {
    // Queries such as IsEmpty are const but may have to fetch. What changes is the cache and the
    // view, hence the cast.
    auto* self = const_cast<TDataSet*>(this);
    // One batch may not be enough, because the filter can turn away each row in it. The loop goes
    // on until enough rows have passed or the supply ends.
    while (FView.size() < count && FSupply == TRowSupply::More && !FFetching && Active())
        self->FetchRows(count - FView.size());
    // A failed fetch is reported only to a caller who needs rows beyond those already read. Rows
    // that arrived before the failure can still be used.
    if (FView.size() < count && FSupply == TRowSupply::Failed) throw EDataFetchError(*FFetchError);
    return FView.size() >= count;
}

void TDataSet::FetchRows(size_t wanted) {
    // A few rows beyond those wanted, so that stepping through reads in batches.
    constexpr size_t smallest = 64, largest = 4096;
    // A request for 1 row fetches 64, one for 200 fetches 200, and SIZE_MAX is held to 4096 per
    // batch.
    const int count = int(std::clamp(wanted, smallest, largest));
    const size_t before = FRows.Count();
    // Filter handlers run inside this method and may move the dataset. With the flag set, ReadView
    // starts no second fetch in the middle of this one.
    FFetching = true;
    try {
        FSupply = InternalFetch(count) ? TRowSupply::More : TRowSupply::Complete;
    } catch (const EDataFetchError& error) {
        // The error is kept rather than thrown, so that rows cached before it still pass through
        // the filter below. ReadView throws the stored error when a caller runs out of rows.
        FSupply = TRowSupply::Failed;
        FFetchError = std::make_unique<EDataFetchError>(error);
    } catch (...) {
        FFetching = false;
        throw;
    }
    try {
        for (size_t i = before; i < FRows.Count(); ++i)
            if (RowAccepted(i)) FView.push_back(i);
    } catch (...) {
        FFetching = false;
        throw;
    }
    FFetching = false;
}

void TDataSet::ReadRemainingRows() noexcept {
    if (!Active() || FFetching) return;
    try {
        // A fetch error does not throw here: it turns FSupply to Failed, which ends the loop.
        while (FSupply == TRowSupply::More)
            FetchRows(SIZE_MAX);
    } catch (const std::exception&) {
        // A filter that failed on a row: the reader meets it again when it filters.
    }
}

// A pending edit is posted before the rows are filtered again, and the cursor returns to the first
// row. DataChanged then reaches this dataset's own details, so a change runs down a chain of
// linked datasets.
void TDataSet::MasterChanged() {
    if (!Active()) return;
    CheckBrowseMode();
    RebuildView();
    DataChanged();
}

// A closed or unfiltered dataset keeps any text and reads it when it filters rows; an open,
// filtered one reads it at once.
void TDataSet::SetFilter(const AnsiString& value) {
    if (value == FFilter) return;
    if (!Active() || !FFiltered) {
        FFilter = value;
        FFilterExpression.reset();
        return;
    }
    // Parsing comes first, so text that cannot be read throws while the old filter, the view and
    // any pending edit are still untouched.
    auto expression = ParsedFilter(value);
    CheckBrowseMode();
    // After the swap, expression holds the old filter, ready to be put back if RebuildView throws.
    std::swap(FFilterExpression, expression);
    AnsiString old = std::exchange(FFilter, value);
    try {
        RebuildView();
    } catch (...) {
        // A field the text names may be missing: the rows stay as the old filter chose them.
        FFilterExpression = std::move(expression);
        FFilter = std::move(old);
        RebuildView();
        throw;
    }
    DataChanged();
}

void TDataSet::SetFiltered(bool value) {
    if (FFiltered == value) return;
    FFiltered = value;
    if (Active()) {
        CheckBrowseMode();
        RebuildView();
        DataChanged();
    }
}

void TDataSet::SetMasterSource(TDataSource* value) {
    if (FMasterSource == value) return;
    // A dataset that was its own master would never come to rest: its DataChanged would call
    // MasterChanged, which calls DataChanged again.
    if (value && value->DataSet() == this) throw EDatabaseError(KXRtlText(rtltext::DbCircularLink));
    if (FMasterSource) std::erase(FMasterSource->FDetails, this);
    FMasterSource = value;
    if (value) {
        value->FDetails.push_back(this);
        // Asks to be told when the source is destroyed; Notification then clears FMasterSource.
        value->FreeNotification(this);
    }
    MasterChanged();
}

void TDataSet::SetMasterFields(const AnsiString& value) {
    FMasterFields = value;
    MasterChanged();
}

void TDataSet::SetIndexFieldNames(const AnsiString& value) {
    FIndexFieldNames = value;
    MasterChanged();
}

void TDataSet::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove && AComponent == FMasterSource) FMasterSource = nullptr;
    // Lookup fields of a dataset that is going away look up nothing from then on.
    for (TPersistentField& field : FPersistent)
        if (Operation == opRemove && field.LookupDataSet == AComponent) field.LookupDataSet = nullptr;
    // Open fields carry their own lookup definition, apart from the list in FPersistent, so the
    // pointer has to be cleared in both places.
    for (const auto& field : FFields) {
        const TPersistentField* lookup = field->LookupDef();
        if (Operation != opRemove || !lookup || lookup->LookupDataSet != AComponent) continue;
        TPersistentField def = *lookup;
        def.LookupDataSet = nullptr;
        field->SetLookupDef(def);
    }
    TComponent::Notification(AComponent, Operation);
}

// --- navigation ------------------------------------------------------------------------------

void TDataSet::CheckBrowseMode() {
    CheckActive();
    if (FState == dsEdit || FState == dsInsert) Post();
}

// FBof and FEof are left to the callers, which set them after this returns.
void TDataSet::MoveTo(int cursor) {
    if (BeforeScroll) BeforeScroll(this);
    FCursor = cursor;
    if (AfterScroll) AfterScroll(this);
    DataChanged();
}

void TDataSet::First() {
    CheckBrowseMode();
    ReadView(1);
    MoveTo(FView.empty() ? -1 : 0);
    FBof = true;
    FEof = FView.empty();
}

// The remaining rows must be read first, or the cursor would stop at the end of the latest batch.
// An empty view gives cursor -1 and both flags true.
void TDataSet::Last() {
    CheckBrowseMode();
    ReadAllRows();
    MoveTo(static_cast<int>(FView.size()) - 1);
    FEof = true;
    FBof = FView.empty();
}

void TDataSet::Next() {
    MoveBy(1);
}

void TDataSet::Prior() {
    MoveBy(-1);
}

// Returns how far the cursor really moved, which can be less than asked. With 10 rows and the
// cursor at 8, MoveBy(5) stops at 9, returns 1 and sets FEof. MoveBy(1) from 8 also lands on 9 but
// leaves FEof false; the next step, which cannot move, sets it.
int TDataSet::MoveBy(int distance) {
    CheckBrowseMode();
    if (distance == 0) return 0;
    // Moving forward reads up to the row wanted and one beyond the cursor, which tells the end.
    if (distance > 0) ReadView(size_t(std::max<int64_t>(int64_t(FCursor) + distance, 0)) + 1);
    int last = static_cast<int>(FView.size()) - 1;
    // In an empty view last is -1, so both limits are -1 and the cursor stays there. A plain lower
    // limit of 0 would lie above the upper one.
    int target = std::clamp(FCursor + distance, std::min(0, last), last);
    int moved = target - FCursor;
    if (distance > 0) {
        FBof = false;
        FEof = moved < distance;
    } else {
        FEof = false;
        FBof = moved > distance;
    }
    if (moved != 0) {
        // The flags are set before the move so that scroll handlers see them, and set again
        // afterwards because a handler may itself have moved the dataset.
        bool bof = FBof, eof = FEof;
        MoveTo(target);
        FBof = bof;
        FEof = eof;
    }
    return moved;
}

// Needs no more than the first accepted row, so it is much cheaper than comparing RecordCount to
// zero.
bool TDataSet::IsEmpty() const {
    return !ReadView(1);
}

// Fetches what is left of the data to count it, and counts the rows in the view, not those the
// filter turned away.
int TDataSet::RecordCount() const {
    if (!Active()) return 0;
    ReadAllRows();
    return static_cast<int>(FView.size());
}

// Counts from 1, so 0 means there is no current row.
int TDataSet::RecNo() const {
    return FCursor + 1;
}

// A number outside the view leaves the cursor where it is, though a pending edit has been posted
// by then.
void TDataSet::SetRecNo(int value) {
    CheckBrowseMode();
    if (value >= 1) ReadView(size_t(value));
    if (value >= 1 && value <= static_cast<int>(FView.size())) {
        MoveTo(value - 1);
        FBof = FEof = false;
    }
}

// --- fields ----------------------------------------------------------------------------------

TField* TDataSet::Fields(int index) const {
    if (index < 0 || index >= FieldCount()) throw EListError(KXRtlText(rtltext::ListIndex, {index}));
    return FFields[size_t(index)].get();
}

TField* TDataSet::FindField(std::string_view fieldName) const {
    for (const auto& field : FFields)
        if (AnsiSameText(field->FieldName(), fieldName)) return field.get();
    return nullptr;
}

TField* TDataSet::FieldByName(std::string_view fieldName) const {
    TField* field = FindField(fieldName);
    if (!field) throw EDatabaseError(KXRtlText(rtltext::DbFieldMissing, {AnsiString(fieldName)}));
    return field;
}

// Names come from the open fields, else from the persistent fields, else from the field
// definitions, so a closed dataset can list names too.
void TDataSet::GetFieldNames(TStrings& list) const {
    list.Clear();
    if (!FFields.empty()) {
        for (const auto& field : FFields)
            list.Add(field->FieldName());
        return;
    }
    if (!FPersistent.empty()) {
        for (const TPersistentField& field : FPersistent)
            list.Add(field.FieldName);
        return;
    }
    for (int i = 0; i < FFieldDefs.Count(); ++i)
        list.Add(FFieldDefs.Items(i).Name);
}

// The row being filtered comes before the edit buffer, and that before the row at the cursor. The
// pointer leads into storage this dataset reuses, so it must not be kept across a move, an edit or
// a post.
const std::vector<Variant>* TDataSet::CurrentRow() const {
    if (FFilterRow) return FFilterRow;
    if (FState == dsEdit || FState == dsInsert) return &FEditBuffer;
    if (FCursor < 0 || FCursor >= static_cast<int>(FView.size())) return nullptr;
    const size_t row = FView[size_t(FCursor)];
    // The index alone is not enough: after a change to the cache the same index can hold other
    // values, and the version shows that.
    if (row != FCurrentRow || FRows.Version() != FCurrentVersion) {
        FCurrentRow = SIZE_MAX; // until the values are read whole
        FRows.Read(row, FCurrentValues);
        FCurrentRow = row;
        FCurrentVersion = FRows.Version();
    }
    return &FCurrentValues;
}

Variant TDataSet::FieldValue(int index) const {
    const std::vector<Variant>* row = CurrentRow();
    if (!row || index < 0 || index >= static_cast<int>(row->size())) return Variant::Null();
    return (*row)[size_t(index)];
}

// Reads a row by its number, counted from 1, without moving the cursor. It takes values from the
// cache, so a pending edit does not show here.
Variant TDataSet::RowFieldValue(int recNo, const TField& field) const {
    if (recNo < 1 || !ReadView(size_t(recNo))) return Variant::Null();
    const size_t row = FView[size_t(recNo - 1)];
    if (field.LookupDef()) return LookupInRow(*field.LookupDef(), FRows.Row(row));
    const int index = field.Index();
    if (index < 0) return Variant::Null();
    return FRows.Value(row, size_t(index));
}

void TDataSet::SetFieldValue(int index, const Variant& value) {
    if (FState != dsEdit && FState != dsInsert) throw EDatabaseError(KXRtlText(rtltext::DbNotEditing));
    // The checked access matters for lookup fields: their column -1 becomes a huge index, and at()
    // throws instead of writing outside the buffer.
    FEditBuffer.at(size_t(index)) = value;
    // The handler receives the changed field, whereas a change of the whole row passes null.
    for (TDataSource* source : FDataSources)
        if (source->OnDataChange && !ControlsDisabled()) source->OnDataChange(source, FieldOfColumn(index));
}

// --- persistent fields -----------------------------------------------------------------------

int TDataSet::IndexOfPersistentField(std::string_view name) const {
    for (size_t i = 0; i < FPersistent.size(); ++i)
        if (AnsiSameText(FPersistent[i].FieldName, name)) return int(i);
    return -1;
}

// The index is the position being replaced, so a field may keep its own name. When adding, it is
// -1 and any equal name counts as a duplicate. The dataset must be closed because its open fields
// were made from this list.
void TDataSet::CheckPersistentField(const TPersistentField& field, int index) const {
    if (Active()) throw EDatabaseError(KXRtlText(rtltext::DbOpen));
    if (Trim(field.FieldName).empty()) throw EDatabaseError(KXRtlText(rtltext::DbFieldNameMissing));
    const int same = IndexOfPersistentField(field.FieldName);
    if (same >= 0 && same != index)
        throw EDatabaseError(KXRtlText(rtltext::DbFieldDuplicate, {field.FieldName}));
}

void TDataSet::AddPersistentField(const TPersistentField& field) {
    CheckPersistentField(field, -1);
    FPersistent.push_back(field);
    if (field.LookupDataSet) field.LookupDataSet->FreeNotification(this);
}

void TDataSet::ChangePersistentField(int index, const TPersistentField& field) {
    CheckPersistentField(field, index);
    FPersistent.at(size_t(index)) = field;
    if (field.LookupDataSet) field.LookupDataSet->FreeNotification(this);
}

void TDataSet::RemovePersistentField(std::string_view name) {
    if (Active()) throw EDatabaseError(KXRtlText(rtltext::DbOpen));
    const int index = IndexOfPersistentField(name);
    if (index >= 0) FPersistent.erase(FPersistent.begin() + index);
}

// Works on CurrentRow, so during an edit the looked-up value follows the key in the edit buffer
// before it is posted.
Variant TDataSet::LookupFieldValue(const TPersistentField& field) const {
    const std::vector<Variant>* row = CurrentRow();
    return row ? LookupInRow(field, *row) : Variant::Null();
}

// Returns the result column of the first row whose keys match. With KeyFields "CustNo",
// LookupKeyFields "Id" and LookupResultField "Name", a CustNo of 7 gives the Name of the first row
// with Id 7. It scans the other dataset's view, so rows filtered out there are not found, and that
// dataset's cursor does not move.
Variant TDataSet::LookupInRow(const TPersistentField& field, const std::vector<Variant>& row) const {
    const TDataSet* lookup = field.LookupDataSet;
    if (!lookup || !lookup->Active()) return Variant::Null();
    std::vector<Variant> keys;
    for (const AnsiString& name : SplitFieldNames(field.KeyFields))
        keys.push_back(row.at(size_t(DataColumn(name))));
    std::vector<int> columns;
    for (const AnsiString& name : SplitFieldNames(field.LookupKeyFields))
        columns.push_back(lookup->DataColumn(name));
    // Keys are paired by position, so lists of different length cannot be compared and give null.
    if (keys.empty() || keys.size() != columns.size()) return Variant::Null();
    const int result = lookup->DataColumn(field.LookupResultField);
    for (size_t i = 0; lookup->ReadView(i + 1); ++i) {
        const size_t candidate = lookup->FView[i];
        bool match = true;
        for (size_t k = 0; k < keys.size() && match; ++k)
            match = SameKey(lookup->FRows.Value(candidate, size_t(columns[k])), keys[k]);
        if (match) return lookup->FRows.Value(candidate, size_t(result));
    }
    return Variant::Null();
}

// Null when the persistent fields leave this column out.
TField* TDataSet::FieldOfColumn(int column) const {
    for (const auto& field : FFields)
        if (field->Index() == column) return field.get();
    return nullptr;
}

// The column a field reads; lookup fields have none.
int TDataSet::DataColumn(std::string_view fieldName) const {
    const int column = FieldByName(fieldName)->Index();
    if (column < 0) throw EDatabaseError(KXRtlText(rtltext::DbFieldNotData, {AnsiString(fieldName)}));
    return column;
}

// --- bookmarks -------------------------------------------------------------------------------

TBookmark TDataSet::GetBookmark() const {
    if (FCursor < 0 || FCursor >= static_cast<int>(FView.size())) return {};
    // The row's id is stored, not its position, so the bookmark still finds the row after
    // filtering has moved it.
    return {FRows.Id(FView[size_t(FCursor)])};
}

bool TDataSet::BookmarkValid(const TBookmark& bookmark) const {
    return std::any_of(FView.begin(), FView.end(),
                       [&](size_t row) { return FRows.Id(row) == bookmark.RowId; });
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
    CheckBrowseMode();
    // No fetch is needed: a bookmark comes from a cached row, and the view covers the cached rows
    // the filter accepts. A row now filtered out counts as missing.
    for (size_t i = 0; i < FView.size(); ++i) {
        if (FRows.Id(FView[i]) == bookmark.RowId) {
            MoveTo(static_cast<int>(i));
            FBof = FEof = false;
            return;
        }
    }
    throw EDatabaseError(KXRtlText(rtltext::DbRecordMissing));
}

// --- searching -------------------------------------------------------------------------------

bool TDataSet::Locate(std::string_view keyFields, const Variant& keyValues, TLocateOptions options) {
    CheckBrowseMode();
    std::vector<int> columns;
    for (const AnsiString& name : SplitFieldNames(keyFields))
        columns.push_back(DataColumn(name));
    // Searches from the first row and fetches as it goes, stopping at the first match. Without a
    // match the cursor stays where it was, but the rows have been read to the end.
    for (size_t i = 0; ReadView(i + 1); ++i) {
        const size_t row = FView[i];
        bool match = true;
        for (size_t k = 0; k < columns.size() && match; ++k) {
            // An array supplies one key per field, counted from its own low bound; a single value
            // is compared with each field named.
            const Variant& key =
                keyValues.IsArray() ? keyValues.Element(keyValues.ArrayLowBound() + int(k)) : keyValues;
            match = KeyMatches(FRows.Value(row, size_t(columns[k])), key, options);
        }
        if (match) {
            MoveTo(static_cast<int>(i));
            FBof = FEof = false;
            return true;
        }
    }
    return false;
}

// --- editing ---------------------------------------------------------------------------------

void TDataSet::Append() {
    CheckBrowseMode();
    // A new row follows every row of the data set.
    ReadAllRows();
    FEditBuffer.assign(size_t(FFieldDefs.Count()), Variant::Null());
    FState = dsInsert;
    // Called once the state is dsInsert, because SetFieldValue refuses values in browse mode. This
    // is where a handler can fill in defaults.
    if (OnNewRecord) OnNewRecord(this);
    for (TDataSource* source : FDataSources)
        source->StateChanged();
}

// Values go to the fields in field order, and surplus ones are ignored. Fields without a value
// keep null or what OnNewRecord gave them.
void TDataSet::AppendRecord(std::initializer_list<Variant> values) {
    Append();
    int index = 0;
    for (const Variant& value : values) {
        if (index < FieldCount()) Fields(index)->SetAsVariant(value);
        ++index;
    }
    Post();
}

void TDataSet::Edit() {
    CheckActive();
    if (FState == dsEdit || FState == dsInsert) return;
    // With no row to edit, editing starts a new one.
    if (FView.empty()) return Append();
    // The edit works on a copy, so Cancel has only to drop the buffer.
    FEditBuffer = *CurrentRow();
    FState = dsEdit;
    for (TDataSource* source : FDataSources)
        source->StateChanged();
}

void TDataSet::Post() {
    if (FState != dsEdit && FState != dsInsert) throw EDatabaseError(KXRtlText(rtltext::DbNotEditing));
    // The state is still an editing one, so the handler can change values, or throw to keep the
    // row from being posted.
    if (BeforePost) BeforePost(this);
    bool inserting = FState == dsInsert;
    InternalPost(FEditBuffer, inserting);
    int64_t id;
    if (inserting) {
        // KeepRow gives the new row this number and raises the counter, so it has to be read
        // first.
        id = FNextRowId;
        KeepRow(FEditBuffer);
    } else {
        const size_t row = FView[size_t(FCursor)];
        FRows.Replace(row, FEditBuffer);
        id = FRows.Id(row);
    }
    FEditBuffer.clear();
    FState = dsBrowse;
    RebuildView();
    // RebuildView has put the cursor on the first row; this takes it back to the posted one. If
    // the filter no longer accepts that row, the cursor stays on the first.
    for (size_t i = 0; i < FView.size(); ++i)
        if (FRows.Id(FView[i]) == id) FCursor = static_cast<int>(i), FBof = FEof = false;
    if (AfterPost) AfterPost(this);
    for (TDataSource* source : FDataSources)
        source->StateChanged();
    DataChanged();
}

// Starting an edit or insert does not move the cursor, so the row shown before is current again.
void TDataSet::Cancel() {
    if (FState != dsEdit && FState != dsInsert) return;
    FEditBuffer.clear();
    FState = dsBrowse;
    for (TDataSource* source : FDataSources)
        source->StateChanged();
    DataChanged();
}

// During an insert there is no stored row yet, so deleting just drops the new one. Otherwise
// InternalDelete goes first, and if it throws the row stays in the cache.
void TDataSet::Delete() {
    CheckActive();
    if (FState == dsInsert) return Cancel();
    if (FView.empty()) throw EDatabaseError(KXRtlText(rtltext::DbEmpty));
    Cancel();
    size_t row = FView[size_t(FCursor)];
    InternalDelete(FRows.Row(row));
    int cursor = FCursor;
    FRows.Erase(row);
    RebuildView();
    // The cursor keeps its position, which now holds the following row. Deleting the last of 5
    // rows gives min(4, 3) = 3, the new last row, and deleting the only row gives -1.
    FCursor = std::min(cursor, static_cast<int>(FView.size()) - 1);
    FBof = FCursor <= 0;
    DataChanged();
}

// --- blobs -----------------------------------------------------------------------------------

namespace {

// Writes its bytes into the field when it goes, as the class library's blob streams did.
class BlobWriteStream : public TMemoryStream {
  public:
    explicit BlobWriteStream(TField* field) : FField(field) {}
    ~BlobWriteStream() override {
        FField->SetAsVariant(Variant(AnsiString(reinterpret_cast<const char*>(Memory()), size_t(Size()))));
    }

  private:
    // Not owned, and used by the destructor, so the field must outlive the stream. Closing the
    // dataset drops its fields.
    TField* FField;
};

} // namespace

// Reading works on a copy of the bytes. The writing modes need an edit in progress and change the
// field only when the stream is destroyed, so that must happen before Post. Unless the mode is
// bmReadWrite the stream starts empty, and its content replaces the old value even if nothing was
// written.
std::unique_ptr<TStream> TDataSet::CreateBlobStream(TField* field, TBlobStreamMode mode) {
    AnsiString bytes = field->IsNull() ? AnsiString() : VarToStr(field->AsVariant());
    if (mode == bmRead) return std::make_unique<TStringStream>(bytes);
    if (FState != dsEdit && FState != dsInsert) throw EDatabaseError(KXRtlText(rtltext::DbNotEditing));
    auto stream = std::make_unique<BlobWriteStream>(field);
    if (mode == bmReadWrite) {
        stream->WriteBuffer(bytes.data(), int64_t(bytes.size()));
        // Back to the start, so the caller reads the old bytes from the beginning or writes over
        // them.
        stream->SetPosition(0);
    }
    return stream;
}

// --- controls --------------------------------------------------------------------------------

void TDataSet::EnableControls() {
    // Calls nest: only the one that brings the count to 0 reports a change, so many changes lead
    // to one refresh. Surplus calls do nothing.
    if (FDisableCount > 0 && --FDisableCount == 0) DataChanged();
}

void TDataSet::DataChanged() {
    if (ControlsDisabled()) return;
    // A handler may attach or detach sources, which would upset a loop over the list itself.
    std::vector<TDataSource*> sources = FDataSources;
    for (TDataSource* source : sources)
        source->DataChanged();
}

// --- TDataSource -----------------------------------------------------------------------------

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

TDataSource::~TDataSource() {
    // Each SetDataSource(nullptr) erases the link from FLinks, so the loop runs over a copy.
    for (TDataLink* link : std::vector<TDataLink*>(FLinks))
        link->SetDataSource(nullptr);
    SetDataSet(nullptr);
    for (TDataSet* detail : std::vector<TDataSet*>(FDetails)) {
        // Cleared before MasterChanged, so the detail filters itself without a master and does not
        // reach into this source.
        detail->FMasterSource = nullptr;
        detail->MasterChanged();
    }
}

// Both sides are joined before anyone is told, so handlers and links already find the new dataset.
void TDataSource::SetDataSet(TDataSet* value) {
    if (FDataSet == value) return;
    if (FDataSet) std::erase(FDataSet->FDataSources, this);
    FDataSet = value;
    if (value) {
        value->FDataSources.push_back(this);
        value->FreeNotification(this);
    }
    StateChanged();
    DataChanged();
}

void TDataSource::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove) {
        if (AComponent == FDataSet) {
            // The dataset is going away, so the pointer is cleared before the links hear of it and
            // look at the source.
            FDataSet = nullptr;
            for (TDataLink* link : std::vector<TDataLink*>(FLinks))
                link->StateChanged();
        }
        std::erase_if(FDetails, [&](TDataSet* detail) { return detail == AComponent; });
    }
    TComponent::Notification(AComponent, Operation);
}

// Details come last and filter themselves by the master's new row; each then reports its own
// change in the same way. The lists are copied because links and details may come or go during the
// calls.
void TDataSource::DataChanged() {
    if (OnDataChange) OnDataChange(this, nullptr);
    for (TDataLink* link : std::vector<TDataLink*>(FLinks))
        link->DataChanged();
    for (TDataSet* detail : std::vector<TDataSet*>(FDetails))
        detail->MasterChanged();
}

void TDataSource::StateChanged() {
    if (OnStateChange) OnStateChange(this);
    for (TDataLink* link : std::vector<TDataLink*>(FLinks))
        link->StateChanged();
}

// --- TDataLink -------------------------------------------------------------------------------

TDataLink::~TDataLink() {
    SetDataSource(nullptr);
}

// The link leaves its old source's list before joining the new one, so a source calls only links
// that point to it. StateChanged runs for null as well, which is how a link learns it has lost its
// source.
void TDataLink::SetDataSource(TDataSource* value) {
    if (FDataSource == value) return;
    if (FDataSource) std::erase(FDataSource->FLinks, this);
    FDataSource = value;
    if (value) value->FLinks.push_back(this);
    StateChanged();
}
