/*
 * Keeps components in a tree where an owner deletes what it owns, and tells them when others come
 * or go. InsertComponent and RemoveComponent change the owner's list and the child's FOwner
 * together and report through Notification, which passes the news down the tree. FreeNotification
 * links components of different owners, and the destructor serves these links before it deletes
 * the children and leaves its own owner. Forms and data modules are also held in two global lists
 * of plain pointers, which FindGlobalComponent searches.
 */
#include "platform/rtl/component.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/rtl_texts.h"

#include <algorithm>

namespace {

bool IsIdentStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsIdentChar(char c) {
    return IsIdentStart(c) || (c >= '0' && c <= '9');
}

bool IsValidIdent(std::string_view name) {
    return !name.empty() && IsIdentStart(name[0]) && std::all_of(name.begin() + 1, name.end(), IsIdentChar);
}

const TPropTable& ComponentProperties() {
    static const TPropTable table =
        PropertyTableBuilder<TComponent>()
            .Property("Name", TypeInfo::TComponentName(), &TComponent::Name, &TComponent::SetName)
            .Stored(false)
            .Property("Tag", TypeInfo::Integer(), &TComponent::Tag, &TComponent::SetTag)
            .Default(0)
            .Build();
    return table;
}

} // namespace

KX_DEFINE_CLASS(TComponent, TPersistent, ComponentProperties)

