// Event handlers: binding routines to native events, arguments in and var arguments out, and
// handlers that outlive their program or are released.
#include "fake_objects.h"

#include <gtest/gtest.h>

namespace {

using namespace script;

// Event types shaped like the report's: a preview click with a var Modified flag, and a
// before-print-record event whose count comes back from a function result or a var parameter.
using PreviewClick = std::function<void(TObject* sender, int button, uint32_t shift, bool& modified)>;
using BeforePrintRecord = std::function<void(int& rePrintCount)>;

// Each factory wraps a handler in a std::function and returns it as std::any, so a caller has to
// any_cast to exactly that function type or the cast throws. The parameter list after a factory
// follows the order of the args vector built inside it, and its first flag is true for var
// parameters.
void RegisterEventTypes(Adapter& adapter) {
    adapter.AddEventType("Fake", "TKXPreviewClickEvent",
                         [](std::weak_ptr<EventHandler> handler) {
                             return std::any(PreviewClick([handler](TObject* sender, int button,
                                                                    uint32_t shift, bool& modified) {
                                 // The callable holds just a weak reference, so it can outlive the
                                 // handler. Once the handler is gone the call does nothing and
                                 // modified keeps the value the caller gave it.
                                 if (auto live = handler.lock()) {
                                     std::vector<Variant> args{Variant::FromObject(sender), Variant(button),
                                                               Variant::FromSet(shift), Variant(modified)};
                                     live->Invoke(args);
                                     // The script writes to the Variant in args, not to the native
                                     // flag, so the value has to be copied out after Invoke. Index
                                     // 3 is Modified, the fourth parameter.
                                     modified = args[3].AsBoolean();
                                 }
                             }));
                         },
                         {{"Sender", false, false, false, "TObject"},
                          {"Button", false, false, false, "TMouseButton"},
                          {"Shift", false, false, false, "TShiftState"},
                          {"Modified", true, false, false, "Boolean"}});
    adapter.AddEventType("Fake", "TKXBandBeforePrintRecordEvent",
                         [](std::weak_ptr<EventHandler> handler) {
                             return std::any(BeforePrintRecord([handler](int& count) {
                                 if (auto live = handler.lock()) {
                                     std::vector<Variant> args{Variant(count)};
                                     const Variant result = live->Invoke(args);
                                     // A function hands the count back as its result, a procedure
                                     // through the var parameter. Twice returns 2 and leaves
                                     // args[0] at 1, so reading args[0] for it would lose the
                                     // answer; Thrice puts 3 into args[0].
                                     count =
                                         live->RoutineIsFunction() ? result.AsInteger() : args[0].AsInteger();
                                 }
                             }));
                         },
                         {{"aRePrintCount", true, false, false, "Integer"}});
}

// The event types have to be registered before a test creates a handler, because
// CreateEventHandler finds the type by its name. The constructor sees to that.
struct EventHost : FakeObjectHost {
    EventHost() : FakeObjectHost("View1") { RegisterEventTypes(Registry); }

