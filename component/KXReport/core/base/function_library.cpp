/*
 * Looks a called function up in the library's name list and passes its index to the descendant's
 * DoFunction; the descriptions for the expression builder go to a separate vector that evaluation
 * does not read.
 */
#include "core/base/function_library.h"

KX_DEFINE_CLASS(TKXCustomFunctionLibrary, TObject)

TKXCustomFunctionLibrary::TKXCustomFunctionLibrary() = default;
TKXCustomFunctionLibrary::~TKXCustomFunctionLibrary() = default;

bool TKXCustomFunctionLibrary::OnFunction(TKXParser* parser, const AnsiString& name, Variant& result,
                                          int argCount, std::span<const Variant> args) {
    const int number = FList.IndexOf(name);
    // An unknown name leaves `result` untouched, so the caller can try elsewhere.
    if (number < 0) return false;
    DoFunction(parser, number, result, argCount, args);
    return true;
}

void TKXCustomFunctionLibrary::AddFunctionDesc(const AnsiString& name, const AnsiString& category,
                                               const AnsiString& argumentKinds,
                                               const AnsiString& description) {
    FFunctionDescs.push_back(TKXFunctionDesc{name, category, description, argumentKinds});
}
