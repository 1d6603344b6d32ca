#!/usr/bin/env python3
"""Generates what the HNAP kit knows from the catalogue.

Usage: gen_hnap_tables.py <catalogue> <output directory> [core|classes]
       gen_hnap_tables.py --cmake <catalogue>

The core part is the kit core's tables (ZekTables.gen.h, ZekTables.gen.cpp) and the response parser's
fuzz dictionary (hnap.dict); the classes part, through gen_hnap_classes.py, the message classes, the
call stubs and the device's call operations. Without a part both are written. A file is rewritten
only when its text changes, so an unchanged catalogue does not rebuild the kit. Any inconsistency in
the catalogue stops the build with a message naming the line.

--cmake prints, as CMake set() commands, the names of the files each part writes
(ZEK_CORE_OUTPUTS, ZEK_CLASS_OUTPUTS), so that no list of them is kept by hand.
"""

import os
import re
import shlex
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_hnap_classes  # noqa: E402

SCHEMA_PARENT_BITS = 11
SCHEMA_ELEMENT_BITS = 10
SCHEMA_TYPE_BITS = 7
SCHEMA_OPTIONAL_BIT = 28
SCHEMA_UNBOUNDED_BIT = 29

# Tokens of the XML syntax and of the value types' texts that the response parser reads, for the
# fuzz dictionary; everything else in the dictionary comes from the catalogue.
FUZZ_SYNTAX_TOKENS = ["&amp;", "&#x41;", "<![CDATA[", '<!DOCTYPE x [<!ENTITY e "v">]>']
FUZZ_VALUE_TOKENS = {
    "IPAddress": ["0.0.0.0"],
    "MACAddress": ["00:1A:2B:3C:4D:5E"],
    "base64Binary": ["AAEC/w=="],
    "bool": ["true", "false"],
    "dateTime": ["2010-06-01T12:00:00Z", "+02:00"],
}
SOAP_PREFIX = "soap"


class CatalogueError(Exception):
    pass


class Member:
    def __init__(self, element, type_name, optional, line):
        self.element = element
        self.type_name = type_name
        self.optional = optional
        self.line = line


class Method:
    def __init__(self, key, name, line):
        self.key = key
        self.name = name
        self.line = line
        self.request = []
        self.response = []


class Catalogue:
    def __init__(self):
        self.hosts = {}
        self.namespaces = {}  # index -> dict(key, uri, cls, twin)
        self.ns_by_key = {}
        self.types = {}  # id -> (name, kind)
        self.enums = {}  # id -> (c name, [texts])
        self.enum_by_name = {}
        self.frame = []  # (key, element, type name)
        self.fault = None  # (key, element, [Member])
        self.structs = {}  # (key, name) -> [Member]
        self.struct_order = []
        self.arrays = {}  # (key, class) -> (item element, item type, line)
        self.array_order = []
        self.methods = []
        self.secrets = []  # element names whose text is a credential
        self.secret_line = None


def fail(line, message):
    raise CatalogueError(f"line {line}: {message}")


def parse(path):
    cat = Catalogue()
    block = None  # the list that indented member lines go to, or a Method
    with open(path, encoding="ascii") as f:
        lines = f.read().splitlines()
    for number, raw in enumerate(lines, 1):
        text = raw.split("#", 1)[0].rstrip()
        if not text.strip():
            continue
        indented = text[0] in " \t"
        try:
            words = shlex.split(text)
        except ValueError as e:
            fail(number, str(e))
        if indented:
            if block is None:
                fail(number, "member line outside a struct, fault or method")
            if isinstance(block, Method):
                if words[0] not in ("in", "out"):
                    fail(number, "method members start with 'in' or 'out'")
                target = block.request if words[0] == "in" else block.response
                words = words[1:]
            else:
                target = block
            if len(words) not in (2, 3) or (len(words) == 3 and words[2] != "optional"):
                fail(number, "expected '<element> <type> [optional]'")
            target.append(Member(words[0], words[1], len(words) == 3, number))
            continue
        block = None
        kind = words[0]
        if kind == "host":
            cat.hosts[words[1]] = words[2]
        elif kind == "namespace":
            index = int(words[1])
            extra = dict(w.split("=", 1) for w in words[4:])
            entry = {"key": words[2], "uri": words[3], "cls": extra.get("class"),
                     "twin": int(extra["twin"]) if "twin" in extra else None, "index": index}
            cat.namespaces[index] = entry
            cat.ns_by_key[words[2]] = entry
        elif kind == "type":
            cat.types[int(words[1])] = (words[2], words[3])
        elif kind == "enum":
            texts = shlex.split(text)[3:]
            cat.enums[int(words[1])] = (words[2], texts)
            cat.enum_by_name[words[2]] = int(words[1])
        elif kind == "frame":
            cat.frame.append((words[1], words[2], words[3]))
        elif kind == "fault":
            cat.fault = (words[1], words[2], [])
            block = cat.fault[2]
        elif kind == "struct":
            key = (words[1], words[2])
            if key in cat.structs:
                fail(number, f"structure {words[2]} defined twice")
            cat.structs[key] = []
            cat.struct_order.append(key)
            block = cat.structs[key]
        elif kind == "array":
            key = (words[1], words[2])
            if key in cat.arrays:
                fail(number, f"array {words[2]} defined twice")
            cat.arrays[key] = (words[3], words[4], number)
            cat.array_order.append(key)
        elif kind == "secret":
            if len(words) < 2:
                fail(number, "expected 'secret <element> ...'")
            cat.secrets.extend(words[1:])
            cat.secret_line = number
        elif kind == "method":
            method = Method(words[1], words[2], number)
            cat.methods.append(method)
            block = method
        else:
            fail(number, f"unknown record '{kind}'")
    return cat


