#include "platform/script/script_error.h"

#include "platform/rtl/ansi_string.h"
#include "platform/rtl/codepage.h"
#include "platform/script/script_texts.h"

#include <algorithm>

namespace script {

EScriptError::EScriptError(int code, AnsiString message, int position, AnsiString unitName)
    : Exception(std::move(message)), FCode(code), FPosition(position), FUnitName(std::move(unitName)) {}

AnsiString ScriptErrorText(const EScriptError& error) {
    AnsiString text = "Script Error:\r\n" + std::to_string(error.Code()) + ": " + error.Message();
    if (error.Position() >= 0) text += "\r\nat Postion:" + std::to_string(error.Position());
    return text;
}

AnsiString CompileErrorMessage(std::string_view unitName, int line, std::string_view detail) {
    return KXRtlText(scripttext::CompileError, {unitName, line, detail});
}

namespace {

// The start of a comment that runs to the end of the text: its first line, at most
// ExcerptCharacters characters, "…" where it was cut.
constexpr int ExcerptCharacters = 24;

AnsiString CommentExcerpt(std::string_view comment) {
    const size_t lineEnd = std::min(comment.find_first_of("\r\n"), comment.size());
    size_t end = 0;
    for (int characters = 0; end < lineEnd && characters < ExcerptCharacters; ++characters)
        end += size_t(std::max(1, CharLengthAt(comment, end)));
    end = std::min(end, lineEnd);
    std::string_view kept = comment.substr(0, end);
    while (!kept.empty() && static_cast<unsigned char>(kept.back()) <= ' ')
        kept.remove_suffix(1);
    AnsiString excerpt = EscapeControlCharacters(kept);
    if (end < comment.size()) excerpt += KX_ANSI("…");
    return excerpt;
}

} // namespace

AnsiString ExpectedDetail(std::string_view whatUtf8, std::string_view found) {
    if (found.empty())
        return KXRtlText(scripttext::Expected, {KX_ANSI(whatUtf8), KX_ANSI(scripttext::EndOfFile)});
    // Only a comment that runs to the end of the text is a token beginning "{" or "(*"; the
    // message shows where it starts instead of the rest of the text.
    if (found.front() == '{' || found.substr(0, 2) == "(*")
        return KXRtlText(scripttext::UnclosedComment,
                         {CommentExcerpt(found), AnsiString(found.front() == '{' ? "}" : "*)")});
    return KXRtlText(scripttext::Expected, {KX_ANSI(whatUtf8), KXRtlText(scripttext::FoundToken, {EscapeControlCharacters(found)})});
}

int LineOfOffset(std::string_view source, int offset) {
    // A CR LF pair, a lone CR and a lone LF each end one line, so unit files written with
    // Linux line ends number the same as the editor's CR LF text.
    const size_t end = size_t(std::clamp<ptrdiff_t>(offset, 0, ptrdiff_t(source.size())));
    int line = 1;
    for (size_t i = 0; i < end; ++i)
        if (source[i] == '\n' || (source[i] == '\r' && (i + 1 >= source.size() || source[i + 1] != '\n')))
            ++line;
    return line;
}

} // namespace script
