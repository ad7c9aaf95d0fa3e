/*
 * Checks string lists by filling them, acting on them and comparing every line afterwards: text
 * split and joined, quoted delimited text, name and value lines, sorted order, events, errors,
 * assignment and storage. Three helpers carry this: one loads a list, one copies its lines out for
 * comparison, and one turns a string list error into its message. A minimal list class is run
 * beside TStringList where the base class's own editing is under test. Double-byte characters
 * appear among the data because their second byte can look like an ordinary character.
 */
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Lines = std::vector<AnsiString>;

// Reads line by line through Count and Strings, so it works for TStrings descendants and doesn't
// depend on Text, which some tests check. An empty line stays a separate element.
Lines linesOf(const TStrings& strings) {
    Lines lines;
    for (int i = 0; i < strings.Count(); ++i)
        lines.push_back(strings.Strings(i));
    return lines;
}

// Goes through Add, so a list that is already sorted puts the lines in its own order and applies
// its duplicates rule to them.
void fill(TStrings& strings, const Lines& lines) {
    strings.Clear();
    for (const AnsiString& line : lines)
        strings.Add(line);
}

// Only EStringListError is caught; another exception type escapes and fails the test. The fallback
// text matches no expected message, so an action that raises nothing shows up as a mismatch.
AnsiString errorOf(auto action) {
    try {
        action();
    } catch (const EStringListError& e) {
        return e.Message();
    }
    return "(nothing raised)";
}

// The smallest TStrings a control could give: only the abstract members and the objects, so
// that the base class's own Put, Move and Exchange are the ones tested.
class VectorStrings : public TStrings {
  public:
    void Insert(int index, const AnsiString& s) override {
        // The index must lie in 0..Count. Count itself is valid and appends, since begin() plus
        // the size is end(). A new line starts with a null object.
        FItems.insert(FItems.begin() + index, {s, nullptr});
    }
    void Delete(int index) override { FItems.erase(FItems.begin() + index); }
    void Clear() override { FItems.clear(); }

  protected:
    int GetCount() const override { return int(FItems.size()); }
    // A negative index becomes a huge size_t, so at() throws for it just as it does for one past
    // the end.
    AnsiString Get(int index) const override { return FItems.at(size_t(index)).first; }
    TObject* GetObject(int index) const override { return FItems.at(size_t(index)).second; }
    void PutObject(int index, TObject* object) override { FItems.at(size_t(index)).second = object; }

  private:
    // Keeping a line and its object in one pair makes insertions and erasures shift both together.
    // The objects are not owned: nothing here deletes them.
    std::vector<std::pair<AnsiString, TObject*>> FItems;
};

} // namespace

TEST(StringListText, SplitsAtEveryKindOfBreak) {
    struct Case {
        const char* text;
        Lines lines;
    };
    // A break ends a line rather than separating two, so "a\r\n" is one line and a lone "\r\n" is
    // one empty line, while an empty text has no lines. The last case keeps double-byte characters
    // whole on both sides of a break.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\nc\r\n", {"a", "b", "c"}},
        {"a\n\rb", {"a", "", "b"}}, // LF CR is two breaks
        {"\r\n", {""}},
        {"a\r\n\r\n", {"a", ""}},
        {"\n\n", {"", ""}},
        {"\xD6\xD0\r\n\xA9\x4F", {"\xD6\xD0", "\xA9\x4F"}},
    };
    // One list serves all cases, so SetText must also discard the lines of the previous case.
    TStringList list;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        list.SetText(c.text);
        EXPECT_EQ(linesOf(list), c.lines);
    }
    fill(list, {"a", "", "b"});
    // Writing ends the last line with a break too, which the splitting rule above reads back
    // without an extra empty line.
    EXPECT_EQ(list.Text(), "a\r\n\r\nb\r\n");
    list.Clear();
    EXPECT_EQ(list.Text(), "");
}

