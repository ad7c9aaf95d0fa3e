#include "platform/rtl/mask_text.h"

#include "platform/rtl/format_settings.h"

#include <algorithm>
#include <vector>

namespace {

// One position of the mask: a place for a character of the value, or text to insert.
struct MaskItem {
    bool Place;
    AnsiString Literal;
};

struct ParsedMask {
    std::vector<MaskItem> Items;
    bool Reverse = false;
};

constexpr std::string_view kPlaceChars = "LACl0ac9#";
constexpr std::string_view kDirectiveChars = "!<>";

// The mask proper ends at a ';' within the last four characters: the fields follow it.
size_t maskEnd(std::string_view mask) {
    size_t first = mask.size() > 4 ? mask.size() - 4 : 0;
    size_t i = 0;
    while (i < mask.size()) {
        if (mask[i] == ';' && i >= first) return i;
        if (mask[i] == '\\') ++i; // the escaped character is skipped with it
        i += size_t(std::max(1, CharLengthAt(mask, i)));
    }
    return mask.size();
}

AnsiString literalFor(char c) {
    const TFormatSettings& fs = FormatSettings();
    switch (c) {
    case ':':
        return AnsiString(1, fs.TimeSeparator);
    case '/':
        return AnsiString(1, fs.DateSeparator);
    case '_':
        return " ";
    default:
        return AnsiString(1, c);
    }
}

ParsedMask parseMask(std::string_view editMask) {
    std::string_view mask = editMask.substr(0, maskEnd(editMask));
    ParsedMask parsed;
    size_t i = 0;
    while (i < mask.size()) {
        size_t len = size_t(CharLengthAt(mask, i));
        char c = mask[i];
        if (len == 2) {
            parsed.Items.push_back({false, AnsiString(mask.substr(i, 2))});
        } else if (c == '\\' && i + 1 < mask.size()) {
            len = 1 + size_t(CharLengthAt(mask, i + 1));
            parsed.Items.push_back({false, AnsiString(mask.substr(i + 1, len - 1))});
        } else if (kDirectiveChars.find(c) != std::string_view::npos) {
            parsed.Reverse = parsed.Reverse || c == '!';
        } else if (kPlaceChars.find(c) != std::string_view::npos) {
            parsed.Items.push_back({true, {}});
        } else {
            parsed.Items.push_back({false, literalFor(c)});
        }
        i += len;
    }
    return parsed;
}

// Moves an insertion point off the middle of a double-byte character of `text`, in the
// direction of the fill, so that no literal splits one.
size_t characterBoundary(const AnsiString& text, size_t offset, bool forward) {
    if (offset > 0 && offset < text.size() && ByteType(text, int(offset) + 1) == mbTrailByte)
        return forward ? offset + 1 : offset - 1;
    return offset;
}

AnsiString fillForward(const std::vector<MaskItem>& items, std::string_view value) {
    AnsiString out(value);
    size_t offset = 0;
    for (const MaskItem& item : items) {
        if (item.Place) {
            if (offset >= out.size()) out += ' ';
            ++offset;
            continue;
        }
        offset = characterBoundary(out, offset, true);
        out.insert(std::min(offset, out.size()), item.Literal);
        offset += item.Literal.size();
    }
    return out;
}

// From the last place backwards: literals go in after the value character they follow,
// missing characters become leading blanks.
AnsiString fillBackward(const std::vector<MaskItem>& items, std::string_view value) {
    AnsiString out(value);
    size_t remaining = out.size(); // value characters not yet given a place
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (it->Place) {
            if (remaining == 0)
                out.insert(0, 1, ' ');
            else
                --remaining;
            continue;
        }
        out.insert(characterBoundary(out, remaining, false), it->Literal);
    }
    return out;
}

} // namespace

AnsiString FormatMaskText(std::string_view editMask, std::string_view value) {
    ParsedMask mask = parseMask(editMask);
    return mask.Reverse ? fillBackward(mask.Items, value) : fillForward(mask.Items, value);
}
