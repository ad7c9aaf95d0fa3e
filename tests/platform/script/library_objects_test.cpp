// The library classes scripts use on native objects: fonts, pens, brushes, pictures, object
// lists, components, datasets and fields, and the message and input boxes.
#include "platform/rtl/rtl_texts.h"
#include "platform/db/memory_dataset.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/component.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/object_list.h"
#include "script_test_host.h"

#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A host that also answers a few names with native objects.
struct ObjectsHost : ScriptTestHost {
    // Names a script may use bare, each mapped to a native object. The pointers are borrowed: each
    // test points them at its own locals, which are declared before the host and so outlive it.
    std::map<AnsiString, TObject*> Objects;

    ObjectsHost() {
        // The handler already installed is copied into the new lambda before being replaced. Any
        // name not found in Objects is passed on to it, so output through Emit keeps working.
        auto logEmit = Program.OnGetValue;
        // The lambda captures this, so the host has to stay at one address for as long as its
        // Program can call back.
        Program.OnGetValue = [this, logEmit](script::Program& p, std::string_view name, Variant& value,
                                             script::ScriptArgs& args, bool& done) {
            const auto found = Objects.find(AnsiString(name));
            // Only a bare name is answered here. When the question concerns a member of some
            // object, ObjectKind is not None and the name goes on to the earlier handler, so a
            // member that happens to be called Root is not mistaken for the global one.
            if (found == Objects.end() || args.ObjectKind != script::ObjKind::None)
                return logEmit(p, name, value, args, done);
            value = Variant::FromObject(found->second);
            done = true;
        };
    }
};

// Name and Source are plain pointers. Sources joined at run time are passed with c_str() of a
// temporary, which lives until the end of the full expression, that is until the RunCases call has
// returned. Keeping a Case beyond that call would leave its Source dangling.
struct Case {
    const char* Name;
    const char* Source;
    AnsiString Log;
};

// Each source is a fragment that may declare variables, must open the main begin, and must leave
// it unclosed, because the program heading and the final end are added around it. The cases run in
// order on one host, so changes they make to native objects carry over to the next case.
void RunCases(ObjectsHost& host, std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The host is shared by the whole list, so each case starts with an empty log.
        host.Log.clear();
        ExpectLog(host, "program P; " + AnsiString(c.Source) + " end.", c.Log);
    }
}

// Size and Height are tied by a factor of 4/3 with the sign turned: size 12 gives height -16, and
// height -24 gives size 18. A style set may also be assigned as a number with one bit per element,
// so 2 sets bit 1, which is fsItalic. The rejected pen style 99 must leave the previous style in
// place, hence the check for psSolid after the exception.
TEST(ScriptLibraryObjects, FontsPensAndBrushes) {
    ObjectsHost host;
    RunCases(
        host,
        {
            {"font size, height and name",
             "var F: TFont; begin F := TFont.Create; F.Name := 'Arial'; F.Size := 12; Emit(F.Height); "
             "F.Height := -24; Emit(F.Size); Emit(F.Name); F.Free",
             "-16|18|Arial"},
            {"style as a set",
             "var F: TFont; begin F := TFont.Create; F.Style := [fsBold, fsUnderline]; "
             "Emit(fsBold in F.Style); Emit(fsItalic in F.Style); F.Style := 2; Emit(fsItalic in F.Style); "
             "F.Style := []; Emit(fsBold in F.Style); F.Free",
             "True|False|True|False"},
            {"style changed by set operators",
             "var F: TFont; begin F := TFont.Create; F.Style := [fsItalic]; F.Style := F.Style + [fsBold]; "
             "Emit(F.Style = [fsBold, fsItalic]); F.Style := F.Style - [fsItalic]; Emit(fsItalic in "
             "F.Style); "
             "F.Style := F.Style * [fsBold, fsUnderline]; Emit(F.Style = [fsBold]); F.Free",
             "True|False|True"},
            {"colour and character set",
             "var F: TFont; begin F := TFont.Create; F.Color := clRed; Emit(F.Color = clRed); "
             "Emit(F.Color = clBlue); F.Charset := 134; Emit(F.Charset); F.Free",
             "True|False|134"},
            {"pen style by name, width",
             "var P: TPen; begin P := TPen.Create; P.Style := psDash; P.Width := 3; P.Color := clGreen; "
             "Emit(P.Style = psDash); Emit(P.Width); Emit(P.Color = clGreen); P.Free",
             "True|3|True"},
            {"a colour makes a clear brush solid",
             "var B: TBrush; begin B := TBrush.Create; B.Style := bsClear; Emit(B.Style = bsClear); "
             "B.Color := clYellow; Emit(B.Style = bsSolid); B.Free",
             "True|True"},
            {"an out-of-range enumeration is a range error",
             "var P: TPen; begin P := TPen.Create; try P.Style := 99 except on E: ERangeError do "
             "Emit(E.Message) end; Emit(P.Style = psSolid); P.Free",
             KXRtlText(rtltext::RangeCheck) + "|True"},
        });
}

