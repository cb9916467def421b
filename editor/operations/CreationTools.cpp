// The creation tools. Each builds its drawable through the model and the
// drawable classes, repaints what changed and records one journal entry when
// it succeeds; a creation that ends without a drawable records nothing.
#include "editor/operations/CreationTools.h"

#include "document/CCASEDoc.h"
#include "document/UndoJournal.h"
#include "drawables/CustomModel.h"
#include "drawables/DiagramView.h"
#include "drawables/DrawableKinds.h"
#include "drawables/DrawingTables.h"
#include "drawables/Junction.h"
#include "drawables/LabelText.h"
#include "drawables/Link.h"
#include "drawables/Model.h"
#include "drawables/OrthogonalRouting.h"
#include "drawables/Place.h"
#include "drawables/PlaceGroup.h"
#include "drawables/PrimitiveGroup.h"
#include "drawables/Primitives.h"
#include "drawables/ScenarioPlace.h"
#include "drawables/ShapeGeometry.h"
#include "drawables/Tag.h"
#include "drawables/ToolModel.h"
#include "drawables/UiControl.h"
#include "editor/EditorHost.h"
#include "editor/operations/CursorIds.h"
#include "editor/operations/OperationSupport.h"
#include "model/Master.h"
#include "platform/Prompt.h"
#include "platform/UserSettings.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qm {

namespace {

// Model flag: links are drawn orthogonally.
constexpr uint32_t kOrthogonalLinks = 0x4;
// The cursors of the creation tools.
constexpr int kCursorCreate = CurCrossHair;
// Shown while a new link's pointer is over a node the link may end on; otherwise the creation
// cross-hair is shown.
constexpr int kCursorValidTarget = CurLinkTarget;

// A null model counts as not a sequence diagram.
bool IsSequence(const Model* model) {
    return model != nullptr && model->kind == MkSequence;
}

// The name text of a tool ("" without one).
std::string ToolNameText(const ToolModel* tool) {
    // Both a missing tool and a tool without a name text give an empty string.
    if (tool == nullptr)
        return "";
    const TextPrimitive* text = tool->FindNameText();
    return text != nullptr ? text->text : "";
}

// The number of the project's masters: a creation that finds it grown made
// its place's master.
size_t MasterCount(const OperationContext& context) {
    return context.document->Masters().Masters().size();
}

// Records the creation of drawable under literal: the drawable, and before
// it the new place's master when the creation made it (masterMade), so that
// undo takes it away again. A master the creation found by its name (one a
// drag from the lister brings, one a deleted place left unused) was there
// before and stays: the records before this one name it.
void RecordCreate(OperationContext& context, Drawable* drawable, const char* literal,
                  bool masterMade = false) {
    UndoJournal& journal = context.document->GetJournal();
    // The change opens one entry of kind Create. The master, when recorded, goes in before the
    // drawable, and Record closes the entry under the literal.
    JournalChange change(journal, ChangeKind::Create);
    if (auto* place = dynamic_cast<Place*>(drawable);
        masterMade && place != nullptr && place->master != nullptr)
        journal.AddChangedObject(place->master, nullptr);
    journal.AddChangedObject(drawable, nullptr);
    change.Record(literal, context.model, drawable);
}

// An operation that does all its work at the press.
class OneShot : public OperationBase {
  public:
    // The mode is DM_NONE, Track and Cancel do nothing, and End returns false, so the operation is
    // over as soon as the button is released.
    OneShot() : OperationBase(DM_NONE) {}
    void Track(OperationContext&, const PointerEvent&) override {}
    bool End(OperationContext&, const PointerEvent&, bool) override { return false; }
    void Cancel(OperationContext&) override {}

  protected:
    // Adds a drawable made in one go to the model, takes it into its
    // group, selects it alone, repaints it and records it under literal.
    static void AddCreated(OperationContext& context, std::unique_ptr<Drawable> made,
                           const char* literal, bool masterMade = false) {
        // The repaint rectangle is brought up to date before the model takes ownership. Grouping,
        // selection and repaint all come before the record.
        made->UpdateRepaintRect();
        Drawable* added = context.model->AddDrawable(std::move(made));
        AdoptIntoGroup(context, added);
        SelectAlone(context, added);
        Repaint(context, added->repaintRect);
        RecordCreate(context, added, literal, masterMade);
    }
};

// ---- places ----

// Creates a place of the tool (or of master, when dropped) in rect. copied:
// the dropped master was copied into the project for the drop, and the
// record makes it with the place.
Drawable* CreatePlaceIn(OperationContext& context, Master* master, int tool, const CRect& rect,
                        bool fromDrop, bool copied = false) {
    auto* diagram = dynamic_cast<CustomModel*>(context.model);
    // Only a CustomModel can make places. Any other model gets no place and no journal entry.
    if (diagram == nullptr)
        return nullptr;
    // The name is "?" unless a dropped master or the tool's name text gives one; a master's name
    // and namespace win over the tool's text.
    std::string name = "?";
    std::string nameSpace;
    if (master != nullptr) {
        name = master->name;
        nameSpace = master->nameSpace;
    } else if (std::string text = ToolNameText(context.document->FindTool(tool)); !text.empty()) {
        name = text;
    }
    // Masters are counted before the creation; a larger count afterwards means this creation made
    // the place's master.
    const size_t masters = MasterCount(context);
    Drawable* made = diagram->CreatePlaceOfTool(context.document, tool, name, nameSpace, rect,
                                                OptionSet(AnnotatePlaces));
    if (made == nullptr)
        return nullptr;
    if (auto* place = dynamic_cast<Place*>(made)) {
        // A new place is at least as large as its name and members need.
        CRect grown;
        {
            // The borrowed device context lives only for the measurement, inside its own block.
            BorrowedDC borrowed(context.document);
            place->ComputeGrownToText(&borrowed.dc(), grown);
        }
        CRect area;
        // The model resizes the place only when the grown rectangle differs from its bounds.
        if (grown != place->bounds)
            context.model->SetDrawableBounds(place, grown, area);
    }
    // The place joins its group first and is laid out after. The repaint rectangle is computed
    // last, so it covers the final layout.
    AdoptIntoGroup(context, made);
    if (auto* place = dynamic_cast<Place*>(made))
        place->Relayout();
    made->UpdateRepaintRect();
    context.model->DeselectAll(nullptr, false);
    context.model->Select(made, true, nullptr, false);
    context.Callbacks().SelectionChanged();
    context.Callbacks().InvalidateModelRect(made->repaintRect);
    // After a tool creation without Shift, the tool goes back to the pointer and, with the option
    // on, the properties open. Shift keeps the tool for another place. A drop does neither.
    if (!fromDrop && !context.Shift()) {
        if (context.host != nullptr)
            context.host->SetCurrentTool(TkPointer);
        if (OptionSet(ShowPropertiesOnCreate))
            context.Callbacks().ShowSelectionProperties();
    }
    // The master goes into the record when the drop copied it in or the count grew; a master found
    // by name stays out.
    RecordCreate(context, made, "Create Place", copied || MasterCount(context) > masters);
    return made;
}

// The tool's default rectangle centred on point (integer halves).
CRect DefaultRectAt(const ToolModel* tool, CPoint point) {
    // Example: a frame at the origin 80 by 40, centred on (200, 100), lands at (160, 80)-(240,
    // 120). With an odd size, the extra pixel falls on the right or bottom side.
    CRect rect =
        tool != nullptr ? tool->LabelFrame() : CRect(0, 0, kPlaceSampleWidth, kPlaceSampleHeight);
    rect.OffsetRect(point.x - rect.Width() / 2, point.y - rect.Height() / 2);
    return rect;
}

class CreatePlace : public OneShot {
  public:
    explicit CreatePlace(int tool) : tool_(tool) {}
    // The place is made at the press itself; the release does nothing more.
    void Begin(OperationContext& context, const PointerEvent& event) override {
        const CRect rect = DefaultRectAt(context.document->FindTool(tool_), event.point);
        CreatePlaceIn(context, nullptr, tool_, rect, false);
    }

