// The primitive makers: VxMakeLine, VxMakeBox, VxMakeText and
// VxMakePrimGroup.
#include "document/CCASEDoc.h"
#include "drawables/CustomModel.h"
#include "drawables/Model.h"
#include "drawables/PrimitiveGroup.h"
#include "drawables/Primitives.h"
#include "kernel/Eval.h"
#include "kernel/Symbol.h"
#include "scripting/MakerClauses.h"
#include "scripting/RunContext.h"
#include "scripting/VxBuiltins.h"
#include "scripting/VxFrame.h"

#include <algorithm>
#include <memory>

namespace qm {

using namespace kest;

namespace {

// The symbol's position in names, or -1 (symbols compared by identity).
int SymbolIndex(Cell* value, std::initializer_list<const char*> names) {
    int i = 0;
    for (const char* name : names) {
        // intern yields one symbol per name, so comparing the pointer is enough. For example,
        // polyline matches the second name and returns 1.
        if (value == intern(name))
            return i;
        ++i;
    }
    return -1;
}

// The repaint rectangle is worked out from the final bounds, so each maker sets its bounds before
// calling this. The drawable is then handed to the model as a primitive reference.
Cell* Finish(Model* model, std::unique_ptr<Drawable> drawable, GuidMap* map) {
    drawable->UpdateRepaintRect();
    return AdoptIntoModel(model, std::move(drawable), RefPrimitive, map);
}

} // namespace

Cell* VxMakeLine(Symbol* self) {
    MakerForm form(self);
    Model* model = MakerModelTarget(form);
    GuidMap* map = MakerProjectMap(model);
    DraftDrawable<LinePrimitive> line(std::make_unique<LinePrimitive>(map), map);
    // With no tool clause the line keeps code 26, the code the line tool maps to.
    int code = 26;
    std::vector<CPoint> points;
    while (form.Next()) {
        if (form.Is("tool")) {
            // The codes follow the names in order: the index SymbolIndex gives picks the code, so
            // line, polyline and polygon give 26, 27 and 32.
            static const int kCodes[] = {26, 27, 32};
            const int index = SymbolIndex(form.First(), {"line", "polyline", "polygon"});
            if (index < 0)
                form.Fail("invalid line tool", form.First());
            code = kCodes[index];
        } else if (form.Is("looks")) {
            form.ReadLooks(line->looks, false);
        } else if (form.Is("points")) {
            // A later points clause replaces the points of an earlier one.
            points = form.Points();
        } else {
            form.BadTag();
        }
    }
    // SetPoints gets the code together with the count, even a count of zero. A false answer is
    // reported as too many points.
    if (!line->SetPoints(code, int(points.size()), points.data()))
        form.Fail("too many points", nil);
    // The bounds are the smallest rectangle holding every point. For example, (10,5) and (3,8)
    // give left 3, top 5, right 10 and bottom 8. With no points the line keeps the bounds it was
    // made with.
    if (!points.empty()) {
        CRect bounds(points[0].x, points[0].y, points[0].x, points[0].y);
        for (const CPoint& p : points) {
            bounds.left = std::min(bounds.left, p.x);
            bounds.top = std::min(bounds.top, p.y);
            bounds.right = std::max(bounds.right, p.x);
            bounds.bottom = std::max(bounds.bottom, p.y);
        }
        line->bounds = bounds;
    }
    return Finish(model, line.Release(), map);
}

Cell* VxMakeBox(Symbol* self) {
    MakerForm form(self);
    Model* model = MakerModelTarget(form);
    GuidMap* map = MakerProjectMap(model);
    DraftDrawable<BoxPrimitive> box(std::make_unique<BoxPrimitive>(map), map);
    // Set before the clauses are read, so a box with no tool clause is a rectangle (29).
    box->kindCode = 29;
    while (form.Next()) {
        if (form.Is("tool")) {
            static const int kCodes[] = {29, 30, 31, 49};
            const int index =
                SymbolIndex(form.First(), {"rectangle", "roundRectangle", "ellipse", "icon"});
            if (index < 0)
                form.Fail("invalid box tool", form.First());
            box->kindCode = kCodes[index];
        } else if (form.Is("looks")) {
            form.ReadLooks(box->looks, false);
        } else if (form.Is("rect")) {
            box->bounds = form.Rect();
        } else if (form.Is("icon")) {
            box->icon = form.Int();
        } else {
            form.BadTag();
        }
    }
    // An icon has the icon's fixed size: 16 wide, 15 high.
    if (box->kindCode == 49) {
        // This runs after every clause, so the fixed size replaces the right and bottom of any
        // rect clause, wherever that clause stood. Only the top-left corner is kept.
        box->bounds.right = box->bounds.left + 16;
        box->bounds.bottom = box->bounds.top + 15;
    }
    return Finish(model, box.Release(), map);
}

Cell* VxMakeText(Symbol* self) {
    MakerForm form(self);
    Model* model = MakerModelTarget(form);
    GuidMap* map = MakerProjectMap(model);
    DraftDrawable<TextPrimitive> text(std::make_unique<TextPrimitive>(map), map);
    text->kindCode = 28;
    while (form.Next()) {
        if (form.Is("text")) {
            text->text = form.Text();
            // Each text clause resets the flags, so a later clause without editable clears the bit
            // an earlier one set.
            text->textFlags = 0;
            // Only the first value after the text is checked. It must be the symbol editable,
            // which sets bit 0x1, and any values after it are not read.
            Cell* rest = ispair(form.Values()) ? cdr(form.Values()) : nil;
            if (ispair(rest)) {
                if (car(rest) != intern("editable"))
                    form.Fail("invalid text property", car(rest));
                text->textFlags |= 0x1;
            }
        } else if (form.Is("looks")) {
            form.ReadLooks(text->looks, false);
        } else if (form.Is("rect")) {
            text->bounds = form.Rect();
        } else {
            form.BadTag();
        }
    }
    return Finish(model, text.Release(), map);
}

Cell* VxMakePrimGroup(Symbol* self) {
    MakerForm form(self);
    Model* model = MakerModelTarget(form);
    GuidMap* map = MakerProjectMap(model);
    DraftDrawable<PrimitiveGroup> group(std::make_unique<PrimitiveGroup>(map), map);
    while (form.Next()) {
        if (form.Is("looks")) {
            form.ReadLooks(group->looks, false);
        } else if (form.Is("rect")) {
            group->bounds = form.Rect();
        } else if (form.Is("members")) {
            for (Cell* list = form.Values(); ispair(list); list = cdr(list)) {
                Cell* value = evaluate(car(list));
                // Only primitive references are taken here. References to places, links and tags
                // are rejected, unlike in a swimlane's members clause.
                auto* member = value->type == TRef && value->flag == RefPrimitive
                                   ? dynamic_cast<Drawable*>(ResolveObject(value))
                                   : nullptr;
                if (member == nullptr)
                    form.Fail("non-primitive member reference for a primitive group", value);
                // Each member must already belong to the model, so its maker has to run before the
                // group's maker.
                if (!AdoptIntoGroup(model, *group.get(), member))
                    form.Fail("drawable not in the model yet", value);
            }
        } else {
            form.BadTag();
        }
    }
    // The frame takes in the members, as the group command's does.
    group->GrowFrameToMembers();
    return Finish(model, group.Release(), map);
}

} // namespace qm
