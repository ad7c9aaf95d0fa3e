/*
 * Keeps a tree of column records that can be copied, measured and stored in binary form, and the
 * component that holds such a tree beside a borrowed dataset and a default font. Lists of unique
 * pointers own the nodes: the tree owns its roots and a node its children, so taking an entry off
 * a list frees the node. Saving walks down through WriteLevel and WriteNode, which call each
 * other; ReadLevel and ReadNode mirror them, so both sides must keep the same field order. Loading
 * fills a local tree first and copies it into the target at the end.
 */
#include "grid/master/report_master.h"

#include "core/base/file_names.h"
#include "core/base/stream_io.h"
#include "core/datasource/dataset.h"
#include "core/report/report.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/typinfo.h"
#include "platform/rtl/rtl_texts.h"

namespace {

// Deeper trees than this are taken as damaged files: reading them would only exhaust the stack.
constexpr int MaxTreeDepth = 1000;
// The smallest node record: every field present, both strings and both font names empty.
constexpr int MinNodeBytes = 58;

void WriteNode(TStream& stream, const TKXTreeNode& node);

void WriteLevel(TStream& stream, const std::vector<TKXTreeNode*>& nodes) {
    KXWriteInteger(stream, int32_t(nodes.size()));
    for (const TKXTreeNode* node : nodes)
        WriteNode(stream, *node);
}

std::vector<TKXTreeNode*> Children(const TKXTreeNode& node) {
    std::vector<TKXTreeNode*> children;
    for (int i = 0; i < node.Count(); ++i)
        children.push_back(node.Items(i));
    return children;
}

void WriteNode(TStream& stream, const TKXTreeNode& node) {
    const TKXColumnInfo& info = node.Info();
    // The child count stands in the record twice: here, where the reader takes it as a sign that a
    // level follows, and again at the start of that level, where it drives the loop. A leaf writes
    // 0 here and no level.
    KXWriteInteger(stream, node.Count());
    KXWriteString(stream, info.Title);
    KXWriteFont(stream, info.TitleFont());
    KXWriteByte(stream, info.TitleHAlign);
    KXWriteByte(stream, info.TitleVAlign);
    KXWriteInteger(stream, int32_t(info.TitleColor));
    KXWriteString(stream, info.DataField);
    KXWriteFont(stream, info.DataFont());
    KXWriteByte(stream, info.DataHAlign);
    KXWriteByte(stream, info.DataVAlign);
    KXWriteInteger(stream, int32_t(info.DataColor));
    KXWriteInteger(stream, info.Width);
    if (node.Count() > 0) WriteLevel(stream, Children(node));
}

void ReadLevel(TStream& stream, TKXTree& tree, TKXTreeNode* parent, int depth);

// The node joins the tree before its fields are read, so a failing read leaves a half-filled node
// behind; KXReadColumnTree passes in a tree of its own for that reason. DisplayFormat is not in
// the record and stays at its default.
void ReadNode(TStream& stream, TKXTree& tree, TKXTreeNode* parent, int depth) {
    TKXTreeNode* node = tree.Add(parent);
    TKXColumnInfo& info = node->Info();
    const int32_t children = KXReadInteger(stream);
    info.Title = KXReadString(stream);
    KXReadFont(stream, info.TitleFont());
    info.TitleHAlign = KXReadByte(stream);
    info.TitleVAlign = KXReadByte(stream);
    info.TitleColor = TColor(KXReadInteger(stream));
    info.DataField = KXReadString(stream);
    KXReadFont(stream, info.DataFont());
    info.DataHAlign = KXReadByte(stream);
    info.DataVAlign = KXReadByte(stream);
    info.DataColor = TColor(KXReadInteger(stream));
    info.Width = KXReadInteger(stream);
    if (children > 0) ReadLevel(stream, tree, node, depth + 1);
}

void ReadLevel(TStream& stream, TKXTree& tree, TKXTreeNode* parent, int depth) {
    // Roots are read at depth 1 and each nested level adds one, so level 1000 is still read and
    // level 1001 raises.
    if (depth > MaxTreeDepth) throw EReadError(KXRtlText(rtltext::StreamRead));
    const int32_t count = KXReadInteger(stream);
    if (count < 0) throw EReadError(KXRtlText(rtltext::StreamRead));
    // The count is checked before a node is made: a damaged count of 100,000,000 asks for
    // 5,800,000,000 bytes. The product is formed in 64 bits because that number does not fit in
    // 32.
    KXRequireBytes(stream, int64_t(count) * MinNodeBytes);
    for (int32_t i = 0; i < count; ++i)
        ReadNode(stream, tree, parent, depth);
}

const TPropTable& MasterProperties() {
    using C = TKXCustomReportMaster;
    // Built on the first call and shared by later ones. The lambdas capture nothing and get the
    // object as an argument, so one table serves all masters.
    static const TPropTable table = [] {
        PropertyTableBuilder<C> b;
        b.Object(
            "DataSet", [](const C& c) { return c.DataSet(); },
            [](C& c, TKXDataset* value) { c.SetDataSet(value); });
        b.Object(
            "DefaultFont", [](const C& c) { return &c.DefaultFont(); },
            [](C& c, TFont* font) {
                if (font) c.SetDefaultFont(*font);
            });
        b.Property(
            "AutoAppendBlank", TypeInfo::Boolean(), [](const C& c) { return c.AutoAppendBlank; },
            [](C& c, bool v) { c.AutoAppendBlank = v; });
        b.Property(
            "AutoHCenter", TypeInfo::Boolean(), [](const C& c) { return c.AutoHCenter; },
            [](C& c, bool v) { c.AutoHCenter = v; });
        b.Property(
            "AutoVCenter", TypeInfo::Boolean(), [](const C& c) { return c.AutoVCenter; },
            [](C& c, bool v) { c.AutoVCenter = v; });
        return b.Build();
    }();
    return table;
}

} // namespace