  private:
    int tool_;
};

// ---- links ----

class CreateLink : public OperationBase {
  public:
    // Starts in point-by-point mode; Begin may switch to a single drag.
    explicit CreateLink(int tool) : OperationBase(DM_CREATE_POINTS), tool_(tool) {}

    void Begin(OperationContext& context, const PointerEvent& event) override {
        auto* node = dynamic_cast<NodeDrawable*>(event.hit);
        // A press off any node makes no link. The handle stays empty, so Track does nothing, and
        // End resets the mode and finishes.
        if (node == nullptr)
            return;
        Model& model = *context.model;
        model.DeselectAll(nullptr, false);
        context.Callbacks().SelectionChanged();
        const bool sequence = IsSequence(&model);
        // Links route orthogonally only outside sequence diagrams, and only when the model's flag
        // is set.
        orthogonal_ = !sequence && (model.modelFlags & kOrthogonalLinks) != 0;
        auto* group = sequence && node->IsGroup() ? dynamic_cast<PlaceGroup*>(node) : nullptr;
        if (group != nullptr) {
            SetMode(DM_CREATE);
            // A message from a place group in a sequence diagram starts at the group's anchor
            // point and is made in one drag.
            press_ = group->AnchorPoint(event.point.x, event.point.y);
        } else {
            SetMode(sequence ? DM_CREATE : DM_CREATE_POINTS);
            // An orthogonal route starts at the press itself; any other link starts at the node's
            // centre.
            press_ = orthogonal_ ? event.point : node->bounds.CenterPoint();
        }
        last_ = event.point;
        ToolModel* tool = context.document->FindTool(tool_);
        auto link = std::make_unique<Link>(&context.document->IdMap());
        int style = LinkStyleFromModelFlags(model.modelFlags);
        if (sequence)
            style |= 8;
        // The pressed node serves as both source and target until End connects the real target.
        link->Connect(tool_, tool, node, node, style);
        link->looks = LooksFollowingTool(tool);
        // The path starts as the start point and a moving end, both at the press. An orthogonal
        // link starts with a third point.
        std::vector<CPoint> vertices{event.point, event.point};
        if (orthogonal_)
            vertices.push_back(event.point);
        link->SetVertices(vertices);
        link->name = ToolNameText(tool);
        link->UpdateRepaintRect();
        Link* added = static_cast<Link*>(model.AddDrawable(std::move(link)));
        // Later steps reach the link only through the handle, and each does nothing when the
        // handle yields null.
        link_ = HandleOf(context, added);
        BeginRepaint(added->repaintRect);
        // No bend yet, so Track reroutes the whole path from the press.
        bend_ = false;
    }

    void Track(OperationContext& context, const PointerEvent& event) override {
        Link* link = link_.As<Link>();
        if (link == nullptr)
            return;
        context.Callbacks().AutoScroll(event.point);
        // The cursor is updated on every move, even when the point has not changed since the last
        // one.
        context.Callbacks().SetCursor(ValidTarget(*link, HitBeneath(context, event, link))
                                          ? kCursorValidTarget
                                          : kCursorCreate);
        if (event.point == last_)
            return;
        std::vector<CPoint> vertices = link->Vertices();
        const CPoint p = event.point;
        if (IsSequence(context.model)) {
            // A message keeps its start height: only its end's x follows the mouse.
            vertices.back() = CPoint(p.x, vertices.front().y);
        } else if (!orthogonal_) {
            vertices.back() = p;
        } else if (!bend_) {
            // Before any bend, the whole route is rebuilt from the source's bounds and the press
            // to the mouse, in at most three points. A two-point route gets its end doubled, so
            // the path keeps a third vertex.
            CPoint routed[3];
            const CRect source = link->GetSource() != nullptr ? link->GetSource()->bounds : CRect();
            const int count = RouteOrthogonal(source, press_, p, routed, true);
            vertices.assign(routed, routed + count);
            if (count == 2)
                vertices.push_back(vertices[1]);
        } else {
            // After a bend, only the part from the third-last vertex on is extended to the mouse.
            // Example: 5 vertices extend from index 2; fewer than 3 extend from 0. The buffer is
            // sized to the vertex limit, and a count outside 2 to that limit keeps the previous
            // path.
            const int n = static_cast<int>(vertices.size());
            std::vector<CPoint> path(vertices);
            path.resize(size_t(kMaxLinkVertices));
            const int count = ExtendOrthogonalPath(n - 3 < 0 ? 0 : n - 3, p, path.data(), n);
            if (count >= 2 && count <= kMaxLinkVertices)
                vertices.assign(path.begin(), path.begin() + count);
        }
        // The old area is kept, so the repaint covers where the link was and where it is now.
        const CRect before = link->repaintRect;
        link->SetVertices(vertices);
        link->Reroute(1, false);
        link->UpdateRepaintRect();
        AccumulateRepaint(link->repaintRect);
        CRect area;
        area.UnionRect(before, link->repaintRect);
        Repaint(context, area);
        last_ = p;
    }

