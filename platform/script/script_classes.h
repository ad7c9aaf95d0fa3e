#pragma once
// Classes declared by scripts: fields, methods with an implicit Self, constructors and
// destructors, derived from TObject or from another script class. Their objects are plain
// TObjects to the rest of the engine, with a class descriptor made when the unit compiles.
#include "platform/script/adapter.h"
#include "platform/script/ast.h"

#include <map>
#include <memory>

namespace script {

struct Slot;

struct ScriptClass {
    ScriptClass(AnsiString name, std::shared_ptr<const ScriptClass> parent);
    ScriptClass(const ScriptClass&) = delete;
    ScriptClass& operator=(const ScriptClass&) = delete;

    AnsiString Name;
    std::shared_ptr<const ScriptClass> Parent; // null for a class derived from TObject
    TClassInfo Info;                           // Name points into Name
    ClassReference Reference{Info};            // what the class's name stands for in scripts
    UnitState* Unit = nullptr;
    std::vector<AnsiString> FieldNames; // the parent's first
    std::vector<Variant> FieldDefaults;
    std::vector<TVarType> FieldCoerce;
    std::map<AnsiString, const RoutineDecl*> Methods; // this class's own bodies, by upper-cased name
    bool Current = true; // false once the script is compiled again: its methods are gone

    int FieldIndex(std::string_view name) const;
    // The body `name` runs for an object of this class: its own, else its ancestors'.
    const RoutineDecl* FindMethod(std::string_view name, const ScriptClass** owner = nullptr) const;
};

class ScriptObject : public TObject {
  public:
    explicit ScriptObject(std::shared_ptr<const ScriptClass> scriptClass);
    ~ScriptObject() override;
    const TClassInfo& ClassInfo() const override { return FClass->Info; }
    const ScriptClass& Class() const { return *FClass; }
    Slot& Field(int index);

  private:
    std::shared_ptr<const ScriptClass> FClass;
    std::vector<Slot> FFields;
};

} // namespace script
