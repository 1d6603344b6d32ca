"""Emits the kit's typed layer from the catalogue: the message, structure and array classes of the
four class namespaces with their SOAPAction constants, the per-method call stubs and the device's
call operations. gen_hnap_tables.py calls emit_classes() after it has built the tables.

Outputs (all in the output directory, rewritten only when their text changes):
  ZekClassesFwd.gen.h              forward declarations of every class
  ZekClasses_<key>.gen.h / .cpp    one pair per class namespace
  ZekClasses.gen.h                 includes the four headers
  ZekMethodStubs.gen.h / .cpp      ZEK_METHODS(X) and one stub per method
  ZekDeviceCalls.gen.inc / .cpp    Zek::Device's call operations (the .inc goes inside the class)
"""

import re

GENERATED = "// Generated from the HNAP catalogue by gen_hnap_classes.py. Do not edit."

# Value type name -> (getter return type, setter parameter type, getter body, setter body). {node},
# {el} and {v} are filled in; the getter's {node} is const.
VALUE_KINDS = {
    "int": ("int32_t", "int32_t", "return Zek_GetEx_Int({node}, {el}, 0);", "Zek_Set_Int({node}, {el}, {v});"),
    "long": ("int64_t", "int64_t", "return Zek_GetEx_Long({node}, {el}, 0);", "Zek_Set_Long({node}, {el}, {v});"),
    "bool": ("bool", "bool", "return Zek_GetEx_Bool({node}, {el}, 0) != 0;",
             "Zek_Set_Bool({node}, {el}, {v} ? 1 : 0);"),
    "dateTime": ("int32_t", "int32_t", "return Zek_GetEx_DateTime({node}, {el}, 0);",
                 "Zek_Set_DateTime({node}, {el}, {v});"),
    "string": ("const char*", "const char*", "return Zek_GetEx_String({node}, {el}, nullptr);",
               "::Zek::Accessors::SetString({node}, {el}, {v});"),
    "IPAddress": ("::Zek::IPv4Address", "::Zek::IPv4Address",
                  "return ::Zek::Accessors::GetIPv4Address({node}, {el});",
                  "::Zek::Accessors::SetIPv4Address({node}, {el}, {v});"),
    "MACAddress": ("::Zek::MACAddress", "::Zek::MACAddress", "return ::Zek::Accessors::GetMACAddress({node}, {el});",
                   "::Zek::Accessors::SetMACAddress({node}, {el}, {v});"),
    "base64Binary": ("::Zek::Blob", "const ::Zek::Blob&", "return ::Zek::Accessors::GetBlob({node}, {el});",
                     "::Zek::Accessors::SetBlob({node}, {el}, {v});"),
}

TAKES = {(False, False): "NEITHER", (True, False): "REQUEST", (False, True): "RESPONSE", (True, True): "BOTH"}


class GenError(Exception):
    pass


def ns_class(cat, key):
    return cat.ns_by_key[key]["cls"]


def short_class(cat, key):
    return ns_class(cat, key).split("::", 1)[1]


def element(key, name):
    return f"Zek_El_{key}_{name}"


class Kind:
    """How a member's type is handled: value (with VALUE_KINDS name), enum (family name), struct or array."""

    def __init__(self, cat, key, type_name):
        self.type_name = type_name
        if type_name in VALUE_KINDS:
            self.kind = "value"
        elif type_name == "Zek_Result" or type_name in cat.enum_by_name:
            self.kind = "enum"
            self.family = type_name[len("Zek_"):]
        elif (key, type_name) in cat.structs:
            self.kind = "struct"
        elif (key, type_name) in cat.arrays:
            self.kind = "array"
        else:
            raise GenError(f"member type {type_name} of namespace {key} has no accessor kind")
        self.cls = f"::{ns_class(cat, key)}::{type_name}" if self.kind in ("struct", "array") else None