    bool End(OperationContext& context, const PointerEvent& event, bool pointByPoint) override {
        Link* link = link_.As<Link>();
        // Without a link, End only resets the mode and finishes.
        if (link == nullptr) {
            SetMode(DM_NONE);
            return false;
        }
        const bool sequence = IsSequence(context.model);
        Drawable* hit = HitBeneath(context, event, link);
        bool valid = ValidTarget(*link, hit);
        if (valid) {
            // A valid target ends the creation, in a sequence diagram or not.
            ConnectTarget(*link, *hit);
        } else if (!sequence && pointByPoint && link->VertexCount() < kCreationVertexCap) {
            // A bend: the link keeps following the mouse from here.
            if (bend_ || hit != link->GetSource())
                AddBend(*link, event.point);
            // Returning true keeps the operation going. A release back on the source before any
            // bend adds no vertex. Once the vertex cap is reached, the link is no longer bent but
            // dropped.
            last_ = event.point;
            return true;
        } else if (!sequence) {
            // Outside sequence diagrams, a release that neither hits a target nor may bend
            // discards the link, with no entry recorded.
            Abandon(context);
            return false;
        }
        SetMode(DM_NONE);
        if (!valid && sequence)
            valid = MakeSelfMessage(*link);
        if (!valid) {
            Abandon(context);
            return false;
        }
        // The link joins its group first. The followers' shapes are captured next, before
        // SettleNewLink moves any end labels, so the entry holds them as they were.
        AdoptIntoGroup(context, link);
        // The links whose end labels the new one crosses are laid out
        // again; undo and redo give back their labels exactly.
        FollowerShapes followers = UndoJournal::CaptureFollowers(*context.model);
        // The new link is left out of the captured set: it did not exist before this entry.
        followers.Remove(*link);
        SettleNewLink(context, *link, sequence);
        // The link may be moved to another slot of the list, so the pointer it returns is used
        // from here on.
        if (sequence)
            link = PutInTimeOrder(*context.model, link);
        EndRepaint(context, link->repaintRect);
        SelectAlone(context, link);
        UndoJournal& journal = JournalOf(context);
        // The entry opens only after the link has settled, and the followers captured earlier are
        // handed in as its before state.
        JournalChange change(journal, ChangeKind::Create);
        journal.SetFollowersBefore(std::move(followers));
        if (sequence) {
            // The link's ends are saved before and after the call boxes are fitted, so the entry
            // holds both states of the fit.
            journal.SaveLinkEnds(link, 3, false);
            if (auto* diagram = dynamic_cast<SequenceModel*>(context.model)) {
                CRect fitted;
                diagram->FitCallBoxes(*link, 3, fitted);
                Repaint(context, fitted);
            }
            journal.SaveLinkEnds(link, 3, true);
        }
        journal.AddChangedObject(link, nullptr);
        context.Callbacks().PopupCall();
        change.Record("Create Link", context.model, link);
        // False ends the operation.
        return false;
    }

    void Cancel(OperationContext& context) override { Abandon(context); }

  private:
    // A new message of a sequence diagram goes before the first message of
    // the model's list that starts lower: the list keeps the messages in the
    // order of time, top to bottom. One adopted by a group stays there.
    static Link* PutInTimeOrder(Model& model, Link* link) {
        if (link->Parent() != nullptr || link->VertexCount() < 1)
            return link;
        const int32_t y = link->Vertices().front().y;
        // Example: list [message at y 10, a place, the new link at y 30, message at y 50].
        // Skipping the new link, the indices run 0, 1, 2, so before becomes 2, and re-insertion at
        // 2 puts it just ahead of the y 50 message. Non-link drawables count too.
        int32_t index = 0;
        int32_t before = -1;
        // Positions counted without the link itself, as after taking it out.
        for (const auto& drawable : model.Drawables()) {
            if (drawable.get() == link)
                continue;
            const auto* other =
                drawable->IsLink() ? dynamic_cast<const Link*>(drawable.get()) : nullptr;
            if (other != nullptr && other->VertexCount() > 0 && other->Vertices().front().y > y) {
                before = index;
                break;
            }
            ++index;
        }
        // No message starts lower, so the link stays where it is.
        if (before < 0)
            return link;
        std::unique_ptr<Drawable> taken = model.TakeDrawable(link);
        if (taken == nullptr)
            return link;
        return static_cast<Link*>(model.InsertDrawable(before, std::move(taken)));
    }

    // A new link shows its whole name; one beside a link between the same
    // two places bends away from those there before, so that none is drawn
    // on top of another (a message of a sequence diagram runs at its own
    // height); its end labels keep clear of the other links' there.
    static void SettleNewLink(OperationContext& context, Link& link, bool sequence) {
        const DrawableList& modelList = context.model->Drawables();
        // Inside a group only the group's members are searched for twins; otherwise the model's
        // whole list is.
        const DrawableList* members =
            link.Parent() != nullptr ? link.Parent()->MemberList() : nullptr;
        const Drawable* ends[2] = {link.GetSourcePlace(), link.GetTargetPlace()};
        // Only a straight two-point link between two different places bends away, and only outside
        // sequence diagrams.
        if (!sequence && link.VertexCount() == 2 && ends[0] != ends[1]) {
            int32_t twins = 0;
            for (const auto& drawable : members != nullptr ? *members : modelList) {
                const Link* other = dynamic_cast<const Link*>(drawable.get());
                if (other == nullptr || other == &link)
                    continue;
                const Drawable* a = other->GetSourcePlace();
                const Drawable* b = other->GetTargetPlace();
                // A twin runs between the same two places in either direction.
                if ((a == ends[0] && b == ends[1]) || (a == ends[1] && b == ends[0]))
                    ++twins;
            }
            // Example: one twin gives AddMidBend(6), two give AddMidBend(7).
            if (twins > 0) {
                // The bend lies further out for each link already there.
                link.AddMidBend(5 + twins);
                if ((link.options & LoStepped) != 0)
                    link.MakeStepped();
            }
        }
        {
            BorrowedDC borrowed(context.document);
            CRect fitted;
            // The name's rectangle is fitted with a borrowed device context, which is given back
            // at the end of the block, and the name is laid out after.
            link.FitName(borrowed.dc(), fitted);
            link.SetLabelRect(fitted);
        }
        link.LayoutName();
        // The end labels drawn before that the new link now lies on (its
        // path, name or end labels) move clear of it.
        std::vector<CRect> before;
        // The callback notes each other link's repaint rectangle before it moves. Each repaint
        // pairs before[i] with moved[i] by position and covers both.
        const std::vector<Link*> moved = SettleEndLabels(
            link, modelList, [&before](const Link& other) { before.push_back(other.repaintRect); });
        for (size_t i = 0; i < moved.size(); ++i) {
            CRect repaint = before[i];
            repaint.UnionRect(repaint, moved[i]->repaintRect);
            Repaint(context, repaint);
        }
    }

