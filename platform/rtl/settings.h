#pragma once
// Settings files. TIniFile is a plain ini file. TRegIniFile keeps what the class library kept
// under a registry key of the current user: each opened key is an ini file of its own under the
// user's configuration folder, its sub-keys are sections ("Form\TKXPreviewForm") and its values
// keep their names. Text is code page 936 here and UTF-8 in the files; names of any bytes
// round-trip (characters the ini syntax reserves are written as %XX). Names match without regard
// to case, as the registry and the class library's ini files matched them.
//
// Every write goes to the file at once, so objects open on the same file (in this process or
// another) never undo each other's changes, and a crash loses nothing written.
#include "platform/rtl/object.h"

#include <QString>
#include <memory>

class TStrings;

// The folder that holds the registry key files and against which relative ini file names are
// resolved: by default the user's configuration folder ($XDG_CONFIG_HOME, else ~/.config).
// An empty folder restores the default.
void SetSettingsFolder(const QString& folder);
QString SettingsFolder();

class TCustomIniFile : public TObject {
    KX_CLASS(TCustomIniFile)
  public:
    ~TCustomIniFile() override;
    TCustomIniFile(const TCustomIniFile&) = delete;
    TCustomIniFile& operator=(const TCustomIniFile&) = delete;

    // The ini file name, or the registry key path of a TRegIniFile.
    const AnsiString& FileName() const { return FFileName; }

    AnsiString ReadString(const AnsiString& section, const AnsiString& ident, const AnsiString& defaultValue);
    // A value that is not a whole number (decimal, or hexadecimal after "$" or "0x") reads as
    // the default.
    int ReadInteger(const AnsiString& section, const AnsiString& ident, int defaultValue);
    // Stored as the integer 0 or 1; any integer but 0 reads as true.
    bool ReadBool(const AnsiString& section, const AnsiString& ident, bool defaultValue);
    // The writers raise EIniFileException "Unable to write to <file>" (TIniFile) or
    // ERegistryException "Failed to set data for '<name>'" (TRegIniFile) when the file can't be
    // written.
    void WriteString(const AnsiString& section, const AnsiString& ident, const AnsiString& value);
    void WriteInteger(const AnsiString& section, const AnsiString& ident, int value);
    void WriteBool(const AnsiString& section, const AnsiString& ident, bool value);

    bool SectionExists(const AnsiString& section);
    bool ValueExists(const AnsiString& section, const AnsiString& ident);
    // Each clears `strings` first. ReadSection gives the value names of a section,
    // ReadSectionValues its "name=value" lines.
    void ReadSections(TStrings& strings);
    void ReadSection(const AnsiString& section, TStrings& strings);
    void ReadSectionValues(const AnsiString& section, TStrings& strings);
    void EraseSection(const AnsiString& section);
    void DeleteKey(const AnsiString& section, const AnsiString& ident);

    struct Store; // the file behind the object; opaque

  protected:
    TCustomIniFile(AnsiString fileName, std::unique_ptr<Store> store);

  private:
    void CheckSaved(bool saved, const AnsiString& dataName) const;

    AnsiString FFileName;
    std::unique_ptr<Store> FStore;
};

// A plain ini file. A relative name is taken in the settings folder, as the system took it in
// its own folder, so the result never depends on the current directory.
class TIniFile : public TCustomIniFile {
    KX_CLASS(TIniFile)
  public:
    explicit TIniFile(const AnsiString& fileName);
};

// A registry key of the current user, e.g. "Software\YXO SoftWare\Kalvex Itronia\KXReport".
// One file holds a product's root key ("Company\Product" below "Software") with all its
// sub-keys: "<settings folder>/YXO SoftWare/Kalvex Itronia.ini", where the key above keeps its
// values in sections beginning "KXReport\". Sections are sub-keys: a
// section exists while it or a key below it does, ReadSections lists the sub-keys directly
// below the opened key, and EraseSection removes a sub-key with everything below it.
class TRegIniFile : public TCustomIniFile {
    KX_CLASS(TRegIniFile)
  public:
    explicit TRegIniFile(const AnsiString& keyPath);
};

using TRegistryIniFile = TRegIniFile;
