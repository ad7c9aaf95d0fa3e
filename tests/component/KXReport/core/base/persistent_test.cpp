/*
 * Checks the script event table of report objects, property access by dotted name, and the
 * tracking of live and freed objects. A table entry pairs an event name with the name of a script
 * procedure; it is read from and written to a stream, and BindScriptEvents later turns entries
 * into callable events. For that it needs a program that knows the routine and makes a handler.
 * The handler goes into a list held by the caller, and a bound event works just as long as that
 * list keeps its handler alive. Binding is tested both with a fake program and with the real
 * script interpreter.
 */
#include "core/base/persistent.h"

#include "platform/graphics/gdi_objects.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/typinfo.h"
#include "platform/script/library_units.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <thread>
#include <vector>

namespace {

using TCountEvent = std::function<void(int Count)>;

// An event type other than TNotifyEvent, which FakeProgram refuses to make a handler for.
const TTypeInfo& CountEventType() {
    static const TTypeInfo info = MethodTypeInfo("TSampleCountEvent", {{0, "Count", "Integer"}});
    return info;
}

// A report object with a few events and a font, as report objects publish them.
class TSampleView : public TKXCustomView {
    KX_CLASS(TSampleView)
  public:
    TNotifyEvent OnBeforePrint;
    TNotifyEvent OnAfterPrint;
    TCountEvent OnCount;
    TFont Font;
    TFont* GetFont() { return &Font; }
};

// Built on first use and then kept, so the returned reference stays valid. Events name their
// member twice, once for reading and once for writing, while Font has just a getter.
const TPropTable& SampleViewProperties() {
    using T = TSampleView;
    static const TPropTable table =
        PropertyTableBuilder<T>()
            .Event("OnBeforePrint", TypeInfo::TNotifyEvent(), &T::OnBeforePrint, &T::OnBeforePrint)
            .Event("OnAfterPrint", TypeInfo::TNotifyEvent(), &T::OnAfterPrint, &T::OnAfterPrint)
            .Event("OnCount", CountEventType(), &T::OnCount, &T::OnCount)
            .Object("Font", &T::GetFont)
            .Build();
    return table;
}

KX_DEFINE_CLASS(TSampleView, TKXCustomView, SampleViewProperties)

AnsiString BytesOf(const TMemoryStream& stream) {
    // The length is passed explicitly because the data contains zero bytes, which would otherwise
    // end the string early.
    return AnsiString(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
}

void Put(TMemoryStream& stream, const AnsiString& bytes) {
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    // Rewinds, so that the reader under test begins at the first byte.
    stream.SetPosition(0);
}

TEST(ScriptEventTable, AnObjectWithoutEventsWritesAZeroCount) {
    TSampleView view;
    TMemoryStream stream;
    view.WriteScriptEvents(stream);
    // Even an empty table is written, as a 16-bit count of zero.
    EXPECT_EQ(BytesOf(stream), AnsiString("\0\0", 2));
    EXPECT_FALSE(view.HasScriptEvents());
}

// The layout is a 16-bit little-endian count, then an event name and a procedure name per entry,
// each behind a 16-bit length in bytes. Here the count is 2; 0x0D is the 13 bytes of
// "OnBeforePrint", 0x10 the 16 bytes of "Memo1BeforePrint", and 0x04 the four bytes of the second
// event's name, whose procedure has length 0.
TEST(ScriptEventTable, StoredTableReadsAndWritesByteForByte) {
    // Two entries, the second one with an empty procedure and a name with double-byte text.
    const AnsiString stored = AnsiString("\x02\x00\x0D\x00", 4) + "OnBeforePrint" +
                              AnsiString("\x10\x00", 2) + "Memo1BeforePrint" + AnsiString("\x04\x00", 2) +
                              "\xD6\xD0\xCE\xC4" + AnsiString("\x00\x00", 2);
    TMemoryStream in;
    Put(in, stored);
    TSampleView view;
    view.ReadScriptEvents(in);
    // Reading must use up the table exactly, since in a longer stream other data would follow.
    EXPECT_EQ(in.Position(), in.Size());
    ASSERT_EQ(view.GetScriptEvents().Count(), 2);
    EXPECT_EQ(view.GetScriptEvents().NameAt(0), "OnBeforePrint");
    // Names are found regardless of case, while NameAt gives them back as they were stored.
    EXPECT_EQ(VarToStr(view.GetScriptEvents().GetValue("onbeforeprint")), "Memo1BeforePrint");

    TMemoryStream out;
    view.WriteScriptEvents(out);
    EXPECT_EQ(BytesOf(out), BytesOf(in));
}

// 16384 entries still fit the 16-bit count. The last index and one from the middle are checked,
// and then the bytes as a whole.
TEST(ScriptEventTable, ALargeTableReadsBackWhole) {
    TSampleView written;
    for (int i = 0; i < 16384; ++i)
        written.GetScriptEvents().SetValue("Event" + std::to_string(i), Variant("Proc" + std::to_string(i)));
    TMemoryStream stream;
    written.WriteScriptEvents(stream);
    stream.SetPosition(0);
    TSampleView read;
    read.ReadScriptEvents(stream);
    ASSERT_EQ(read.GetScriptEvents().Count(), 16384);
    EXPECT_EQ(read.GetScriptEvents().NameAt(16383), "Event16383");
    EXPECT_EQ(VarToStr(read.GetScriptEvents().GetValue("EVENT9000")), "Proc9000");
    TMemoryStream again;
    read.WriteScriptEvents(again);
    EXPECT_EQ(BytesOf(again), BytesOf(stream));
}

// A count that the bytes left cannot hold fails before a single entry is read.
TEST(ScriptEventTable, ACountBeyondTheStreamRaises) {
    TMemoryStream in;
    // The count promises 65535 entries but five bytes follow: one entry with the name "a" and no
    // procedure. As an entry needs at least four bytes for its two lengths, the sizes alone rule
    // the count out. The literal is split before the letter a, which would otherwise be taken as
    // another digit of the \x00 escape.
    Put(in, AnsiString("\xFF\xFF\x01\x00"
                       "a\x00\x00",
                       7));
    TSampleView view;
    EXPECT_THROW(view.ReadScriptEvents(in), EReadError);
    // The one entry that is complete must not have been stored either.
    EXPECT_EQ(view.GetScriptEvents().Count(), 0);
}

// A script program that knows some routines of unit "Report" and makes handlers that record
// which routine ran for which sender.
class FakeProgram : public TKXScriptEventSource {
  public:
    std::set<AnsiString> Routines;
    std::vector<AnsiString> Ran;

    // The name is put in upper case before the search, so Routines has to be filled with
    // upper-case names.
    bool HasRoutine(std::string_view unit, std::string_view name) const override {
        return unit == "Report" && Routines.count(UpperCase(name)) > 0;
    }
    script::BoundEventHandler CreateEventHandler(std::string_view routine, std::string_view unit,
                                                 TObject* sender, std::string_view eventType) override {
        // Throws for an unfamiliar event type, which BindScriptEvents has to cope with.
        if (eventType != "TNotifyEvent") throw Exception("Unknown identifier: " + AnsiString(eventType));
        script::BoundEventHandler bound;
        bound.Handler =
            std::make_shared<script::EventHandler>(std::weak_ptr<script::Interpreter>(), AnsiString(unit),
                                                   AnsiString(routine), sender, AnsiString(eventType));
        // The callable keeps a weak reference only, so that the handler's life is decided by the
        // handler list. With a shared pointer here, the event would keep its own handler alive and
        // go on working after the list was released.
        std::weak_ptr<script::EventHandler> weak = bound.Handler;
        bound.Callable = TNotifyEvent([this, weak](TObject* s) {
            // The suffix records whether the event was raised for the same object the handler was
            // made for.
            if (const auto handler = weak.lock())
                Ran.push_back(handler->RoutineName() + (s == handler->Sender() ? "(self)" : "(other)"));
        });
        return bound;
    }
};

TEST(ScriptEventBinding, BindsOnlyEventsWhoseProcedureExists) {
    TSampleView view;
    TKXVariables& events = view.GetScriptEvents();
    events.SetValue("OnBeforePrint", Variant("BEFORE"));
    events.SetValue("OnAfterPrint", Variant("MISSING"));
    events.SetValue("OnCount", Variant("BEFORE"));     // an event type the program doesn't know
    events.SetValue("NoSuchEvent", Variant("BEFORE")); // no such property
    events.SetValue("Font", Variant("BEFORE"));        // not an event
    // This entry has no procedure name, and the view publishes no such event either.
    events.SetValue("OnClick", Variant(""));

    FakeProgram program;
    program.Routines = {"BEFORE"};
    TKXScriptHandlerList handlers;
    view.BindScriptEvents(handlers, program);

    // Six entries yield one handler: OnBeforePrint alone is a published event with an existing
    // routine and an accepted type. The others must be passed over without an exception, or one
    // bad entry would stop the good one from working.
    ASSERT_EQ(handlers.size(), 1u);
    ASSERT_TRUE(view.OnBeforePrint);
    EXPECT_FALSE(view.OnAfterPrint);
    EXPECT_FALSE(view.OnCount);
    view.OnBeforePrint(&view);
    ASSERT_EQ(program.Ran.size(), 1u);
    EXPECT_EQ(program.Ran[0], "BEFORE(self)");
}

TEST(ScriptEventBinding, WithoutATableNothingIsCreated) {
    TSampleView view;
    FakeProgram program;
    // A matching routine exists, so the empty handler list can be put down to the missing table
    // alone.
    program.Routines = {"BEFORE"};
    TKXScriptHandlerList handlers;
    view.BindScriptEvents(handlers, program);
    EXPECT_TRUE(handlers.empty());
    // Binding must not create a table as a side effect.
    EXPECT_FALSE(view.HasScriptEvents());
}

// The interpreter's program behind the binding: a bound event runs the script procedure, and
// once the handler list is released the event does nothing.
class ScriptProgramBinding : public ::testing::Test {
  protected:
    script::Adapter Registry;
    // Takes the registry by reference, so Registry has to be declared before it: members are built
    // in this order and destroyed in reverse.
    script::Program Program{Registry};
    std::vector<AnsiString> Log;

    void SetUp() override {
        script::RegisterLibraryUnits(Registry);
        // Supplies the routine Emit, which the scripts call but do not define. For other names it
        // returns with done unchanged, leaving them unhandled.
        Program.OnGetValue = [this](script::Program&, std::string_view name, Variant& value,
                                    script::ScriptArgs& args, bool& done) {
            if (!SameText(name, "Emit")) return;
            Log.push_back(args.Text(0));
            value = Variant();
            done = true;
        };
    }
};

TEST_F(ScriptProgramBinding, BoundEventRunsTheProcedure) {
    Program.SetSource("procedure Memo1BeforePrint(Sender: TObject);\r\n"
                      "begin Emit('before') end;\r\n"
                      "begin end.\r\n");
    Program.Compile();
    TSampleView view;
    // Written in lower case while the script declares Memo1BeforePrint, since routine names in
    // scripts ignore case.
    view.GetScriptEvents().SetValue("OnBeforePrint", Variant("memo1beforeprint"));
    view.GetScriptEvents().SetValue("OnAfterPrint", Variant("Memo1AfterPrint"));
    TKXScriptHandlerList handlers;
    view.BindScriptEvents(handlers, Program);

    ASSERT_EQ(handlers.size(), 1u);
    EXPECT_FALSE(view.OnAfterPrint);
    view.OnBeforePrint(&view);
    EXPECT_EQ(Log, std::vector<AnsiString>{"before"});

    // The list held the handler. After this the view's event can still be raised, but it no longer
    // runs the procedure, so the log stays at one entry.
    handlers.clear();
    view.OnBeforePrint(&view);
    EXPECT_EQ(Log.size(), 1u);
}

TEST_F(ScriptProgramBinding, AnUncompiledProgramBindsNothing) {
    // The source is set but not compiled, so the program does not know the routine yet and the
    // entry is passed over like one with a missing procedure.
    Program.SetSource("procedure Memo1BeforePrint(Sender: TObject); begin end; begin end.");
    TSampleView view;
    view.GetScriptEvents().SetValue("OnBeforePrint", Variant("Memo1BeforePrint"));
    TKXScriptHandlerList handlers;
    view.BindScriptEvents(handlers, Program);
    EXPECT_TRUE(handlers.empty());
    EXPECT_FALSE(view.OnBeforePrint);
}

TEST(ScriptProperties, BaseReadsPublishedPropertiesAlongADottedName) {
    TSampleView view;
    view.Font.SetName("Arial");
    const script::ScriptArgs args;
    Variant value;
    ASSERT_TRUE(view.GetPropValue(&view, "FONT.NAME", args, value));
    EXPECT_EQ(VarToStr(value), "Arial");
    // An event reads as the name of its type, whether or not a handler is assigned.
    ASSERT_TRUE(view.GetPropValue(&view, "ONBEFOREPRINT", args, value));
    EXPECT_EQ(VarToStr(value), "TNotifyEvent");
    // The lookup may fail at the last part of the name, as here, or at the first, as in the next
    // line; both give false and no exception.
    EXPECT_FALSE(view.GetPropValue(&view, "FONT.NOPE", args, value));
    EXPECT_FALSE(view.GetPropValue(&view, "NOPE.NAME", args, value));
    // The base class does not handle this write: it reports false and the font keeps its name.
    EXPECT_FALSE(view.SetPropValue(&view, "FONT.NAME", Variant("x")));
    EXPECT_EQ(view.Font.Name(), "Arial");
}

// A background build makes and frees report objects while the preview decodes pages on the
// window's thread: objects made on two threads at once are each known as live, and as freed
// once gone.
TEST(ObjectState, ObjectsMadeOnTwoThreadsAtOnceAreKnown) {
    // Each view is freed at the end of its round, so both threads keep adding and removing
    // objects, and freed addresses are likely to be used again.
    const auto churn = [](std::vector<const TObject*>& kept) {
        for (int i = 0; i < 20000; ++i) {
            auto view = std::make_unique<TSampleView>();
            // The address is kept for comparison only, as the view itself is gone after this
            // round.
            if (KXObjectState(view.get()) != kxosLive) kept.push_back(view.get());
        }
        // Marks that the loop ran to its end. A good run leaves this null as the single element; a
        // view not known as live would stand before it.
        kept.push_back(nullptr);
    };
    std::vector<const TObject*> first, second;
    std::thread other(churn, std::ref(second));
    churn(first);
    // The second list may be read only after the other thread has finished with it.
    other.join();
    EXPECT_EQ(first, std::vector<const TObject*>{nullptr});
    EXPECT_EQ(second, std::vector<const TObject*>{nullptr});
    const TSampleView* gone = new TSampleView;
    delete gone;
    // Asks by address without touching the object. No object may be created between the delete and
    // this call, since it could take over the same address and be reported as live.
    EXPECT_EQ(KXObjectState(gone), kxosFreed);
}

} // namespace