    // A node under the mouse; the link's own source only once the path has
    // bent enough to come back to it.
    bool ValidTarget(const Link& link, const Drawable* hit) const {
        // Only nodes can be targets.
        if (hit == nullptr || !hit->IsNode())
            return false;
        if (hit != link.GetSource())
            return true;
        // A click straight back on the source, with 2 vertices (3 when orthogonal), is not a
        // target; a path with one more vertex than that may end on it.
        return link.VertexCount() >= (orthogonal_ ? 4 : 3);
    }

    void ConnectTarget(Link& link, Drawable& target) {
        link.SetTarget(&target);
        // The target's bounds are kept as they are at connection.
        link.savedTargetBounds = target.bounds;
        if (orthogonal_) {
            std::vector<CPoint> vertices = link.Vertices();
            // Trailing vertices that fall inside the target are dropped, leaving at least two. The
            // path is then ended at the target's rectangle from the second-last vertex; a result
            // outside 2 to the vertex limit keeps the trimmed path.
            while (vertices.size() > 2 && target.bounds.PtInRect(vertices[vertices.size() - 2]))
                vertices.pop_back();
            std::vector<CPoint> path(vertices);
            path.resize(size_t(kMaxLinkVertices));
            const int n = static_cast<int>(vertices.size());
            const int count =
                EndOrthogonalPathAtRect(target.bounds, n - 2 < 0 ? 0 : n - 2,
                                        vertices[size_t(n - 2 < 0 ? 0 : n - 2)], path.data(), n);
            if (count >= 2 && count <= kMaxLinkVertices)
                vertices.assign(path.begin(), path.begin() + count);
            link.SetVertices(vertices);
        }
        link.Reroute(3, false);
        link.UpdateRepaintRect();
    }

    void AddBend(Link& link, CPoint point) {
        std::vector<CPoint> vertices = link.Vertices();
        vertices.push_back(point);
        if (orthogonal_ && vertices.size() > 2) {
            size_t n = vertices.size();
            // A release on the last vertex would double it, so the copy is dropped before the path
            // is extended.
            if (vertices[n - 1] == vertices[n - 2]) {
                vertices.pop_back();
                --n;
            }
            std::vector<CPoint> path(vertices);
            path.resize(size_t(kMaxLinkVertices));
            // The extension starts at the third-last vertex, clamped at index 0.
            const int from = static_cast<int>(n) - 3 < 0 ? 0 : static_cast<int>(n) - 3;
            const int count = ExtendOrthogonalPath(from, point, path.data(), int(n));
            if (count >= 2 && count <= kMaxLinkVertices)
                vertices.assign(path.begin(), path.begin() + count);
        }
        link.SetVertices(vertices);
        // From now on Track extends the path instead of rerouting it whole.
        bend_ = true;
    }

    // A message released beside its own life line loops back to it.
    bool MakeSelfMessage(Link& link) {
        auto* source = dynamic_cast<ScenarioPlace*>(link.GetSourcePlace());
        // Only a plain scenario place can loop back to itself, not a group.
        if (source == nullptr || source->IsGroup())
            return false;
        std::vector<CPoint> v = link.Vertices();
        if (v.size() < 2)
            return false;
        v.resize(2);
        // A release closer than one loop width to the start rebuilds the message from the life
        // line: its end goes one loop width to the right, or to the left when released more than 2
        // pixels left of the start, at the start's height.
        if (std::abs(v[1].x - v[0].x) < kSelfMessageLoop) {
            const bool left = v[1].x < v[0].x - 2;
            v[0].x = source->lifeLinePoint.x;
            v[1].x = v[0].x + (left ? -kSelfMessageLoop : kSelfMessageLoop);
            v[1].y = v[0].y;
            last_.x = press_.x + 1;
        }
        // Two points one loop width lower close the loop. Example: loop 30, start (100, 200), end
        // (130, 200) add (130, 230) and (100, 230).
        v.insert(v.begin() + 2, CPoint(v[1].x, v[1].y + kSelfMessageLoop));
        v.insert(v.begin() + 3, CPoint(v[0].x, v[0].y + kSelfMessageLoop));
        link.SetVertices(v);
        // The message's target is its own source.
        link.SetTarget(source);
        link.Reroute(3, false);
        link.UpdateRepaintRect();
        return true;
    }

    void Abandon(OperationContext& context) {
        SetMode(DM_NONE);
        Link* link = link_.As<Link>();
        // The handle is cleared before the link is discarded. With accumulating_ off, only the
        // link's last area is repainted.
        link_ = {};
        if (link == nullptr)
            return;
        const CRect area = link->repaintRect;
        Discard(context, link);
        accumulating_ = false;
        Repaint(context, area);
    }

    int tool_;
    ObjectHandle link_;
    bool orthogonal_ = false;
    bool bend_ = false;
};

// ---- tags ----

class CreateTag : public OperationBase {
  public:
    CreateTag() : OperationBase(DM_CREATE) {}

    void Begin(OperationContext& context, const PointerEvent& event) override {
        // A press off a place starts nothing, and End and Cancel find no tag.
        if (event.hit == nullptr || !event.hit->IsPlace())
            return;
        // press_ holds the pressed place's centre.
        press_ = event.hit->bounds.CenterPoint();
        last_ = event.point;
        auto tag = std::make_unique<Tag>(&context.document->IdMap());
        // The tag is attached to the pressed place, with its rectangle centred on the pointer.
        tag->Attach(TkTag, RectAt(event.point), event.hit);
        tag->looks.Init(false, nullptr);
        Drawable* added = context.model->AddDrawable(std::move(tag));
        tag_ = HandleOf(context, added);
        // The place is kept, so End can tell when the tag is released back on it.
        place_ = HandleOf(context, event.hit);
        BeginRepaint(added->repaintRect);
    }