def substitute_hosts(cat, uri):
    def repl(m):
        role = m.group(1)
        if role not in cat.hosts:
            raise CatalogueError(f"no host '{role}'")
        return cat.hosts[role]
    return re.sub(r"\{(\w+)\}", repl, uri)


class Resolved:
    """What a member's type means: a value type id, a structure, or an array."""

    def __init__(self, type_id, struct_key=None, array_key=None):
        self.type_id = type_id
        self.struct_key = struct_key
        self.array_key = array_key


def resolve(cat, ns_key, type_name, line):
    for tid, (name, kind) in cat.types.items():
        if name == type_name and kind == "value":
            return Resolved(tid)
    if type_name in cat.enum_by_name:
        return Resolved(cat.enum_by_name[type_name])
    if (ns_key, type_name) in cat.structs:
        return Resolved(2, struct_key=(ns_key, type_name))
    if (ns_key, type_name) in cat.arrays:
        return Resolved(2, array_key=(ns_key, type_name))
    fail(line, f"unknown type '{type_name}' in namespace {ns_key}")


def check(cat):
    if sorted(cat.namespaces) != list(range(9)):
        raise CatalogueError("the namespace table needs the indexes 0-8")
    for tid in range(40):
        if tid not in cat.types and tid not in cat.enums:
            raise CatalogueError(f"type id {tid} is not defined")
    if cat.enums.get(6, ("",))[0] != "Zek_Result":
        raise CatalogueError("type id 6 must be Zek_Result")
    for role in ("primary", "alternate", "core"):
        if not cat.hosts.get(role):
            raise CatalogueError(f"host '{role}' missing")
    hosts = [cat.hosts[r] for r in ("primary", "alternate", "core")]
    uris = [substitute_hosts(cat, cat.namespaces[i]["uri"]) for i in range(9)]
    # The domain swap replaces the first occurrence anywhere in a URI, so a host must occur in no
    # URI but its own namespaces' and in those only once.
    for role in ("primary", "alternate"):
        host = cat.hosts[role]
        for i, raw in enumerate(cat.namespaces[i]["uri"] for i in range(9)):
            expected = 1 if ("{" + role + "}") in raw else 0
            if uris[i].count(host) != expected:
                raise CatalogueError(f"host {host} occurs {uris[i].count(host)} times in {uris[i]}")
    for a in hosts:
        for b in hosts:
            if a != b and a in b:
                raise CatalogueError(f"host {a} is part of host {b}")
    if len(set(uris)) != 9:
        raise CatalogueError("namespace URIs must differ")
    for ns in cat.namespaces.values():
        if ns["twin"] is not None:
            twin = cat.namespaces[ns["twin"]]
            if twin["uri"] != ns["uri"].replace("{primary}", "{alternate}") or "{primary}" not in ns["uri"]:
                raise CatalogueError(f"namespace {ns['key']} and its twin differ in more than the host")


