// The integrity checker of a project: the invariants every saved project
// holds (unique ids, references that resolve to an object of the right kind
// in the right scope, counts that agree, lanes side by side in the order of
// their chain, nothing a file cannot hold), tested over the masters
// collection and the model list. Random-input runs, the journal's tests and the test
// build's saves call it after each step, so that a broken invariant is
// caught where it is made.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace qm {

class GuidMap;
class MasterCollection;
class Model;

// The findings over a project's masters and models, each one readable line
// naming the object and what is wrong; empty when the project is whole.
// projectMap, when given, must hold every master, model, drawable and
// junction under its own id (the journal and the clipboard resolve
// references through it); member records are reached through their master. Runs in time
// linear in the number of objects; changes nothing.
std::vector<std::string> CheckProjectIntegrity(const MasterCollection& masters,
                                               std::span<const Model* const> models,
                                               const GuidMap* projectMap);

// The findings over a notation's tool designs: the frames of their groups
// and the fields a file must hold, as for a project's drawables.
std::vector<std::string> CheckToolDesigns(std::span<const Model* const> designs);

// The findings as one text, one per line ("" when there are none), for a
// test's failure message or an assertion.
std::string JoinFindings(const std::vector<std::string>& findings);

} // namespace qm
