/*
 * Checks how components own, notify, name and load one another, and how forms, data modules and
 * classes are found by name. Three small subclasses record what the base class does to them: one
 * logs its destruction, one logs the notifications it hears and drops its weak reference, and one
 * saves its state when loading ends. Ownership runs through the tests: a component that a test
 * does not free itself goes with its owner. Global forms and the class registry outlive a test, so
 * the tests that fill them also empty them.
 */
#include "platform/rtl/component.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"

#include "support/expect_raises.h"
#include <gtest/gtest.h>

#include <memory>

namespace {

using Log = std::vector<AnsiString>;

// Writes its name to the log when destroyed.
class TLogged : public TComponent {
    KX_CLASS(TLogged)
  public:
    TLogged(TComponent* owner, const AnsiString& name, Log* log) : TComponent(owner), FLog(log) {
        SetName(name);
    }
    // Runs before the base destructor frees the owned components, so an owner's name reaches the
    // log ahead of its children's. The log is borrowed and must outlive the component; null turns
    // logging off.
    ~TLogged() override {
        if (FLog) FLog->push_back(Name());
    }

  private:
    Log* FLog;
};

// Holds a weak reference and logs what it hears.
class TWatcher : public TComponent {
    KX_CLASS(TWatcher)
  public:
    using TComponent::TComponent;
    // Not owned. It stays valid only because Notification clears it when the target goes.
    TComponent* Target = nullptr;
    Log* Heard = nullptr;

  protected:
    void Notification(TComponent* AComponent, TOperation Operation) override {
        if (Heard) {
            // This is the watcher's own state, not that of AComponent: the suffix in the log means
            // that the listener itself was already marked for destruction when it heard the news.
            const bool destroying = InSet(ComponentState(), csDestroying);
            Heard->push_back((Operation == opInsert ? "insert " : "remove ") + AComponent->Name() +
                             (destroying ? " (destroying)" : ""));
        }
        if (Operation == opRemove && AComponent == Target) Target = nullptr;
        TComponent::Notification(AComponent, Operation);
    }
};

class TLoader : public TComponent {
    KX_CLASS(TLoader)
  public:
    // Taken before the inherited Loaded runs, so it shows the flags an override can rely on at
    // that moment.
    TComponentState StateInLoaded = 0;

  protected:
    void Loaded() override {
        StateInLoaded = ComponentState();
        TComponent::Loaded();
    }
};

} // namespace

// TLoader alone is given a creation function here; the registry test uses it to make an instance
// from the class name.
KX_DEFINE_CLASS(TLogged, TComponent)
KX_DEFINE_CLASS(TWatcher, TComponent)
KX_DEFINE_CLASS(TLoader, TComponent, nullptr, &CreateInstance<TLoader>)