def build(cat):
    check(cat)
    ns_index = {e["key"]: i for i, e in cat.namespaces.items()}
    method_namespaces = [i for i in sorted(cat.namespaces) if cat.namespaces[i]["cls"]]
    # Extension namespaces (with a twin) first in index order, then the core one: the order of
    # the method groups under Body.
    ext = [i for i in method_namespaces if cat.namespaces[i]["twin"] is not None]
    core = [i for i in method_namespaces if cat.namespaces[i]["twin"] is None]

    # Every member's type must resolve; arrays' item types too.
    for key, members in cat.structs.items():
        for m in members:
            resolve(cat, key[0], m.type_name, m.line)
    for key, (item, item_type, line) in cat.arrays.items():
        r = resolve(cat, key[0], item_type, line)
        if r.array_key:
            fail(line, "an array item cannot itself be an array")
    for m in cat.methods:
        if m.key not in ns_index or ns_index[m.key] not in method_namespaces:
            fail(m.line, f"method namespace {m.key} has no class namespace")
        for member in m.request + m.response:
            resolve(cat, m.key, member.type_name, member.line)

    # Element names per namespace, from the definitions.
    names = {i: set() for i in range(9)}
    names[0].add("")
    for _, element, _ in cat.frame:
        names[ns_index["Soap"]].add(element)
    fault_key, fault_element, fault_members = cat.fault
    names[ns_index[fault_key]].add(fault_element)
    for m in fault_members:
        names[ns_index["None"]].add(m.element)
    for m in cat.methods:
        i = ns_index[m.key]
        names[i].update((m.name, m.name + "Response", m.name + "Result"))
        names[i].update(x.element for x in m.request + m.response)
    for (key, _), members in cat.structs.items():
        names[ns_index[key]].update(x.element for x in members)
    for (key, _), (item, _, _) in cat.arrays.items():
        names[ns_index[key]].add(item)
    for i in ext:
        names[cat.namespaces[i]["twin"]] = set(names[i])
    all_names = set().union(*names.values())
    if not cat.secrets:
        raise CatalogueError("no secret members listed")
    if len(set(cat.secrets)) != len(cat.secrets):
        fail(cat.secret_line, "a secret member is listed twice")
    for name in cat.secrets:
        if name not in all_names:
            fail(cat.secret_line, f"secret member {name} is no element of any namespace")
    # Byte order of the ASCII names.
    elements = []
    for i in range(9):
        for name in sorted(names[i], key=lambda s: s.encode("ascii")):
            elements.append((i, name))
    element_id = {pair: n for n, pair in enumerate(elements)}

    # Schema rows: (parent row, element id, type id, optional, unbounded), built breadth-first.
    rows = []
    pending = []  # per row: its children still to add, (ns, element, Resolved, optional, unbounded)
    depth = []  # per row: how many rows lie above it

    def add(parent, ns, name, type_id, optional, unbounded, children):
        rows.append((parent, element_id[(ns, name)], type_id, optional, unbounded))
        pending.append(children)
        depth.append(depth[parent] + 1 if rows[:-1] else 0)
        if depth[-1] > 32:
            raise CatalogueError(f"structure {name} contains itself")
        if children and len({c[1] for c in children}) != len(children):
            raise CatalogueError(f"{name} lists a member twice")

    def member_children(ns, ns_key, members):
        return [(ns, m.element, resolve(cat, ns_key, m.type_name, m.line), m.optional, False) for m in members]

    type_by_name = {name: tid for tid, (name, kind) in cat.types.items()}
    for n, (key, element, type_name) in enumerate(cat.frame):
        add(0, ns_index[key], element, type_by_name[type_name], False, False, None)
    body_row = next(n for n, (_, e, _) in enumerate(cat.frame) if e == "Body")
    fault_children = member_children(ns_index["None"], "None", fault_members)
    add(body_row, ns_index[fault_key], fault_element, 2, False, False, fault_children)

    def method_rows(i, twin):
        key = cat.namespaces[i]["key"]
        for m in sorted((m for m in cat.methods if m.key == key), key=lambda m: m.name.encode("ascii")):
            result = Member(m.name + "Result", "Zek_Result", False, m.line)
            for element, members in ((m.name, m.request), (m.name + "Response", [result] + m.response)):
                for ns in ([i, twin] if twin is not None else [i]):
                    add(body_row, ns, element, 2, False, False, member_children(ns, key, members))

    for i in ext:
        method_rows(i, cat.namespaces[i]["twin"])
    for i in core:
        method_rows(i, None)

    # Definitions of an alternate-domain twin live under its primary namespace.
    definitions_key = {i: e["key"] for i, e in cat.namespaces.items()}
    for e in cat.namespaces.values():
        if e["twin"] is not None:
            definitions_key[e["twin"]] = e["key"]
    row = 0
    while row < len(rows):
        for ns, element, r, optional, unbounded in pending[row] or []:
            key = definitions_key[ns]
            if r.struct_key:
                add(row, ns, element, 2, optional, unbounded, member_children(ns, key, cat.structs[r.struct_key]))
            elif r.array_key:
                item, item_type, line = cat.arrays[r.array_key]
                items = [(ns, item, resolve(cat, key, item_type, line), True, True)]
                add(row, ns, element, 2, optional, unbounded, items)
            else:
                add(row, ns, element, r.type_id, optional, unbounded, None)
        row += 1
    return elements, rows


