// Input that once crashed the interpreter or escaped its handlers ends in a script error with
// a position instead.
#include "platform/rtl/rtl_texts.h"
#include "script_test_host.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <memory>

namespace {

using namespace script;

// Runs small scripts that push the interpreter past a limit and checks how each one ends: freed
// objects, numbers out of range, very deep or long sources, exhausted memory, deep recursion and
// cancelled loops. A ScriptTestHost carries the script and collects what it emits. RunForError
// turns a thrown EScriptError into a value, so its code, message and position can be compared. An
// expected position is found by searching the source for a piece of text, so the first match must
// be the failing place.
TEST(ScriptRobustness, RunTimeFaultsBecomeScriptErrors) {
    // Handling an exception also frees it: in the third case the empty except block ends the life
    // of E, so the second raise meets a freed object just as the explicit Free calls cause
    // elsewhere.
    const ErrorCase cases[] = {
        {"raise a freed exception",
         "var E: Exception; begin E := Exception.Create('x'); E.Free; raise E end.", ecNilObject,
         "对象已经释放", "raise E"},
        {"raise a freed CreateFmt exception",
         "var E: Exception; begin E := Exception.CreateFmt('%d', [1]); E.Free; raise E end.", ecNilObject,
         "对象已经释放", "raise E"},
        {"raise the same object twice",
         "var E: Exception; begin E := Exception.Create('x'); try raise E except end; raise E end.",
         ecNilObject, "对象已经释放", "raise E end"},
        {"freed object into a library function",
         "var M: TStringList; begin M := TStringList.Create; M.Free; Emit(Assigned(M)) end.", ecNilObject,
         "对象已经释放", "Assigned"},
        {"freed object into a property setter",
         "var P: TPicture; B: TBitmap; begin P := TPicture.Create; B := TBitmap.Create; B.Free; "
         "try P.Graphic := B finally P.Free end end.",
         ecNilObject, "对象已经释放", "Graphic := B"},
        {"freed object to the host",
         "var L: TStringList; begin L := TStringList.Create; L.Free; Emit(L) end.", ecNilObject,
         "对象已经释放", "L) end"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ScriptTestHost host;
        const EScriptError e = RunForError(host, c.Source);
        // The marked text has to single out one place. "raise E end" passes over the first raise,
        // which is followed by "except", and "L) end" marks the argument of Emit rather than the
        // call.
        ExpectScriptError(e, c);
    }
}

TEST(ScriptRobustness, RangeErrorsOfTheLibrary) {
    // The lowest 64-bit integer has no positive counterpart, and 1e300 and -1e19 lie outside the
    // 64-bit range of about 9.22e18 either way.
    const char* sources[] = {"begin Emit(Abs($8000000000000000)) end.", "begin Emit(Trunc(1e300)) end.",
                             "begin Emit(Trunc(-1e19)) end."};
    for (const char* source : sources) {
        SCOPED_TRACE(source);
        ScriptTestHost host;
        host.Program.SetSource(source);
        // The error leaves RunMain as the native ERangeError, which RunForError would not catch,
        // so code and position are read from LastError instead.
        EXPECT_THROW(host.Program.RunMain(), ERangeError);
        EXPECT_EQ(host.Program.LastError().Message, KXRtlText(rtltext::RangeCheck));
        // Emit stands at 6 and its argument 5 characters later, so the expected position is 11:
        // the inner Abs or Trunc, not the Emit around it.
        EXPECT_EQ(host.Program.LastError().Position, Offset(source, "Emit") + 5);
    }
    ScriptTestHost host;
    // The largest magnitude that still fits is accepted, and Trunc cuts towards zero: -2.5 gives
    // -2, not -3.
    EXPECT_EQ(host.Run("begin Emit(Abs(-$7FFFFFFFFFFFFFFF)); Emit(Trunc(-2.5)) end."),
              "9223372036854775807|-2");
}

TEST(ScriptRobustness, DeepTypesAreACompileError) {
    AnsiString arrays = "var a: ";
    AnsiString records = "type R = ";
    for (int i = 0; i < 10000; ++i) {
        arrays += "array of ";
        records += "record f: ";
    }
    arrays += "Integer;";
    records += "Integer";
    // The first loop opened 10000 records, so as many "end" words must close them. The text is
    // then well formed, and depth is the one thing left to object to.
    for (int i = 0; i < 10000; ++i)
        records += "; end";
    records += ";";
    for (const AnsiString& source : {arrays, records}) {
        ScriptTestHost host;
        host.Program.SetSource(source);
        try {
            host.Program.Compile();
            ADD_FAILURE() << "compiled";
        } catch (const EScriptError& e) {
            // Nesting that is too deep is reported with the same code as runaway recursion at run
            // time.
            EXPECT_EQ(e.Code(), ecStackOverflow);
            EXPECT_GT(e.Position(), 0);
        }
    }
}

TEST(ScriptRobustness, LongChainsAreFreedWithoutRecursion) {
    AnsiString sum = "begin Emit(0";
    for (int i = 0; i < 100000; ++i)
        sum += "+1";
    sum += ") end.";
    AnsiString chain = "begin Emit(a";
    // The name "a" is not declared, which is no obstacle here: names are looked up when the script
    // runs, and this test stops after Compile.
    for (int i = 0; i < 200000; ++i)
        chain += ".b";
    chain += ") end.";
    // The trees go with their program, on the calling thread's own few megabytes of stack.
    for (const AnsiString& source : {sum, chain}) {
        // Holding the host by pointer lets reset() destroy it at a known point inside the loop, so
        // a crash while freeing shows up under this test.
        auto host = std::make_unique<ScriptTestHost>();
        host->Program.SetSource(source);
        EXPECT_NO_THROW(host->Program.Compile());
        host.reset();
    }
}

TEST(ScriptRobustness, OutOfMemoryIsAScriptError) {
    ScriptTestHost host;
    // The native function throws std::bad_alloc itself, so the test needs no real shortage of
    // memory.
    host.Registry.AddFun("Test", "Grow", 0, [](Variant&, ScriptArgs&) { throw std::bad_alloc(); });
    const AnsiString source = "begin Emit(1); Grow end.";
    const EScriptError e = RunForError(host, source);
    EXPECT_EQ(e.Code(), ecOutOfMemory);
    EXPECT_EQ(e.Message(), KXRtlText("内存不足。"));
    // The position belongs to the failing call, not to the Emit that ran before it.
    EXPECT_EQ(e.Position(), Offset(source, "Grow"));
    EXPECT_EQ(host.Program.LastError().Code, ecOutOfMemory);
    // A script's own handler sees it like any other error.
    EXPECT_EQ(host.Run("begin try Grow except on E: Exception do Emit(E.Message) end end."),
              KXRtlText("1|内存不足。"));
}

TEST(ScriptRobustness, RecursionGoesThousandsDeep) {
    // Scripts run on a stack of their own, so the depth does not hang on the few megabytes the
    // calling thread has left. Each Main runs as the main block and again as an event would.
    const char* sources[] = {
        "function F(n: Integer): Integer; begin if n = 0 then Result := 0 else Result := F(n - 1) + 1 end; "
        "procedure Main; begin Emit(F(5000)) end; end.",
        "procedure P(n: Integer; var count: Integer); var s: string; begin s := IntToStr(n); try "
        "if n > 0 then P(n - 1, count) finally count := count + 1 end end; "
        "procedure Main; var c: Integer; begin P(4999, c); Emit(c) end; end.",
        "procedure Main; var total: Integer; procedure Down(n: Integer); begin total := total + 1; "
        "if n > 1 then Down(n - 1) end; begin Down(5000); Emit(total) end; end.",
    };
    for (const char* source : sources) {
        SCOPED_TRACE(source);
        ScriptTestHost host;
        ExpectLog(host, AnsiString("unit Report; interface implementation ") + source, "5000");
        std::vector<Variant> none;
        EXPECT_NO_THROW(host.Program.CallRoutine("Report", "Main", none));
        // The second entry is 5000 again because the counters are locals of Main and start from
        // zero on each call.
        EXPECT_EQ(host.Joined(), "5000|5000");
    }
}

TEST(ScriptRobustness, DeepRecursionOnAThreadWithLittleStack) {
    // 256 KB would not hold a hundred script calls; the script stack is the thread's own too.
    AnsiString outcome;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    // The lambda captures nothing, so it converts to the plain function pointer pthread_create
    // takes; the result travels through the void pointer. Script exceptions are caught inside,
    // since one that left the thread function would end the process.
    auto run = [](void* result) -> void* {
        ScriptTestHost host;
        try {
            *static_cast<AnsiString*>(result) =
                host.Run("function F(n: Integer): Integer; begin if n = 0 then Result := 0 else "
                         "Result := F(n - 1) + 1 end; begin Emit(F(5000)) end.");
        } catch (const Exception& e) {
            *static_cast<AnsiString*>(result) = e.Message();
        }
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, &outcome), 0);
    // The join must come before outcome is read: until then the other thread may still be writing
    // to it.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(outcome, "5000");
}

TEST(ScriptRobustness, CancelCheckStopsEndlessScripts) {
    // The recursive script has to be cancelled before its stack runs out, and in the last one the
    // except block must not swallow the cancellation.
    const char* sources[] = {
        "begin while True do ; end.",
        "begin repeat until False end.",
        "var i: Integer; begin for i := 1 to 2147483647 do ; end.",
        "procedure P; begin P end; begin P end.",
        "begin while True do try while True do ; except Emit('caught') end end.",
    };
    for (const char* source : sources) {
        SCOPED_TRACE(source);
        ScriptTestHost host;
        int checks = 0;
        host.Program.OnCheckCancel = [&checks] { return ++checks == 1000; };
        const EScriptError e = RunForError(host, source);
        EXPECT_EQ(e.Code(), ecCancelled);
        EXPECT_EQ(e.Message(), KXRtlText("用户取消了脚本的运行"));
        EXPECT_GE(e.Position(), 0);
        // An exact count shows that the callback is not asked again once it has answered True, not
        // even while the try block is being left.
        EXPECT_EQ(checks, 1000);
        EXPECT_EQ(host.Joined(), "");
    }
}

TEST(ScriptRobustness, PumpingCancelCheckAsksAtABoundedRate) {
    int asked = 0;
    const CheckCancelEvent check = PumpingCancelCheck([&asked] { return ++asked == 2; }, 0);
    int calls = 0;
    while (!check())
        ++calls;
    EXPECT_EQ(asked, 2);
    // The callback is asked at checks 1024 and 2048. The second answer ends the loop, so 2047
    // checks returned false before it.
    EXPECT_EQ(calls, 2 * 1024 - 1); // the clock is read once per 1024 checks
}

} // namespace
