// Reading and writing the undo journal's records: the small cell helpers
// the recording and the record handlers share, and the helpers over the
// lists drawables live in that several families of handlers use.
#pragma once

#include "drawables/DrawableModel.h"
#include "kernel/Kernel.h"
#include "platform/Errors.h"
#include "platform/Geometry.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qm {
class Drawable;
class Link;
class Model;
class ModelObject;
class ScenarioPlace;
struct ChangeContext;
} // namespace qm

namespace qm::journal {

inline constexpr const char* kDamaged = "The undo journal record cannot be read";
inline constexpr const char* kTemplateSwitched =
    "Can't undo/redo change to template, probably because the template was later switched!";

inline kest::Cell* Str(const char* text) {
    return kest::mkstr(text);
}

inline bool IsString(const kest::Cell* cell) {
    return cell != nullptr && cell->type == kest::TString;
}

inline bool IsInteger(const kest::Cell* cell) {
    return cell != nullptr && cell->type == kest::TInteger;
}

// The next element of a record list, failing on a list that ends early.
inline kest::Cell* Next(kest::Cell*& list) {
    if (!kest::ispair(list))
        throw CKestException(kDamaged);
    kest::Cell* element = kest::car(list);
    list = kest::cdr(list);
    return element;
}

// The next element as an integer or a string, failing on anything else.
int32_t NextInt(kest::Cell*& list);
const char* NextString(kest::Cell*& list);

// Integers, points (x y), rectangles (l t r b) and flat vertex lists
// (x1 y1 x2 y2 ...); the readers fail on a list of the wrong length or a
// coordinate out of the drawables' range.
kest::Cell* IntList(const std::vector<int32_t>& values);
std::vector<int32_t> ReadInts(kest::Cell* list);
kest::Cell* PointCell(CPoint point);
CPoint ReadPoint(kest::Cell* cell);
kest::Cell* RectCell(const CRect& rect);
CRect ReadRect(kest::Cell* cell);
kest::Cell* PointsCell(const std::vector<CPoint>& points);
std::vector<CPoint> ReadPoints(kest::Cell* cell);

// The lists of the (positions list ...) element that ends some records, read
// from the rest of a record; nil when the record has none.
kest::Cell* NextPositions(kest::Cell*& fields);

// (head id ...) of the objects' ids.
kest::Cell* IdList(const char* head, const std::vector<ModelObject*>& objects);
// The ids of an id list whose head must be head ("master sym expected" otherwise).
std::vector<std::string> ReadIdList(kest::Cell* list, const char* head);

// The id of a master written whole, (master "id" ...); fails with "master
// sym expected" on another record and as damaged without the id.
const char* MasterRecordId(kest::Cell* record);

// The call boxes of a message's end places as a record element: (sourceBoxes
// (x y) targetBoxes (x y)), each boxes element a list of rectangles, nil for
// an absent part and `none` for a life line without boxes.
kest::Cell* ContextForm(const ChangeContext& context);
// Fails on a damaged element; nil reads as a context without parts.
ChangeContext ReadContext(kest::Cell* cell);
// Gives place the boxes and the life-line point.
void RestoreCallBoxes(ScenarioPlace& place, const std::vector<CRect>& boxes, CPoint lifeLine);
// Gives the end places of link the call boxes the context keeps for them.
void RestoreLinkEnds(Link& link, const ChangeContext& context);

// ---- the header of a record of objects ----

// What the first element of a record of added or removed objects names:
//   (model "id" (model "id"...) (master "id"...) (drawable "id"...)
//    (positions (n...) (n...) (n...)))
// under the head model or toolModel; older records have no positions.
struct ObjectsHeaderText {
    kest::Cell* head = nullptr; // the head's symbol
    std::string id;             // the model's id, "" for none
    std::vector<std::string> models;
    std::vector<std::string> masters;
    std::vector<std::string> drawables;
    bool positioned = false;
    std::vector<int32_t> modelPositions;
    std::vector<int32_t> masterPositions;
    std::vector<int32_t> drawablePositions;
};
// The header read from its cells, in two steps as the replay checks them:
// the head and the id (failing when the id is no string), returning the
// fields behind them; then the lists (failing on a damaged one).
kest::Cell* ReadHeaderTarget(kest::Cell* header, ObjectsHeaderText& out);
void ReadHeaderLists(kest::Cell* fields, ObjectsHeaderText& out);
// The same header read straight from a record's text, without a cell: the
// header of a large delete names every drawable, and reading it token by
// token cost more than the rest of a redo. The text is the record's from
// its start (the comment line naming it, the record's opening bracket).
// Only the exact layout the journal writes is taken, with plain ids and
// numbers: the length of text through the header's closing bracket, else 0
// with out unspecified, and the cells are to read the record as before.
size_t ReadHeaderText(std::string_view text, ObjectsHeaderText& out);

// ---- the journal file's bytes ----

// The bytes [from, to) of the open file fd, read as a reader asks for them,
// a block at a time: the record of a change of a whole large diagram is tens
// of megabytes, which copied whole into fresh memory before every undo and
// redo cost more than reading them. The first byte reads as first when
// first is not negative (the replay reads on from a header's last bracket as
// the opening bracket of what follows). A read that fails or ends short of to
// throws CKestException(kDamaged): a file cut shorter never reads as a
// record that ends early.
class FileStretch final : public kest::FileObject {
  public:
    FileStretch(int fd, uint64_t from, uint64_t to, int first = -1);
    size_t Read(char* buffer, size_t n) override;
    void Write(const char*, size_t) override {}
    void Close() override {}