    void Track(OperationContext& context, const PointerEvent& event) override {
        Tag* tag = tag_.As<Tag>();
        if (tag == nullptr)
            return;
        context.Callbacks().AutoScroll(event.point);
        context.Callbacks().SetCursor(kCursorCreate);
        if (event.point == last_)
            return;
        const CRect before = tag->repaintRect;
        // The rectangle follows the mouse while the tag stays attached to the same place.
        tag->Attach(TkTag, RectAt(event.point), tag->Attached());
        context.model->NoteChanged();
        AccumulateRepaint(tag->repaintRect);
        CRect area;
        area.UnionRect(before, tag->repaintRect);
        Repaint(context, area);
        last_ = event.point;
    }

    bool End(OperationContext& context, const PointerEvent& event, bool) override {
        SetMode(DM_NONE);
        Tag* tag = tag_.As<Tag>();
        if (tag == nullptr)
            return false;
        // A release on the tag's own place removes the tag and records nothing.
        if (Drawable* hit = HitBeneath(context, event, tag);
            hit != nullptr && hit == place_.Get()) {
            Remove(context, tag);
            return false;
        }
        // The anchor and the label are computed only once the tag has its final rectangle.
        tag->ComputeAnchor();
        tag->LayoutLabel();
        tag->UpdateRepaintRect();
        EndRepaint(context, tag->repaintRect);
        SelectAlone(context, tag);
        RecordCreate(context, tag, "Create Tag");
        return false;
    }

    void Cancel(OperationContext& context) override {
        if (Tag* tag = tag_.As<Tag>())
            Remove(context, tag);
    }

  private:
    static CRect RectAt(CPoint p) {
        // The right edge is the left plus the width, so an odd size stays exact. Example: 40 by 20
        // at (100, 50) gives (80, 40)-(120, 60).
        return CRect(p.x - kTagWidth / 2, p.y - kTagHeight / 2, p.x - kTagWidth / 2 + kTagWidth,
                     p.y - kTagHeight / 2 + kTagHeight);
    }
    void Remove(OperationContext& context, Tag* tag) {
        const CRect area = tag->repaintRect;
        tag_ = {};
        Discard(context, tag);
        // Accumulation ends and the tag's last area is repainted.
        EndRepaint(context, area);
        Repaint(context, area);
    }

    ObjectHandle tag_;
    ObjectHandle place_;
};

// ---- primitives ----

bool IsLineFamily(int tool) {
    return tool == TkLine || tool == TkPolyline || tool == TkPolygon;
}

class CreatePrimitive : public OperationBase {
  public:
    explicit CreatePrimitive(int tool) : OperationBase(DM_CREATE), tool_(tool) {}

    void Begin(OperationContext& context, const PointerEvent& event) override {
        // press_ and last_ both start at the press.
        press_ = last_ = event.point;
        GuidMap* map = DrawableMap(context);
        std::unique_ptr<Drawable> made;
        if (IsLineFamily(tool_)) {
            auto line = std::make_unique<LinePrimitive>(map);
            const CPoint points[2] = {press_, last_};
            // A line starts with two points at the press. A polyline or polygon switches to
            // point-by-point creation; a single line stays a drag.
            line->SetPoints(tool_, 2, points);
            if (tool_ != TkLine)
                SetMode(DM_CREATE_POINTS);
            made = std::move(line);
        } else if (tool_ == TkText) {
            auto text = std::make_unique<TextPrimitive>(map);
            // Text and boxes start with a frame spanning press to press, which Track stretches.
            text->SetFrame(tool_, Frame(event.point));
            made = std::move(text);
        } else {
            auto box = std::make_unique<BoxPrimitive>(map);
            box->SetFrame(tool_, Frame(event.point));
            made = std::move(box);
        }
        // Without a host, the primitive keeps the looks it was made with.
        if (context.host != nullptr)
            made->looks = context.host->CurrentLooks();
        made->UpdateRepaintRect();
        Drawable* added = context.model->AddDrawable(std::move(made));
        primitive_ = HandleOf(context, added);
        BeginRepaint(added->repaintRect);
    }

    void Track(OperationContext& context, const PointerEvent& event) override {
        Drawable* primitive = primitive_.As<Drawable>();
        if (primitive == nullptr)
            return;
        context.Callbacks().AutoScroll(event.point);
        context.Callbacks().SetCursor(kCursorCreate);
        if (event.point == last_)
            return;
        const CRect before = primitive->repaintRect;
        FollowMouse(*primitive, event.point);
        context.model->NoteChanged();
        AccumulateRepaint(primitive->repaintRect);
        CRect area;
        area.UnionRect(before, primitive->repaintRect);
        Repaint(context, area);
        last_ = event.point;
    }

    bool End(OperationContext& context, const PointerEvent& event, bool pointByPoint) override {
        Drawable* primitive = primitive_.As<Drawable>();
        if (primitive == nullptr) {
            SetMode(DM_NONE);
            return false;
        }
        // Measured from press_, which for a polyline is reset to the last tracked point after each
        // release.
        const bool moved =
            !IsNearPoint(event.point.x, event.point.y, press_.x, press_.y, kPrimitiveMoveThreshold);
        // For other tools, a click without a drag discards the primitive.
        bool keep = moved;
        if (tool_ == TkPolyline || tool_ == TkPolygon) {
            auto* line = static_cast<LinePrimitive*>(primitive);
            (void)pointByPoint;
            bool finished;
            if (moved) {
                // A moved release fixes a vertex there. Example: press at A and release at B turn
                // [A, B] into [A, B, B], and the new last B goes on following the mouse.
                line->InsertVertex(line->GetVertexCount(), event.point.x, event.point.y);
                finished = line->GetVertexCount() >= kCreationVertexCap;
            } else {
                // A release without moving finishes a shape that has more than two vertices.
                // Example: releasing again on B, [A, B, B] finishes as [A, B].
                finished = line->GetVertexCount() > 2;
            }
            press_ = last_;
            if (!finished) {
                SetMode(DM_CREATE_POINTS);
                return true;
            }
            // The last vertex followed the mouse: it is not part of the shape.
            line->RemoveVertex(line->GetVertexCount() - 1);
            // A shape left with fewer than two vertices is discarded.
            keep = line->GetVertexCount() >= 2;
        }
        SetMode(DM_NONE);
        if (!keep) {
            Remove(context, primitive);
            return false;
        }
        primitive->UpdateRepaintRect();
        // The primitive joins its group before the repaint, selection and record.
        AdoptIntoGroup(context, primitive);
        EndRepaint(context, primitive->repaintRect);
        SelectAlone(context, primitive);
        RecordCreate(context, primitive, "Create Primitive");
        return false;
    }