def schema_word(parent, element, type_id, optional, unbounded):
    if parent >= 1 << SCHEMA_PARENT_BITS or element >= 1 << SCHEMA_ELEMENT_BITS or type_id >= 1 << SCHEMA_TYPE_BITS:
        raise CatalogueError("a schema row does not fit its fields")
    return (parent | element << SCHEMA_PARENT_BITS | type_id << (SCHEMA_PARENT_BITS + SCHEMA_ELEMENT_BITS)
            | int(optional) << SCHEMA_OPTIONAL_BIT | int(unbounded) << SCHEMA_UNBOUNDED_BIT)


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def identifier(ns_key, name):
    return f"Zek_El_{ns_key}_{name}"


# The operations the kit defines per value type; an enumeration value must not produce their names.
TYPE_OPERATIONS = ("Alloc", "Free", "Serialize", "Deserialize")


def enum_constants(cname, texts):
    """C++ names for the values of one enumeration: the enumeration's name, "_" and the text with
    every character that cannot stand in an identifier replaced by "_"; the empty text is Empty."""
    names = []
    for text in texts:
        suffix = re.sub(r"[^A-Za-z0-9_]", "_", text) if text else "Empty"
        if suffix in TYPE_OPERATIONS:
            raise CatalogueError(f"value {text!r} of {cname} would name a type operation")
        names.append(f"{cname}_{suffix}")
    if len(set(names)) != len(names):
        raise CatalogueError(f"two values of {cname} give the same constant name")
    return names