TEST(ScriptLibraryObjects, PicturesAndBitmaps) {
    // Declared first so that it is destroyed last; the directory and the bitmap in it are removed
    // when the test ends.
    QTemporaryDir dir;
    // Script sources and file names are AnsiString here, so the Unicode path from Qt is converted
    // to code page 936 before use.
    const AnsiString file = cp936::FromUnicode(dir.filePath("p.bmp"));
    TBitmap bitmap;
    // Width and height differ so that swapping them anywhere on the way through the file would
    // show in the log.
    bitmap.SetWidth(7);
    bitmap.SetHeight(5);
    bitmap.SaveToFile(file);
    ObjectsHost host;
    // The added quotes turn the path into a Pascal string literal that can be pasted into the
    // script.
    const AnsiString name = "'" + file + "'";
    // The resize case packs both sizes into one number: width 3 and height 2 give 3 * 10 + 2 = 32.
    // In the copying case the bitmap is 4 wide when assigned, then widened to 9 and freed; the
    // picture must still report 4 both times, which proves it holds its own copy. Assigning nil
    // empties the picture again.
    RunCases(
        host,
        {
            {"a picture loads by extension",
             ("var P: TPicture; begin P := TPicture.Create; Emit(P.Width); P.LoadFromFile(" + name +
              "); Emit(P.Width); Emit(P.Height); Emit(P.Graphic.ClassName); Emit(P.Graphic.Width); P.Free")
                 .c_str(),
             "0|7|5|TBitmap|7"},
            {"a bitmap loads and resizes",
             ("var B: TBitmap; begin B := TBitmap.Create; B.LoadFromFile(" + name +
              "); Emit(B.Width); B.Width := 3; B.Height := 2; Emit(B.Width * 10 + B.Height); B.Free")
                 .c_str(),
             "7|32"},
            {"assigning a graphic copies it",
             "var P: TPicture; B: TBitmap; begin P := TPicture.Create; B := TBitmap.Create; B.Width := 4; "
             "P.Graphic := B; B.Width := 9; Emit(P.Width); B.Free; Emit(P.Graphic.Width); P.Graphic := nil; "
             "Emit(Assigned(P.Graphic)); P.Free",
             "4|4|False"},
            {"only graphics go into a picture",
             "var P: TPicture; L: TStringList; begin P := TPicture.Create; L := TStringList.Create; "
             "try P.Graphic := L except on E: EConvertError do Emit(E.Message) end; L.Free; P.Free",
             KX_ANSI("不能把 TStringList 赋给 TGraphic。")},
            {"unknown extension",
             "var P: TPicture; begin P := TPicture.Create; try P.LoadFromFile('a.xyz') except "
             "on E: EInvalidGraphic do Emit(E.Message) end; P.Free",
             KX_ANSI("不认识的图片文件扩展名（.xyz）。")},
        });
}

// The list case counts nil as a real item: after adding Root and nil the count is 2 and
// IndexOf(nil) is 1. Deleting item 0 moves the second item down and leaves a count of 1. Index 1
// in the native list is out of range because that list holds a single item.
TEST(ScriptLibraryObjects, ListsAndComponents) {
    TComponent root;
    root.SetName("Root");
    // Both children name root as their owner, so the test does not delete them. Their order of
    // creation gives their index: B is Components[1].
    auto* a = new TComponent(&root);
    a->SetName("A");
    auto* b = new TComponent(&root);
    b->SetName("B");
    TList list;
    // Only B goes in, so looking up Root in the native list has to give -1.
    list.Add(b);
    ObjectsHost host;
    host.Objects = {{"Root", &root}, {"Native", &list}};
    RunCases(
        host,
        {
            {"list editing",
             "var L: TList; begin L := TList.Create; Emit(L.Add(Root)); L.Add(nil); Emit(L.Count); "
             "Emit(L[0].Name); Emit(L.IndexOf(nil)); L.Items[1] := Root; Emit(L.Items[1].Name); L.Delete(0); "
             "Emit(L.Count); L.Clear; Emit(L.Count); L.Free",
             "0|2|Root|1|Root|1|0"},
            {"a native list", "begin Emit(Native.Count); Emit(Native[0].Name); Emit(Native.IndexOf(Root))",
             "1|B|-1"},
            {"list index error",
             "begin try Native[1].Name except on E: EListError do Emit(E.ClassName + ': ' + E.Message) end",
             KX_ANSI("EListError: 列表索引越界（1）。")},
            {"component tree",
             "begin Emit(Root.ComponentCount); Emit(Root.Components[1].Name); "
             "Emit(Root.FindComponent('a').Owner.Name); Emit(Assigned(Root.FindComponent('C'))); "
             "Emit(Assigned(Root.Owner))",
             "2|B|Root|False|False"},
        });
}