// --- column record -----------------------------------------------------------------------------

TKXColumnInfo::TKXColumnInfo()
    : FDataFont(std::make_unique<TFont>()), FTitleFont(std::make_unique<TFont>()) {}

// Delegates to the default constructor so that both font objects exist before the assignment
// copies into them.
TKXColumnInfo::TKXColumnInfo(const TKXColumnInfo& source) : TKXColumnInfo() {
    *this = source;
}

// Written out because the unique pointers to the fonts rule out a generated copy. Font contents
// are copied into the existing objects, so references from DataFont() and TitleFont() stay valid.
// A field added to the class must be added here too, or copying and loading a tree will lose it.
TKXColumnInfo& TKXColumnInfo::operator=(const TKXColumnInfo& source) {
    if (&source == this) return *this;
    FDataFont->Assign(source.FDataFont.get());
    DataHAlign = source.DataHAlign;
    DataVAlign = source.DataVAlign;
    DataColor = source.DataColor;
    DataField = source.DataField;
    FTitleFont->Assign(source.FTitleFont.get());
    Title = source.Title;
    TitleHAlign = source.TitleHAlign;
    TitleVAlign = source.TitleVAlign;
    TitleColor = source.TitleColor;
    Width = source.Width;
    DisplayFormat = source.DisplayFormat;
    return *this;
}

TKXColumnInfo::~TKXColumnInfo() = default;

// --- tree --------------------------------------------------------------------------------------

TKXTreeNode::TKXTreeNode(TKXTree& tree, TKXTreeNode* parent)
    : FTree(tree), FParent(parent), FInfo(std::make_unique<TKXColumnInfo>()) {}

TKXTreeNode::~TKXTreeNode() = default;

TKXTreeNode* TKXTreeNode::Items(int index) const {
    return index >= 0 && index < Count() ? FChildren[size_t(index)].get() : nullptr;
}

// The list that owns this node: erasing the node's entry there frees it.
std::vector<std::unique_ptr<TKXTreeNode>>& TKXTreeNode::Siblings() const {
    return FParent ? FParent->FChildren : FTree.FRoots;
}

// Found by a linear search on each call, as a node stores no position that a deletion could make
// stale.
int TKXTreeNode::Index() const {
    const auto& siblings = Siblings();
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) return int(i);
    return -1;
}

TKXTreeNode* TKXTreeNode::GetNextSibling() const {
    const auto& siblings = Siblings();
    const size_t next = size_t(Index() + 1);
    return next < siblings.size() ? siblings[next].get() : nullptr;
}

void TKXTreeNode::Delete() {
    // Each child erases itself from FChildren, so the list shrinks by one per pass and the loop
    // ends. Descendants are freed before their parent.
    while (!FChildren.empty())
        FChildren.back()->Delete();
    auto& siblings = Siblings();
    siblings.erase(siblings.begin() + Index()); // frees this node: nothing may follow
}

// A leaf has depth 1 and a heading over two leaves has depth 2: the deepest child counts, not the
// sum.
int TKXTreeNode::Depth() const {
    int deepest = 0;
    for (const auto& child : FChildren)
        deepest = std::max(deepest, child->Depth());
    return deepest + 1;
}

// Inner nodes add nothing of their own: a heading over two leaves gives 2, and a root leaf beside
// it brings the tree's total to 3.
int TKXTreeNode::LeafCount() const {
    if (FChildren.empty()) return 1;
    int leaves = 0;
    for (const auto& child : FChildren)
        leaves += child->LeafCount();
    return leaves;
}

TKXTree::~TKXTree() {
    Clear();
}

TKXTreeNode* TKXTree::Items(int index) const {
    return index >= 0 && index < Count() ? FRoots[size_t(index)].get() : nullptr;
}

// The returned pointer stays valid while the list grows, because the vector moves the unique
// pointers and not the nodes. It ends with Delete or Clear.
TKXTreeNode* TKXTree::Add(TKXTreeNode* parent) {
    auto& list = parent ? parent->FChildren : FRoots;
    list.push_back(std::make_unique<TKXTreeNode>(*this, parent));
    return list.back().get();
}

