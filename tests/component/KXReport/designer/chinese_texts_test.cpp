// Every text a Chinese user meets is Chinese: the string table, the function descriptions of the
// expression builder, and the titles, labels, buttons, tabs, menus and tool tips of the designers,
// the preview, the dictionary editor and the expression builder. An English phrase or sentence
// where a Chinese one is due is found here; what is legitimately Latin (paper names, format
// codes, class, property and font names, file patterns) is listed with its reason.
#include "component/KXReport/designer/band/band_designer_support.h"
#include "component/KXReport/designer/grid/grid_designer_support.h"

#include "core/base/function_library.h"
#include "core/base/registries.h"
#include "core/base/resource_manager.h"
#include "designer/dialogs/dictionary_editor.h"
#include "designer/editors/expression_builder.h"
#include "output/preview/preview_form.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/settings.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>

namespace {

constexpr int FirstText = 45000;
constexpr int LastText = 52999;

bool HasChinese(const QString& text) {
    static const QRegularExpression chinese(QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    return text.contains(chinese);
}

// Two or more words of Latin letters, or a word that ends a sentence, and nothing Chinese.
bool ReadsAsEnglish(QString text) {
    text.remove('&');
    // Key names of shortcuts are the keys' own.
    static const QRegularExpression keys(QStringLiteral("\\b(Ctrl|Shift|Alt|Del|Ins|Esc|Enter|Tab|Home|End|PgUp|PgDn)\\b"));
    text.remove(keys);
    if (HasChinese(text)) return false;
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    static const QRegularExpression sentenceEnd(QStringLiteral("[A-Za-z]{2,}[.!?]\\s*$"));
    int words = 0;
    for (auto it = word.globalMatch(text); it.hasNext(); it.next())
        ++words;
    return words >= 2 || text.contains(sentenceEnd);
}

// String-table entries that are Latin by nature.
bool LatinByNature(int number) {
    return (number >= 47009 && number <= 47073) || // paper names, as printers and drivers call them
           number == 47170 || number == 47172 ||    // the texts of false and true in a display format
           (number >= 47174 && number <= 47183);    // date and time format codes
}

TEST(ChineseTexts, TheStringTableHasNoEnglishWhereChineseIsDue) {
    std::vector<std::string> english;
    for (int number = FirstText; number <= LastText; ++number) {
        const QString text = cp936::ToUnicode(KXLoadText(number));
        if (!text.isEmpty() && ReadsAsEnglish(text) && !LatinByNature(number))
            english.push_back(std::to_string(number) + " " + text.toStdString());
    }
    EXPECT_EQ(english, std::vector<std::string>{});
}

TEST(ChineseTexts, EveryFunctionDescriptionIsChinese) {
    KXClassStartup();
    std::vector<std::string> english;
    int descriptions = 0;
    for (int i = 0; i < KXFunctionLibraryCount(); ++i) {
        const TKXCustomFunctionLibrary* library = KXGetFunctionLibrary(i);
        for (int f = 0; library && f < library->FunctionDescCount(); ++f) {
            ++descriptions;
            const TKXFunctionDesc& desc = library->FunctionDesc(f);
            const QString text = cp936::ToUnicode(desc.Description);
            const QString explanation = text.mid(text.indexOf('|') + 1);
            if (!HasChinese(explanation)) english.push_back(desc.Name + ": " + text.toStdString());
        }
    }
    EXPECT_GT(descriptions, 70);
    EXPECT_EQ(english, std::vector<std::string>{});
}

// The texts a person reads in a window and its menus, each with the object it belongs to.
void CollectTexts(QWidget& window, std::vector<std::pair<QString, QString>>& texts) {
    const auto add = [&](const QObject& owner, const QString& text) {
        if (!text.isEmpty()) texts.emplace_back(QString::fromLatin1(owner.metaObject()->className()) + " " +
                                                    owner.objectName(), text);
    };
    add(window, window.windowTitle());
    QList<QWidget*> widgets = window.findChildren<QWidget*>();
    widgets.push_back(&window);
    std::set<QAction*> actions;
    for (QWidget* widget : widgets) {
        add(*widget, widget->toolTip());
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) add(*button, button->text());
        if (auto* label = qobject_cast<QLabel*>(widget)) add(*label, label->text());
        if (auto* group = qobject_cast<QGroupBox*>(widget)) add(*group, group->title());
        if (auto* menu = qobject_cast<QMenu*>(widget)) add(*menu, menu->title());
        if (auto* tabs = qobject_cast<QTabBar*>(widget))
            for (int i = 0; i < tabs->count(); ++i)
                add(*tabs, tabs->tabText(i));
        for (QAction* action : widget->actions())
            actions.insert(action);
    }
    for (QAction* action : window.findChildren<QAction*>())
        actions.insert(action);
    for (QAction* action : actions) {
        add(*action, action->text());
        if (action->toolTip() != action->text()) add(*action, action->toolTip());
    }
}

// Texts of the windows that stay Latin on purpose.
bool LatinOnPurpose(const QString& text) {
    static const QStringList latin = {
    };
    return latin.contains(text);
}

// The designers list the files saved last, from the settings, where the saves of other tests
// leave their file names: the windows here start from settings of their own.
struct OwnSettings {
    OwnSettings() { SetSettingsFolder(Folder.path()); }
    ~OwnSettings() { SetSettingsFolder(Kept); }
    QTemporaryDir Folder;
    QString Kept = SettingsFolder();
};

TEST(ChineseTexts, TheDesignersPreviewAndEditorsShowNoEnglish) {
    OwnSettings settings;
    KXClassStartup();
    KXRegisterBandDesigner();
    std::vector<std::pair<QString, QString>> texts;
    {
        TKXReport report;
        report.DesignerClass = KXDesignerClass;
        auto band = ShowBandDesigner(report);
        CollectTexts(*band, texts);
        {
            TKXDictionaryForm dictionary(&report);
            dictionary.show();
            CollectTexts(dictionary, texts);
            TKXFormExpressionBuilder builder(&report, nullptr, 0);
            builder.show();
            CollectTexts(builder, texts);
        }
        CloseBandDesigner(report, band);
    }
    {
        KXRegisterGridDesigner();
        TKXGridReport report;
        report.AddGridPage();
        auto grid = ShowGridDesigner(report, QSize(1000, 700));
        CollectTexts(*grid, texts);
        CloseGridDesigner(grid);
        KXGridDesignerClass = nullptr;
    }
    {
        TKXPreviewForm preview;
        preview.show();
        CollectTexts(preview, texts);
    }
    EXPECT_GT(texts.size(), 300u);
    std::set<std::string> english;
    for (const auto& [owner, text] : texts)
        if (ReadsAsEnglish(text) && !LatinOnPurpose(text))
            english.insert((owner + ": " + text).toStdString());
    EXPECT_EQ(english, std::set<std::string>{});
}

} // namespace