// The expected rows depend on the order set up here: Fields[0] is Name, Fields[1] is Qty and
// Fields[2] is Price, and the records stay in the order they are appended.
TEST(ScriptLibraryObjects, DataSetsAndFields) {
    TMemoryDataSet data;
    data.FieldDefs().Add("Name", ftString, 10);
    data.FieldDefs().Add("Qty", ftInteger);
    data.FieldDefs().Add("Price", ftFloat);
    data.FieldDefs().Add("Day", ftDateTime);
    data.FieldDefs().Add("Paid", ftBoolean);
    data.Open();
    data.AppendRecord({Variant("pen"), Variant(3), Variant(1.5), Variant::FromDate(EncodeDate(2024, 2, 29)),
                       Variant(true)});
    // The null Qty feeds the field case, where it reads as IsNull, as integer 0 and as empty
    // display text. The capital in Ink lets the locate case tell an exact search from one that
    // ignores case.
    data.AppendRecord({Variant("Ink"), Variant::Null(), Variant(2.25), Variant::Null(), Variant(false)});
    data.AppendRecord({Variant("paper"), Variant(7), Variant(0.5), Variant::Null(), Variant::Null()});
    // The cases open the dataset themselves and close it again, since they share it. The rows must
    // survive closing, as the first case expects three of them after Open.
    data.Close();
    ObjectsHost host;
    host.Objects = {{"Data", &data}};
    // Bof turns true only when a move back fails: from the last of three rows two Prior calls
    // reach the first row with Bof still False, and the third call sets it. A field variable
    // follows the current row, so F shows 3 before Next and null after it. An option value of 0
    // acts as the empty set in Locate, and the partial key PA finds paper but not pen.
    RunCases(host,
             {
                 {"walking the rows",
                  "begin Data.Open; Emit(Data.Active); Emit(Data.RecordCount); Emit(Data.Bof); "
                  "while not Data.Eof do begin Emit(Data.FieldByName('name').AsString); Data.Next end; "
                  "Data.Last; Emit(Data.Fields[0].AsString); Data.Prior; Data.Prior; Emit(Data.Bof); "
                  "Data.Prior; Emit(Data.Bof); "
                  "Data.First; Emit(Data.Fields[0].Value); Data.Close; Emit(Data.Active)",
                  "True|3|True|pen|Ink|paper|paper|False|True|pen|False"},
                 {"field values",
                  "var F: TField; begin Data.Active := True; Emit(Data.FieldCount); F := Data.Fields[1]; "
                  "Emit(F.FieldName); Emit(F.AsInteger * 2); Emit(Data.FieldByName('Price').AsFloat); "
                  "Emit(FormatDateTime('yyyy-mm-dd', Data.FieldByName('Day').AsDateTime)); "
                  "Emit(Data.FieldByName('Paid').AsBoolean); Data.Next; Emit(F.IsNull); Emit(F.AsInteger); "
                  "Emit(VarIsNull(F.Value)); Emit(F.DisplayText + '|'); Data.Close",
                  "5|Qty|6|1.5|2024-02-29|True|True|0|True||"},
                 {"locating",
                  "begin Data.Open; Emit(Data.Locate('Name', 'ink', [])); "
                  "Emit(Data.Locate('Name', 'ink', [loCaseInsensitive])); Emit(Data.Fields[1].IsNull); "
                  "Emit(Data.Locate('Name;Qty', ['paper', 7], 0)); Emit(Data.Fields[2].AsFloat); "
                  "Emit(Data.Locate('Name', 'PA', [loCaseInsensitive, loPartialKey])); "
                  "Emit(Data.Fields[0].AsString); "
                  "Data.Close",
                  "False|True|True|True|0.5|True|paper"},
                 {"errors of the data layer reach the script",
                  "begin Data.Open; try Data.FieldByName('Missing') except on E: EDatabaseError do "
                  "Emit(E.Message) end; Data.Close; try Data.Next except on E: EDatabaseError do "
                  "Emit(E.ClassName) end",
                  KX_ANSI("找不到字段“Missing”。|EDatabaseError")},
             });
}

