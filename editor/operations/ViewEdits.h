// The journaled edits the diagram view makes apart from its mouse
// operations: a nudge or lane swap from the keyboard, the automatic sizing of
// labels and places after a text changed, an operation added to a class from
// a message, a looks change from the bars, and the end of an in-place text
// edit. Each changes the model and records its journal entry; the view only
// turns keys, menu picks and finished edits into these calls and repaints
// what they answer. No Qt here: they run and are tested headless.
#pragma once

#include "editor/operations/EditOperation.h"
#include "model/ChangeJournal.h"

#include <string>
#include <vector>

namespace qm {

class Drawable;
class Link;
class Master;
class Model;
class ModelObject;
class Place;
class Swimlane;
struct Looks;

// The document's journal as the change and group scopes take it, for the
// view, which does not see the journal itself.
JournalCalls& ScopeJournal(CCASEDoc& document);

// Moves the selection of context's model by (dx, dy) as one "Nudge
// Drawables" entry; a move by nothing records nothing. Returns the area the
// move repaints, in view units (zoomed).
CRect NudgeSelection(const OperationContext& context, int dx, int dy);

// Exchanges lane with the lane before it (left) or after it as one "Swap
// Swimlanes" entry, leaving lane selected alone. Returns the area to repaint
// in view units; nothing happens without such a neighbour.
CRect SwapLane(const OperationContext& context, Swimlane& lane, bool left);

// With automatic sizing on, fits the label of a link, junction or message
// floater to its text, or grows a note to hold its text, as one entry under
// name ("Auto-size Link"); repaint gains the area changed, in view units.
void AutoSizeLabel(const OperationContext& context, Drawable& drawable, const char* name,
                   CRect& repaint);

// Measures the labels of link, a link of model in document: its end labels
// alone, or with labels on, its name label too (never smaller than a new
// link's). What the measure moves (the label rectangles, the path the end
// labels push the ends along) is recorded as one "Auto-size Link" entry, so
// that undo gives back the link as it was; nothing is recorded when nothing
// moved. The end labels are laid out clear of the other links at the
// link's places. Inside a change still being prepared (a replace run) the measure
// belongs to that change and records nothing of its own.
void MeasureLinkLabelsRecorded(CCASEDoc& document, Model& model, Link& link, bool labels);

// Keeps a message of a sequence diagram model and the object it creates
// together after the message changed (its stereotype, its height): the
// head of the object a «create» message makes stands at the message's
// height, recorded as one "Drag Drawables" entry of the head; a message
// that stopped creating its target goes down onto the target's life line,
// recorded as one "Auto-size Link" entry. Nothing for any other link or
// model, nor when nothing moved. Returns the area changed, in model units.
CRect KeepCreatedObjectRecorded(CCASEDoc& document, Model& model, Link& link);

// A place and the diagram it is drawn in.
struct PlaceInModel {
    Model* model;
    Place* place;
};

// Every place of master in the document's diagrams, place groups' members
// included, in the order of the diagrams and their drawing.
std::vector<PlaceInModel> PlacesOfMaster(CCASEDoc& document, const Master& master);

// Grows each of places whose box does not hold its text to the room the text
// needs (never smaller), each as one "Auto-size Place" entry of its diagram;
// repaint gains the area changed in shown.
void GrowPlacesToText(CCASEDoc& document, const std::vector<PlaceInModel>& places,
                      const Model* shown, CRect& repaint);

// Lays out again every place of master in every diagram of the document
// and, with automatic sizing on, a tool that sizes its places and unless
// suppress, gives each the size Auto Size gives it, but never smaller than
// it is, as one "Auto-size Place" entry; repaint gains the area changed in
// context's model.
void RelayoutPlaces(const OperationContext& context, Master& master, CRect& repaint, bool suppress);

// Grows a place whose text was just edited to the room the text needs, as
// one "Auto-size Place" entry. Returns the model area to repaint.
CRect GrowEditedPlace(const OperationContext& context, Drawable& edited);

// Adds an operation of that name to target, recorded as "Property Changes"
// of context's model.
void AddMethod(const OperationContext& context, Master& target, const std::string& name);

// Whether link is a call: its tool's semantics are "Control-Flow".
bool IsCallLink(const Link* link);

// A named call (a call link, or a message floater: link null) may name an
// operation its class lacks: with the option on, when master and the
// classes nested in it have no operation of the name text begins with, the
// host offers to add one to a class of its choice (AddMethod). True when
// the question was asked.
bool OfferMissingMethod(const OperationContext& context, Link* link, const std::string& text,
                        Master* master);

// Gives the selection the looks of mask's parts as one "Looks Change" entry
// (placesAndLinksOnly: leaves the rest as they are), repainting each
// drawable. Returns the area to repaint in view units.
CRect ChangeSelectionLooks(const OperationContext& context, const Looks& mask, const Looks& looks,
                           bool placesAndLinksOnly);

// Replaces text, the editable text of drawable (a link's name, a tag's or a
// floater's text) with newText, recorded as one "Text Edit" entry in model;
// a link lays its name out again.
void RecordTextEdit(CCASEDoc& document, Model& model, Drawable& drawable, std::string& text,
                    const std::string& newText);

// Ends an in-place edit that changed text, drawable's editable text, to
// newText: a place takes the master of its new name ("Place Master Switch"),
// anything else its new text ("Text Edit"). Returns the object whose name
// changed (the place's master, or the drawable), or null when the place
// could not take the name.
ModelObject* EndTextEdit(CCASEDoc& document, Model& model, Drawable& drawable, std::string& text,
                         const std::string& newText);

} // namespace qm
