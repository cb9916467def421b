// The link: the drawable that joins two nodes (places or junctions; a target
// may also be another link) along a path of 2 to 64 vertices, with seven
// texts, option bits and the decorations of its notation tool. This file
// declares the link; Link.cpp holds connection, rerouting, path shaping,
// label placement, property exchange, text search, tool binding and the
// record; LinkDrawing.cpp the drawing, knobs and hit tests.
#pragma once

#include "drawables/Drawable.h"
#include "drawables/EndLabelIndex.h"

#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qm {

class MenuWindow;
class NotationTool;
class RouteObstacles;
class ScenarioPlace;

// Bits of the link options.
enum LinkOption : int32_t {
    LoGenCode = 0x1,
    LoStepped = 0x2,
    LoCurved = 0x4,
    LoMessageEnds = 0x8,
    LoWebPage = 0x10,
    LoPlainComposition = 0x20,
    LoGraphical = 0x40,
};

// The most vertices a link holds.
constexpr int kMaxLinkVertices = 64;

class Link : public Drawable {
  public:
    // Kind byte link, access 3, options 0x1, end texts "%%", no vertices.
    explicit Link(GuidMap* map = nullptr);
    // Without an id yet, for a reader that stores the record's.
    explicit Link(IdFromRecord from);

    // Creates the link between two nodes: tool, kind code, ends, options
    // (0x1 when the tool generates code) with style, two vertices and the
    // first label rectangle from the tool, then rerouted.
    void Connect(int kindCode, NotationTool* tool, NodeDrawable* source, Drawable* target,
                 int style);

    // ---- the operations of Drawable ----
    ModelObject* GetPropertyTarget(int* kind) override;
    std::unique_ptr<ModelObject> Clone() const override;
    void Assign(const ModelObject* other) override;
    kest::Cell* Props(GuidScope* scope, ModelObject* other, kest::Cell* list, bool redo) override;
    using Drawable::ResolveRefs;
    void ResolveRefs(ModelDocument* document, GuidScope* scope, DrawableModel* model) override;
    void Draw(DeviceContext& dc, const Looks* imposed, double zoom, const CRect* fromFrame,
              const CRect* toFrame, int flag) override;
    void PrepareDrawing() override;
    bool HasAttachment() const override;
    void OpenAttachment() override;
    int GetKnobRects(CRect* rects) const override;
    void UpdateRepaintRect() override;
    // Makes the repaint rectangle cover what the link draws where it now
    // lies (its path, name, end labels and end decorations) without laying
    // out its name or touching its bounds. Reading a link does this, because
    // stored rectangles may be placeholders; the record keeps the rectangle
    // it was read with while the link stays where it was read.
    void CoverRepaintRect();
    // The boxes that hold the end decorations (20 x 30 each), placed on the
    // end segments; the link has at least two vertices.
    void EndDecorationBoxes(CRect& sourceBox, CRect& targetBox) const;
    Drawable* HitTest(int x, int y, int& part, int& knob, int flags) override;
    void MoveBy(int dx, int dy, CRect& dirty) override;
    std::string* GetEditableText(CRect& rect) override;
    void GetVertices(std::vector<CPoint>& points) const override;
    void CollectIfConnected(Master* master, DrawableRefList* inheritances,
                            DrawableRefList* realizations, DrawableRefList* compositions,
                            DrawableRefList* others) override;
    bool GetLinkEnds(NodeDrawable*& source, NodeDrawable*& target) const override;
    // The 27-element record: (link source target (x1 y1 ...) access "name"
    // "stereotype" "source end" "target end" "comment" "file" "type" options
    // segment (name) (source label) (target label) tool <base run>).
    kest::Cell* Persist(GuidScope* scope, kest::Cell* list) override;
    // The record Persist builds, written straight to out as printflat would
    // print it, without making its cells.
    void WriteRecord(kest::FlatWriter& out);
    bool IsEqual(const Drawable& other) const override;
    bool IsEqualContent(const Drawable& other) const override;
    int FindReplaceText(ModelDocument* document, const std::string& word,
                        const std::string& replacement, int options) override;