def emit(cat, elements, rows, out_dir):
    ns_keys = [cat.namespaces[i]["key"] for i in range(9)]
    uris = [substitute_hosts(cat, cat.namespaces[i]["uri"]) for i in range(9)]

    # The exchange checks at compile time that its SOAPAction buffer holds the longest one under
    # either extension host.
    longest = 0
    for m in cat.methods:
        uri = cat.namespaces[cat.ns_by_key[m.key]["index"]]["uri"]
        for role in ("primary", "alternate"):
            longest = max(longest, len(substitute_hosts(cat, uri.replace("{primary}", "{" + role + "}")) + m.name))

    h = []
    h.append("#pragma once")
    h.append("// Generated from the HNAP catalogue by gen_hnap_tables.py. Do not edit.")
    h.append("")
    h.append("#include <cstdint>")
    h.append("")
    h.append(f"inline constexpr const char Zek_PrimaryNamespaceDomain[] = {c_string(cat.hosts['primary'])};")
    h.append(f"inline constexpr const char Zek_AlternateNamespaceDomain[] = {c_string(cat.hosts['alternate'])};")
    h.append(f"inline constexpr const char Zek_CoreNamespaceHost[] = {c_string(cat.hosts['core'])};")
    h.append("")
    h.append(f"inline constexpr uint32_t Zek_NamespaceCount = 9;")
    h.append(f"inline constexpr uint32_t Zek_ElementCount = {len(elements)};")
    h.append(f"inline constexpr uint32_t Zek_SchemaRowCount = {len(rows)};")
    h.append(f"inline constexpr uint32_t Zek_TypeCount = 40;")
    h.append(f"inline constexpr uint32_t Zek_MethodCount = {len(cat.methods)};")
    h.append(f"inline constexpr uint32_t Zek_LongestSOAPAction = {longest};")
    h.append("")
    h.append("// Namespace table indexes.")
    for i, key in enumerate(ns_keys):
        h.append(f"inline constexpr uint32_t Zek_Ns_{key} = {i};")
    h.append("")
    h.append("// Type ids: the kinds of the SOAP frame, the struct, the blank value and the value types.")
    h.append("enum Zek_Type : int32_t {")
    type_const = {}
    for tid in range(40):
        if tid in cat.enums:
            name = "Zek_Type_" + cat.enums[tid][0][len("Zek_"):]
        else:
            tname = cat.types[tid][0]
            name = "Zek_Type_" + {"base64Binary": "Blob", "bool": "Bool", "dateTime": "DateTime", "int": "Int",
                                  "long": "Long", "string": "String"}.get(tname, tname)
        type_const[tid] = name
        h.append(f"    {name} = {tid},")
    h.append("};")
    h.append("")
    h.append("// The enumerations: a value is an index into the type's name list; 0 is no value.")
    for tid in sorted(cat.enums):
        cname, texts = cat.enums[tid]
        values = ", ".join(f"{n} = {v}" for v, n in enumerate(enum_constants(cname, texts), 1))
        h.append(f"enum {cname} : int32_t {{ {values} }};")
    h.append("")
    h.append("// X(Name) for every enumeration, Name without its leading Zek_, in type id order; its type id")
    h.append("// is Zek_Type_##Name.")
    h.append("#define ZEK_ENUMERATIONS(X) \\")
    for tid in sorted(cat.enums):
        h.append(f"    X({cat.enums[tid][0][len('Zek_'):]}) \\")
    h.append("")
    h.append("// Members whose text is a credential, by local name in any namespace. The kit never writes")
    h.append("// their text into a log line.")
    h.append(f"inline constexpr uint32_t Zek_SecretMemberNameCount = {len(cat.secrets)};")
    h.append("extern const char* const Zek_SecretMemberNames[Zek_SecretMemberNameCount];")
    h.append("// Per element id: true when the element is a secret member.")
    h.append(f"extern const bool Zek_SecretElementTable[{len(elements)}];")
    h.append("")
    h.append("// Element ids, by namespace and local name; row 0 (no element) has no name here.")
    for n, (i, name) in enumerate(elements):
        if n == 0:
            continue
        h.append(f"inline constexpr int32_t {identifier(ns_keys[i], name)} = {n};")
    h.append("")

    c = []
    c.append("// Generated from the HNAP catalogue by gen_hnap_tables.py. Do not edit.")
    c.append('#include "hnap/core/ZekTables.h"')
    c.append("")
    c.append("const char* const Zek_NamespaceTable[Zek_NamespaceCount] = {")
    for i in range(9):
        c.append(f"    {c_string(uris[i])},")
    c.append("};")
    c.append("")
    c.append("const Zek_ElementInfo Zek_ElementTable[Zek_ElementCount] = {")
    for n, (i, name) in enumerate(elements):
        c.append(f"    {{{i}, {c_string(name)}}}, // {n}")
    c.append("};")
    c.append("")
    c.append("const Zek_SchemaEntry Zek_SchemaTable[Zek_SchemaRowCount] = {")
    for n, (parent, element, tid, optional, unbounded) in enumerate(rows):
        flags = ("?" if optional else "") + ("*" if unbounded else "")
        word = schema_word(parent, element, tid, optional, unbounded)
        ns, name = elements[element]
        c.append(f"    0x{word:08X}u, // {n}: {ns_keys[ns]} {name}{flags} under {parent}, type {tid}")
    c.append("};")
    c.append("")
    for tid in sorted(cat.enums):
        cname, texts = cat.enums[tid]
        c.append(f"static const char* const {cname}_Names[] = {{nullptr, {', '.join(c_string(t) for t in texts)}}};")
    c.append("")
    c.append("const Zek_EnumNames Zek_EnumNameTable[Zek_TypeCount] = {")
    for tid in range(40):
        if tid in cat.enums:
            cname, texts = cat.enums[tid]
            c.append(f"    {{{cname}_Names, {len(texts) + 1}}}, // {tid}")
        else:
            c.append(f"    {{nullptr, 0}}, // {tid}")
    c.append("};")
    c.append("")
    c.append("const char* const Zek_SecretMemberNames[Zek_SecretMemberNameCount] = {")
    for name in cat.secrets:
        c.append(f"    {c_string(name)},")
    c.append("};")
    c.append("")
    secret = set(cat.secrets)
    c.append(f"const bool Zek_SecretElementTable[{len(elements)}] = {{")
    flags = ["true" if name in secret else "false" for _, name in elements]
    for start in range(0, len(flags), 16):
        c.append("    " + ", ".join(flags[start:start + 16]) + ",")
    c.append("};")
    c.append("")
    element_index = {pair: n for n, pair in enumerate(elements)}
    c.append("const Zek_MethodInfo Zek_MethodTable[Zek_MethodCount] = {")
    for m in cat.methods:
        i = cat.ns_by_key[m.key]["index"]
        req = element_index[(i, m.name)]
        resp = element_index[(i, m.name + "Response")]
        res = element_index[(i, m.name + "Result")]
        c.append(f"    {{Zek_Ns_{m.key}, {c_string(m.name)}, {req}, {resp}, {res}, "
                 f"{'true' if m.request else 'false'}, {'true' if m.response else 'false'}}},")
    c.append("};")
    c.append("")

    write_if_changed(os.path.join(out_dir, "ZekTables.gen.h"), "\n".join(h) + "\n")
    write_if_changed(os.path.join(out_dir, "ZekTables.gen.cpp"), "\n".join(c) + "\n")


