#pragma once
// Reading and writing published properties by name (names ignore case), also along a dotted
// path of object properties. The script binding, the report's name resolution and the
// designers' popup toggles all go through these.
#include "platform/rtl/ansi_string.h"
#include "platform/rtl/variant.h"

class TObject;

// The object's class publishes a property of that name (of any kind, events included).
bool KXHasProperty(const TObject* object, std::string_view name);

// False when there is no such property (or no object) or its kind has no value form. Integer,
// character, enumeration and set properties give their ordinal (a set its bit mask) as an
// Integer, floats a Double, strings their text, wide strings a wide text, variants a copy, 64-bit
// integers an Int64, dynamic arrays a variant array, object properties an object Variant and
// events the name of their event type.
bool KXGetPropValue(TObject* object, std::string_view name, Variant& value);

// False when there is no such property (or no object) or its kind takes no value (objects and
// events). An enumeration takes a value's name, a Boolean (true is 1) or a number; a set takes
// an integer bit mask or the text of its member names; numbers are truncated toward zero.
// Conversion errors of the value are raised by the runtime's conversions.
bool KXSetPropValue(TObject* object, std::string_view name, const Variant& value);

// Walks "A.B.C": while `name` holds a ".", the part before it names a published object property
// of `object`, whose object takes its place, and the part leaves `name`. At the end `object`
// owns the last part, which is left in `name`. False, with `object` and `name` at the part that
// failed, when a part is not a published object property or its object is nil.
bool KXResolvePropPath(TObject*& object, AnsiString& name);
