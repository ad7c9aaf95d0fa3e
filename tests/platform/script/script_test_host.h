#pragma once
// A small host for interpreter tests: Emit(x) appends x's text to a log, and script units are
// served from a map. Each host has its own registry with the library units.
#include "platform/rtl/rtl_texts.h"
#include "platform/script/library_units.h"
#include "platform/script/program.h"
#include "platform/script/script_error.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

struct ScriptTestHost {
    script::Adapter Registry;
    script::Program Program{Registry};
    std::vector<AnsiString> Log;
    std::map<AnsiString, AnsiString> Units; // unit name -> source
    std::vector<AnsiString> UnitRequests;

    ScriptTestHost() {
        script::RegisterLibraryUnits(Registry);
        Program.OnGetValue = [this](script::Program&, std::string_view name, Variant& value,
                                    script::ScriptArgs& args, bool& done) {
            if (!SameText(name, "Emit") || args.ObjectKind != script::ObjKind::None) return;
            AnsiString line;
            for (const Variant& arg : args.Values)
                line += (line.empty() ? "" : ",") + VarToStr(arg);
            Log.push_back(line);
            value = Variant();
            done = true;
        };
        Program.OnGetUnitSource = [this](std::string_view name, AnsiString& source, bool& done) {
            UnitRequests.emplace_back(name);
            if (const auto found = Units.find(AnsiString(name)); found != Units.end()) source = found->second;
            done = true;
        };
    }

    // Compiles and runs the main block; answers the log joined by "|".
    AnsiString Run(std::string_view source) {
        Program.SetSource(source);
        Program.Compile();
        Program.RunMain();
        return Joined();
    }

    AnsiString Joined() const {
        AnsiString text;
        for (const AnsiString& line : Log)
            text += (text.empty() ? "" : "|") + line;
        return text;
    }
};

// Runs `source` and answers the error it raised (code 0 when none).
inline script::EScriptError RunForError(ScriptTestHost& host, std::string_view source) {
    try {
        host.Run(source);
    } catch (const script::EScriptError& error) {
        return error;
    }
    return script::EScriptError(0, "no error");
}

// Where `what` first stands in `source`.
inline int Offset(const AnsiString& source, std::string_view what) {
    return int(source.find(what));
}

// A script that fails: its error's code and message and the text the error points at (none:
// the end of the source).
struct ErrorCase {
    const char* Name;
    AnsiString Source;
    int Code;
    const char* Message; // UTF-8
    const char* At;
};

inline void ExpectScriptError(const script::EScriptError& error, const ErrorCase& expected) {
    EXPECT_EQ(error.Code(), expected.Code);
    EXPECT_EQ(error.Message(), KXRtlText(expected.Message));
    EXPECT_EQ(error.Position(),
              expected.At ? Offset(expected.Source, expected.At) : int(expected.Source.size()));
}

// Runs `source` and compares the log; an exception fails the test with its class and message.
inline void ExpectLog(ScriptTestHost& host, const AnsiString& source, std::string_view expected) {
    try {
        EXPECT_EQ(host.Run(source), expected);
    } catch (const Exception& e) {
        ADD_FAILURE() << e.ClassName() << ": " << e.Message();
    }
}
