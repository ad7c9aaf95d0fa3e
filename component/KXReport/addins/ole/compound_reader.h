#pragma once
// Reading one stream out of a compound file (structured storage) held in memory: enough to
// find the presentation picture an embedded document keeps beside its own data. Damaged files
// give no stream rather than a read outside the data.
#include "platform/rtl/ansi_string.h"

#include <optional>
#include <string_view>

// Whether the bytes start with the compound file signature.
bool KXIsCompoundFile(std::string_view data);
// The contents of the stream of that name (compared exactly) anywhere in the file; nothing when
// the file holds none or cannot be read.
std::optional<AnsiString> KXReadCompoundStream(std::string_view data, std::u16string_view name);
