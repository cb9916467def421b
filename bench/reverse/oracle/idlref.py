# An omniidl back end for oracle.py: writes, as JSON on standard output, the
# interfaces, value types, structs, unions and exceptions the main file
# defines, with their attributes and members (fields: name and type text) and
# their operations and factories (methods: parameter type texts).
#
#     omniidl -p bench/reverse/oracle -bidlref [-I...] file.idl
import json
import sys

from omniidl import idlast, idltype

BASE_NAMES = {
    idltype.tk_void: "void",
    idltype.tk_short: "short",
    idltype.tk_long: "long",
    idltype.tk_ushort: "unsigned short",
    idltype.tk_ulong: "unsigned long",
    idltype.tk_float: "float",
    idltype.tk_double: "double",
    idltype.tk_boolean: "boolean",
    idltype.tk_char: "char",
    idltype.tk_octet: "octet",
    idltype.tk_any: "any",
    idltype.tk_TypeCode: "TypeCode",
    idltype.tk_Principal: "Principal",
    idltype.tk_longlong: "long long",
    idltype.tk_ulonglong: "unsigned long long",
    idltype.tk_longdouble: "long double",
    idltype.tk_wchar: "wchar",
}


def type_text(t):
    """The type as IDL writes it; a declared type by its scoped name."""
    if isinstance(t, idltype.Base):
        return BASE_NAMES.get(t.kind(), "?")
    if isinstance(t, idltype.String):
        return "string<%d>" % t.bound() if t.bound() else "string"
    if isinstance(t, idltype.WString):
        return "wstring<%d>" % t.bound() if t.bound() else "wstring"
    if isinstance(t, idltype.Sequence):
        inner = type_text(t.seqType())
        return "sequence<%s,%d>" % (inner, t.bound()) if t.bound() else "sequence<%s>" % inner
    if isinstance(t, idltype.Fixed):
        return "fixed<%d,%d>" % (t.digits(), t.scale()) if t.digits() else "fixed"
    if isinstance(t, idltype.Declared):
        return "::".join(t.scopedName())
    return "?"


def declarator_type(t, d):
    return type_text(t) + "".join("[%d]" % s for s in d.sizes())


class Collector:
    def __init__(self):
        self.types = {}

    def record(self, decl):
        q = "::".join(decl.scopedName())
        rec = {"fields": {}, "methods": {}, "line": decl.line(), "kind": type(decl).__name__}
        self.types[q] = rec
        return rec

    def constructed(self, has_constr, t):
        # struct S { struct T {...} t; }: T is a type of its own
        if has_constr and isinstance(t, idltype.Declared):
            self.decl(t.decl())

    def members(self, rec, members):
        for m in members:
            self.constructed(m.constrType(), m.memberType())
            for d in m.declarators():
                rec["fields"][d.identifier()] = declarator_type(m.memberType(), d)

    def callables(self, rec, contents):
        for c in contents:
            if isinstance(c, idlast.Attribute):
                for d in c.declarators():
                    rec["fields"][d.identifier()] = type_text(c.attrType())
            elif isinstance(c, idlast.Operation):
                rec["methods"].setdefault(c.identifier(), []).append(
                    [type_text(p.paramType()) for p in c.parameters()])
            elif isinstance(c, idlast.StateMember):
                self.constructed(c.constrType(), c.memberType())
                for d in c.declarators():
                    rec["fields"][d.identifier()] = declarator_type(c.memberType(), d)
            elif isinstance(c, idlast.Factory):
                rec["methods"].setdefault(c.identifier(), []).append(
                    [type_text(p.paramType()) for p in c.parameters()])
            else:
                self.decl(c)

    def decl(self, d):
        if isinstance(d, idlast.Module):
            for x in d.definitions():
                self.decl(x)
        elif isinstance(d, (idlast.Interface, idlast.Value, idlast.ValueAbs)):
            self.callables(self.record(d), d.contents())
        elif isinstance(d, (idlast.Struct, idlast.Exception)):
            self.members(self.record(d), d.members())
        elif isinstance(d, idlast.Union):
            rec = self.record(d)
            self.constructed(d.constrType(), d.switchType())
            for c in d.cases():
                self.constructed(c.constrType(), c.caseType())
                rec["fields"][c.declarator().identifier()] = declarator_type(c.caseType(), c.declarator())
        elif isinstance(d, idlast.Typedef):
            self.constructed(d.constrType(), d.aliasType())


def run(tree, args):
    c = Collector()
    for d in tree.declarations():
        if d.mainFile():
            c.decl(d)
    json.dump({"file": tree.file(), "types": c.types}, sys.stdout)
    sys.stdout.write("\n")