    // ---- the operations Link adds ----
    // The rectangle the name label needs (70 x 32 about its centre for a
    // link whose tool is missing); dc may be null for that case only.
    void FitLabel(DeviceContext* dc, CRect& rect);
    // The name label its text needs on dc, about the label's centre and
    // never smaller than a new link's label of the tool (the middle
    // decoration is drawn into it); the label as it is for a link whose tool
    // is missing. Changes nothing.
    void FitName(DeviceContext& dc, CRect& rect);
    // Sets the label rectangle and the name frame inside it.
    void SetLabelRect(const CRect& rect);
    // Inserts p before index (clamped into 0..count); false at 64 vertices.
    bool InsertVertex(int index, CPoint p);
    // False when there is no such vertex or only two are left.
    bool RemoveVertex(int index);
    bool CanPopupCall() const;
    // For a control-flow link: lets the user pick an operation of the
    // target's master from the shared operations menu at (x, y); the picked
    // text is not kept.
    void PopupCallMenu(ModelDocument* document, MenuWindow* window, int x, int y);
    // Recomputes the end vertices: ends 0x1 the source, 0x2 the target.
    void Reroute(int ends, bool fromScratch);
    // Places both end labels; others (may be null) is what they keep clear
    // of besides the link itself.
    void LayoutEndLabels(const LabelObstacles* others = nullptr);
    // Places an end-label rectangle of its own size at the end (side 0 the
    // source, 1 the target), as LayoutEndLabels does: first 8 units from the
    // end point along the end segment and 4 beside it, off the node; when
    // that place meets the link's path, its end places and their shadows,
    // its name or others (may be null), the nearest clear place at the end,
    // never more than 30 units from the end point (on the side away from
    // the middle of the place first); when none is clear, the one least
    // covered. Returns how covered the place taken is (0 when clear).
    int64_t PlaceEndLabel(int side, CRect& rect, const LabelObstacles* others = nullptr) const;
    // Sizes each end label to its end text as shown, then reroutes.
    void MeasureEndLabels(DeviceContext& dc);
    // Measures every label to its text on dc: the name label (never smaller
    // than a new link's) about its centre, then the end labels. Called when
    // a text or the font changes.
    void MeasureLabels(DeviceContext& dc);
    void LayoutName();
    // The box the name (or the stereotype alone) is drawn in; empty when
    // the link shows neither.
    CRect ShownNameRect() const;
    // A bend in the middle of a straight link beside another between the
    // same two nodes, and a loop for a link from a place to itself; number
    // (the link's place in its model's order, never a value of its id, so
    // that the same drawing comes out whatever ids were made) says where.
    void AddMidBend(int32_t number);
    void MakeSelfLoop(int32_t number);
    int MakeStepped();
    // Normalises a stepped path after a move; knob (may be null) follows
    // the removal of vertices before it. The repaint rectangles before and
    // after are united into dirty, which keeps what it held. Returns
    // whether anything changed.
    int KeepStepped(CRect& dirty, int16_t* knob);
    // A path that runs through a place other than its own two (one of
    // obstacles) is routed around them, in horizontal and vertical legs,
    // when a clear route exists; the ends keep to their places' outlines.
    // A message (its ends on lifelines) or a link to itself or to a link
    // keeps its path. Returns whether the path changed.
    bool RouteAroundPlaces(const RouteObstacles& obstacles);
    void SetTool(NotationTool* tool);
    // After reading: a tool that is not a link tool of the template is
    // replaced by link tool 9 of templateMap, flagged and reported.
    void BindTool(GuidMap* templateMap, int toolNumber);
    int HitSegment(int x, int y) const;
    bool IsOnPath(int x, int y) const;
    int NearestSegment(int x, int y) const;