def dictionary_entry(text):
    out = []
    for ch in text:
        if ch in '"\\':
            out.append("\\" + ch)
        elif " " <= ch <= "~":
            out.append(ch)
        else:
            out.append(f"\\x{ord(ch):02X}")
    return '"' + "".join(out) + '"'


def emit_dictionary(cat, elements, out_dir):
    """The response parser's fuzz dictionary: the SOAP frame, every namespace declaration, element,
    response and result tag, the enumeration texts, and the syntax and value tokens above."""
    tokens = []
    soap_uri = next(substitute_hosts(cat, ns["uri"]) for ns in cat.namespaces.values() if ns["key"] == "Soap")
    for n, (_, element, _) in enumerate(cat.frame):
        declaration = f' xmlns:{SOAP_PREFIX}="{soap_uri}"' if n == 0 else ""
        tokens.append(f"<{SOAP_PREFIX}:{element}{declaration}>")
        tokens.append(f"</{SOAP_PREFIX}:{element}>")
    tokens.append(f"<{SOAP_PREFIX}:{cat.fault[1]}>")
    for i in sorted(cat.namespaces):
        uri = substitute_hosts(cat, cat.namespaces[i]["uri"])
        if uri:
            tokens.append(f'xmlns="{uri}"')
    tokens += [f"<{name}>" for _, name in elements[1:]]
    for m in cat.methods:
        tokens.append(f"<{m.name}Response")
        tokens.append(f"{m.name}Result>")
    for tid in sorted(cat.enums):
        tokens += cat.enums[tid][1]
    tokens += FUZZ_SYNTAX_TOKENS
    for tid in sorted(cat.types):
        tokens += FUZZ_VALUE_TOKENS.get(cat.types[tid][0], [])
    unique = sorted(set(t for t in tokens if t))
    lines = ["# Generated from the HNAP catalogue by gen_hnap_tables.py. Do not edit.",
             "# Tokens of HNAP responses for the response parser's fuzz target."]
    lines += [dictionary_entry(t) for t in unique]
    write_if_changed(os.path.join(out_dir, "hnap.dict"), "\n".join(lines) + "\n")


CORE_OUTPUTS = ["ZekTables.gen.h", "ZekTables.gen.cpp", "hnap.dict"]


def class_outputs(cat):
    names = []
    gen_hnap_classes.emit_classes(cat, substitute_hosts, lambda name, lines: names.append(name))
    return names


def write_if_changed(path, text):
    try:
        with open(path, encoding="ascii") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="ascii") as f:
        f.write(text)
    os.replace(tmp, path)


def main(argv):
    if len(argv) == 3 and argv[1] == "--cmake":
        try:
            cat = parse(argv[2])
            build(cat)
            print(f"set(ZEK_CORE_OUTPUTS {' '.join(CORE_OUTPUTS)})")
            print(f"set(ZEK_CLASS_OUTPUTS {' '.join(class_outputs(cat))})")
        except (CatalogueError, gen_hnap_classes.GenError) as e:
            print(f"{argv[2]}: {e}", file=sys.stderr)
            return 1
        return 0
    if len(argv) not in (3, 4) or (len(argv) == 4 and argv[3] not in ("core", "classes")):
        print(__doc__, file=sys.stderr)
        return 2
    part = argv[3] if len(argv) == 4 else None
    try:
        cat = parse(argv[1])
        elements, rows = build(cat)
        os.makedirs(argv[2], exist_ok=True)
        if part in (None, "core"):
            emit(cat, elements, rows, argv[2])
            emit_dictionary(cat, elements, argv[2])
        if part in (None, "classes"):
            gen_hnap_classes.emit_classes(
                cat, substitute_hosts,
                lambda name, lines: write_if_changed(os.path.join(argv[2], name), "\n".join(lines) + "\n"))
    except (CatalogueError, gen_hnap_classes.GenError) as e:
        print(f"{argv[1]}: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