void TKXTree::Clear() {
    while (!FRoots.empty())
        FRoots.back()->Delete();
}

namespace {

// Copies what lies below source, parents before children. New nodes come from tree.Add, so they
// refer to the target tree and not to the source's.
void CopyChildren(TKXTree& tree, TKXTreeNode* target, const TKXTreeNode& source) {
    for (int i = 0; i < source.Count(); ++i) {
        TKXTreeNode* copy = tree.Add(target);
        copy->Info() = source.Items(i)->Info();
        CopyChildren(tree, copy, *source.Items(i));
    }
}

} // namespace

void TKXTree::Assign(const TKXTree& source) {
    // Without this test Clear would empty the source before it is copied.
    if (&source == this) return;
    Clear();
    for (int i = 0; i < source.Count(); ++i) {
        TKXTreeNode* copy = Add(nullptr);
        copy->Info() = source.Items(i)->Info();
        CopyChildren(*this, copy, *source.Items(i));
    }
}

int TKXTree::Depth() const {
    int deepest = 0;
    for (const auto& root : FRoots)
        deepest = std::max(deepest, root->Depth());
    return deepest;
}

int TKXTree::LeafCount() const {
    int leaves = 0;
    for (const auto& root : FRoots)
        leaves += root->LeafCount();
    return leaves;
}

void KXWriteColumnTree(TStream& stream, const TKXTree& tree) {
    KXWriteByte(stream, tree.Count() > 0 ? 1 : 0);
    // An empty tree is the single byte 0, with no level after it.
    if (tree.Count() == 0) return;
    std::vector<TKXTreeNode*> roots;
    for (int i = 0; i < tree.Count(); ++i)
        roots.push_back(tree.Items(i));
    WriteLevel(stream, roots);
}

void KXReadColumnTree(TStream& stream, TKXTree& tree) {
    TKXTree read;
    // The first byte says whether roots follow: anything else is no column tree.
    const uint8_t present = KXReadByte(stream);
    if (present > 1) throw EReadError(KXRtlText(rtltext::StreamRead));
    if (present == 1) ReadLevel(stream, read, nullptr, 1);
    // Reached when the record was read in full. After a first byte of 0 the local tree is empty,
    // so the target ends up empty too.
    tree.Assign(read);
}

// --- master ------------------------------------------------------------------------------------

KX_DEFINE_CLASS(TKXCustomReportMaster, TComponent, MasterProperties)

TKXCustomReportMaster::TKXCustomReportMaster(TComponent* AOwner)
    : TComponent(AOwner), FDefaultFont(std::make_unique<TFont>()), FTree(std::make_unique<TKXTree>()) {}

TKXCustomReportMaster::~TKXCustomReportMaster() {
    // Withdraws the free notification, so that the dataset does not call back into a master that
    // is gone.
    SetDataSet(nullptr);
}

void TKXCustomReportMaster::Notification(TComponent* AComponent, TOperation Operation) {
    // The dataset is being destroyed at this point, so the pointer is just dropped instead of
    // going through SetDataSet.
    if (Operation == opRemove && AComponent == FDataSet) FDataSet = nullptr;
    TComponent::Notification(AComponent, Operation);
}

void TKXCustomReportMaster::SetDataSet(TKXDataset* value) {
    if (FDataSet) FDataSet->RemoveFreeNotification(this);
    FDataSet = value;
    if (value) value->FreeNotification(this);
}

void TKXCustomReportMaster::SetDefaultFont(const TFont& value) {
    // Copies into the master's own font, so the caller keeps its object and references from
    // DefaultFont() stay valid.
    FDefaultFont->Assign(&value);
}

TKXReportMasterEditor KXReportMasterEditor = nullptr;

bool TKXCustomReportMaster::Edit() {
    return KXReportMasterEditor && KXReportMasterEditor(*this);
}

AnsiString KXReportMasterFileName(const AnsiString& fileName) {
    // "list" becomes "list.kxm", while "list.txt" is kept as it is.
    return ExtractFileExt(fileName).empty() ? fileName + ".kxm" : fileName;
}

void TKXCustomReportMaster::LoadFromFile(const AnsiString& fileName) {
    const AnsiString name = KXReportMasterFileName(fileName);
    if (!FileExists(name)) return;
    TFileStream stream(name, fmOpenRead);
    LoadFromStream(stream);
}

void TKXCustomReportMaster::SaveToFile(const AnsiString& fileName) {
    // Follows the same name rule as LoadFromFile, so one name given to both reaches the same file.
    KXWriteWholeStream(KXReportMasterFileName(fileName), [this](TStream& stream) { SaveToStream(stream); });
}

void TKXCustomReportMaster::LoadFromStream(TStream& stream) {
    // Replaces the tree alone: the dataset, the default font and the Auto flags are not part of
    // the record.
    KXReadColumnTree(stream, *FTree);
}

void TKXCustomReportMaster::SaveToStream(TStream& stream) const {
    KXWriteColumnTree(stream, *FTree);
}
