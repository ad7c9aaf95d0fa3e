#include "platform/rtl/settings.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/streams.h"

#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/rtl_texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>
#include <algorithm>
#include <atomic>
#include <vector>

namespace {

// --- escaping --------------------------------------------------------------------------------

// What a name or value must not show literally in the file, beyond '%' and control bytes
// (which are always escaped) and blanks at either end (which the reader trims).
struct EscapeRule {
    std::string_view Anywhere;
    std::string_view Leading;
};

constexpr EscapeRule plainRule{"", ""}; // section names and values
constexpr EscapeRule nameRule{"=", "[;#"};
constexpr EscapeRule fileNameRule{"/", ""};

bool mustEscape(std::string_view s, size_t i, const EscapeRule& rule) {
    unsigned char c = s[i];
    if (c < 0x20 || c == 0x7F || c == '%' || rule.Anywhere.find(char(c)) != std::string_view::npos)
        return true;
    if (c == ' ' && (i == 0 || i + 1 == s.size())) return true;
    return i == 0 && rule.Leading.find(char(c)) != std::string_view::npos;
}

// Works on code page 936 bytes: every byte that can be escaped is below 0x40, so never the
// second byte of a double-byte character, which is copied as it is. (A lead byte before a
// control byte, text cut inside a character, becomes one "?" with that byte on the way to
// UTF-8, so it cannot break a line either.)
AnsiString escape(std::string_view s, const EscapeRule& rule) {
    static const char digits[] = "0123456789ABCDEF";
    AnsiString out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (CharLengthAt(s, i) == 2) {
            out.append(s.substr(i++, 2));
        } else if (mustEscape(s, i, rule)) {
            unsigned char c = s[i];
            out += {'%', digits[c >> 4], digits[c & 15]};
        } else {
            out += s[i];
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A '%' not followed by two hexadecimal digits stays as it is (files written by hand).
AnsiString unescape(std::string_view s) {
    AnsiString out;
    for (size_t i = 0; i < s.size(); ++i) {
        int high = s[i] == '%' && i + 2 < s.size() ? hexValue(s[i + 1]) : -1;
        int low = high >= 0 ? hexValue(s[i + 2]) : -1;
        if (low >= 0) {
            out += char(high * 16 + low);
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// --- key paths -------------------------------------------------------------------------------

// The names between backslashes, empty ones dropped, as the registry reads "A\\B\" as "A\B".
// A backslash can be the second byte of a double-byte character: that one does not split.
std::vector<AnsiString> splitKeyPath(std::string_view path) {
    std::vector<AnsiString> parts;
    AnsiString part;
    for (size_t i = 0; i < path.size(); ++i) {
        if (CharLengthAt(path, i) == 2) {
            part.append(path.substr(i++, 2));
        } else if (path[i] != '\\') {
            part += path[i];
        } else if (!part.empty()) {
            parts.push_back(std::exchange(part, {}));
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

AnsiString normalKeyPath(std::string_view path) {
    AnsiString out;
    for (const AnsiString& part : splitKeyPath(path))
        out += (out.empty() ? "" : "\\") + part;
    return out;
}

// True when `section` is `key` or lies below it.
bool isWithinKey(std::string_view section, std::string_view key) {
    if (section.size() < key.size() || !AnsiSameText(section.substr(0, key.size()), key)) return false;
    if (section.size() == key.size() || key.empty()) return true;
    // The backslash must be a character of its own, not the second byte of one the key cut.
    return section[key.size()] == '\\' && ByteType(section, int(key.size()) + 1) == mbSingleByte;
}

AnsiString fileNamePart(const AnsiString& keyName) {
    if (keyName == "." || keyName == "..") return StringReplace(keyName, ".", "%2E", rfReplaceAll);
    return escape(keyName, fileNameRule);
}

// --- the document ----------------------------------------------------------------------------

// A line of a section: a value, or any other line (comment, blank, text the reader did not
// understand), kept as it was so that writing never drops what a person put in the file.
struct IniLine {
    bool IsValue;
    AnsiString Name;
    AnsiString Value; // the raw text of other lines
};

struct IniSection {
    AnsiString Name;
    bool HasHeader; // false for the lines before the first header, the unnamed section
    std::vector<IniLine> Lines;
};

class IniDocument {
  public:
    IniDocument() { Clear(); }

    void Clear() { FSections.assign(1, IniSection{{}, false, {}}); }
    void Parse(std::string_view text);
    AnsiString Text() const;

    std::vector<IniSection>& Sections() { return FSections; }
    IniSection* Find(std::string_view name);
    IniSection& FindOrAdd(std::string_view name);

  private:
    void ParseLine(std::string_view line);

    std::vector<IniSection> FSections;
};

void IniDocument::Parse(std::string_view text) {
    Clear();
    while (!text.empty()) {
        size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ParseLine(line);
        text.remove_prefix(std::min(end + 1, text.size()));
    }
}

void IniDocument::ParseLine(std::string_view line) {
    AnsiString trimmed = Trim(line);
    if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
        FSections.push_back({unescape(std::string_view(trimmed).substr(1, trimmed.size() - 2)), true, {}});
        return;
    }
    size_t equals = trimmed.find('=');
    bool isValue = equals != AnsiString::npos && trimmed[0] != ';' && trimmed[0] != '#';
    if (isValue)
        FSections.back().Lines.push_back(
            {true, unescape(Trim(trimmed.substr(0, equals))), unescape(Trim(trimmed.substr(equals + 1)))});
    else
        FSections.back().Lines.push_back({false, {}, AnsiString(line)});
}

AnsiString IniDocument::Text() const {
    AnsiString out;
    bool afterBlank = true;
    for (const IniSection& section : FSections) {
        if (section.HasHeader) {
            if (!afterBlank) out += "\n";
            out += "[" + escape(section.Name, plainRule) + "]\n";
        }
        for (const IniLine& line : section.Lines)
            out += (line.IsValue ? escape(line.Name, nameRule) + "=" + escape(line.Value, plainRule)
                                 : line.Value) +
                   "\n";
        afterBlank = out.empty() || out.ends_with("\n\n");
    }
    return out;
}

IniSection* IniDocument::Find(std::string_view name) {
    for (IniSection& section : FSections)
        if ((section.HasHeader || name.empty()) && AnsiSameText(section.Name, name)) return &section;
    return nullptr;
}

IniSection& IniDocument::FindOrAdd(std::string_view name) {
    if (IniSection* section = Find(name)) return *section;
    return FSections.emplace_back(IniSection{AnsiString(name), true, {}});
}

IniLine* findValue(IniSection* section, std::string_view name) {
    if (section)
        for (IniLine& line : section->Lines)
            if (line.IsValue && AnsiSameText(line.Name, name)) return &line;
    return nullptr;
}

// --- files -----------------------------------------------------------------------------------

// UTF-8 as written here; a file in the system code page (written by another program) is taken
// as it is rather than turned into question marks.
AnsiString decodeFile(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    if (decoder.hasError()) return AnsiString(bytes.constData(), size_t(bytes.size()));
    return cp936::FromUnicode(text);
}

QString& folderOverride() {
    static QString folder;
    return folder;
}

// Bumped by every write in this process, so that every object re-reads its file before it
// answers from a copy that another object has made stale.
std::atomic<uint64_t> writeCount = 0;

} // namespace

void SetSettingsFolder(const QString& folder) {
    folderOverride() = folder;
}

QString SettingsFolder() {
    if (!folderOverride().isEmpty()) return folderOverride();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

// --- the store behind an ini file object -----------------------------------------------------

struct TCustomIniFile::Store {
    QString Path;
    bool KeyTree;         // sections are registry sub-keys
    AnsiString KeyPrefix; // registry: the opened key below the file's root key
    IniDocument Document;
    static constexpr uint64_t stale = ~uint64_t(0);
    uint64_t LoadedAt = stale;

    Store(QString path, bool keyTree, AnsiString keyPrefix = {})
        : Path(std::move(path)), KeyTree(keyTree), KeyPrefix(std::move(keyPrefix)) {}

    AnsiString SectionName(std::string_view section) const {
        if (!KeyTree) return AnsiString(section);
        return normalKeyPath(KeyPrefix + "\\" + AnsiString(section));
    }

    // For registry keys: the name of the sub-key of the opened key that `sectionName` lies in,
    // empty when it lies elsewhere or is the opened key itself.
    AnsiString SubKeyOf(const AnsiString& sectionName) const {
        std::vector<AnsiString> parts = splitKeyPath(sectionName);
        std::vector<AnsiString> prefix = splitKeyPath(KeyPrefix);
        if (parts.size() <= prefix.size()) return {};
        for (size_t i = 0; i < prefix.size(); ++i)
            if (!AnsiSameText(parts[i], prefix[i])) return {};
        return parts[prefix.size()];
    }

    void Load() {
        QFile file(Path);
        Document.Clear();
        if (file.open(QIODevice::ReadOnly)) Document.Parse(decodeFile(file.readAll()));
        LoadedAt = writeCount;
    }

    IniDocument& Current() {
        if (LoadedAt != writeCount) Load();
        return Document;
    }

    IniLine* FindValue(std::string_view section, std::string_view ident) {
        return findValue(Current().Find(SectionName(section)), ident);
    }

    // Whether `section` is the named one or, for registry keys, lies below it.
    bool Covers(const IniSection& section, std::string_view name) const {
        return section.HasHeader &&
               (KeyTree ? isWithinKey(section.Name, name) : AnsiSameText(section.Name, name));
    }

    bool Save() {
        QDir().mkpath(QFileInfo(Path).absolutePath());
        const std::string bytes = cp936::ToUtf8(Document.Text());
        try {
            WriteStreamSafely(cp936::FromUnicode(Path),
                              [&bytes](TStream& file) { file.WriteBuffer(bytes.data(), int64_t(bytes.size())); });
        } catch (const std::exception&) {
            return false;
        }
        return true;
    }

    // Re-reads the file, lets `edit` change the document and writes it back when `edit` says
    // it changed something. Returns false when the file could not be written.
    template <class Edit> bool Change(Edit edit) {
        Load();
        if (!edit(Document)) return true;
        if (!Save()) {
            LoadedAt = stale; // the next read takes the file as it is, without the failed edit
            return false;
        }
        LoadedAt = ++writeCount;
        return true;
    }
};

// --- TCustomIniFile --------------------------------------------------------------------------

KX_DEFINE_CLASS(TCustomIniFile, TObject)

TCustomIniFile::TCustomIniFile(AnsiString fileName, std::unique_ptr<Store> store)
    : FFileName(std::move(fileName)), FStore(std::move(store)) {}

TCustomIniFile::~TCustomIniFile() = default;

AnsiString TCustomIniFile::ReadString(const AnsiString& section, const AnsiString& ident,
                                      const AnsiString& defaultValue) {
    IniLine* line = FStore->FindValue(section, ident);
    return line ? line->Value : defaultValue;
}

int TCustomIniFile::ReadInteger(const AnsiString& section, const AnsiString& ident, int defaultValue) {
    IniLine* line = FStore->FindValue(section, ident);
    return line ? StrToIntDef(line->Value, defaultValue) : defaultValue;
}

bool TCustomIniFile::ReadBool(const AnsiString& section, const AnsiString& ident, bool defaultValue) {
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteString(const AnsiString& section, const AnsiString& ident,
                                 const AnsiString& value) {
    AnsiString name = FStore->SectionName(section);
    bool saved = FStore->Change([&](IniDocument& document) {
        IniSection& target = document.FindOrAdd(name);
        if (IniLine* line = findValue(&target, ident))
            line->Value = value;
        else
            target.Lines.push_back({true, ident, value});
        return true;
    });
    CheckSaved(saved, ident);
}

void TCustomIniFile::WriteInteger(const AnsiString& section, const AnsiString& ident, int value) {
    WriteString(section, ident, IntToStr(value));
}

void TCustomIniFile::WriteBool(const AnsiString& section, const AnsiString& ident, bool value) {
    WriteString(section, ident, value ? "1" : "0");
}

void TCustomIniFile::CheckSaved(bool saved, const AnsiString& dataName) const {
    if (saved) return;
    if (FStore->KeyTree) throw ERegistryException(KXRtlText(rtltext::SettingWrite, {dataName}));
    throw EIniFileException(KXRtlText(rtltext::SettingsFileWrite, {FFileName}));
}

bool TCustomIniFile::SectionExists(const AnsiString& section) {
    AnsiString name = FStore->SectionName(section);
    const auto& sections = FStore->Current().Sections();
    return std::any_of(sections.begin(), sections.end(),
                       [&](const IniSection& each) { return FStore->Covers(each, name); });
}

bool TCustomIniFile::ValueExists(const AnsiString& section, const AnsiString& ident) {
    return FStore->FindValue(section, ident) != nullptr;
}

void TCustomIniFile::ReadSections(TStrings& strings) {
    std::vector<AnsiString> names;
    for (const IniSection& section : FStore->Current().Sections()) {
        AnsiString name = FStore->KeyTree ? FStore->SubKeyOf(section.Name) : section.Name;
        if (!section.HasHeader || (FStore->KeyTree && name.empty())) continue;
        if (std::none_of(names.begin(), names.end(),
                         [&](const AnsiString& n) { return AnsiSameText(n, name); }))
            names.push_back(name);
    }
    strings.Clear();
    for (const AnsiString& name : names)
        strings.Add(name);
}

void TCustomIniFile::ReadSection(const AnsiString& section, TStrings& strings) {
    strings.Clear();
    if (IniSection* found = FStore->Current().Find(FStore->SectionName(section)))
        for (const IniLine& line : found->Lines)
            if (line.IsValue) strings.Add(line.Name);
}

void TCustomIniFile::ReadSectionValues(const AnsiString& section, TStrings& strings) {
    strings.Clear();
    if (IniSection* found = FStore->Current().Find(FStore->SectionName(section)))
        for (const IniLine& line : found->Lines)
            if (line.IsValue) strings.Add(line.Name + "=" + line.Value);
}

void TCustomIniFile::EraseSection(const AnsiString& section) {
    AnsiString name = FStore->SectionName(section);
    bool saved = FStore->Change([&](IniDocument& document) {
        auto& sections = document.Sections();
        auto erased = std::remove_if(sections.begin(), sections.end(),
                                     [&](const IniSection& each) { return FStore->Covers(each, name); });
        bool changed = erased != sections.end();
        sections.erase(erased, sections.end());
        return changed;
    });
    CheckSaved(saved, section);
}

void TCustomIniFile::DeleteKey(const AnsiString& section, const AnsiString& ident) {
    AnsiString name = FStore->SectionName(section);
    bool saved = FStore->Change([&](IniDocument& document) {
        IniSection* found = document.Find(name);
        IniLine* line = findValue(found, ident);
        if (!line) return false;
        found->Lines.erase(found->Lines.begin() + (line - found->Lines.data()));
        return true;
    });
    CheckSaved(saved, ident);
}

// --- TIniFile, TRegIniFile -------------------------------------------------------------------

namespace {

QString iniFilePath(const AnsiString& fileName) {
    QString path = cp936::ToUnicode(fileName);
    return QDir::isRelativePath(path) ? QDir(SettingsFolder()).filePath(path) : path;
}

// A key below "Software" belongs to a product's root key, "Company\Product": one file holds that
// root key and everything below it, so a value is found however the path is split between the
// opened key and the section.
constexpr size_t rootKeyDepth = 2;

std::unique_ptr<TCustomIniFile::Store> keyStore(const AnsiString& keyPath) {
    std::vector<AnsiString> parts = splitKeyPath(keyPath);
    if (parts.size() > 1 && SameText(parts.front(), "Software")) parts.erase(parts.begin());
    if (parts.empty()) parts.push_back("HKEY_CURRENT_USER");
    const size_t rootParts = std::min(parts.size(), rootKeyDepth);
    QString path = SettingsFolder();
    for (size_t i = 0; i < rootParts; ++i)
        path += "/" + cp936::ToUnicode(fileNamePart(parts[i]));
    AnsiString prefix;
    for (size_t i = rootParts; i < parts.size(); ++i)
        prefix += (prefix.empty() ? "" : "\\") + parts[i];
    return std::make_unique<TCustomIniFile::Store>(path + ".ini", true, prefix);
}

} // namespace

KX_DEFINE_CLASS(TIniFile, TCustomIniFile)

TIniFile::TIniFile(const AnsiString& fileName)
    : TCustomIniFile(fileName, std::make_unique<Store>(iniFilePath(fileName), false)) {}

KX_DEFINE_CLASS(TRegIniFile, TCustomIniFile)

TRegIniFile::TRegIniFile(const AnsiString& keyPath) : TCustomIniFile(keyPath, keyStore(keyPath)) {}
