#pragma once
// The class library's component: an object with a name that owns other components and frees
// them with itself, and that tells interested components when one goes away so that their
// references never dangle. Also the process-wide lists of top-level containers (forms and data
// modules) that lookups by name walk.
#include "platform/rtl/object.h"
#include "platform/rtl/typinfo.h"

#include <vector>

class TComponent;

enum TOperation { opInsert, opRemove };

enum TComponentStateItem {
    csLoading,
    csReading,
    csWriting,
    csDestroying,
    csDesigning,
    csAncestor,
    csUpdating,
    csFixups,
    csFreeNotification,
    csInline,
    csDesignInstance
};
using TComponentState = uint32_t; // a set of TComponentStateItem

class TComponent : public TPersistent {
    KX_CLASS(TComponent)
  public:
    explicit TComponent(TComponent* AOwner = nullptr);
    // Tells the components that asked for free notification, then destroys the owned components
    // (last first) and leaves the owner. A derived class whose owned components must go while
    // its own members still live calls DestroyComponents in its destructor.
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return FOwner; }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    // Raises EListError "List index out of bounds (<index>)".
    TComponent* Components(int index) const;
    int ComponentIndex() const; // position in the owner's list, -1 without owner

    // Takes ownership of `AComponent` (leaving its previous owner); raises EComponentError when
    // its name is taken here.
    void InsertComponent(TComponent* AComponent);
    // Gives up ownership without destroying it; nothing when `AComponent` is not owned here.
    void RemoveComponent(TComponent* AComponent);
    void DestroyComponents();
    // An owned component by name, ignoring case; null for an empty name.
    TComponent* FindComponent(std::string_view AName) const;

    const AnsiString& Name() const { return FName; }
    // Empty, or an identifier unique among the owner's components ignoring case; raises
    // EComponentError "'<x>' is not a valid component name" or "A component named <x> already
    // exists".
    virtual void SetName(const AnsiString& NewName);
    int Tag() const { return FTag; }
    void SetTag(int value) { FTag = value; }

    TComponentState ComponentState() const { return FComponentState; }
    // Marks this component and those it owns as being destroyed.
    void Destroying();
    // Loading by a reader: BeginLoad sets csLoading and csReading; EndLoad clears csReading and
    // calls Loaded, which clears csLoading and lets a component finish its setup.
    void BeginLoad();
    void EndLoad();

    // `AComponent` hears Notification(this, opRemove) when this component is destroyed (and,
    // when the two have different owners, this one hears of `AComponent` too). Components of one
    // owner hear of each other through the owner.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

  protected:
    virtual void Loaded();
    // A component was inserted or is going away. Overrides clear their references to a removed
    // one (it may be partly destroyed: compare it, don't use it) and call this base, which
    // passes the news on to the owned components.
    virtual void Notification(TComponent* AComponent, TOperation Operation);
    // Raises EComponentError when `AComponent`, owned here, would take a name already taken.
    virtual void ValidateRename(TComponent* AComponent, const AnsiString& CurName, const AnsiString& NewName);

  private:
    TComponent* FOwner = nullptr;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
    AnsiString FName;
    int FTag = 0;
    TComponentState FComponentState = 0;

    void RemoveNotification(TComponent* AComponent);
};

// A non-visual container of components that is findable by name from anywhere in the process.
class TDataModule : public TComponent {
    KX_CLASS(TDataModule)
  public:
    explicit TDataModule(TComponent* AOwner = nullptr);
    ~TDataModule() override;
};

// --- global containers -----------------------------------------------------------------------
// Forms and data modules register themselves when created and leave when destroyed; the lists
// keep creation order.

void AddGlobalForm(TComponent* form);
void RemoveGlobalForm(TComponent* form);
const std::vector<TComponent*>& GlobalForms();
void AddDataModule(TComponent* dataModule);
void RemoveDataModule(TComponent* dataModule);
const std::vector<TComponent*>& GlobalDataModules();
// The first form, then data module, with that name (ignoring case); null when none.
TComponent* FindGlobalComponent(std::string_view name);