// Presses one of the message box's standard buttons.
TModalAnswer Press(QMessageBox::StandardButton button) {
    // The button is captured by value because the returned answer runs long after Press has
    // returned. The cast requires the dialog to be a message box.
    return [button](QDialog& dialog) {
        // QMessageBox::button returns null for a button the box does not show, so the queued
        // answer must fit the buttons the script asks for.
        static_cast<QMessageBox&>(dialog).button(button)->click();
        return mrNone;
    };
}

// What a test sees of a message box: "title/text/buttons/icon".
QString Seen(const QString& title, const QString& text, QMessageBox::StandardButtons buttons,
             QMessageBox::Icon icon) {
    // The flags are written as their numeric sum. Yes, No and Cancel are 16384 + 65536 + 4194304,
    // so the first box reads "Q/Save?/4276224/4", where 4 is the question icon.
    return title + "/" + text + "/" + QString::number(int(buttons)) + "/" + QString::number(int(icon));
}

TEST(ScriptLibraryObjects, MessageAndInputBoxes) {
    std::vector<QString> shown;
    // Wraps an answer so that the box is noted before it is answered and closed. The list is
    // captured by reference and the answer by value, since the answer parameter is gone by the
    // time the dialog opens.
    auto record = [&](TModalAnswer then) -> TModalAnswer {
        return [&shown, then](QDialog& dialog) {
            auto& box = static_cast<QMessageBox&>(dialog);
            shown.push_back(Seen(box.windowTitle(), box.text(), box.standardButtons(), box.icon()));
            return then(dialog);
        };
    };
    // The queue is shared beyond this test, and a leftover answer would shift all that follow.
    ClearModalAnswers();
    // Answers are used in the order pushed, one per dialog, so this list must match the order of
    // calls in the script.
    PushModalAnswer(record(Press(QMessageBox::No)));
    PushModalAnswer(record(Press(QMessageBox::Retry)));
    PushModalAnswer(record(CancelDialog()));
    PushModalAnswer(record(AcceptWith()));
    PushModalAnswer(record(AcceptWith()));
    // Input boxes are not recorded, because the recorder casts to QMessageBox. This one gets new
    // text and is accepted, so InputBox returns the text; the cancelled one after it returns the
    // default 'old'.
    PushModalAnswer(
        AcceptWith([](QDialog& d) { static_cast<QInputDialog&>(d).setTextValue(QString::fromUtf8("是")); }));
    PushModalAnswer(CancelDialog());
    ObjectsHost host;
    ExpectLog(host,
              "begin Emit(MessageBox(0, 'Save?', 'Q', MB_YESNOCANCEL + MB_ICONQUESTION) = IDNO); "
              "Emit(MessageBox(0, 'x', 'E', MB_ABORTRETRYIGNORE or MB_ICONERROR)); "
              "Emit(MessageBox(0, 'c', 'W', MB_OKCANCEL + MB_ICONWARNING) = mrCancel); "
              "Emit(MessageBox('two', 'args')); ShowMessage('hello'); "
              "Emit(InputBox('T', 'Prompt', 'old')); Emit(InputBox('T', 'Prompt', 'old')); "
              "Emit(mrOk); Emit(mrYesToAll) end.",
              AnsiString("True|4|True|1|") + KX_ANSI("是") + "|old|1|10");
    using B = QMessageBox;
    // Five entries for seven dialogs, as the two input boxes are left out. ShowMessage has no
    // title argument and shows the application's display name.
    const std::vector<QString> expected = {
        Seen("Q", "Save?", B::Yes | B::No | B::Cancel, B::Question),
        Seen("E", "x", B::Abort | B::Retry | B::Ignore, B::Critical),
        Seen("W", "c", B::Ok | B::Cancel, B::Warning),
        Seen("args", "two", B::Ok, B::NoIcon),
        Seen(QGuiApplication::applicationDisplayName(), "hello", B::Ok, B::NoIcon),
    };
    EXPECT_EQ(shown, expected);
    // An empty queue proves that all seven dialogs really appeared.
    EXPECT_EQ(PendingModalAnswers(), 0);
}

} // namespace