class ClassDef:
    def __init__(self, name, kind, key):
        self.name = name
        self.kind = kind  # request | response | struct | array
        self.key = key
        self.decl = []  # lines inside the class body
        self.private = []  # lines of its private part
        self.defs = []  # lines of the .cpp


def accessors(cat, cls, members, setters):
    """Get/Set (and the wide forms) for each member, in catalogue order."""
    q = f"{cls.name}::"
    names = set()
    for m in members:
        k = Kind(cat, cls.key, m.type_name)
        el = element(cls.key, m.element)
        # A member function may not bear its class's name (SetConfigBlob has a member ConfigBlob):
        # such a setter becomes a constructor that starts the message with the member set; the
        # setter itself stays, privately, under another name.
        set_name = f"Set{m.element}"
        as_constructor = setters and set_name == cls.name
        wanted = [f"Get{m.element}"]
        if k.type_name == "string":
            wanted.append(f"Get{m.element}W")
        if setters:
            wanted.append(f"{set_name}Value" if as_constructor else set_name)
            if k.type_name == "string":
                wanted.append(f"Set{m.element}W")
        for n in wanted:
            if n in names or n == cls.name:
                raise GenError(f"accessor {n} of {cls.name} is not unique")
            names.add(n)

        if k.kind == "value":
            ret, param, get_body, set_body = VALUE_KINDS[k.type_name]
            get_def = get_body.format(node="GetNode()", el=el)
            set_def = set_body.format(node="GetNode()", el=el, v="value")
        elif k.kind == "enum":
            ret, param = "int", "int"
            get_def = f"return Zek_GetEx_{k.family}(GetNode(), {el}, 0);"
            set_def = f"Zek_Set_{k.family}(GetNode(), {el}, value);"
        else:
            ret, param = k.cls, f"const {k.cls}&"
            get_def = f"return {k.cls}(::Zek::Accessors::GetStruct(GetNode(), {el}));"
            set_def = f"::Zek::Accessors::SetStruct(GetNode(), {el}, value);"

        cls.decl.append(f"    {ret} Get{m.element}() const;")
        cls.defs.append(f"{ret} {q}Get{m.element}() const {{ {get_def} }}")
        if k.type_name == "string":
            cls.decl.append(f"    std::wstring Get{m.element}W() const;")
            cls.defs.append(f"std::wstring {q}Get{m.element}W() const {{ "
                            f"return ::Zek::Accessors::GetStringW(GetNode(), {el}); }}")
        if not setters:
            continue
        if as_constructor:
            cls.decl.append(f"    explicit {cls.name}({param} value) : {cls.name}() {{ {set_name}Value(value); }}")
            cls.private.append(f"    void {set_name}Value({param} value);")
            cls.defs.append(f"void {q}{set_name}Value({param} value) {{ {set_def} }}")
        else:
            cls.decl.append(f"    void {set_name}({param} value);")
            cls.defs.append(f"void {q}{set_name}({param} value) {{ {set_def} }}")
        if k.type_name == "string":
            cls.decl.append(f"    void Set{m.element}W(const wchar_t* value);")
            cls.defs.append(f"void {q}Set{m.element}W(const wchar_t* value) {{ "
                            f"::Zek::Accessors::SetStringW(GetNode(), {el}, value); }}")