TEST(StringListDelimited, WritesAndReadsBack) {
    struct Case {
        Lines lines;
        const char* text;
    };
    // A single empty line is written as a pair of quotes, because a bare empty text already means
    // no lines; between other items an empty one needs no quotes. A blank, tab, comma or quote in
    // a line causes quoting, and an inner quote is doubled.
    const Case cases[] = {
        {{}, ""},
        {{""}, "\"\""},
        {{"a", "b"}, "a,b"},
        {{"a", "", "b"}, "a,,b"},
        {{"a b", "c"}, "\"a b\",c"},
        {{"x,y"}, "\"x,y\""},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{"tab\there"}, "\"tab\there\""},
        {{"\xD6\xD0\xCE\xC4", "b"}, "\xD6\xD0\xCE\xC4,b"},
    };
    TStringList list;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        fill(list, c.lines);
        EXPECT_EQ(list.CommaText(), c.text);
        list.SetCommaText(c.text);
        EXPECT_EQ(linesOf(list), c.lines);
    }
}

TEST(StringListDelimited, ReadingRules) {
    struct Case {
        const char* text;
        Lines lines;
    };
    // A lone comma has an empty item on both sides, hence two. A closing quote ends its item even
    // with no delimiter after it, so "a"b reads as a and b, while a doubled quote inside quotes
    // stands for one.
    const Case cases[] = {
        {"a b", {"a", "b"}},                          // blanks separate unless quoted
        {"  a , b  ", {"a", "b"}}, {"a,", {"a", ""}}, // a delimiter at the very end adds an empty item
        {",", {"", ""}},           {"\"a\"\"b\" c", {"a\"b", "c"}},
        {"\"open", {"open"}}, // no closing quote: to the end
        {"\"a\"b", {"a", "b"}},
    };
    TStringList list;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        list.SetCommaText(c.text);
        EXPECT_EQ(linesOf(list), c.lines);
    }
}

TEST(StringListDelimited, OwnDelimiterAndQuote) {
    TStringList list;
    list.SetDelimiter('|');
    list.SetQuoteChar('\'');
    // 95 7C is one character whose second byte is '|': neither quoted nor split.
    fill(list, {"a|b", "it's", "\x95\x7C", "x,y"});
    // Quoting follows the characters now in force: a|b holds the delimiter and it's holds the
    // quote, so both are quoted, but the comma in x,y is ordinary here.
    EXPECT_EQ(list.DelimitedText(), "'a|b'|'it''s'|\x95\x7C|x,y");
    list.SetDelimitedText("'a|b'|'it''s'|\x95\x7C|x,y");
    EXPECT_EQ(linesOf(list), (Lines{"a|b", "it's", "\x95\x7C", "x,y"}));
    EXPECT_EQ(list.CommaText(), "a|b,it's,\x95\x7C,\"x,y\""); // CommaText keeps its own characters
    list.SetCommaText("p|q,r");
    EXPECT_EQ(linesOf(list), (Lines{"p|q", "r"}));
    // Neither reading nor writing CommaText may leave the comma behind as the list's own
    // delimiter.
    EXPECT_EQ(list.Delimiter(), '|');
}

TEST(StringListValues, GetSetAndDelete) {
    TStringList list;
    // The name ends at the first separator, so City has the value Beijing=North. A line without a
    // separator has neither name nor value, and both read as empty.
    fill(list, {"Name=Alice", "noseparator", "City=Beijing=North", "name=second"});
    EXPECT_EQ(list.Values("NAME"), "Alice"); // the first line of that name, any case
    EXPECT_EQ(list.Values("City"), "Beijing=North");
    EXPECT_EQ(list.Values("missing"), "");
    EXPECT_EQ(list.Names(2), "City");
    EXPECT_EQ(list.Names(1), "");
    EXPECT_EQ(list.ValueFromIndex(1), "");
    EXPECT_EQ(list.ValueFromIndex(2), "Beijing=North");
    EXPECT_EQ(list.IndexOfName("city"), 2);

    // An existing name is changed in place, and a new one is appended. An empty value deletes the
    // first matching line only, so name=second survives, and for a name that is absent it adds
    // nothing.
    list.SetValues("City", "Shanghai");
    list.SetValues("Zip", "200000");
    list.SetValues("Name", "");
    list.SetValues("absent", "");
    EXPECT_EQ(linesOf(list), (Lines{"noseparator", "City=Shanghai", "name=second", "Zip=200000"}));

    // With the colon in force, b=2 is a line without a name, so looking up b finds nothing.
    list.SetNameValueSeparator(':');
    list.SetText("a:1\r\nb=2");
    EXPECT_EQ(list.Values("a"), "1");
    EXPECT_EQ(list.Values("b"), "");
}

