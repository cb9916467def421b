// The clause reader of the maker built-ins.
#include "scripting/MakerClauses.h"

#include "document/CCASEDoc.h"
#include "drawables/CustomModel.h"
#include "drawables/FontFaceTable.h"
#include "drawables/Junction.h"
#include "drawables/Model.h"
#include "drawables/Place.h"
#include "drawables/PlaceGroup.h"
#include "drawables/PrimitiveGroup.h"
#include "kernel/Errors.h"
#include "kernel/Eval.h"
#include "kernel/Symbol.h"
#include "model/Master.h"
#include "scripting/Converters.h"
#include "scripting/RunContext.h"
#include "scripting/VxFrame.h"

#include <algorithm>
#include <cstring>

namespace qm {

using namespace kest;

// Stores the unevaluated argument list. An empty list passes the check, and Next then returns
// false at once. Errors raised later by any member are reported under self.
MakerForm::MakerForm(Symbol* self) : self_(self), rest_(SpecialFormArgs()) {
    if (!islist(rest_))
        scripterror(self_, ErrListExpected, rest_);
}

// Consumes the first element so that Next starts at the clauses; a maker must call this, or
// Target, before Next. With no elements left, nil is evaluated.
Cell* MakerForm::EvalTarget() {
    Cell* form = ispair(rest_) ? car(rest_) : nil;
    rest_ = ispair(rest_) ? cdr(rest_) : nil;
    target_ = evaluate(form);
    return target_;
}

void* MakerForm::Target(ReferenceKind kind, const char* message) {
    EvalTarget();
    // Both the cell type and the reference kind must match before resolving, so a live reference
    // of another kind is reported with message, not as gone.
    if (target_->type != TRef || target_->flag != kind)
        scripterror(self_, message, target_);
    // A reference whose object has since been deleted resolves to null and is reported as
    // kObjectGone.
    void* object = References().Resolve(target_);
    if (object == nullptr)
        scripterror(self_, kObjectGone, target_);
    return object;
}

Cell* MakerForm::TakeElement() {
    if (!ispair(rest_))
        return nil;
    Cell* element = car(rest_);
    rest_ = cdr(rest_);
    return element;
}

// Sets clause_, tag_ and values_ together, so Is, First and the value readers always see the
// current clause. An empty clause leaves the tag nil; Is is then false for every name, and makers
// reach BadTag. A dotted clause such as (a . b) fails on the values check.
bool MakerForm::Next() {
    if (!ispair(rest_))
        return false;
    clause_ = car(rest_);
    rest_ = cdr(rest_);
    if (!islist(clause_))
        scripterror(self_, kBadClause, clause_);
    tag_ = clause_ == nil ? nil : car(clause_);
    values_ = clause_ == nil ? nil : cdr(clause_);
    if (!islist(values_))
        scripterror(self_, kBadClause, clause_);
    return true;
}

bool MakerForm::Is(const char* name) const {
    // Tags are compared by identity; the name is compared first so that the
    // symbol table is consulted only for the tag that matches.
    if (!issymbol(tag_) || std::strcmp(static_cast<Symbol*>(tag_)->name, name) != 0)
        return false;
    // Identity is still required after the names match: a symbol with the same name that is not
    // the interned one is not the tag.
    return tag_ == intern(name);
}

Cell* MakerForm::First() const {
    return ispair(values_) ? car(values_) : nil;
}

std::string MakerForm::TextOf(Cell* value) const {
    if (value->type == TString)
        return value->a.str;
    if (issymbol(value))
        return static_cast<Symbol*>(value)->name;
    // scripterror does not return, so no value is returned on this path.
    scripterror(self_, ErrStringExpected, value);
}

// Walks index cdrs, then reads the element there. Rect on (rect 0 0 10) reaches the end of the
// list at index 3 and fails with the whole clause, while (rect 0 0 a 10) fails with the value a.
int32_t MakerForm::IntAt(Cell* list, int index) const {
    for (int i = 0; i < index && ispair(list); ++i)
        list = cdr(list);
    if (!ispair(list))
        scripterror(self_, kBadClause, clause_);
    Cell* value = car(list);
    if (value->type != TInteger)
        scripterror(self_, ErrIntExpected, value);
    return value->a.ival;
}

int32_t MakerForm::Int() const {
    return IntAt(values_, 0);
}

double MakerForm::Real() const {
    if (!ispair(values_))
        scripterror(self_, kBadClause, clause_);
    Cell* value = car(values_);
    // An integer is widened, so (zoom 2) reads as 2.0.
    if (value->type == TInteger)
        return value->a.ival;
    if (value->type == TReal)
        return value->a.rval;
    scripterror(self_, ErrRealExpected, value);
}

CPoint MakerForm::Point() const {
    return CPoint(IntAt(values_, 0), IntAt(values_, 1));
}

CRect MakerForm::Rect() const {
    return CRect(IntAt(values_, 0), IntAt(values_, 1), IntAt(values_, 2), IntAt(values_, 3));
}

// Steps two values at a time. For (points 1 2 3) the first pair gives (1,2), then the list (3)
// fails at index 1 with bad clause. No values give an empty vector.
std::vector<CPoint> MakerForm::Points() const {
    std::vector<CPoint> points;
    for (Cell* list = values_; ispair(list);) {
        const int32_t x = IntAt(list, 0);
        const int32_t y = IntAt(list, 1);
        points.emplace_back(x, y);
        list = cdr(cdr(list));
    }
    return points;
}

void* MakerForm::EvalRef(Cell* value, int kindA, int kindB, const char* message,
                         Cell** cell) const {
    Cell* v = evaluate(value);
    // A kindB of -1 matches no reference flag, so only kindA is accepted.
    if (v->type != TRef || (v->flag != kindA && v->flag != kindB))
        scripterror(self_, message, v);
    void* object = References().Resolve(v);
    if (object == nullptr)
        scripterror(self_, kObjectGone, v);
    // The evaluated cell is stored only on success, for callers that later report errors against
    // it.
    if (cell != nullptr)
        *cell = v;
    return object;
}

void MakerForm::ReadLooks(Looks& looks, bool inherit) const {
    // Resets the looks first, so only the sub-clauses given override the reset state.
    looks.Init(inherit, nullptr);
    ReadLooksClauses(self_, values_, looks);
}

void MakerForm::Fail(const char* message, Cell* value) const {
    scripterror(self_, message, value);
}

void MarkRunProjectModified() {
    if (RunContext().project != nullptr)
        RunContext().project->SetModifiedFlag(true);
}

void ReadLooksClauses(Symbol* self, Cell* clauses, Looks& looks) {
    // Rejects any non-integer, including the nil that stands for a missing value, so (fontSize)
    // fails rather than reading zero.
    auto integer = [self](Cell* value) {
        if (value->type != TInteger)
            scripterror(self, ErrIntExpected, value);
        return value->a.ival;
    };
    // Sub-clauses are applied in order, so a repeated head ends with the last value.
    for (; ispair(clauses); clauses = cdr(clauses)) {
        Cell* sub = car(clauses);
        if (!ispair(sub))
            scripterror(self, kInvalidLooks, sub);
        Cell* head = car(sub);
        // Only the first value after the head is read here; fontStyle alone reads the whole tail.
        Cell* value = ispair(cdr(sub)) ? car(cdr(sub)) : nil;
        if (head == intern("font")) {
            if (value->type != TString && !issymbol(value))
                scripterror(self, ErrStringExpected, value);
            const char* face =
                value->type == TString ? value->a.str : static_cast<Symbol*>(value)->name;
            // The stored fields are narrower than the script integer and keep only its low bits:
            // lineStyle 300 stores 44, and a fontSize above 32767 wraps.
            looks.face = uint8_t(FontFaces().FaceIndex(face));
        } else if (head == intern("justify")) {
            looks.alignment = uint8_t(JustificationFromSymbol(self, value));
        } else if (head == intern("fontSize")) {
            looks.height = int16_t(integer(value));
        } else if (head == intern("fontStyle")) {
            // Clears the font bits before or-ing in the new style, so styles from an earlier
            // sub-clause or the reset do not accumulate.
            looks.style =
                uint8_t((looks.style & ~kStyleFontBits) | FontStyleFromList(self, cdr(sub)));
        } else if (head == intern("lineStyle")) {
            looks.lineKind = uint8_t(integer(value));
        } else if (head == intern("outlineColor")) {
            looks.lineColor = uint32_t(integer(value));
        } else if (head == intern("fillColor")) {
            looks.fillColor = uint32_t(integer(value));
        } else if (head == intern("textColor")) {
            looks.textColor = uint32_t(integer(value));
        }
    }
}

// Checks the model's own document first, so a custom model of another open project registers there
// rather than in the run's project. Null when the model has no document and no run project exists.
GuidMap* MakerProjectMap(Model* model) {
    if (auto* custom = dynamic_cast<CustomModel*>(model))
        if (custom->Document() != nullptr)
            return custom->Document()->ProjectMap();
    CCASEDoc* project = RunContext().project;
    if (project == nullptr)
        return nullptr;
    // A tool's design registers its shapes in the template's map.
    if (model != nullptr && model->IsToolModel())
        return project->TemplateMap();
    return &project->IdMap();
}

Model* MakerModelTarget(MakerForm& form) {
    return static_cast<Model*>(
        static_cast<ModelObject*>(form.Target(RefModel, kModelReferenceExpected)));
}

Model* MakerDiagramTarget(MakerForm& form) {
    Model* model = MakerModelTarget(form);
    // The error names the evaluated target cell, which Target stored.
    if (model->HoldsShapesOnly())
        form.Fail(kDiagramReferenceExpected, form.TargetCell());
    return model;
}

// Preorder: the drawable comes first, then a place's junctions, then group members, each expanded
// recursively.
void CollectDrawableTree(Drawable* drawable, std::vector<Drawable*>& out) {
    if (drawable == nullptr)
        return;
    out.push_back(drawable);
    if (auto* place = dynamic_cast<Place*>(drawable))
        for (const auto& junction : place->Junctions())
            out.push_back(junction.get());
    if (const DrawableList* members = drawable->MemberList())
        for (const auto& member : *members)
            CollectDrawableTree(member.get(), out);
}

void ForgetDrawableTree(Drawable* drawable, GuidMap* map) {
    std::vector<Drawable*> tree;
    CollectDrawableTree(drawable, tree);
    // A place group's embedded member group is registered beside it.
    if (auto* group = dynamic_cast<PlaceGroup*>(drawable))
        tree.push_back(&group->MemberGroup());
    for (Drawable* d : tree) {
        // Forget is called with both pointer views of each drawable, so an entry made under either
        // type is dropped.
        References().Forget(d);
        References().Forget(static_cast<ModelObject*>(d));
        if (map != nullptr)
            map->Remove(d);
    }
}

// Master uses are given back before the references are forgotten. Clearing master keeps a second
// drop of the same tree from decrementing again.
void DropDrawableTree(Drawable* drawable, GuidMap* map) {
    std::vector<Drawable*> tree;
    CollectDrawableTree(drawable, tree);
    for (Drawable* d : tree) {
        auto* place = dynamic_cast<Place*>(d);
        if (place != nullptr && place->master != nullptr) {
            --place->master->refCount;
            place->master = nullptr;
        }
    }
    ForgetDrawableTree(drawable, map);
}

bool ModelHolds(const Model* model, const Drawable* drawable) {
    const Drawable* top = drawable;
    // Climbs to the top ancestor, using a junction's pivot as its parent. The cap of 1024 steps
    // ends a parent cycle, and the drawable reached by then is the one searched for.
    for (int depth = 0; top != nullptr && depth < 1024; ++depth) {
        const Drawable* up = top->Parent();
        if (auto* junction = dynamic_cast<const Junction*>(top))
            up = junction->Pivot();
        if (up == nullptr)
            break;
        top = up;
    }
    // From the end: a script mostly joins drawables it has just made.
    const DrawableList& drawables = model->Drawables();
    // Only the top-level list is searched: a junction of a place inside a group climbs to the
    // group, and matches when that group is in the list.
    return std::any_of(drawables.rbegin(), drawables.rend(),
                       [top](const auto& d) { return d.get() == top; });
}

Cell* AdoptIntoModel(Model* model, std::unique_ptr<Drawable> drawable, ReferenceKind kind,
                     GuidMap* map) {
    // The model takes ownership; the returned pointer is what the reference names.
    Drawable* made = model->AddDrawable(std::move(drawable));
    MarkRunProjectModified();
    return MakeObjectRef(made, kind, RunContext().project, map);
}

bool AdoptIntoGroup(Model* model, PrimitiveGroup& group, Drawable* drawable) {
    // Only the model's top-level list is searched, so a drawable already inside a group is
    // refused.
    if (FindIn(model->Drawables(), drawable) == model->Drawables().end())
        return false;
    // Removed from the selection before the move, so the selection holds no pointer to a drawable
    // the model's list no longer owns.
    model->ForgetSelected(drawable);
    return group.AdoptFromModel(model, drawable) != nullptr;
}

} // namespace qm
