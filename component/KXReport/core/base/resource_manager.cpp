/*
 * Serves numbered texts from a table built once, and holds the head of a chain of language hooks.
 * The table is a static apart from the manager, so freeing the manager drops the hook but not the
 * texts. If the resource cannot be opened, the table stays empty and lookups give empty texts.
 */
#include "core/base/resource_manager.h"

#include "platform/rtl/codepage.h"

#include <QFile>
#include <memory>
#include <unordered_map>

namespace {

using TextTable = std::unordered_map<int, AnsiString>;

// The table is compiled in as UTF-8 "number<TAB>text" lines and converted to code page 936
// once, on first use.
TextTable readStringTable() {
    TextTable table;
    QFile file(":/kxreport/strings/ui_texts.tsv");
    if (!file.open(QIODevice::ReadOnly)) return table;
    for (const QByteArray& line : file.readAll().split('\n')) {
        int tab = line.indexOf('\t');
        // Skips lines without a tab or with nothing before it. For "12<TAB>Open" the tab is at 2
        // and the text takes 7 - 2 - 1 = 4 bytes. A repeated number keeps its last text.
        if (tab <= 0) continue;
        bool ok = false;
        int number = line.left(tab).toInt(&ok);
        if (ok)
            table[number] =
                cp936::FromUtf8(std::string_view(line.constData() + tab + 1, size_t(line.size() - tab - 1)));
    }
    return table;
}

const TextTable& stringTable() {
    static const TextTable table = readStringTable();
    return table;
}

std::unique_ptr<TKXResourceManager>& instance() {
    static std::unique_ptr<TKXResourceManager> manager;
    return manager;
}

} // namespace

AnsiString TKXResourceManager::LoadText(int number) const {
    const TextTable& table = stringTable();
    auto it = table.find(number);
    return it == table.end() ? AnsiString() : it->second;
}

TKXLanguageHook TKXResourceManager::SetLanguageHook(TKXLanguageHook hook) {
    TKXLanguageHook previous = FLanguageHook;
    FLanguageHook = hook;
    return previous;
}

// Calls the newest hook only; earlier ones run if each hook calls the one it replaced.
void TKXResourceManager::FireLanguageHook(void* argument) const {
    if (FLanguageHook) FLanguageHook(argument);
}

TKXResourceManager& KXResourceManager() {
    auto& manager = instance();
    if (!manager) manager = std::make_unique<TKXResourceManager>();
    return *manager;
}

void KXFreeResourceManager() {
    instance().reset();
}

AnsiString KXLoadText(int number) {
    return KXResourceManager().LoadText(number);
}
