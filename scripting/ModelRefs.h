// Making references to the objects of the run's project, shared by the query
// built-ins and the property lists, and the property lists themselves.
#pragma once

#include "kernel/Cell.h"
#include "scripting/References.h"

namespace qm {

class ModelObject;
class Drawable;
struct Looks;

// A reference of the given kind to object (nil for null). An object entered
// in the current project's id map (or its template's) is checked against
// that map on every resolution, and dies with the project's reference.
kest::Cell* RefTo(ModelObject* object, ReferenceKind kind);
// A reference to a drawable, its kind from its kind byte.
kest::Cell* DrawableRef(Drawable* drawable);

// The property list of the object a reference names; self names the calling
// built-in in error reports.
kest::Cell* PropertyList(kest::Symbol* self, kest::Cell* reference);
// The lists that read-only built-ins made in this run, by object and list
// kind (a ReferenceKind for VxProps, MadeAssociations for VxAssociations, the
// Made* member lists for VxList):
// the list made before, or null when it no longer holds (the heap gave cells
// back, or a built-in that may change the model ran since:
// ForgetMadePropertyLists, or a script changed a kept cell in place:
// ForgetKeptAnswers). KeepMadeList marks the list's cells for the kernel.
inline constexpr uint8_t MadeAssociations = 0x80;
inline constexpr uint8_t MadeAttributes = 0x81;
inline constexpr uint8_t MadeMacros = 0x82;
inline constexpr uint8_t MadeTypes = 0x83;
inline constexpr uint8_t MadeMethods = 0x84;
inline constexpr uint8_t MadeExceptions = 0x85;
kest::Cell* FindMadeList(const void* object, uint8_t kind);
kest::Cell* KeepMadeList(const void* object, uint8_t kind, kest::Cell* list);
// The looks list of a drawable's looks record.
kest::Cell* LooksList(const Looks& looks);
// Fills looks from a looks clause list, starting from base (null: the
// defaults). Errors are reported under self.
void ReadLooksSpec(kest::Symbol* self, kest::Cell* clauses, Looks& looks, const Looks* base);

} // namespace qm