    void Cancel(OperationContext& context) override {
        if (Drawable* primitive = primitive_.As<Drawable>())
            Remove(context, primitive);
    }

  private:
    CRect Frame(CPoint to) const {
        CRect rect;
        RectFromCorners(press_.x, press_.y, to.x, to.y, rect);
        return rect;
    }
    void FollowMouse(Drawable& primitive, CPoint p) {
        // A line moves only its last vertex; boxes and text stretch their frame from the press to
        // the mouse.
        if (auto* line = dynamic_cast<LinePrimitive*>(&primitive)) {
            std::vector<CPoint> points = line->vertices;
            if (!points.empty())
                points.back() = p;
            line->SetPoints(tool_, int(points.size()), points.data());
        } else if (auto* text = dynamic_cast<TextPrimitive*>(&primitive)) {
            text->SetFrame(tool_, Frame(p));
        } else if (auto* box = dynamic_cast<BoxPrimitive*>(&primitive)) {
            box->SetFrame(tool_, Frame(p));
        }
    }
    void Remove(OperationContext& context, Drawable* primitive) {
        SetMode(DM_NONE);
        const CRect area = primitive->repaintRect;
        // The handle is cleared before the primitive is discarded, and only its last area is
        // repainted.
        primitive_ = {};
        Discard(context, primitive);
        accumulating_ = false;
        Repaint(context, area);
    }

    int tool_;
    ObjectHandle primitive_;
};

// ---- one-shot creations ----

class CreateMessage : public OneShot {
  public:
    void Begin(OperationContext& context, const PointerEvent& event) override {
        auto* diagram = dynamic_cast<CustomModel*>(context.model);
        auto* link = dynamic_cast<Link*>(event.hit);
        Floater* floater =
            diagram != nullptr ? diagram->CreateFloater("?", link, event.point) : nullptr;
        if (floater == nullptr) {
            MessageBeep();
            return;
        }
        if (context.model->kind == MkCollaboration) {
            // Numbered after the others, with its label reshaped to the
            // numbered text.
            floater->SetNumber(diagram->GetMaxMessageNumber() + 1);
            floater->LayoutLabel();
            CRect fitted;
            {
                BorrowedDC borrowed(context.document);
                FitTextRect(borrowed.dc(), floater->text, nullptr, &floater->looks,
                            floater->labelRect, fitted);
            }
            CRect dirty;
            // The floater is reshaped to the fitted rectangle, and its repaint rectangle is
            // brought up to date after.
            context.model->ReshapeDrawableB(floater, fitted, dirty);
            floater->UpdateRepaintRect();
        }
        AdoptIntoGroup(context, floater);
        SelectAlone(context, floater);
        context.Callbacks().PopupCall();
        Repaint(context, floater->repaintRect);
        ReturnToPointer(context);
        // The tool goes back to the pointer before the record is made.
        RecordCreate(context, floater, "Create Message");
    }
};

class CreateSwimlane : public OneShot {
  public:
    void Begin(OperationContext& context, const PointerEvent& event) override {
        CRect repaint;
        // The lane is made at the press's x; this method records no journal entry itself.
        context.model->CreateSwimlane(context.document, context.document, event.point.x, repaint);
        Repaint(context, repaint);
        ReturnToPointer(context);
    }
};

class CreateIconInstance : public OneShot {
  public:
    explicit CreateIconInstance(int tool) : tool_(tool) {}
    void Begin(OperationContext& context, const PointerEvent& event) override {
        auto box = std::make_unique<BoxPrimitive>(DrawableMap(context));
        // The frame's top-left lies 8 pixels left of and 7 pixels above the press.
        const CPoint at(event.point.x - 8, event.point.y - 7);
        box->SetFrame(TkIcon, CRect(at, CSize(kIconInstanceWidth, kIconInstanceHeight)));
        // The icon's index is the tool id less 500: tool 503 gives icon 3.
        box->SetIcon(tool_ - 500);
        AddCreated(context, std::move(box), "Create Icon Instance");
        ReturnToPointer(context);
    }

  private:
    int tool_;
};

// A control of the tool's kind put into the container control pressed (a
// window, group box, list box or tab control), centred on the press. The
// control keeps the name its set-up gave it ("ctrl" and its number).
class CreateUiControlIn : public OneShot {
  public:
    explicit CreateUiControlIn(int tool) : tool_(tool) {}
    void Begin(OperationContext& context, const PointerEvent& event) override {
        auto* container = dynamic_cast<UiControlPlace*>(event.hit);
        // The container is checked here too, so a press off a container does nothing.
        if (container == nullptr || !container->IsContainer())
            return;
        UiControlPlace* made = CreateUiControl(context.document, *container, tool_, std::string(),
                                               event.point.x, event.point.y);
        if (made == nullptr)
            return;
        // Example: control number 7 gives the name "ctrl7".
        made->name = "ctrl" + std::to_string(made->controlNumber);
        made->UpdateRepaintRect();
        container->UpdateRepaintRect();
        SelectAlone(context, made);
        // The repaint covers the container's area after the new control is in it.
        Repaint(context, container->repaintRect);
        RecordCreate(context, made, "Create Control");
        ReturnToPointer(context);
    }