    NodeDrawable* GetSource() const { return source_; }
    Drawable* GetTarget() const { return target_; }
    // The ends as read, until ResolveRefs binds them.
    const ObjectRef& PendingSource() const { return sourceRef_; }
    const ObjectRef& PendingTarget() const { return targetRef_; }
    void SetSource(NodeDrawable* node);
    void SetTarget(Drawable* node);
    Drawable* GetSourcePlace() const;
    Drawable* GetTargetPlace() const;
    Master* GetSourceMaster() const;
    Master* GetTargetMaster() const;
    // The object a «create» message makes: for a message of a sequence
    // diagram (message ends, not stepped) whose stereotype reads "create"
    // (blanks, guillemets or "<< >>" around it and case aside) and whose
    // target is the life line of a place other than its source's, that
    // place; null for every other link. Such a message ends on the border
    // of the place's head, at the height of the head's middle.
    ScenarioPlace* CreatedObject() const;
    NotationTool* Tool() const { return tool_; }
    const std::vector<CPoint>& Vertices() const { return vertices_; }
    // Replaces the path (2 to 64 points; false and unchanged otherwise).
    bool SetVertices(const std::vector<CPoint>& points);
    int VertexCount() const { return int(vertices_.size()); }

    int32_t access = 3;
    std::string name, sourceEnd = "%%", targetEnd = "%%";
    // Most links have none of these: they are held sparsely.
    SparseText stereotype, comment, file, type;
    int32_t options = LoGenCode;
    uint8_t savedVertexCount = 0;
    uint8_t nameSegment = 0;
    CRect nameRect;
    CRect sourceLabelRect;
    CRect targetLabelRect;
    CRect savedSourceBounds;
    CRect savedTargetBounds;
    int32_t hasLabelKnob = 1;

  private:
    void DrawMiddleDecoration(DeviceContext& dc, const Looks& looks, double zoom,
                              const CRect* fromFrame, const CRect* toFrame, bool applyOffset,
                              const CPoint* points, int count, const Drawable*& nameText);
    void DrawEndDecoration(DeviceContext& dc, int side, const Looks& looks, double zoom,
                           const CRect* fromFrame, const CRect* toFrame, bool applyOffset,
                           const CPoint* points, int count);
    bool TargetIsLink() const;
    // The name's frame mapped into the label rectangle by the tool.
    void MapNameRect();
    kest::Cell* ReadLink(GuidScope* scope, kest::Cell* list);
    // The link's own fields as ReadLink has read and checked them.
    struct LinkRun {
        ObjectRef source;
        ObjectRef target;
        std::vector<CPoint> points;
        int32_t access = 0;
        std::string texts[7]; // name, stereotype, end texts, comment, file, type
        int32_t options = 0;
        int32_t segment = 0;
        CRect nameRect;
        CRect sourceLabelRect;
        CRect targetLabelRect;
        int32_t tool = 0;
    };
    // Stores them, after the base run, and binds the tool (the second half
    // of ReadLink).
    void StoreLink(GuidScope* scope, LinkRun& run);
    friend std::unique_ptr<Link> ReadLinkText(const char* text, size_t available, GuidScope* scope,
                                              size_t& used);
    CRect SavedRepaintRect() const override;
    // How badly an end label at rect lies on the link's path, its end places
    // with their shadows, its name and others (may be null): 0 when clear.
    int64_t EndLabelCost(const CRect& rect, const LabelObstacles* others) const;

    NodeDrawable* source_ = nullptr;
    Drawable* target_ = nullptr;
    ObjectRef sourceRef_;
    ObjectRef targetRef_;
    NotationTool* tool_ = nullptr;
    int32_t toolNumber_ = 0;
    std::vector<CPoint> vertices_;
    // The repaint rectangle as read, and the one CoverRepaintRect made of it.
    ReadRepaint readRepaint_;
};

// The size of an end label that shows text (as displayed) in the looks'
// font at zoom 1 on dc, with room to spare; (0, 0) for an empty text.
CSize EndLabelSize(DeviceContext& dc, const Looks& looks, const std::string& shown);

} // namespace qm
