// The answers of the model dialogs built from their choices.
#include "dialogs/model/ModelDialogWords.h"

#include "drawables/Model.h"
#include "drawables/NotationTemplate.h"
#include "platform/Files.h"
#include "platform/PathHelpers.h"

#include <algorithm>
#include <cctype>

namespace qm {

// Entry i of each list names the access levels that AccessBits sets for selection i: with hide, 0
// is private alone and 2 is all three; with show, the order runs from public.
const char* const kHideAccessTexts[3] = {"Private", "Private, Protected",
                                         "Private, Protected, Public"};
const char* const kShowAccessTexts[3] = {"Public", "Public, Protected",
                                         "Public, Protected, Private"};

namespace {

// The access bits by list selection, for a group whose public bit is unit
// (0x10 attributes, 0x100 methods): protected is twice it, private four times.
uint32_t AccessBits(int selection, bool hide, uint32_t unit) {
    // Worked example: attributes (unit 0x10), hide, selection 1 gives priv 0x40 | prot 0x20 =
    // 0x60. Shown, the same selection gives 0x10 | 0x20 = 0x30.
    const uint32_t pub = unit, prot = unit * 2, priv = unit * 4;
    // Any selection outside 0..2, such as -1, is read as 0, so the result always holds at least
    // one access bit.
    if (selection < 0 || selection > 2)
        selection = 0;
    if (hide) {
        const uint32_t bits[3] = {priv, priv | prot, priv | prot | pub};
        return bits[selection];
    }
    const uint32_t bits[3] = {pub, pub | prot, pub | prot | priv};
    return bits[selection];
}

// HideAll and ShowAll give their own mode bit plus the access bits of their list. LeaveAsIs gives
// 0, so the group adds nothing to the word.
uint32_t GroupWord(const AnnotationGroup& group, uint32_t hideBit, uint32_t showBit,
                   uint32_t unit) {
    switch (group.choice) {
    case AnnotationChoice::HideAll:
        return hideBit | AccessBits(group.hideList, true, unit);
    case AnnotationChoice::ShowAll:
        return showBit | AccessBits(group.showList, false, unit);
    case AnnotationChoice::LeaveAsIs:
        return 0;
    }
    // Reached only for a choice value outside the three enumerators.
    return 0;
}

// Each byte goes through unsigned char before tolower, because passing a negative char value to
// tolower is undefined.
std::string Lower(const std::string& text) {
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

} // namespace

// The two groups are ORed into one word. Their access bits occupy unit, 2·unit and 4·unit of their
// own units.
uint32_t AnnotationWord(const AnnotationGroup& attributes, const AnnotationGroup& methods) {
    return GroupWord(attributes, AbHideAttributes, AbShowAttributes, AbPublicAttributes) |
           GroupWord(methods, AbHideMethods, AbShowMethods, AbPublicMethods);
}

// Each axis adds at most one bit, and None adds none. Same width and same height are set on their
// own, whatever the axes choose.
uint32_t RepositionWord(HorizontalChoice horizontal, bool sameWidth, VerticalChoice vertical,
                        bool sameHeight) {
    uint32_t word = 0;
    switch (horizontal) {
    case HorizontalChoice::None:
        break;
    case HorizontalChoice::AlignLeft:
        word |= RmAlignLeft;
        break;
    case HorizontalChoice::AlignCenter:
        word |= RmAlignCentre;
        break;
    case HorizontalChoice::AlignRight:
        word |= RmAlignRight;
        break;
    case HorizontalChoice::SpaceEvenly:
        word |= RmSpaceAcross;
        break;
    }
    switch (vertical) {
    case VerticalChoice::None:
        break;
    case VerticalChoice::AlignTop:
        word |= RmAlignTop;
        break;
    case VerticalChoice::AlignCenter:
        word |= RmAlignMiddle;
        break;
    case VerticalChoice::AlignBottom:
        word |= RmAlignBottom;
        break;
    case VerticalChoice::SpaceEvenly:
        word |= RmSpaceDown;
        break;
    }
    if (sameWidth)
        word |= RmSameWidth;
    if (sameHeight)
        word |= RmSameHeight;
    return word;
}

// The internal template is always listed with the .not files of the folder. The order ignores case
// first, so "alpha.not" sorts before "Beta.not". Only names equal apart from case fall back to
// byte order: "A.not" comes before "a.not".
std::vector<std::string> TemplateEntries(const std::string& folder) {
    std::vector<std::string> entries = ListFiles(folder, "*.not");
    entries.emplace_back(kInternalTemplate);
    // Names that differ only in case follow each other by their bytes, not
    // in the order the folder happens to list them.
    std::sort(entries.begin(), entries.end(), [](const std::string& a, const std::string& b) {
        const std::string lowerA = Lower(a);
        const std::string lowerB = Lower(b);
        return lowerA != lowerB ? lowerA < lowerB : a < b;
    });
    return entries;
}

std::string TemplateChoicePath(const std::string& folder, const std::string& entry) {
    return JoinPath(folder, entry);
}

// The match ignores case and returns the first index in the order given, or -1. An entry shorter
// than the prefix never matches. An empty prefix matches index 0 when entries is not empty.
int FirstEntryBeginningWith(const std::vector<std::string>& entries, const std::string& prefix) {
    const std::string lowered = Lower(prefix);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (Lower(entries[i]).compare(0, lowered.size(), lowered) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

// The pointers refer to the notation's own diagram-type entries, in table order, and are not
// copies. Only entries whose newModelFlags carry kSupportedDiagramFlag are kept.
std::vector<const DiagramType*> SupportedDiagramTypes(const NotationTemplate& notation) {
    std::vector<const DiagramType*> types;
    for (size_t i = 0; i < DiagramTypeTable::size(); ++i) {
        const DiagramType& type = notation.diagramTypes[i];
        if ((type.newModelFlags & kSupportedDiagramFlag) != 0)
            types.push_back(&type);
    }
    return types;
}

} // namespace qm
