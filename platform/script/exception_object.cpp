/*
 * Builds a class descriptor for each listed exception name, linked to its parent's descriptor and
 * in the end to TObject's. Lookup goes through an index of upper-cased names and falls back to
 * Exception, while the listing walks the descriptors in table order. Both give out addresses
 * inside one static table, made on first use, so a name has the same descriptor for the whole run.
 */
#include "platform/script/exception_object.h"

#include <deque>
#include <map>

namespace script {

namespace {

struct ExceptionClassName {
    const char* Name;
    const char* Parent;
};

// The hierarchy of platform/rtl/exceptions.h, which scripts match with "on E: EMathError".
constexpr ExceptionClassName kExceptionClasses[] = {
    {"Exception", nullptr},
    {"EAbort", "Exception"},
    {"EConvertError", "Exception"},
    {"EVariantError", "Exception"},
    {"EInvalidCast", "Exception"},
    {"EListError", "Exception"},
    {"EStringListError", "EListError"},
    {"EStreamError", "Exception"},
    {"EReadError", "EStreamError"},
    {"EWriteError", "EStreamError"},
    {"EFilerError", "EStreamError"},
    {"EClassNotFound", "EFilerError"},
    {"EFOpenError", "EStreamError"},
    {"EFCreateError", "EStreamError"},
    {"EComponentError", "Exception"},
    {"EPropertyError", "Exception"},
    {"EDatabaseError", "Exception"},
    {"EDSError", "EDatabaseError"},
    {"EMathError", "Exception"},
    {"EZeroDivide", "EMathError"},
    {"EOverflow", "EMathError"},
    {"EIntError", "Exception"},
    {"EDivByZero", "EIntError"},
    {"ERangeError", "EIntError"},
    {"EOutOfResources", "Exception"},
    {"EInvalidOperation", "Exception"},
    {"EInvalidGraphic", "Exception"},
    {"EPrinter", "Exception"},
    {"EOSError", "Exception"},
    {"EScriptError", "Exception"},
};

struct ExceptionClassTable {
    // A deque, because push_back leaves earlier elements where they are: ByName and the parent
    // links point into it.
    std::deque<TClassInfo> Infos;
    std::map<AnsiString, const TClassInfo*> ByName;

    ExceptionClassTable() {
        for (const ExceptionClassName& entry : kExceptionClasses) {
            // The at call throws for a parent not yet indexed, so a parent's row must stand above
            // its children's: EListError is built before EStringListError asks for it.
            const TClassInfo* parent =
                entry.Parent ? ByName.at(AnsiUpperCase(entry.Parent)) : &TObject::StaticClassInfo();
            Infos.push_back(TClassInfo{entry.Name, parent});
            ByName[AnsiUpperCase(entry.Name)] = &Infos.back();
        }
    }
};

const ExceptionClassTable& Table() {
    static const ExceptionClassTable table;
    return table;
}

} // namespace

const TClassInfo& ExceptionClass(std::string_view name) {
    const auto& byName = Table().ByName;
    const auto found = byName.find(AnsiUpperCase(name));
    // The fallback cannot fail, since the first row of the table is Exception itself.
    return *(found != byName.end() ? found->second : byName.at("EXCEPTION"));
}

std::vector<const TClassInfo*> ExceptionClasses() {
    std::vector<const TClassInfo*> classes;
    for (const TClassInfo& info : Table().Infos)
        classes.push_back(&info);
    return classes;
}

} // namespace script