    void Compile(std::string_view source) {
        Program.SetSource(source);
        Program.Compile();
    }
};

const char* const kHandlers =
    "unit Report;\r\n"
    "interface\r\n"
    "procedure View1Click(Sender: TObject);\r\n"
    "implementation\r\n"
    "procedure View1Click(Sender: TObject);\r\n"
    "begin Emit('click ' + IntToStr(TFakeView(Sender).Left)) end;\r\n"
    "procedure Preview(Sender: TObject; Button: TMouseButton; Shift: TShiftState;"
    " var Modified: Boolean);\r\n"
    "begin if (Button = mbRight) and (ssShift in Shift) then Modified := True end;\r\n"
    "function Twice(var aRePrintCount: Integer): Integer; begin Result := 2 end;\r\n"
    "procedure Thrice(var aRePrintCount: Integer); begin aRePrintCount := 3 end;\r\n"
    "procedure Main; begin end;\r\n"
    "end.";

TEST(ScriptEvents, NotifyHandlerRunsWithItsSender) {
    EventHost host;
    host.Compile(kHandlers);
    host.View.Left = 9;
    BoundEventHandler bound =
        host.Program.CreateEventHandler("View1Click", "Report", &host.View, "TNotifyEvent");
    EXPECT_EQ(bound.Handler->Sender(), &host.View);
    std::any_cast<TNotifyEvent>(bound.Callable)(&host.View);
    EXPECT_EQ(host.Joined(), "click 9");
}

TEST(ScriptEvents, VarArgumentsComeBack) {
    EventHost host;
    host.Compile(kHandlers);
    auto click = host.Program.CreateEventHandler("Preview", "Report", &host.View, "TKXPreviewClickEvent");
    bool modified = false;
    // Both calls pass the same shift mask, with the ssShift bit set, so the button alone decides:
    // 0 leaves the flag false and 1, mbRight, sets it.
    std::any_cast<PreviewClick>(click.Callable)(&host.View, 0, 1u << 0, modified);
    EXPECT_FALSE(modified); // left button
    std::any_cast<PreviewClick>(click.Callable)(&host.View, 1, 1u << 0, modified);
    EXPECT_TRUE(modified);

    for (const char* routine : {"Twice", "Thrice"}) {
        SCOPED_TRACE(routine);
        auto record =
            host.Program.CreateEventHandler(routine, "Report", &host.View, "TKXBandBeforePrintRecordEvent");
        // Starting from 1 makes an untouched count differ from both expected answers.
        int count = 1;
        std::any_cast<BeforePrintRecord>(record.Callable)(count);
        EXPECT_EQ(count, SameText(routine, "Twice") ? 2 : 3);
    }
}

TEST(ScriptEvents, ReleasedHandlersAndProgramsLeaveHarmlessCallables) {
    TNotifyEvent callable;
    {
        EventHost host;
        host.Compile(kHandlers);
        BoundEventHandler bound =
            host.Program.CreateEventHandler("View1Click", "Report", &host.View, "TNotifyEvent");
        callable = std::any_cast<TNotifyEvent>(bound.Callable);
        // The test gives up its handler while the program is still alive, so the first call checks
        // a released handler by itself: the log stays empty.
        bound.Handler.reset();
        callable(&host.View);
        EXPECT_EQ(host.Joined(), "");

        bound = host.Program.CreateEventHandler("View1Click", "Report", &host.View, "TNotifyEvent");
        callable = std::any_cast<TNotifyEvent>(bound.Callable);
        auto handler = bound.Handler; // the handler outlives its program
        host.Program.SetSource("begin end.");
    }
    TFakeView sender;
    callable(&sender); // neither crashes nor runs anything
}

TEST(ScriptEvents, CreatingAHandlerNeedsTheTypeAndTheRoutine) {
    EventHost host;
    host.Compile(kHandlers);
    // The first call pairs a known routine with an unknown type and the second does the reverse,
    // so each throw has one cause. Both are expected while binding, before an event fires.
    EXPECT_THROW(host.Program.CreateEventHandler("View1Click", "Report", &host.View, "TNoSuchEvent"),
                 EScriptError);
    EXPECT_THROW(host.Program.CreateEventHandler("NoSuchRoutine", "Report", &host.View, "TNotifyEvent"),
                 EScriptError);
}

TEST(ScriptEvents, ParameterCountMismatchFailsWhenTheEventFires) {
    EventHost host;
    host.Compile(kHandlers);
    // Main takes no parameters while TNotifyEvent passes one. Binding succeeds all the same, and
    // the error appears in the call.
    auto bound = host.Program.CreateEventHandler("Main", "Report", &host.View, "TNotifyEvent");
    try {
        std::any_cast<TNotifyEvent>(bound.Callable)(&host.View);
        ADD_FAILURE() << "ran";
    } catch (const EScriptError& e) {
        EXPECT_EQ(e.Code(), ecTooManyParams);
    }
}

TEST(ScriptEvents, ScriptAssignmentBindsAndClears) {
    EventHost host;
    host.Compile("program P;\r\n"
                 "procedure Clicked(Sender: TObject); begin Emit('clicked') end;\r\n"
                 "begin View1.OnClick := Clicked end.");
    host.Program.RunMain();
    // This has to be fatal: calling an empty std::function on the next line would throw
    // std::bad_function_call.
    ASSERT_TRUE(host.View.OnClick);
    host.View.OnClick(&host.View);
    EXPECT_EQ(host.Joined(), "clicked");

    // Assigning nil reaches FakeReflection::SetEvent as an empty std::any, which replaces OnClick
    // with an empty function.
    host.Program.SetSource("begin View1.OnClick := nil end.");
    host.Program.RunMain();
    EXPECT_FALSE(host.View.OnClick);
}

TEST(ScriptEvents, RecompilingDropsHandlersTheScriptAssigned) {
    EventHost host;
    host.Compile("program P; procedure Clicked(Sender: TObject); begin Emit('clicked') end; "
                 "begin View1.OnClick := Clicked end.");
    host.Program.RunMain();
    host.Program.Compile();
    // OnClick still holds a callable after the second Compile, as an empty one would throw here.
    // What it was bound to is gone, so the click emits nothing.
    host.View.OnClick(&host.View);
    EXPECT_EQ(host.Joined(), "");
}

TEST(ScriptEvents, HandlersSeeAndKeepGlobals) {
    EventHost host;
    host.Compile(
        "unit Report; interface implementation\r\n"
        "var Pages: string;\r\n"
        "procedure BeginPage(PageNo: Integer); begin Pages := Pages + IntToStr(PageNo) + ';' end;\r\n"
        "procedure Done(Sender: TObject); begin Emit(Pages) end;\r\n"
        "end.");
    // Pages has to survive between separate CallRoutine calls: it grows from '1;' to '1;2;' to
    // '1;2;3;' before Done emits it.
    for (int page = 1; page <= 3; ++page) {
        std::vector<Variant> args{Variant(page)};
        host.Program.CallRoutine("Report", "BeginPage", args);
    }
    std::vector<Variant> args{Variant::FromObject(&host.View)};
    host.Program.CallRoutine("report", "DONE", args);
    EXPECT_EQ(host.Joined(), "1;2;3;");
}

} // namespace