TEST(StringListSorted, DuplicatesModes) {
    struct Case {
        TDuplicates mode;
        Lines after;
        bool raises;
    };
    // Before the extra Add the list is a, B, c, and b equals B because case is ignored. Ignoring
    // returns 1, the place of B; accepting also returns 1, since the new line goes in ahead of its
    // equal.
    const Case cases[] = {
        {dupIgnore, {"a", "B", "c"}, false},
        {dupAccept, {"a", "b", "B", "c"}, false},
        {dupError, {"a", "B", "c"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TStringList list;
        list.SetDuplicates(c.mode);
        list.SetSorted(true);
        for (const char* s : {"c", "a", "B"})
            list.Add(s);
        if (c.raises)
            EXPECT_EQ(errorOf([&] { list.Add("b"); }), KX_ANSI("字符串列表不允许重复的项。"));
        else
            EXPECT_EQ(list.Add("b"), 1); // the existing line's index, or where the new one went
        EXPECT_EQ(linesOf(list), c.after);
    }
}

TEST(StringListSorted, FindAndOrderKeeping) {
    TStringList list;
    fill(list, {"pear", "Apple", "fig", "apple"});
    list.SetSorted(true); // sorting keeps duplicates already there, in their order
    EXPECT_EQ(linesOf(list), (Lines{"Apple", "apple", "fig", "pear"}));
    int index = -1;
    EXPECT_TRUE(list.Find("APPLE", index));
    EXPECT_EQ(index, 0);
    // On a miss, index receives the place where the line would go: grape belongs after fig at 2
    // and before pear, so 3. On a hit with equal lines, as above, it is the first of them.
    EXPECT_FALSE(list.Find("grape", index));
    EXPECT_EQ(index, 3);
    EXPECT_EQ(list.IndexOf("PEAR"), 3);
    EXPECT_EQ(list.IndexOf("grape"), -1);

    // The lambdas have different types, so std::function gives the list one element type. These
    // calls would put lines at positions that break the order Find relies on, and must raise
    // before changing anything.
    for (auto action : std::initializer_list<std::function<void()>>{
             [&] { list.Insert(0, "z"); }, [&] { list.SetStrings(0, "z"); }, [&] { list.Move(0, 1); },
             [&] { list.Exchange(0, 1); }})
        EXPECT_EQ(errorOf(action), KX_ANSI("已排序的列表不能进行此操作。"));
    EXPECT_EQ(linesOf(list), (Lines{"Apple", "apple", "fig", "pear"}));

    // A new comparison sorts the list again, so that Find still works.
    fill(list, {"b", "C", "a"});
    list.SetCaseSensitive(true);
    // The order was a, b, C while case was ignored. With case counting, C comes before a, and B no
    // longer matches b.
    EXPECT_EQ(linesOf(list), (Lines{"C", "a", "b"}));
    EXPECT_TRUE(list.Find("b", index));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(list.IndexOf("B"), -1);
}

TEST(StringListSorted, CustomSortIsStableAndSeesTheOldOrder) {
    TStringList list;
    fill(list, {"ccc", "a", "bb", "x", "yy"});
    // The comparison receives indexes and reads the lines through the list, so the list must stay
    // unmoved until sorting is done. The lengths are 3, 1, 2, 1, 2; equal ones keep their order, a
    // before x and bb before yy.
    list.CustomSort(
        [](TStringList* l, int i, int j) { return int(l->Strings(i).size()) - int(l->Strings(j).size()); });
    EXPECT_EQ(linesOf(list), (Lines{"a", "x", "bb", "yy", "ccc"}));
    list.Sort();
    EXPECT_EQ(linesOf(list), (Lines{"a", "bb", "ccc", "x", "yy"}));
}

TEST(StringListEvents, OncePerChangeOrPerOutermostUpdate) {
    TStringList list;
    int changing = 0;
    int changed = 0;
    list.SetOnChanging([&](TObject* sender) {
        EXPECT_EQ(sender, &list);
        ++changing;
    });
    list.SetOnChange([&](TObject*) { ++changed; });

    list.Add("a");
    EXPECT_EQ(changed, 1);
    // Replacing the whole text counts as one change however many lines it brings, so these two
    // calls take the count from 1 to 3.
    list.SetText("x\r\ny\r\nz");
    list.SetCommaText("p,q");
    EXPECT_EQ(changed, 3);
    list.BeginUpdate();
    list.BeginUpdate();
    list.Add("b");
    list.Delete(0);
    // The inner EndUpdate leaves the outer update open, so the count stays at 3; the outer one
    // then reports both edits as a single change.
    list.EndUpdate();
    EXPECT_EQ(changed, 3);
    list.EndUpdate();
    EXPECT_EQ(changed, 4);
    EXPECT_EQ(changing, 4);
    list.Clear();
    list.Clear(); // nothing to clear: no event
    EXPECT_EQ(changed, 5);
}

TEST(StringListIndexes, ErrorsLeaveTheListAlone) {
    TStringList list;
    fill(list, {"a", "b"});
    EXPECT_EQ(errorOf([&] { list.Strings(2); }), KX_ANSI("列表索引越界（2）。"));
    EXPECT_EQ(errorOf([&] { list.Delete(-1); }), KX_ANSI("列表索引越界（-1）。"));
    EXPECT_EQ(errorOf([&] { list.Insert(3, "x"); }), KX_ANSI("列表索引越界（3）。"));
    // The target of Move must be an existing line, so 2 fails in a list of two, although Insert
    // accepts that same index as the end.
    EXPECT_EQ(errorOf([&] { list.Move(0, 2); }), KX_ANSI("列表索引越界（2）。"));
    EXPECT_EQ(errorOf([&] { list.Objects(5); }), KX_ANSI("列表索引越界（5）。"));
    list.Insert(2, "c"); // at the end is allowed
    EXPECT_EQ(linesOf(list), (Lines{"a", "b", "c"}));
}

// The same edits through TStringList and through the base class's own versions.
TEST(StringListEditing, ObjectsTravelWithTheirLines) {
    TStringList stringList;
    VectorStrings vectorStrings;
    TObject one;
    TObject two;
    for (TStrings* strings : std::initializer_list<TStrings*>{&stringList, &vectorStrings}) {
        SCOPED_TRACE(strings->ClassName());
        strings->AddObject("one", &one);
        strings->Add("mid");
        strings->InsertObject(0, "two", &two);
        strings->Move(0, 2); // one, mid, two
        // Turns one, mid, two into mid, one, two. Replacing the text at 0 afterwards must leave
        // the objects at 1 and 2 alone.
        strings->Exchange(0, 1);
        strings->SetStrings(0, "MID");
        EXPECT_EQ(linesOf(*strings), (Lines{"MID", "one", "two"}));
        EXPECT_EQ(strings->Objects(1), &one);
        EXPECT_EQ(strings->Objects(2), &two);
        EXPECT_EQ(strings->IndexOfObject(&two), 2);
        EXPECT_EQ(strings->IndexOf("ONE"), 1);
        strings->SetValues("k", "v");
        EXPECT_EQ(strings->Text(), "MID\r\none\r\ntwo\r\nk=v\r\n");
    }
    // Equals accepts another TStrings class and compares what the two lists hold.
    EXPECT_TRUE(stringList.Equals(vectorStrings));
}

TEST(StringListEditing, AssignAddStringsAndEquals) {
    TStringList source;
    TObject marker;
    source.SetDelimiter(';');
    fill(source, {"x", "y"});
    source.SetObjects(1, &marker);

    TStringList copy;
    copy.Add("old");
    copy.Assign(&source);
    EXPECT_EQ(linesOf(copy), (Lines{"x", "y"}));
    EXPECT_EQ(copy.Objects(1), &marker);
    EXPECT_EQ(copy.Delimiter(), ';');
    EXPECT_TRUE(copy.Equals(source));

    // Assigning a list to itself must not clear it before copying, or the lines would be gone.
    copy.Assign(&copy);
    EXPECT_EQ(linesOf(copy), (Lines{"x", "y"}));

    // One event pair per Assign, and a sorted list keeps its order and its duplicates rule.
    TStringList sorted;
    sorted.SetSorted(true);
    int changing = 0, changed = 0;
    sorted.SetOnChanging([&](TObject*) { ++changing; });
    sorted.SetOnChange([&](TObject*) { ++changed; });
    TStringList unordered;
    fill(unordered, {"b", "a", "b"});
    // The target stays sorted although the source is not: b, a, b arrives as a, b, the second b
    // being dropped. The delimiter, by contrast, was taken over from the source above.
    sorted.Assign(&unordered);
    EXPECT_EQ(linesOf(sorted), (Lines{"a", "b"}));
    copy.SetOnChanging([&](TObject*) { ++changing; });
    copy.SetOnChange([&](TObject*) { ++changed; });
    copy.Assign(&unordered);
    EXPECT_EQ(linesOf(copy), (Lines{"b", "a", "b"}));
    EXPECT_EQ(changing, 2);
    EXPECT_EQ(changed, 2);
    copy.SetOnChanging({});
    copy.SetOnChange({});
    copy.Assign(&source);

    // The lines to add have to be settled before the first one is appended; a loop that followed
    // the growing Count would never end.
    copy.AddStrings(copy);
    EXPECT_EQ(linesOf(copy), (Lines{"x", "y", "x", "y"}));

    copy.SetText("X\r\ny");
    EXPECT_FALSE(copy.Equals(source)); // case counts here
    TPersistent notStrings;
    try {
        copy.Assign(&notStrings);
        // Reached only when Assign returns normally, which would otherwise pass unnoticed.
        ADD_FAILURE() << "nothing raised";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), KX_ANSI("不能把 TPersistent 赋给 TStringList。"));
    }
    EXPECT_EQ(copy.ClassName(), "TStringList");
    EXPECT_TRUE(copy.InheritsFrom(TPersistent::StaticClassInfo()));
}