def array_class(cat, key, name):
    item, item_type, _ = cat.arrays[(key, name)]
    cls = ClassDef(name, "array", key)
    k = Kind(cat, key, item_type)
    el = element(key, item)
    q = f"{name}::"
    if k.kind == "struct":
        value_type = k.cls
        deref = f"return {k.cls}(Zek_Get_Struct(pMember_));"
    elif k.type_name == "string":
        value_type = "const char*"
        deref = "return Zek_Get_String(pMember_);"
    elif k.type_name == "int":
        value_type = "int32_t"
        deref = "return ::Zek::Accessors::ItemInt(pMember_, Zek_Type_Int);"
    elif k.kind == "enum":
        value_type = "int"
        deref = f"return ::Zek::Accessors::ItemInt(pMember_, Zek_Type_{k.family});"
    else:
        raise GenError(f"array {name}: items of type {item_type} have no array form")
    d = cls.decl
    d.append("    class Iterator {")
    d.append("    public:")
    d.append("        explicit Iterator(Zek_Member* member) : pMember_(member) {}")
    d.append("        bool operator==(const Iterator& other) const { return pMember_ == other.pMember_; }")
    d.append("        bool operator!=(const Iterator& other) const { return pMember_ != other.pMember_; }")
    d.append("        // Both forms return the iterator already advanced.")
    d.append("        Iterator& operator++() {")
    d.append("            pMember_ = pMember_->next;")
    d.append("            return *this;")
    d.append("        }")
    d.append("        Iterator& operator++(int) { return ++*this; }")
    d.append(f"        {value_type} operator*() const;")
    d.append(f"        {value_type} Value() const;")
    if k.type_name == "string":
        d.append("        std::wstring ValueW() const;")
    d.append("")
    d.append("    private:")
    d.append("        Zek_Member* pMember_;")
    d.append("    };")
    d.append("")
    d.append(f"    {name}() : ::Zek::Struct(Zek_NoElement) {{}}")
    d.append(f"    explicit {name}(Zek_Struct* node) : ::Zek::Struct(node, false) {{}}")
    d.append(f"    ~{name}() override = default;")
    d.append("    Iterator Begin() const { return Iterator(::Zek::Accessors::First(GetNode())); }")
    d.append("    Iterator End() const { return Iterator(nullptr); }")
    d.append("    int Size() const { return ::Zek::Accessors::Count(GetNode()); }")
    c = cls.defs
    c.append(f"{value_type} {q}Iterator::operator*() const {{ {deref} }}")
    c.append(f"{value_type} {q}Iterator::Value() const {{ return **this; }}")
    if k.kind == "struct":
        d.append(f"    {k.cls} Append();")
        d.append(f"    {k.cls} AppendCopy(const {k.cls}& item);")
        c.append(f"{k.cls} {q}Append() {{ return {k.cls}(::Zek::Accessors::AppendStruct(GetNode(), {el})); }}")
        c.append(f"{k.cls} {q}AppendCopy(const {k.cls}& item) {{ "
                 f"return {k.cls}(::Zek::Accessors::AppendCopy(GetNode(), {el}, item)); }}")
    elif k.type_name == "string":
        d.append("    void Append(const char* value);")
        d.append("    void AppendW(const wchar_t* value);")
        c.append(f"std::wstring {q}Iterator::ValueW() const {{ return ::Zek::WideOrEmpty(**this); }}")
        c.append(f"void {q}Append(const char* value) {{ ::Zek::Accessors::AppendString(GetNode(), {el}, value); }}")
        c.append(f"void {q}AppendW(const wchar_t* value) {{ "
                 f"::Zek::Accessors::AppendStringW(GetNode(), {el}, value); }}")
    elif k.type_name == "int":
        d.append("    void Append(int32_t value);")
        c.append(f"void {q}Append(int32_t value) {{ Zek_Append_Int(GetNode(), {el}, value); }}")
    else:
        d.append("    // The index 0 appends nothing.")
        d.append("    void Append(int value);")
        c.append(f"void {q}Append(int value) {{ Zek_Append_{k.family}(GetNode(), {el}, value); }}")
    return cls