TComponent::TComponent(TComponent* AOwner) {
    // The name is still empty, so the name check passes. The owner's tree hears of the component
    // before the constructors of derived classes have run.
    if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    // Marks the whole subtree first, so that code notified during the teardown can see
    // csDestroying.
    Destroying();
    while (!FFreeNotifies.empty()) {
        TComponent* other = FFreeNotifies.back();
        other->Notification(this, opRemove);
        // The base Notification has dropped the pair already; an override that skipped it must
        // still not leave a reference to this component behind.
        RemoveFreeNotification(other);
    }
    DestroyComponents();
    // Comes last; a component deleted by DestroyComponents has no owner any more and skips it.
    if (FOwner) FOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(int index) const {
    if (index < 0 || index >= ComponentCount())
        throw EListError(KXRtlText(rtltext::ListIndex, {index}));
    return FComponents[index];
}

int TComponent::ComponentIndex() const {
    if (!FOwner) return -1;
    const auto& siblings = FOwner->FComponents;
    return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void TComponent::InsertComponent(TComponent* AComponent) {
    // Checked before anything changes, so a name clash throws with the component still at its
    // former owner.
    ValidateRename(AComponent, {}, AComponent->FName);
    if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
    // The component is in the list by now, so it receives the notice of its own insertion too.
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    if (!AComponent || AComponent->FOwner != this) return;
    ValidateRename(AComponent, AComponent->FName, {});
    // Sent while the component is still listed, so that it and its siblings all hear of the
    // removal.
    Notification(AComponent, opRemove);
    AComponent->FOwner = nullptr;
    std::erase(FComponents, AComponent);
}

void TComponent::DestroyComponents() {
    while (!FComponents.empty()) {
        // The last child is read anew on each pass, since deleting one may take others out of the
        // list.
        TComponent* instance = FComponents.back();
        // Only a component others watch announces its removal; the rest go quietly, since their
        // siblings are going too.
        if (InSet(instance->FComponentState, csFreeNotification)) {
            RemoveComponent(instance);
        } else {
            // Without an owner the child's destructor doesn't call back into RemoveComponent.
            instance->FOwner = nullptr;
            FComponents.pop_back();
        }
        delete instance;
    }
}

TComponent* TComponent::FindComponent(std::string_view AName) const {
    // An empty name would otherwise match the first unnamed component.
    if (AName.empty()) return nullptr;
    for (TComponent* component : FComponents)
        if (SameText(component->FName, AName)) return component;
    return nullptr;
}

void TComponent::SetName(const AnsiString& NewName) {
    // The comparison is exact, so a change of case alone is carried out; ValidateRename lets it
    // pass as the same name.
    if (FName == NewName) return;
    if (!NewName.empty() && !IsValidIdent(NewName))
        throw EComponentError(KXRtlText(rtltext::ComponentBadName, {NewName}));
    if (FOwner) FOwner->ValidateRename(this, FName, NewName);
    FName = NewName;
}

void TComponent::ValidateRename(TComponent* AComponent, const AnsiString& CurName,
                                const AnsiString& NewName) {
    if (!AComponent || SameText(CurName, NewName)) return;
    const TComponent* holder = FindComponent(NewName);
    if (holder && holder != AComponent)
        throw EComponentError(KXRtlText(rtltext::ComponentExists, {NewName}));
}

void TComponent::Destroying() {
    // Ends the descent at a subtree that is marked already.
    if (InSet(FComponentState, csDestroying)) return;
    FComponentState |= SetMember(csDestroying);
    for (TComponent* component : FComponents)
        component->Destroying();
}

void TComponent::BeginLoad() {
    FComponentState |= SetMember(csLoading) | SetMember(csReading);
}

// csReading is clear when Loaded runs, while csLoading stays set until TComponent::Loaded clears
// it.
void TComponent::EndLoad() {
    FComponentState &= ~SetMember(csReading);
    Loaded();
}

void TComponent::Loaded() {
    FComponentState &= ~SetMember(csLoading);
}

void TComponent::FreeNotification(TComponent* AComponent) {
    // Components with the same owner need no link, as the owner's Notification reaches both. They
    // still get the flag, which makes DestroyComponents announce the removal.
    if (!FOwner || AComponent->FOwner != FOwner) {
        if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end()) {
            FFreeNotifies.push_back(AComponent);
            // Makes the link mutual. The other side calls back once, finds itself listed here and
            // stops.
            AComponent->FreeNotification(this);
        }
    }
    FComponentState |= SetMember(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    RemoveNotification(AComponent);
    AComponent->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* AComponent) {
    std::erase(FFreeNotifies, AComponent);
}

// If five children shrink to two while the one at index 4 is told, the next index is min(3, 1) =
// 1, so the loop stays inside the list.
void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
    // Backwards, and tolerant of components that leave while they are told.
    for (int i = ComponentCount() - 1; i >= 0; i = std::min(i - 1, ComponentCount() - 1))
        FComponents[i]->Notification(AComponent, Operation);
}

// --- data modules and the global containers --------------------------------------------------

KX_DEFINE_CLASS(TDataModule, TComponent)

TDataModule::TDataModule(TComponent* AOwner) : TComponent(AOwner) {
    AddDataModule(this);
}

TDataModule::~TDataModule() {
    // Runs before the base destructor, so the module can't be found by name while its children are
    // being deleted.
    RemoveDataModule(this);
}

namespace {

// Created on first use, so forms can register even during static initialization.
std::vector<TComponent*>& Forms() {
    static std::vector<TComponent*> forms;
    return forms;
}

std::vector<TComponent*>& DataModules() {
    static std::vector<TComponent*> dataModules;
    return dataModules;
}

void AddOnce(std::vector<TComponent*>& list, TComponent* component) {
    if (std::find(list.begin(), list.end(), component) == list.end()) list.push_back(component);
}

TComponent* FindByName(const std::vector<TComponent*>& list, std::string_view name) {
    for (TComponent* component : list)
        if (SameText(component->Name(), name)) return component;
    return nullptr;
}

} // namespace

void AddGlobalForm(TComponent* form) {
    AddOnce(Forms(), form);
}
void RemoveGlobalForm(TComponent* form) {
    std::erase(Forms(), form);
}
// This is the live list, not a copy: adding or removing a form while iterating over it invalidates
// the iterators.
const std::vector<TComponent*>& GlobalForms() {
    return Forms();
}
void AddDataModule(TComponent* dataModule) {
    AddOnce(DataModules(), dataModule);
}
void RemoveDataModule(TComponent* dataModule) {
    std::erase(DataModules(), dataModule);
}
const std::vector<TComponent*>& GlobalDataModules() {
    return DataModules();
}

TComponent* FindGlobalComponent(std::string_view name) {
    if (name.empty()) return nullptr;
    // Forms come first, so a form hides a data module of the same name.
    if (TComponent* form = FindByName(Forms(), name)) return form;
    return FindByName(DataModules(), name);
}