namespace {

// The owner inserts the component during construction, before SetName, so listeners hear of the
// insertion with an empty name. The result belongs to the owner.
TComponent* Named(TComponent* owner, const AnsiString& name) {
    auto* component = new TComponent(owner);
    component->SetName(name);
    return component;
}

TEST(ComponentOwnership, OwnerFreesItsComponentsLastFirst) {
    Log log;
    auto* owner = new TLogged(nullptr, "Owner", &log);
    auto* a = new TLogged(owner, "A", &log);
    new TLogged(owner, "B", &log);
    // Owned by A, so it does not count among the owner's two components, and it is freed while A
    // is being destroyed, after A has logged its own name.
    new TLogged(a, "A1", &log);
    EXPECT_EQ(owner->ComponentCount(), 2);
    EXPECT_EQ(owner->Components(1)->Name(), "B");
    EXPECT_EQ(a->ComponentIndex(), 0);
    EXPECT_EQ(owner->ComponentIndex(), -1);

    delete owner;
    EXPECT_EQ(log, (Log{"Owner", "B", "A", "A1"}));
}

TEST(ComponentOwnership, ComponentsMoveBetweenOwnersAndLeaveWhenDestroyed) {
    TComponent first, second;
    TComponent* a = Named(&first, "A");
    TComponent* b = Named(&first, "B");
    // Inserting into a new owner takes the component out of the old one, so first is left with B
    // alone.
    second.InsertComponent(a);
    EXPECT_EQ(a->Owner(), &second);
    EXPECT_EQ(first.ComponentCount(), 1);
    EXPECT_EQ(second.FindComponent("a"), a);

    first.RemoveComponent(a); // not first's: nothing happens
    EXPECT_EQ(a->Owner(), &second);

    delete b;
    EXPECT_EQ(first.ComponentCount(), 0);
    ExpectRaises<EListError>([&] { first.Components(0); }, KX_ANSI("列表索引越界（0）。"));

    // Without an owner nothing else frees the component, hence the explicit delete below.
    second.RemoveComponent(a);
    EXPECT_EQ(a->Owner(), nullptr);
    delete a;
}

TEST(ComponentNotifications, FreeNotificationClearsReferencesAcrossOwners) {
    TComponent left, right;
    TComponent* target = Named(&left, "Target");
    auto* watcher = new TWatcher(&right);
    watcher->Target = target;
    // The two have different owners, so this registration is what brings the watcher word of the
    // target's end; without it Target would dangle.
    target->FreeNotification(watcher);

    delete target;
    EXPECT_EQ(watcher->Target, nullptr);

    // The other way round: a watcher that goes first leaves nothing behind in the target.
    TComponent* second = Named(&left, "Second");
    second->FreeNotification(watcher);
    delete watcher;
    delete second;
}

TEST(ComponentNotifications, SiblingsHearOfEachOtherThroughTheOwner) {
    Log heard;
    TComponent owner;
    auto* watcher = new TWatcher(&owner);
    watcher->Heard = &heard;
    TComponent* target = Named(&owner, "Target");
    watcher->Target = target;

    delete target;
    EXPECT_EQ(watcher->Target, nullptr);
    EXPECT_EQ(heard, (Log{"insert ", "remove Target"})); // inserted before it was named
}

TEST(ComponentNotifications, OnlyWatchedComponentsAnnounceThemselvesWhileTheOwnerDies) {
    Log heard;
    auto* owner = new TComponent;
    auto* watcher = new TWatcher(owner);
    Named(owner, "Quiet");
    TComponent* watched = Named(owner, "Watched");
    // Set only after both siblings exist and are named, so that their insertions stay out of the
    // log.
    watcher->Heard = &heard;
    watcher->Target = watched;
    watched->FreeNotification(watcher);

    delete owner;
    // Components are freed last first, so Watched goes while the watcher is still alive but
    // already marked as destroying. Quiet goes next and sends nothing, because nobody registered
    // for it.
    EXPECT_EQ(heard, (Log{"remove Watched (destroying)"}));
}

// A name starts with an ASCII letter or underscore and goes on with letters, digits or
// underscores. The empty name is allowed and means unnamed.
TEST(ComponentNames, MustBeIdentifiers) {
    TComponent c;
    for (const char* bad : {"1abc", "a b", "a-b", "\xD6\xD0\xCE\xC4", " a"}) {
        SCOPED_TRACE(bad);
        ExpectRaises<EComponentError>([&] { c.SetName(bad); },
                                      KX_ANSI("“") + bad + KX_ANSI("”不是有效的组件名称。"));
    }
    for (const char* good : {"_a1", "Memo1", "X", ""}) {
        c.SetName(good);
        EXPECT_EQ(c.Name(), good);
    }
}

TEST(ComponentNames, AreUniqueAmongTheOwnersComponents) {
    TComponent owner, other;
    TComponent* button = Named(&owner, "Button1");
    TComponent* second = Named(&owner, "Button2");
    // The clash is found without regard to case and before the name is stored, so the component
    // keeps its old name.
    ExpectRaises<EComponentError>([&] { second->SetName("BUTTON1"); },
                                  KX_ANSI("名为 BUTTON1 的组件已经存在。"));
    EXPECT_EQ(second->Name(), "Button2");

    button->SetName("BUTTON1"); // only the case changes
    EXPECT_EQ(owner.FindComponent("button1"), button);
    EXPECT_EQ(owner.FindComponent(""), nullptr);

    TComponent* stranger = Named(&other, "button1"); // another owner: no clash
    // The name is checked before the component leaves its present owner; a refused insertion
    // therefore changes neither side.
    ExpectRaises<EComponentError>([&] { owner.InsertComponent(stranger); },
                                  KX_ANSI("名为 button1 的组件已经存在。"));
    EXPECT_EQ(stranger->Owner(), &other);
}

TEST(ComponentLoading, EndLoadCallsLoaded) {
    TLoader loader;
    loader.BeginLoad();
    EXPECT_TRUE(InSet(loader.ComponentState(), csLoading));
    EXPECT_TRUE(InSet(loader.ComponentState(), csReading));
    loader.EndLoad();
    // EndLoad drops csReading before it calls Loaded, while csLoading is still set. Both are gone
    // once EndLoad returns.
    EXPECT_EQ(loader.StateInLoaded, SetMember(csLoading));
    EXPECT_EQ(loader.ComponentState(), 0u);
}

TEST(GlobalContainers, FormsAndDataModulesAreFoundByName) {
    // A data module enters the global list by being constructed and leaves it when destroyed,
    // whereas a form has to be added and removed explicitly.
    auto module = std::make_unique<TDataModule>();
    module->SetName("Data1");
    TComponent form;
    form.SetName("Form1");
    AddGlobalForm(&form);
    EXPECT_EQ(FindGlobalComponent("DATA1"), module.get());
    EXPECT_EQ(FindGlobalComponent("form1"), &form);

    module->SetName("Form1"); // forms are searched first
    EXPECT_EQ(FindGlobalComponent("Form1"), &form);
    RemoveGlobalForm(&form);
    EXPECT_EQ(FindGlobalComponent("Form1"), module.get());

    module.reset();
    EXPECT_EQ(FindGlobalComponent("Form1"), nullptr);
    EXPECT_EQ(FindGlobalComponent(""), nullptr);
}

TEST(ClassRegistry, RegistersClassesWithTheirAncestors) {
    // Registering TLoader also registers its ancestors. Whether TComponent was there beforehand
    // decides if the end of the test may take the ancestors out again without disturbing other
    // users of the registry.
    const bool componentWasRegistered = GetClass("TComponent") != nullptr;
    RegisterClasses({&TLoader::StaticClassInfo(), &TWatcher::StaticClassInfo()});
    EXPECT_EQ(GetClass("tloader"), &TLoader::StaticClassInfo());
    EXPECT_EQ(&FindClass("TWatcher"), &TWatcher::StaticClassInfo());
    EXPECT_EQ(GetClass("TComponent"), &TComponent::StaticClassInfo());
    // Registration of ancestors stops below TObject. GetClass answers null for an unknown name,
    // where FindClass raises.
    EXPECT_EQ(GetClass("TObject"), nullptr);

    std::unique_ptr<TObject> created(FindClass("TLoader").Create());
    EXPECT_TRUE(created->ClassNameIs("TLoader"));

    // Same name but a different TClassInfo object, which is what makes it a clash; registering the
    // same object twice is accepted.
    static const TClassInfo impostor{"TLoader", &TComponent::StaticClassInfo()};
    ExpectRaises<EFilerError>([] { RegisterClass(impostor); }, KX_ANSI("名为 TLoader 的类已经存在。"));
    RegisterClass(TLoader::StaticClassInfo()); // again: nothing happens

    UnRegisterClass(TLoader::StaticClassInfo());
    UnRegisterClass(TWatcher::StaticClassInfo());
    if (!componentWasRegistered) {
        UnRegisterClass(TComponent::StaticClassInfo());
        UnRegisterClass(TPersistent::StaticClassInfo());
    }
    EXPECT_EQ(GetClass("TLoader"), nullptr);
    ExpectRaises<EClassNotFound>([] { FindClass("TLoader"); }, KX_ANSI("找不到类 TLoader。"));
}

} // namespace