def namespace_classes(cat, key):
    classes = []
    for m in (m for m in cat.methods if m.key == key):
        if m.request:
            cls = ClassDef(m.name, "request", key)
            cls.decl.append(f"    {m.name}() : ::Zek::Struct(Zek_NoElement) {{}}")
            cls.decl.append(f"    ~{m.name}() override = default;")
            accessors(cat, cls, m.request, True)
            classes.append(cls)
        if m.response:
            name = m.name + "Response"
            cls = ClassDef(name, "response", key)
            cls.decl.append(f"    {name}() : ::Zek::Response({element(key, name)}) {{}}")
            cls.decl.append(f"    ~{name}() override = default;")
            cls.decl.append("    int GetResult() const;")
            cls.defs.append(f"int {name}::GetResult() const {{ "
                            f"return Zek_GetEx_Result(GetNode(), {element(key, m.name + 'Result')}, 0); }}")
            if any(x.element == "Result" for x in m.response):
                raise GenError(f"{name} has a member named Result beside its GetResult")
            accessors(cat, cls, m.response, False)
            classes.append(cls)
    for (k, name) in cat.struct_order:
        if k != key:
            continue
        cls = ClassDef(name, "struct", key)
        cls.decl.append(f"    {name}() : ::Zek::Struct(Zek_NoElement) {{}}")
        cls.decl.append(f"    explicit {name}(Zek_Struct* node) : ::Zek::Struct(node, false) {{}}")
        cls.decl.append(f"    ~{name}() override = default;")
        accessors(cat, cls, cat.structs[(k, name)], True)
        classes.append(cls)
    for (k, name) in cat.array_order:
        if k == key:
            classes.append(array_class(cat, key, name))
    seen = set()
    for cls in classes:
        if cls.name in seen:
            raise GenError(f"class {ns_class(cat, key)}::{cls.name} is defined twice")
        seen.add(cls.name)
    return classes


def open_namespace(cat, key):
    return f"namespace {ns_class(cat, key)} {{"


def emit_classes(cat, substitute_hosts, write):
    keys = [cat.namespaces[i]["key"] for i in sorted(cat.namespaces) if cat.namespaces[i]["cls"]]
    methods_in_order = [m for key in keys for m in cat.methods if m.key == key]
    if [m.name for m in methods_in_order] != [m.name for m in cat.methods]:
        raise GenError("methods must be listed namespace by namespace, in namespace order")
    all_classes = {key: namespace_classes(cat, key) for key in keys}

    fwd = ["#pragma once", GENERATED, "// Every message, structure and array class, declared only.", ""]
    for key in keys:
        fwd.append(open_namespace(cat, key))
        for cls in all_classes[key]:
            fwd.append(f"class {cls.name};")
        fwd.append("}")
        fwd.append("")
    write("ZekClassesFwd.gen.h", fwd)

    for key in keys:
        uri = substitute_hosts(cat, cat.ns_by_key[key]["uri"])
        classes = all_classes[key]
        h = ["#pragma once", GENERATED, f"// The classes of {ns_class(cat, key)}.", "",
             '#include "hnap/ZekClassesFwd.gen.h"', '#include "hnap/object/ZekAccessors.h"', "", "#include <cstdint>", "#include <string>", ""]
        h.append(open_namespace(cat, key))
        h.append("")
        for cls in classes:
            base = "::Zek::Response" if cls.kind == "response" else "::Zek::Struct"
            h.append(f"class {cls.name} : public {base} {{")
            h.append("public:")
            h.extend(cls.decl)
            if cls.private:
                h.append("")
                h.append("private:")
                h.extend(cls.private)
            h.append("};")
            h.append("")
        h.append("// The SOAPAction a router lists for each method (always under the primary domain).")
        for m in (m for m in cat.methods if m.key == key):
            h.append(f"const char* SOAPAction_{m.name}();")
        h.append("")
        h.append(f"}} // namespace {ns_class(cat, key)}")
        write(f"ZekClasses_{key}.gen.h", h)

        c = [GENERATED, f'#include "hnap/ZekClasses_{key}.gen.h"', ""]
        c.append(open_namespace(cat, key))
        c.append("")
        for cls in classes:
            c.extend(cls.defs)
        c.append("")
        for m in (m for m in cat.methods if m.key == key):
            c.append(f'const char* SOAPAction_{m.name}() {{ return "{uri}{m.name}"; }}')
        c.append("")
        c.append(f"}} // namespace {ns_class(cat, key)}")
        write(f"ZekClasses_{key}.gen.cpp", c)

    write("ZekClasses.gen.h", ["#pragma once", GENERATED, ""] +
          [f'#include "hnap/ZekClasses_{key}.gen.h"' for key in keys])

    emit_stubs(cat, write)
    emit_device_calls(cat, all_classes, write)