  private:
    int tool_;
};

class AddJunction : public OneShot {
  public:
    explicit AddJunction(int tool) : tool_(tool) {}
    void Begin(OperationContext& context, const PointerEvent& event) override {
        auto* place = dynamic_cast<Place*>(event.hit);
        if (place == nullptr)
            return;
        UndoJournal& journal = JournalOf(context);
        // The entry opens before the junction exists. When the place makes no junction, the method
        // returns before Record.
        JournalChange change(journal, ChangeKind::AddJunction);
        // A junction on a place group fits the group of its members around
        // them again: undo and redo put back that group's rectangle.
        journal.SetFollowersBefore(UndoJournal::CaptureFollowers(*context.model));
        // Saved with the junction count before the addition, the index the new junction takes, and
        // the place's repaint rectangle before it.
        journal.SetJunctionPlace(int32_t(place->Junctions().size()), place->repaintRect);
        Junction* junction =
            place->AddJunction(&context.document->IdMap(), event.point.x, event.point.y, tool_);
        if (junction == nullptr)
            return;
        CRect repaint;
        context.model->ReshapeDrawableC(junction, junction->labelRect, repaint);
        context.model->DeselectAll(nullptr, false);
        // The new junction is made the current one before the place is selected.
        place->currentJunction = junction;
        context.model->Select(place, true, nullptr, false);
        context.Callbacks().SelectionChanged();
        place->UpdateJunctionRepaint();
        Repaint(context, place->repaintRect);
        change.Record("Add Junction", context.model, junction);
        ReturnToPointer(context);
    }

  private:
    int tool_;
};

class CreateSymbolFromLibrary : public OneShot {
  public:
    explicit CreateSymbolFromLibrary(int tool) : tool_(tool) {}
    void Begin(OperationContext& context, const PointerEvent& event) override {
        const LibrarySymbol library = context.host->LibrarySymbolForTool(tool_);
        // Without a symbol, a model and a document from the library, the tool simply goes back to
        // the pointer.
        if (library.symbol == nullptr || library.model == nullptr || library.document == nullptr) {
            ReturnToPointer(context);
            return;
        }
        // A symbol that is not a primitive is pasted; a primitive is placed.
        if (!library.symbol->IsPrimitive())
            PasteSymbol(context, library, event.point);
        else
            PlaceSymbol(context, library, event.point);
        ReturnToPointer(context);
    }

  private:
    // A place group of the library: copied through the masters clipboard
    // file (the paste journals itself), its top-left put at the click.
    static void PasteSymbol(OperationContext& context, const LibrarySymbol& library, CPoint point) {
        // The library's own selection is used for the copy and cleared again after it.
        library.model->DeselectAll(nullptr, false);
        library.model->Select(library.symbol, true, nullptr, false);
        library.model->CopySelection(library.document, false);
        library.model->DeselectAll(nullptr, false);
        Model* model = context.model;
        model->DeselectAll(nullptr, false);
        // Every drawable past the old count is taken as pasted and selected.
        const size_t before = model->Drawables().size();
        // The copy is moved to the click as it is read, so that the paste's
        // record holds it where it lands: a move after the record would be
        // lost to redo.
        const CPoint corner = library.symbol->bounds.TopLeft();
        if (!context.document->PasteFromClipboardFile(
                true, model, CPoint(point.x - corner.x, point.y - corner.y)))
            return;
        CRect pasted;
        bool any = false;
        for (auto it = std::next(model->Drawables().begin(), std::ptrdiff_t(before));
             it != model->Drawables().end(); ++it) {
            model->Select(it->get(), true, nullptr, false);
            // The repaint covers the union of all pasted drawables' repaint rectangles.
            pasted = any ? UnionOf(pasted, (*it)->repaintRect) : (*it)->repaintRect;
            any = true;
        }
        context.Callbacks().SelectionChanged();
        if (any)
            context.Callbacks().InvalidateModelRect(pasted);
    }

    // A primitive: its copy, or with "Use As Place" a place group of a new
    // master named by its text; centred on the click.
    static void PlaceSymbol(OperationContext& context, const LibrarySymbol& library, CPoint point) {
        std::unique_ptr<Drawable> made;
        const size_t masters = MasterCount(context);
        auto* group = dynamic_cast<PrimitiveGroup*>(library.symbol);
        if (library.asPlace && group != nullptr) {
            const Drawable* textMember = group->FindTextMember();
            const auto* text = dynamic_cast<const TextPrimitive*>(textMember);
            // Example: a group whose text member is empty makes a master named "?".
            const std::string name = text != nullptr && !text->text.empty() ? text->text : "?";
            Master* master = context.document->NewMaster(TkPlaceGroup, name, "");
            auto place = std::make_unique<PlaceGroup>(&context.document->IdMap());
            place->CopySymbol(*group, master);
            place->placeFlags |= 0x20;
            place->looks = LooksFollowingText(textMember);
            made = std::move(place);
        } else {
            made = ClonePrimitive(context.document, context.model, *library.symbol);
        }
        if (made == nullptr)
            return;
        // Example: bounds (10, 10)-(50, 30) centre on (30, 20); a click at (100, 100) moves the
        // drawable by (70, 80).
        const CPoint centre(made->bounds.left + made->bounds.Width() / 2,
                            made->bounds.top + made->bounds.Height() / 2);
        CRect dirty;
        made->MoveBy(point.x - centre.x, point.y - centre.y, dirty);
        AddCreated(context, std::move(made), "Create Symbol from Library",
                   MasterCount(context) > masters);
    }

    static CRect UnionOf(const CRect& a, const CRect& b) {
        CRect both;
        both.UnionRect(a, b);
        return both;
    }

    int tool_;
};

} // namespace

void AdoptIntoGroup(OperationContext& context, Drawable* drawable) {
    Model& model = *context.model;
    Drawable* container = nullptr;
    // A link's group is the one that holds its ends. A tag joins one only as a floater of a link,
    // through that link; any other tag joins none.
    if (drawable->IsLink()) {
        container = model.LinkContainer(drawable);
    } else if (drawable->IsTag()) {
        if (auto* floater = dynamic_cast<Floater*>(drawable);
            floater != nullptr && floater->IsFloater())
            container =
                floater->GetLink() != nullptr ? model.LinkContainer(floater->GetLink()) : nullptr;
    } else {
        // The model's look-up answers by membership, which a new drawable
        // has none of yet: the group under its centre holds it.
        container = model.FindGroupOf(drawable);
        if (container == nullptr) {
            const CPoint centre = drawable->bounds.CenterPoint();
            container = model.FindGroupAt(centre.x, centre.y, drawable);
        }
    }
    PlaceGroup* group = AsPlaceGroup(container);
    // Without a place group, or with the drawable found as its own group, nothing changes.
    if (group == nullptr || group == drawable)
        return;
    CRect area;
    group->GetContentRect(area, 0);
    // The dirty area joins the group's area before and after the addition with the drawable's
    // area.
    CRect dirty = group->repaintRect;
    group->AddMember(&model, drawable, area, dirty);
    dirty.UnionRect(dirty, group->repaintRect);
    dirty.UnionRect(dirty, drawable->repaintRect);
    context.Callbacks().InvalidateModelRect(dirty);
}

