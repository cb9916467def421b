// The table of the Vx built-ins, in the order the kernel registers them, and
// their registration. A name whose handler is not built yet stays out of the
// symbol table, so a script calling it gets "undefined function".
#include "scripting/VxBuiltins.h"

#include "kernel/Init.h"

namespace qm {

namespace {

using kest::KBuiltin;
using kest::KBuiltinN;
using kest::KSpecial;

// A built-in that may change the model (a maker, a deletion, a layout, the
// marks, an image drawn from a diagram, another project): the property lists
// VxProps made before it no longer hold, nor those its clauses made while it
// ran. The built-ins that only read the model and the run's surroundings
// (queries, property lists, the log, the explorer tree, texts, dates, merges)
// are called as they are.
template <kest::Handler handler> kest::Cell* Changes(kest::Symbol* self) {
    struct Forget {
        Forget() { ForgetMadePropertyLists(); }
        ~Forget() { ForgetMadePropertyLists(); }
    } forget;
    return handler(self);
}

const VxEntry kVxBuiltins[] = {
    {"VxList", KBuiltinN, VxList},
    {"VxFind", KBuiltinN, VxFind},
    {"VxProps", KBuiltin, VxProps},
    {"VxSortRefs", KBuiltin, VxSortRefs},
    {"VxLooks", KBuiltin, VxLooks},
    {"VxMarked", KBuiltin, VxMarked},
    {"VxMark", KBuiltin, Changes<VxMark>},
    {"VxUnmark", KBuiltin, Changes<VxUnmark>},
    {"VxMarkAll", KBuiltin, Changes<VxMarkAll>},
    {"VxUnmarkAll", KBuiltin, Changes<VxUnmarkAll>},
    {"VxWriteLog", KBuiltinN, VxWriteLog},
    {"VxShowLog", KBuiltin, VxShowLog},
    {"VxClearLog", KBuiltin, VxClearLog},
    {"VxTry", KSpecial, VxTry},
    {"VxScope", KSpecial, VxScope},
    {"VxClearTree", KBuiltin, VxClearTree},
    {"VxAddTree", KBuiltin, VxAddTree},
    {"VxAssociations", KBuiltin, VxAssociations},
    {"VxMakeName", KBuiltin, VxMakeName},
    {"VxMakeComment", KBuiltinN, VxMakeComment},
    {"VxIndentText", KBuiltin, VxIndentText},
    {"VxDate", KBuiltin, VxDate},
    {"VxDateParts", KBuiltin, VxDateParts},
    {"VxProject", KBuiltin, VxProject},
    {"VxProjectFile", KBuiltin, VxProjectFile},
    {"VxCreateImage", KBuiltin, Changes<VxCreateImage>},
    {"VxMergeFiles", KBuiltin, VxMergeFiles},
    {"VxNewGuid", KBuiltin, VxNewGuid},
    {"VxMakeProject", KBuiltin, Changes<VxMakeProject>},
    {"VxSaveProject", KBuiltin, Changes<VxSaveProject>},
    {"VxMakeModel", KSpecial, Changes<VxMakeModel>},
    {"VxSelectModel", KBuiltin, Changes<VxSelectModel>},
    {"VxCalcModel", KBuiltin, Changes<VxCalcModel>},
    {"VxLayoutModel", KBuiltin, Changes<VxLayoutModel>},
    {"VxMakeMaster", KSpecial, Changes<VxMakeMaster>},
    {"VxClearMaster", KBuiltin, Changes<VxClearMaster>},
    {"VxMakeAttribute", KSpecial, Changes<VxMakeAttribute>},
    {"VxMakeType", KSpecial, Changes<VxMakeType>},
    {"VxMakeMethod", KSpecial, Changes<VxMakeMethod>},
    {"VxMakeException", KSpecial, Changes<VxMakeException>},
    {"VxMakePlace", KSpecial, Changes<VxMakePlace>},
    {"VxMakeLink", KSpecial, Changes<VxMakeLink>},
    {"VxMakeJunction", KSpecial, Changes<VxMakeJunction>},
    {"VxMakeTag", KSpecial, Changes<VxMakeTag>},
    {"VxMakeMessage", KSpecial, Changes<VxMakeMessage>},
    {"VxMakeLine", KSpecial, Changes<VxMakeLine>},
    {"VxMakeText", KSpecial, Changes<VxMakeText>},
    {"VxMakeBox", KSpecial, Changes<VxMakeBox>},
    {"VxMakePrimGroup", KSpecial, Changes<VxMakePrimGroup>},
    {"VxMakeSwimlane", KSpecial, Changes<VxMakeSwimlane>},
    {"VxDelete", KBuiltinN, Changes<VxDelete>},
};

} // namespace

std::span<const VxEntry> VxBuiltinTable() {
    return kVxBuiltins;
}

void RegisterVxBuiltins() {
    for (const VxEntry& entry : kVxBuiltins)
        if (entry.handler != nullptr)
            kest::registerbuiltin(entry.name, entry.kind, entry.handler);
}

void InstallVxBuiltins() {
    kest::setvxregistration(RegisterVxBuiltins);
}

} // namespace qm