def emit_stubs(cat, write):
    h = ["#pragma once", GENERATED,
         "// One stub per HNAP method, in the order of the device's operation set. The namespace part of a",
         "// stub's name keeps the two GetWanInfo methods apart.", "",
         "#include \"hnap/exchange/ZekSoapExchange.h\"", "", "#include <cstdint>", "",
         "// X(namespace key, class namespace below Zek, method, what it takes: REQUEST, RESPONSE, BOTH or NEITHER)",
         "#define ZEK_METHODS(X) \\"]
    for m in cat.methods:
        h.append(f"    X({m.key}, {short_class(cat, m.key)}, {m.name}, {TAKES[(bool(m.request), bool(m.response))]}) \\")
    h.append("")
    c = [GENERATED, '#include "hnap/exchange/ZekMethodStubs.h"', ""]
    for m in cat.methods:
        takes = TAKES[(bool(m.request), bool(m.response))]
        params = ["const Zek_CallContext* context", "uint32_t timeoutSeconds"]
        if m.request:
            params.append("Zek_Struct* request")
        if m.response:
            params.append("Zek_Struct* response")
        params.append("int32_t* result")
        sig = f"int32_t Zek_{m.key}_{m.name}({', '.join(params)})"
        h.append(f"{sig}; // {takes}")
        c.append(f"{sig} {{")
        c.append(f"    return Zek_CallMethod(context, timeoutSeconds, {element(m.key, m.name)}, "
                 f"{'request' if m.request else 'nullptr'}, {element(m.key, m.name + 'Response')}, "
                 f"{'response' if m.response else 'nullptr'}, {element(m.key, m.name + 'Result')}, result);")
        c.append("}")
    write("ZekMethodStubs.gen.h", h)
    write("ZekMethodStubs.gen.cpp", c)


def emit_device_calls(cat, all_classes, write):
    inc = [GENERATED, "// Included inside the body of Zek::Device."]
    c = [GENERATED, '#include "hnap/object/ZekDevice.h"', "", '#include "hnap/ZekClasses.gen.h"',
         '#include "hnap/exchange/ZekMethodStubs.h"', "", "namespace Zek {", ""]
    for m in cat.methods:
        ns = ns_class(cat, m.key)
        params = []
        if m.request:
            params.append(f"const {ns}::{m.name}& request")
        if m.response:
            params.append(f"{ns}::{m.name}Response* response")
        params += ["int32_t* result", "uint32_t timeoutSeconds"]
        inc.append(f"int32_t {m.name}({', '.join(params)});")
        c.append(f"int32_t Device::{m.name}({', '.join(params)}) {{")
        args = ["context", "timeoutSeconds"]
        if m.request:
            c.append("    Zek_Struct* requestNode = request.GetNode();")
            args.append("requestNode")
        if m.response:
            c.append("    Zek_Struct* responseNode = response ? response->GetNode() : nullptr;")
            args.append("responseNode")
        else:
            c.append("    Zek_Struct* responseNode = nullptr;")
        args.append("methodResult")
        capture = "&" if (m.request or m.response) else "timeoutSeconds"
        c.append(f'    return Perform("{m.name}", responseNode, result, [{capture}](const Zek_CallContext* context, '
                 f"int32_t* methodResult) {{")
        c.append(f"        return Zek_{m.key}_{m.name}({', '.join(args)});")
        c.append("    });")
        c.append("}")
        c.append("")
    c.append("} // namespace Zek")
    write("ZekDeviceCalls.gen.inc", inc)
    write("ZekDeviceCalls.gen.cpp", c)