TEST(StringListFiles, BytesAsTheyAre) {
    const AnsiString bytes = "\xD6\xD0\xCE\xC4\r\nline two\nthird\r";
    TStringStream stream("skip" + bytes);
    // Loading starts at the stream's current position, so the four leading bytes must not appear
    // in the first line.
    stream.SetPosition(4);
    TStringList list;
    list.LoadFromStream(stream);
    EXPECT_EQ(linesOf(list), (Lines{"\xD6\xD0\xCE\xC4", "line two", "third"}));

    TStringStream saved;
    list.SaveToStream(saved);
    // The three kinds of break in the input all come out as CR LF, so the saved bytes differ from
    // those loaded although the lines are the same.
    EXPECT_EQ(saved.DataString(), "\xD6\xD0\xCE\xC4\r\nline two\r\nthird\r\n");

    QTemporaryDir dir;
    // Qt gives the path as Unicode, while the list takes file names as code page 936 bytes. The
    // Chinese name makes saving and loading both handle a name outside ASCII.
    const AnsiString name = cp936::FromUnicode(dir.path()) + KX_ANSI("/清单.txt");
    list.SaveToFile(name);
    TStringList loaded;
    loaded.LoadFromFile(name);
    EXPECT_TRUE(loaded.Equals(list));
    EXPECT_THROW(loaded.LoadFromFile(name + ".missing"), EFOpenError);
}