std::unique_ptr<EditOperation> MakeCreationOperation(OperationContext& context, int tool,
                                                     const PointerEvent& press) {
    Drawable* hit = press.hit;
    // A tool's design holds shapes alone: places, links, tags, lanes,
    // junctions and controls show or join a project's masters, which the
    // notation, shared by every project on it, may not point to.
    const bool shape =
        (tool >= TkLine && tool <= TkPolygon) || tool == TkIcon || IsIconToolId(tool);
    // Models that hold shapes only refuse every other tool; a null result means no operation
    // starts.
    if (!shape && context.model != nullptr && context.model->HoldsShapesOnly())
        return nullptr;
    // A tag needs a place under the press; a message needs a link.
    if (tool == TkTag)
        return hit != nullptr && hit->IsPlace() ? std::make_unique<CreateTag>() : nullptr;
    if ((tool >= TkLine && tool <= TkPolygon) || tool == TkIcon)
        return std::make_unique<CreatePrimitive>(tool);
    if (tool == TkMessage)
        return hit != nullptr && hit->IsLink() ? std::make_unique<CreateMessage>() : nullptr;
    if (tool == TkSwimlane)
        return std::make_unique<CreateSwimlane>();
    if (tool >= TkUiLabel && tool <= TkUiTabControl) {
        auto* container = dynamic_cast<UiControlPlace*>(hit);
        return container != nullptr && container->IsContainer()
                   ? std::make_unique<CreateUiControlIn>(tool)
                   : nullptr;
    }
    if (IsIconToolId(tool))
        return std::make_unique<CreateIconInstance>(tool);
    if (IsLibraryToolId(tool))
        return context.host != nullptr ? std::make_unique<CreateSymbolFromLibrary>(tool) : nullptr;
    if (IsJunctionToolId(tool)) {
        // A junction needs a press on a place's edge, and neither a swimlane nor a scenario place.
        if ((press.part & HpPlaceEdge) == 0 || hit == nullptr || hit->IsSwimlane() ||
            (hit->style & DsScenarioPlace) != 0)
            return nullptr;
        return std::make_unique<AddJunction>(tool);
    }
    // The notation decides the remaining tools; without one, none of them starts.
    NotationTemplate* notation = context.document->Template();
    if (notation == nullptr)
        return nullptr;
    if (notation->IsPlaceTool(tool))
        return std::make_unique<CreatePlace>(tool);
    if (notation->IsLinkTool(tool)) {
        if (hit == nullptr || !hit->IsNode())
            return nullptr;
        // In a sequence diagram a message starts on a life line or a call
        // box, or on a place group, which has neither and takes it at its
        // anchor point.
        if (IsSequence(context.model) && !hit->IsGroup()) {
            int part = 0;
            int knob = -1;
            // The hit must come back as the same drawable, on its life line or a call box.
            Drawable* self = hit->HitTest(press.point.x, press.point.y, part, knob, 0);
            if (self != hit || (part != HpLifeLine && part != HpCallBox))
                return nullptr;
        }
        return std::make_unique<CreateLink>(tool);
    }
    return nullptr;
}

bool DropMaster(OperationContext& context, Master* master, CPoint clientPoint, bool copied) {
    if (master == nullptr || context.model == nullptr)
        return false;
    // A master dropped on a tool's design would put a place of the project
    // into the notation: refused.
    if (context.model->HoldsShapesOnly()) {
        MessageBeep();
        return false;
    }
    // Viewport to model: add the scroll, divide by the zoom, then snap. Example: client (100, 50),
    // scroll (20, 10) at zoom 2 give (60, 30). A zoom of 0 or less counts as 1.
    const double inverse = context.zoom > 0 ? 1.0 / context.zoom : 1.0;
    const CPoint point = context.Snap(
        CPoint(static_cast<int32_t>((clientPoint.x + context.scrollOrigin.x) * inverse),
               static_cast<int32_t>((clientPoint.y + context.scrollOrigin.y) * inverse)));
    // A master with a tool gets a new place of that tool, centred on the point.
    if (master->tool != nullptr) {
        const int toolId = master->tool->ToolId();
        return CreatePlaceIn(context, master, toolId,
                             DefaultRectAt(context.document->FindTool(toolId), point), true,
                             copied) != nullptr;
    }
    // A master without a tool is refused in a sequence diagram with a beep.
    if (IsSequence(context.model)) {
        MessageBeep();
        return false;
    }
    Model* holder = nullptr;
    // Otherwise an existing place of the master is copied through the clipboard file; with no such
    // place, the drop fails.
    Drawable* place = context.document->FindPlaceOfMaster(master, &holder);
    if (place == nullptr || holder == nullptr)
        return false;
    context.document->CopyToClipboardFile(holder, std::vector<Drawable*>{place});
    const size_t before = context.model->Drawables().size();
    // The copy is centred on the point as it is read, so that the paste's
    // record holds it where it lands: a move after the record would be lost
    // to redo.
    const CPoint centre = place->bounds.CenterPoint();
    if (!context.document->PasteFromClipboardFile(true, context.model,
                                                  CPoint(point.x - centre.x, point.y - centre.y)))
        return false;
    // A paste that added nothing counts as a failed drop.
    if (context.model->Drawables().size() <= before)
        return false;
    // The first drawable past the old count is selected alone.
    Drawable* pasted = std::next(context.model->Drawables().begin(), std::ptrdiff_t(before))->get();
    context.model->DeselectAll(nullptr, false);
    context.model->Select(pasted, true, nullptr, false);
    context.Callbacks().SelectionChanged();
    context.Callbacks().InvalidateModelRect(pasted->repaintRect);
    return true;
}

Model* CreateExplodeModel(OperationContext& context, int kind, Master* master, Model* parent) {
    // Without a document, no submodel is made.
    if (context.document == nullptr)
        return nullptr;
    return static_cast<Model*>(context.document->NewSubmodel(kind, master, parent));
}

} // namespace qm