  private:
    static constexpr size_t kBlock = size_t(1) << 18;
    int fd_;
    uint64_t next_; // the file position of the block's end
    uint64_t to_;
    int first_;
    std::vector<char> block_;
    size_t at_ = 0;  // the next byte of the block handed out
    size_t end_ = 0; // the bytes the block holds
};
// The bytes [from, to) of fd; throws CKestException(kDamaged) when they
// cannot all be read.
std::string ReadFileStretch(int fd, uint64_t from, uint64_t to);
// The bytes of fd from from on up to and through the lines-th line end
// (the first lines of a record), or up to to when it comes first; throws
// CKestException(kDamaged) when they cannot be read.
std::string ReadFileLines(int fd, uint64_t from, uint64_t to, int lines);

// ---- the lists drawables live in ----

// Nesting of groups the journal follows; deeper is taken for a damaged record.
inline constexpr int kMaxDepth = 1000;

// A drawable whose geometry is its vertices (mode 2 entries): a link or a
// line, poly-line or polygon primitive.
bool HasVertices(const Drawable* drawable);
std::vector<CPoint> VerticesOf(const Drawable* drawable);
// False for a drawable without vertices or points it refuses.
bool SetVerticesOf(Drawable* drawable, const std::vector<CPoint>& points);
// The drawables a new rectangle of drawable maps into it (the members of a
// group of primitives that is not drawn as an outline only, and those of the
// groups among them), each group after its members; empty for any other
// drawable. The mapping rounds every coordinate, so mapping back does not
// give a member back: a record that sets such a rectangle keeps theirs.
std::vector<Drawable*> MappedMembers(const Drawable* drawable);
// A mapped member's geometry as words: its bounds, its label rectangle and,
// for a line, poly-line or polygon, its vertices (their count first).
std::vector<int32_t> MemberWords(const Drawable* member);
// True when words can be member's (see MemberWords).
bool MemberWordsFit(const Drawable* member, const std::vector<int32_t>& words);
// Gives member the geometry of words (which MemberWordsFit accepted).
void ApplyMemberWords(Drawable* member, const std::vector<int32_t>& words);
// The list a drawable lives in: its group's members, else the model's
// (null without a model).
const DrawableList* OwningList(const Drawable* drawable, const Model* model);
// The place of drawable in list, -1 when it is not there.
int32_t IndexIn(const DrawableList& list, const Drawable* drawable);
// The places of a list's drawables, gathered on the first question, for a
// record that asks after many drawables of one list: the questions then
// cost the list's length once rather than once each. Valid while the list
// does not change.
class ListPositions {
  public:
    explicit ListPositions(const DrawableList* list) : list_(list) {}
    // The place of drawable in the list, -1 when it is not there (or there
    // is no list).
    int32_t IndexOf(const Drawable* drawable);
    bool Holds(const Drawable* drawable) { return IndexOf(drawable) >= 0; }

  private:
    struct Slot {
        const Drawable* drawable = nullptr;
        int32_t index = -1;
    };
    void Gather();

    const DrawableList* list_;
    // An open-addressed table of the drawables' addresses (empty slots hold
    // null), at most half full: one allocation for the list where a node
    // map takes one per drawable, which a delete of 50,000 drawables felt.
    std::vector<Slot> slots_;
    size_t mask_ = 0;
    int shift_ = 61;
    int32_t nullAt_ = -1;
    bool gathered_ = false;
};
// Every place in drawable (itself, the members of its groups) gives its use
// of its master back (release) or takes one more.
void CountPlaceUses(Drawable* drawable, bool release, int depth);
void CountModelUses(Model& model, bool release);

} // namespace qm::journal
